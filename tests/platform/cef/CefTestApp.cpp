#include "CefTestApp.h"

#include "CefTestLoop.h"

void CTestApp::OnBeforeCommandLineProcessing(const CefString& type, CefRefPtr<CefCommandLine> line) {
    line->AppendSwitchWithValue("kes-test-process", type.empty() ? "browser" : type);
}

void CTestApp::OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                CefRefPtr<CefV8Context> context) {
    for (const char* name : {"Echo", "Throw", "Big"}) {
        context->GetGlobal()->SetValue(name, CefV8Value::CreateFunction(name, this),
                                       V8_PROPERTY_ATTRIBUTE_NONE);
    }
    CefRefPtr<CefProcessMessage> created = CefProcessMessage::Create("ContextCreated");
    created->GetArgumentList()->SetString(0, frame->GetURL());
    created->GetArgumentList()->SetBool(1, frame->IsMain());
    created->GetArgumentList()->SetString(2, browser->GetMainFrame()->GetURL());
    created->GetArgumentList()->SetString(
        3, CefCommandLine::GetGlobalCommandLine()->GetSwitchValue("kes-test-process"));
    browser->SendProcessMessage(PID_BROWSER, created);
}

bool CTestApp::Execute(const CefString& name, CefRefPtr<CefV8Value>, const CefV8ValueList& arguments,
                       CefRefPtr<CefV8Value>& retval, CefString& exception) {
    if (name == "Throw") {
        exception = "thrown by the handler";
        return true;
    }
    if (name == "Big") {
        int length = arguments.empty() ? 0 : arguments[0]->GetIntValue();
        retval = CefV8Value::CreateString(std::string(static_cast<size_t>(length), 'x'));
        return true;
    }
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("Echo");
    for (size_t k = 0; k < arguments.size(); ++k) {
        const CefRefPtr<CefV8Value>& a = arguments[k];
        if (a->IsString()) {
            message->GetArgumentList()->SetString(k, a->GetStringValue());
        } else if (a->IsInt()) {
            message->GetArgumentList()->SetInt(k, a->GetIntValue());
        } else if (a->IsDouble()) {
            message->GetArgumentList()->SetDouble(k, a->GetDoubleValue());
        } else if (a->IsBool()) {
            message->GetArgumentList()->SetBool(k, a->GetBoolValue());
        } else {
            message->GetArgumentList()->SetNull(k);
        }
    }
    CefV8Context::GetCurrentContext()->GetBrowser()->SendProcessMessage(PID_BROWSER, message);
    retval = arguments.empty() ? CefV8Value::CreateUndefined() : arguments[0];
    return true;
}

namespace {
int RenderMain(int argc, char** argv) {
    CefMainArgs args(argc, argv);
    return CefExecuteProcess(args, new CTestApp(), nullptr);
}
}  // namespace

int main(int argc, char** argv) {
    return KesCefTesting::TestMain(argc, argv, RenderMain);
}
