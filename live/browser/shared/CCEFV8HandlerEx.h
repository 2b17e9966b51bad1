// The render process's handler of every page function: each call becomes a
// process message of the same name to the browser process.
#pragma once

#include <string>
#include <vector>

#include "cef_v8.h"

class CCEFV8HandlerEx : public CefV8Handler {
public:
    // What a function passes on: its first argument's text, nothing, or
    // nothing whatever it was given.
    enum ArgRule { kOneText, kOneValueNoElement, kAnyNoElement };
    struct Function {
        CefString name;
        ArgRule rule;
        bool pageFunction;  // added to page contexts
    };

    CCEFV8HandlerEx();
    // The functions in registration order (also the names that Execute knows).
    const std::vector<Function>& GetFunctions() const { return m_functions; }

    bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
                 CefRefPtr<CefV8Value>& retval, CefString& exception) override;

private:
    std::vector<Function> m_functions;
    IMPLEMENT_REFCOUNTING(CCEFV8HandlerEx);
};
