// The browser layer's base: reference counting, text and the small value types
// that every browser class uses.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

// Every browser object is reference-counted; CefRefPtr holds one reference.
class CefBaseRefCounted {
public:
    virtual void AddRef() const = 0;
    virtual bool Release() const = 0;
    virtual bool HasOneRef() const = 0;

protected:
    virtual ~CefBaseRefCounted() = default;
};

class CefRefCount {
public:
    void AddRef() const { m_count.fetch_add(1, std::memory_order_relaxed); }
    bool Release() const { return m_count.fetch_sub(1, std::memory_order_acq_rel) == 1; }
    bool HasOneRef() const { return m_count.load(std::memory_order_acquire) == 1; }

private:
    mutable std::atomic<int> m_count{0};
};

#define IMPLEMENT_REFCOUNTING(ClassName)                \
public:                                                 \
    void AddRef() const override {                      \
        ref_count_.AddRef();                            \
    }                                                   \
    bool Release() const override {                     \
        if (ref_count_.Release()) {                     \
            delete static_cast<const ClassName*>(this); \
            return true;                                \
        }                                               \
        return false;                                   \
    }                                                   \
    bool HasOneRef() const override {                   \
        return ref_count_.HasOneRef();                  \
    }                                                   \
                                                        \
private:                                                \
    CefRefCount ref_count_

template <class T>
class CefRefPtr {
public:
    CefRefPtr() = default;
    CefRefPtr(std::nullptr_t) {}
    CefRefPtr(T* p) : m_ptr(p) {
        if (m_ptr)
            m_ptr->AddRef();
    }
    CefRefPtr(const CefRefPtr& other) : CefRefPtr(other.m_ptr) {}
    template <class U>
    CefRefPtr(const CefRefPtr<U>& other) : CefRefPtr(other.get()) {}
    CefRefPtr(CefRefPtr&& other) noexcept : m_ptr(other.m_ptr) { other.m_ptr = nullptr; }
    ~CefRefPtr() {
        if (m_ptr)
            m_ptr->Release();
    }
    CefRefPtr& operator=(T* p) {
        if (p)
            p->AddRef();
        T* old = m_ptr;
        m_ptr = p;
        if (old)
            old->Release();
        return *this;
    }
    CefRefPtr& operator=(const CefRefPtr& other) { return *this = other.m_ptr; }
    CefRefPtr& operator=(CefRefPtr&& other) noexcept {
        if (this != &other) {
            T* old = m_ptr;
            m_ptr = other.m_ptr;
            other.m_ptr = nullptr;
            if (old)
                old->Release();
        }
        return *this;
    }
    T* get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    operator T*() const { return m_ptr; }

private:
    T* m_ptr = nullptr;
};

// Text as the browser keeps it: UTF-8 inside, wide or narrow outside.
class CefString {
public:
    CefString() = default;
    CefString(const std::string& utf8) : m_utf8(utf8) {}
    CefString(std::string&& utf8) : m_utf8(std::move(utf8)) {}
    CefString(const char* utf8) : m_utf8(utf8 ? utf8 : "") {}
    CefString(const std::wstring& wide);
    CefString(const wchar_t* wide);

    std::string ToString() const { return m_utf8; }
    std::wstring ToWString() const;
    const char* c_str() const { return m_utf8.c_str(); }
    bool empty() const { return m_utf8.empty(); }
    size_t length() const { return m_utf8.size(); }
    void clear() { m_utf8.clear(); }
    bool operator==(const CefString& other) const { return m_utf8 == other.m_utf8; }
    bool operator!=(const CefString& other) const { return m_utf8 != other.m_utf8; }
    bool operator<(const CefString& other) const { return m_utf8 < other.m_utf8; }
    operator std::string() const { return m_utf8; }
    operator std::wstring() const { return ToWString(); }

private:
    std::string m_utf8;
};

typedef enum { PID_BROWSER, PID_RENDERER } CefProcessId;

typedef enum {
    LOGSEVERITY_DEFAULT,
    LOGSEVERITY_VERBOSE,
    LOGSEVERITY_DEBUG = LOGSEVERITY_VERBOSE,
    LOGSEVERITY_INFO,
    LOGSEVERITY_WARNING,
    LOGSEVERITY_ERROR,
    LOGSEVERITY_DISABLE = 99
} cef_log_severity_t;

typedef enum {
    ERR_NONE = 0,
    ERR_FAILED = -2,
    ERR_ABORTED = -3,
    ERR_INVALID_URL = -300,
    ERR_NAME_NOT_RESOLVED = -105,
    ERR_CONNECTION_REFUSED = -102,
    ERR_TIMED_OUT = -7,
    ERR_UNKNOWN_URL_SCHEME = -302,
} cef_errorcode_t;

typedef enum { TT_LINK = 0, TT_EXPLICIT = 1, TT_RELOAD = 8 } cef_transition_type_t;

typedef enum { STATE_DEFAULT = 0, STATE_ENABLED, STATE_DISABLED } cef_state_t;

typedef enum {
    V8_PROPERTY_ATTRIBUTE_NONE = 0,
    V8_PROPERTY_ATTRIBUTE_READONLY = 1 << 0,
    V8_PROPERTY_ATTRIBUTE_DONTENUM = 1 << 1,
    V8_PROPERTY_ATTRIBUTE_DONTDELETE = 1 << 2
} cef_v8_propertyattribute_t;

struct CefTime {
    int year = 0, month = 0, day_of_week = 0, day_of_month = 0;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

struct CefRect {
    int x = 0, y = 0, width = 0, height = 0;
    CefRect() = default;
    CefRect(int x_, int y_, int w, int h) : x(x_), y(y_), width(w), height(h) {}
};
