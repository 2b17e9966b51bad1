// Script values and contexts of the render process.
#include <cmath>

#include "cef_browser.h"
#include "cef_v8.h"

namespace {
// The context whose callback runs on this thread (render process: the one
// thread that serves the relay).
thread_local CefV8Context* t_current = nullptr;
}  // namespace

CefRefPtr<CefV8Value> CefV8Value::CreateUndefined() {
    return new CefV8Value(kUndefined);
}

CefRefPtr<CefV8Value> CefV8Value::CreateNull() {
    return new CefV8Value(kNull);
}

CefRefPtr<CefV8Value> CefV8Value::CreateBool(bool value) {
    CefV8Value* v = new CefV8Value(kBool);
    v->m_bool = value;
    return v;
}

CefRefPtr<CefV8Value> CefV8Value::CreateInt(int32_t value) {
    CefV8Value* v = new CefV8Value(kInt);
    v->m_int = value;
    v->m_double = value;
    return v;
}

CefRefPtr<CefV8Value> CefV8Value::CreateUInt(uint32_t value) {
    if (value > 0x7fffffffu)
        return CreateDouble(value);
    return CreateInt(static_cast<int32_t>(value));
}

CefRefPtr<CefV8Value> CefV8Value::CreateDouble(double value) {
    CefV8Value* v = new CefV8Value(kDouble);
    v->m_double = value;
    return v;
}

CefRefPtr<CefV8Value> CefV8Value::CreateString(const CefString& value) {
    CefV8Value* v = new CefV8Value(kString);
    v->m_string = value.ToString();
    return v;
}

CefRefPtr<CefV8Value> CefV8Value::CreateObject(void*, void*) {
    return new CefV8Value(kObject);
}

CefRefPtr<CefV8Value> CefV8Value::CreateFunction(const CefString& name, CefRefPtr<CefV8Handler> handler) {
    CefV8Value* v = new CefV8Value(kFunction);
    v->m_string = name.ToString();
    v->m_handler = handler;
    return v;
}

int32_t CefV8Value::GetIntValue() const {
    if (m_kind == kInt)
        return m_int;
    if (m_kind == kDouble && std::isfinite(m_double))
        return static_cast<int32_t>(m_double);
    return 0;
}

double CefV8Value::GetDoubleValue() const {
    return m_kind == kInt ? m_int : (m_kind == kDouble ? m_double : 0);
}

bool CefV8Value::HasValue(const CefString& key) const {
    return GetValue(key) != nullptr;
}

CefRefPtr<CefV8Value> CefV8Value::GetValue(const CefString& key) const {
    for (const auto& p : m_properties) {
        if (p.first == key.ToString())
            return p.second;
    }
    return nullptr;
}

bool CefV8Value::SetValue(const CefString& key, CefRefPtr<CefV8Value> value, cef_v8_propertyattribute_t) {
    if (!IsObject() || value == nullptr)
        return false;
    for (auto& p : m_properties) {
        if (p.first == key.ToString()) {
            p.second = value;
            return true;
        }
    }
    m_properties.emplace_back(key.ToString(), value);
    return true;
}

bool CefV8Value::DeleteValue(const CefString& key) {
    for (auto it = m_properties.begin(); it != m_properties.end(); ++it) {
        if (it->first == key.ToString()) {
            m_properties.erase(it);
            return true;
        }
    }
    return false;
}

bool CefV8Value::GetKeys(std::vector<CefString>& keys) const {
    keys.clear();
    for (const auto& p : m_properties)
        keys.emplace_back(p.first);
    return IsObject();
}

CefV8Context::CefV8Context(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame)
    : m_browser(browser), m_frame(frame), m_global(CefV8Value::CreateObject()) {}

CefV8Context::~CefV8Context() = default;

CefRefPtr<CefV8Context> CefV8Context::GetCurrentContext() {
    return t_current;
}

CefRefPtr<CefBrowser> CefV8Context::GetBrowser() {
    return m_browser;
}

CefRefPtr<CefFrame> CefV8Context::GetFrame() {
    return m_frame;
}

bool CefV8Context::Enter() {
    m_previous = t_current;
    t_current = this;
    return true;
}

bool CefV8Context::Exit() {
    if (t_current != this)
        return false;
    t_current = m_previous.get();
    m_previous = nullptr;
    return true;
}
