// COM initialisation and the Core Audio subset, answered from the machine
// facts.
#include "CoreAudio.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "KesWideText.h"
#include "MachineFacts.h"
#include "Ole.h"

namespace {

thread_local unsigned t_comInitCount = 0;

LPWSTR TaskCopy(const std::wstring& text) {
    size_t bytes = (text.size() + 1) * sizeof(WCHAR);
    auto copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (copy != nullptr) {
        memcpy(copy, text.c_str(), bytes);
    }
    return copy;
}

// Reference counting shared by the three objects.
template <class Interface>
class CComObject : public Interface {
public:
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --m_references;
        if (left == 0) {
            delete this;
        }
        return left;
    }

protected:
    std::atomic<ULONG> m_references{1};
};

class CEndpointStore : public CComObject<IPropertyStore> {
public:
    explicit CEndpointStore(std::wstring name) : m_name(std::move(name)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(iid, IID_IPropertyStore) || IsEqualIID(iid, IID_IUnknown)) {
            AddRef();
            *object = static_cast<IPropertyStore*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE GetCount(DWORD* count) override {
        if (count == nullptr) {
            return E_POINTER;
        }
        *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAt(DWORD index, PROPERTYKEY* key) override {
        if (key == nullptr) {
            return E_POINTER;
        }
        if (index != 0) {
            return E_INVALIDARG;
        }
        *key = PKEY_Device_FriendlyName;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key, PROPVARIANT* value) override {
        if (value == nullptr) {
            return E_POINTER;
        }
        if (!IsEqualPropertyKey(key, PKEY_Device_FriendlyName)) {
            PropVariantInit(value);
            return S_OK;
        }
        return InitPropVariantFromString(m_name.c_str(), value);
    }
    HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY, REFPROPVARIANT) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE Commit() override { return STG_E_ACCESSDENIED; }

private:
    std::wstring m_name;
};

class CEndpoint : public CComObject<IMMDevice> {
public:
    CEndpoint(std::wstring id, std::wstring name) : m_id(std::move(id)), m_name(std::move(name)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(iid, IID_IMMDevice) || IsEqualIID(iid, IID_IUnknown)) {
            AddRef();
            *object = static_cast<IMMDevice*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE Activate(REFIID, DWORD, PROPVARIANT*, void** object) override {
        if (object != nullptr) {
            *object = nullptr;
        }
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD access, IPropertyStore** store) override {
        if (store == nullptr) {
            return E_POINTER;
        }
        *store = nullptr;
        if (access != STGM_READ) {
            return E_ACCESSDENIED;
        }
        *store = new CEndpointStore(m_name);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetId(LPWSTR* id) override {
        if (id == nullptr) {
            return E_POINTER;
        }
        *id = TaskCopy(m_id);
        return *id != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE GetState(DWORD* state) override {
        if (state == nullptr) {
            return E_POINTER;
        }
        *state = 1;  // DEVICE_STATE_ACTIVE
        return S_OK;
    }

private:
    std::wstring m_id;
    std::wstring m_name;
};

class CEnumerator : public CComObject<IMMDeviceEnumerator> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(iid, IID_IMMDeviceEnumerator) || IsEqualIID(iid, IID_IUnknown)) {
            AddRef();
            *object = static_cast<IMMDeviceEnumerator*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow flow, ERole role,
                                                      IMMDevice** endpoint) override {
        if (endpoint == nullptr) {
            return E_POINTER;
        }
        *endpoint = nullptr;
        if ((flow != eRender && flow != eCapture) || role < eConsole || role > eCommunications) {
            return E_INVALIDARG;
        }
        MachineFacts::Devices devices = MachineFacts::ReadDevices();
        for (const MachineFacts::Device& device : flow == eRender ? devices.speakers : devices.microphones) {
            if (device.isDefault) {
                *endpoint = new CEndpoint(KesWin32::Utf8ToWide(device.id), KesWin32::Utf8ToWide(device.name));
                return S_OK;
            }
        }
        return E_NOTFOUND;
    }
};

}  // namespace

const CLSID CLSID_MMDeviceEnumerator = {
    0xBCDE0395, 0xE52F, 0x467C, {0x8E, 0x3D, 0xC4, 0x57, 0x91, 0x69, 0x2E}};
const IID IID_IMMDeviceEnumerator = {
    0xA95664D2, 0x9614, 0x4F35, {0xA7, 0x46, 0xDE, 0x8D, 0xB6, 0x36, 0x17, 0xE6}};
const IID IID_IMMDevice = {0xD666063F, 0x1587, 0x4E43, {0x81, 0xF1, 0xB9, 0x48, 0xE8, 0x07, 0x36, 0x3F}};
const PROPERTYKEY PKEY_Device_FriendlyName = {
    {0xA45C254E, 0xDF1C, 0x4EFD, {0x80, 0x20, 0x67, 0xD1, 0x46, 0xA8, 0x50, 0xE0}}, 14};

HRESULT CoInitializeEx(LPVOID /*reserved*/, DWORD /*flags*/) {
    return t_comInitCount++ == 0 ? S_OK : S_FALSE;
}

HRESULT CoInitialize(LPVOID reserved) {
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

void CoUninitialize() {
    if (t_comInitCount > 0) {
        --t_comInitCount;
    }
}

LPVOID CoTaskMemAlloc(size_t bytes) {
    return malloc(bytes);
}

void CoTaskMemFree(LPVOID memory) {
    free(memory);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* /*outer*/, DWORD /*context*/, REFIID iid, LPVOID* object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    // OLE's initialisation initialises COM too.
    if (t_comInitCount == 0 && KesWin32::GetOleInitCount() == 0) {
        return CO_E_NOTINITIALIZED;
    }
    if (!IsEqualGUID(clsid, CLSID_MMDeviceEnumerator)) {
        return REGDB_E_CLASSNOTREG;
    }
    auto* enumerator = new CEnumerator();
    HRESULT result = enumerator->QueryInterface(iid, object);
    enumerator->Release();
    return result;
}
