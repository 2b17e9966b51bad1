#include "CCEFV8HandlerEx.h"

#include "cef_browser.h"

CCEFV8HandlerEx::CCEFV8HandlerEx() {
    m_functions = {
        {"JsCallNativeFun", kOneText, true},
        {"JsCallNativeFunPPT", kOneText, true},
        {"JsCallNativeFunPPTStart", kOneText, true},
        {"CallNativeBrowser", kOneText, true},
        {"OpenBrowser", kOneText, true},
        {"PlayEnd", kOneText, true},
        {"EndInstruction", kOneValueNoElement, true},
        {"OnTokenFailed", kOneValueNoElement, true},
        {"ClientOpenCamera", kAnyNoElement, true},
        {"ClientGoToLogin", kAnyNoElement, true},
        {"ClientCloseCamera", kAnyNoElement, true},
        {"openLesson", kOneText, true},
        {"NotifyError", kOneText, true},
        // A page's rewards notice ("data": awarded medals), which the live
        // window hands to the rewards model: the lesson's pages award them.
        {"NotifyExcitation", kOneText, true},
        {"CallLiveClient", kOneText, true},
        {"startHomeWork", kOneText, true},
        {"ReStartClass", kAnyNoElement, true},
        {"UserExit", kAnyNoElement, true},
        {"RefreshMainWnd", kAnyNoElement, true},
        {"saveHomeworkResponse", kOneText, true},
    };
}

bool CCEFV8HandlerEx::Execute(const CefString& name, CefRefPtr<CefV8Value>, const CefV8ValueList& arguments,
                              CefRefPtr<CefV8Value>&, CefString&) {
    const Function* function = nullptr;
    for (const Function& f : m_functions) {
        if (f.name == name) {
            function = &f;
            break;
        }
    }
    if (function == nullptr) {
        return false;
    }
    if (function->rule != kAnyNoElement && arguments.size() != 1) {
        return true;  // a wrong argument count sends nothing
    }
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
    if (function->rule == kOneText) {
        CefRefPtr<CefListValue> args = message->GetArgumentList();
        args->SetSize(1);
        args->SetString(0, arguments[0]->GetStringValue());
    }
    CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
    if (context != nullptr && context->GetBrowser() != nullptr) {
        context->GetBrowser()->SendProcessMessage(PID_BROWSER, message);
    }
    return true;
}
