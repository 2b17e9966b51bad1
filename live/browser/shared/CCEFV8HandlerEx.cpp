#include "CCEFV8HandlerEx.h"

#include "PageFunctions.h"
#include "cef_browser.h"

CCEFV8HandlerEx::CCEFV8HandlerEx() {
    // The page functions' table (PageFunctions.h) is the one list of names
    // and argument rules; every function there is added to page contexts.
    size_t count = 0;
    const KESTRIN::PageFunction* functions = KESTRIN::PageFunctions(&count);
    for (size_t i = 0; i < count; ++i) {
        ArgRule rule = kOneText;
        switch (functions[i].rule) {
            case KESTRIN::PageArgRule::OneText:
                rule = kOneText;
                break;
            case KESTRIN::PageArgRule::OneValueNoElement:
                rule = kOneValueNoElement;
                break;
            case KESTRIN::PageArgRule::AnyNoElement:
                rule = kAnyNoElement;
                break;
        }
        m_functions.push_back({functions[i].name, rule, true});
    }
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
