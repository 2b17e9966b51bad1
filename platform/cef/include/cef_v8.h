// Page script values, functions and contexts, as the render process sees them.
#pragma once

#include <map>
#include <vector>

#include "cef_base.h"

class CefBrowser;
class CefFrame;
class CefV8Value;
class CefV8Context;

typedef std::vector<CefRefPtr<CefV8Value>> CefV8ValueList;

// Runs a page's call of a function made by CefV8Value::CreateFunction, in the
// render process. retval (when set) is the call's result; a non-empty
// exception is thrown in the page.
class CefV8Handler : public virtual CefBaseRefCounted {
public:
    virtual bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
                         CefRefPtr<CefV8Value>& retval, CefString& exception) = 0;
};

class CefV8Value : public CefBaseRefCounted {
public:
    enum Kind { kUndefined, kNull, kBool, kInt, kDouble, kString, kObject, kFunction };

    static CefRefPtr<CefV8Value> CreateUndefined();
    static CefRefPtr<CefV8Value> CreateNull();
    static CefRefPtr<CefV8Value> CreateBool(bool value);
    static CefRefPtr<CefV8Value> CreateInt(int32_t value);
    static CefRefPtr<CefV8Value> CreateUInt(uint32_t value);
    static CefRefPtr<CefV8Value> CreateDouble(double value);
    static CefRefPtr<CefV8Value> CreateString(const CefString& value);
    static CefRefPtr<CefV8Value> CreateObject(void* accessor = nullptr, void* interceptor = nullptr);
    static CefRefPtr<CefV8Value> CreateFunction(const CefString& name, CefRefPtr<CefV8Handler> handler);

    bool IsValid() const { return true; }
    bool IsUndefined() const { return m_kind == kUndefined; }
    bool IsNull() const { return m_kind == kNull; }
    bool IsBool() const { return m_kind == kBool; }
    bool IsInt() const { return m_kind == kInt; }
    bool IsUInt() const { return m_kind == kInt && m_int >= 0; }
    bool IsDouble() const { return m_kind == kDouble || m_kind == kInt; }
    bool IsString() const { return m_kind == kString; }
    bool IsObject() const { return m_kind == kObject || m_kind == kFunction; }
    bool IsFunction() const { return m_kind == kFunction; }
    Kind GetKind() const { return m_kind; }

    bool GetBoolValue() const { return m_kind == kBool && m_bool; }
    int32_t GetIntValue() const;
    uint32_t GetUIntValue() const { return static_cast<uint32_t>(GetIntValue()); }
    double GetDoubleValue() const;
    // The text of a string; an empty text for every other kind.
    CefString GetStringValue() const { return m_kind == kString ? CefString(m_string) : CefString(); }

    // Properties of an object (the context's global object among them).
    bool HasValue(const CefString& key) const;
    CefRefPtr<CefV8Value> GetValue(const CefString& key) const;
    bool SetValue(const CefString& key, CefRefPtr<CefV8Value> value, cef_v8_propertyattribute_t attribute);
    bool DeleteValue(const CefString& key);
    bool GetKeys(std::vector<CefString>& keys) const;

    CefString GetFunctionName() const { return m_kind == kFunction ? CefString(m_string) : CefString(); }
    CefRefPtr<CefV8Handler> GetFunctionHandler() const { return m_handler; }

private:
    explicit CefV8Value(Kind kind) : m_kind(kind) {}
    Kind m_kind;
    bool m_bool = false;
    int32_t m_int = 0;
    double m_double = 0;
    std::string m_string;
    CefRefPtr<CefV8Handler> m_handler;
    std::vector<std::pair<std::string, CefRefPtr<CefV8Value>>> m_properties;
    IMPLEMENT_REFCOUNTING(CefV8Value);
};

// One script context: a frame's document with its global object.
class CefV8Context : public CefBaseRefCounted {
public:
    // The context whose script is running on this thread, or null.
    static CefRefPtr<CefV8Context> GetCurrentContext();
    static CefRefPtr<CefV8Context> GetEnteredContext() { return GetCurrentContext(); }
    static bool InContext() { return GetCurrentContext() != nullptr; }

    CefV8Context(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame);
    ~CefV8Context();
    bool IsValid() const { return true; }
    CefRefPtr<CefBrowser> GetBrowser();
    CefRefPtr<CefFrame> GetFrame();
    CefRefPtr<CefV8Value> GetGlobal() { return m_global; }
    bool Enter();
    bool Exit();
    bool IsSame(CefRefPtr<CefV8Context> that) const { return that.get() == this; }

private:
    CefRefPtr<CefBrowser> m_browser;
    CefRefPtr<CefFrame> m_frame;
    CefRefPtr<CefV8Value> m_global;
    CefRefPtr<CefV8Context> m_previous;
    IMPLEMENT_REFCOUNTING(CefV8Context);
};
