// The window property store of our Win32 subset, over the window table.
#include "PropertyStore.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "CProcessBus.h"
#include "CWindowTable.h"

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IPropertyStore = {0x886D8EEB, 0x8CF2, 0x4446, {0x8D, 0x02, 0xCD, 0xBA, 0x1D, 0xBD, 0xCF, 0x99}};

namespace {

using KesWin32::CWin32Window;
using KesWin32::CWindowTable;
using Property = std::pair<PROPERTYKEY, std::wstring>;

// Texts handed out in a PROPVARIANT are malloc'ed, as Windows hands them out
// from the task allocator; PropVariantClear frees them.
LPWSTR DuplicateText(LPCWSTR text) {
    size_t bytes = (wcslen(text) + 1) * sizeof(WCHAR);
    auto copy = static_cast<LPWSTR>(malloc(bytes));
    if (copy != nullptr) {
        memcpy(copy, text, bytes);
    }
    return copy;
}

std::vector<Property>::iterator FindKey(std::vector<Property>& properties, REFPROPERTYKEY key) {
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        if (IsEqualPropertyKey(it->first, key)) {
            return it;
        }
    }
    return properties.end();
}

// Sets (or, with no text, removes) one property of a list, keeping the order
// in which the keys were first set.
void Put(std::vector<Property>& properties, REFPROPERTYKEY key, const std::wstring* text) {
    auto it = FindKey(properties, key);
    if (text == nullptr) {
        if (it != properties.end()) {
            properties.erase(it);
        }
    } else if (it != properties.end()) {
        it->second = *text;
    } else {
        properties.emplace_back(key, *text);
    }
}

// One opened store: a copy of the window's properties taken when it was
// opened, changed by SetValue, and the keys to write back on Commit. Like a
// COM object of a single-threaded apartment, one store is used by one thread
// at a time; the window's own list is shared and read and written under the
// table's lock.
class CWindowPropertyStore : public IPropertyStore {
public:
    CWindowPropertyStore(HWND window, std::vector<Property> properties)
        : m_window(window), m_properties(std::move(properties)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPropertyStore)) {
            *object = static_cast<IPropertyStore*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }

    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --m_refs;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    HRESULT STDMETHODCALLTYPE GetCount(DWORD* count) override {
        if (count == nullptr) {
            return E_POINTER;
        }
        *count = static_cast<DWORD>(m_properties.size());
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetAt(DWORD index, PROPERTYKEY* key) override {
        if (key == nullptr) {
            return E_POINTER;
        }
        if (index >= m_properties.size()) {
            *key = PROPERTYKEY();
            return E_INVALIDARG;
        }
        *key = m_properties[index].first;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key, PROPVARIANT* value) override {
        if (value == nullptr) {
            return E_POINTER;
        }
        PropVariantInit(value);
        auto it = FindKey(m_properties, key);
        if (it == m_properties.end()) {
            return S_OK;
        }
        return InitPropVariantFromString(it->second.c_str(), value);
    }

    HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY key, REFPROPVARIANT value) override {
        if (value.vt == VT_EMPTY) {
            Put(m_properties, key, nullptr);
        } else if (value.vt == VT_LPWSTR && value.pwszVal != nullptr) {
            std::wstring text(value.pwszVal);
            Put(m_properties, key, &text);
        } else {
            return E_INVALIDARG;
        }
        if (FindKey(m_changed, key) == m_changed.end()) {
            m_changed.emplace_back(key, std::wstring());
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Commit() override {
        std::shared_ptr<CWin32Window> window = CWindowTable::Instance().Get(m_window);
        if (!window) {
            return HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);
        }
        std::lock_guard<std::mutex> guard(CWindowTable::Instance().Lock());
        // Only the keys this store changed: another store of the same window
        // may have committed other keys since this one was opened.
        for (const Property& changed : m_changed) {
            auto it = FindKey(m_properties, changed.first);
            Put(window->properties, changed.first, it != m_properties.end() ? &it->second : nullptr);
        }
        m_changed.clear();
        return S_OK;
    }

private:
    ~CWindowPropertyStore() override = default;

    std::atomic<ULONG> m_refs{1};
    HWND m_window;
    std::vector<Property> m_properties;
    std::vector<Property> m_changed;  // keys only
};

}  // namespace

HRESULT PropVariantClear(PROPVARIANT* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    if (value->vt == VT_LPWSTR) {
        free(value->pwszVal);
    } else if (value->vt == VT_BSTR) {
        SysFreeString(value->bstrVal);
    }
    PropVariantInit(value);
    return S_OK;
}

HRESULT InitPropVariantFromString(LPCWSTR text, PROPVARIANT* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    PropVariantInit(value);
    if (text == nullptr) {
        return E_INVALIDARG;
    }
    LPWSTR copy = DuplicateText(text);
    if (copy == nullptr) {
        return E_OUTOFMEMORY;
    }
    value->vt = VT_LPWSTR;
    value->pwszVal = copy;
    return S_OK;
}

HRESULT SHGetPropertyStoreForWindow(HWND window, REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    if (KesWin32::CProcessBus::IsRemote(window)) {
        // Another process's window: its properties live in that process.
        return E_FAIL;
    }
    std::shared_ptr<CWin32Window> found = CWindowTable::Instance().Get(window);
    if (!found) {
        return E_INVALIDARG;
    }
    if (!IsEqualIID(riid, IID_IPropertyStore) && !IsEqualIID(riid, IID_IUnknown)) {
        return E_NOINTERFACE;
    }
    std::vector<Property> properties;
    {
        std::lock_guard<std::mutex> guard(CWindowTable::Instance().Lock());
        properties = found->properties;
    }
    auto store = new (std::nothrow) CWindowPropertyStore(window, std::move(properties));
    if (store == nullptr) {
        return E_OUTOFMEMORY;
    }
    *object = static_cast<IPropertyStore*>(store);
    return S_OK;
}
