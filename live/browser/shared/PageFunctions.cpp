#include "PageFunctions.h"

#include <iterator>

namespace KESTRIN {

namespace {
using Id = PageFunctionId;
using Rule = PageArgRule;
using Owner = PageOwner;
using Route = PageRoute;

const PageFunction kFunctions[] = {
    {Id::JsCallNativeFun, "JsCallNativeFun", Rule::OneText, Owner::Either, Route::JsMessage},
    {Id::JsCallNativeFunPPT, "JsCallNativeFunPPT", Rule::OneText, Owner::Windowed, Route::JsMessage},
    {Id::JsCallNativeFunPPTStart, "JsCallNativeFunPPTStart", Rule::OneText, Owner::Windowed,
     Route::JsMessage},
    {Id::CallNativeBrowser, "CallNativeBrowser", Rule::OneText, Owner::Either, Route::CallNativeBrowser},
    {Id::OpenBrowser, "OpenBrowser", Rule::OneText, Owner::Either, Route::OpenBrowser},
    {Id::PlayEnd, "PlayEnd", Rule::OneText, Owner::Either, Route::PlayEnd},
    {Id::EndInstruction, "EndInstruction", Rule::OneValueNoElement, Owner::Either, Route::EndInstruction},
    {Id::OnTokenFailed, "OnTokenFailed", Rule::OneValueNoElement, Owner::Either, Route::TokenFailed},
    {Id::ClientOpenCamera, "ClientOpenCamera", Rule::AnyNoElement, Owner::Windowed, Route::JsMessage},
    {Id::ClientGoToLogin, "ClientGoToLogin", Rule::AnyNoElement, Owner::Windowed, Route::JsMessage},
    {Id::ClientCloseCamera, "ClientCloseCamera", Rule::AnyNoElement, Owner::Windowed, Route::JsMessage},
    {Id::OpenLesson, "openLesson", Rule::OneText, Owner::Either, Route::JsMessage},
    {Id::NotifyError, "NotifyError", Rule::OneText, Owner::Windowed, Route::JsMessage},
    // A page's rewards notice ("data": awarded medals), which the live
    // window hands to the rewards model: the lesson's pages award them.
    {Id::NotifyExcitation, "NotifyExcitation", Rule::OneText, Owner::Windowed, Route::JsMessage},
    {Id::CallLiveClient, "CallLiveClient", Rule::OneText, Owner::Either, Route::JsMessage},
    {Id::StartHomeWork, "startHomeWork", Rule::OneText, Owner::Either, Route::JsMessage},
    {Id::ReStartClass, "ReStartClass", Rule::AnyNoElement, Owner::Windowed, Route::JsMessage},
    {Id::UserExit, "UserExit", Rule::AnyNoElement, Owner::Windowed, Route::JsMessage},
    {Id::RefreshMainWnd, "RefreshMainWnd", Rule::AnyNoElement, Owner::Windowed, Route::JsMessage},
    {Id::SaveHomeworkResponse, "saveHomeworkResponse", Rule::OneText, Owner::Windowed, Route::SaveHomework},
};
}  // namespace

const PageFunction* PageFunctions(size_t* count) {
    if (count != nullptr)
        *count = std::size(kFunctions);
    return kFunctions;
}

const PageFunction* FindPageFunction(const std::string& name) {
    for (const PageFunction& function : kFunctions) {
        if (name == function.name)
            return &function;
    }
    return nullptr;
}

const PageFunction* FindPageFunction(const std::wstring& name) {
    // The names are ASCII: compare character by character, no conversion.
    for (const PageFunction& function : kFunctions) {
        const char* text = function.name;
        size_t i = 0;
        while (i < name.size() && text[i] != '\0' && static_cast<wchar_t>(text[i]) == name[i])
            ++i;
        if (i == name.size() && text[i] == '\0')
            return &function;
    }
    return nullptr;
}

}  // namespace KESTRIN
