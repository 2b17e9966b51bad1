// COM initialisation and the Core Audio subset of our Win32 subset: the
// device enumerator's default audio endpoint, its id and its property store
// with the friendly name. The endpoints are the machine facts' microphones
// (capture) and speakers (render): the default one is the entry marked
// default; its id is the entry's id and its friendly name the entry's name.
// COM objects can be created only on a thread that initialised COM (or OLE).
#pragma once

#include "KesWinDef.h"
#include "PropertyStore.h"

typedef GUID CLSID;
typedef const CLSID& REFCLSID;

#define COINIT_APARTMENTTHREADED 0x2u
#define COINIT_MULTITHREADED 0x0u
#define CLSCTX_INPROC_SERVER 0x1u
#define CLSCTX_INPROC_HANDLER 0x2u
#define CLSCTX_LOCAL_SERVER 0x4u
#define CLSCTX_REMOTE_SERVER 0x10u
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#ifndef STGM_READ
#define STGM_READ 0x0u
#endif
#ifndef CO_E_NOTINITIALIZED
#define CO_E_NOTINITIALIZED static_cast<HRESULT>(0x800401F0u)
#endif
#ifndef REGDB_E_CLASSNOTREG
#define REGDB_E_CLASSNOTREG static_cast<HRESULT>(0x80040154u)
#endif
#ifndef E_NOTFOUND
#define E_NOTFOUND static_cast<HRESULT>(0x80070490u)
#endif
#ifndef STG_E_ACCESSDENIED
#define STG_E_ACCESSDENIED static_cast<HRESULT>(0x80030005u)
#endif

// Per thread, as Windows counts it: S_OK for the first call of a thread,
// S_FALSE after; each to be matched by CoUninitialize.
HRESULT CoInitializeEx(LPVOID reserved, DWORD flags);
HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();

// The task allocator: what COM hands out for the caller to free.
LPVOID CoTaskMemAlloc(size_t bytes);
void CoTaskMemFree(LPVOID memory);

// Known classes: CLSID_MMDeviceEnumerator (interfaces IID_IMMDeviceEnumerator
// and IID_IUnknown). CO_E_NOTINITIALIZED on a thread without COM,
// REGDB_E_CLASSNOTREG for another class, E_NOINTERFACE for another
// interface, E_POINTER for a null out-pointer.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, LPVOID* object);

typedef enum EDataFlow { eRender = 0, eCapture = 1, eAll = 2 } EDataFlow;
typedef enum ERole { eConsole = 0, eMultimedia = 1, eCommunications = 2 } ERole;

struct IMMDevice : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Activate(REFIID iid, DWORD context, PROPVARIANT* params,
                                               void** object) = 0;
    // Read-only store (STGM_READ); the friendly name under
    // PKEY_Device_FriendlyName.
    virtual HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD access, IPropertyStore** store) = 0;
    // A copy from the task allocator (CoTaskMemFree).
    virtual HRESULT STDMETHODCALLTYPE GetId(LPWSTR* id) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetState(DWORD* state) = 0;
};

struct IMMDeviceEnumerator : public IUnknown {
    // E_NOTFOUND when the machine has no default endpoint of that flow;
    // E_INVALIDARG for eAll or an unknown role.
    virtual HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow flow, ERole role,
                                                              IMMDevice** endpoint) = 0;
};

extern const CLSID CLSID_MMDeviceEnumerator;
extern const IID IID_IMMDeviceEnumerator;
extern const IID IID_IMMDevice;
extern const PROPERTYKEY PKEY_Device_FriendlyName;
