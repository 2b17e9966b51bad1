// The shell's window property store in our Win32 subset: the properties that
// the shell reads from a window (such as its taskbar identity), set through
// an IPropertyStore that SHGetPropertyStoreForWindow hands out.
//
// Values are kept per window in the window table: a store reads the window's
// committed values when it is opened, SetValue changes the store only, and
// Commit writes the changed keys back to the window, where every store opened
// later sees them. They go away with the window. A window of another process
// has no store here. Only text values (VT_LPWSTR) and the empty value
// (VT_EMPTY, which removes the property) are kept.
#pragma once

#include "KesWinDef.h"
#include "FileApi.h"
#include "OleAuto.h"

#ifndef STDMETHODCALLTYPE
#define STDMETHODCALLTYPE
#endif

typedef GUID IID;
typedef const IID& REFIID;
typedef const GUID& REFGUID;

inline bool IsEqualGUID(REFGUID a, REFGUID b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) {
        return false;
    }
    for (int i = 0; i < 8; ++i) {
        if (a.Data4[i] != b.Data4[i]) {
            return false;
        }
    }
    return true;
}
#define IsEqualIID(a, b) IsEqualGUID(a, b)

typedef struct _tagpropertykey {
    GUID fmtid;
    DWORD pid;
} PROPERTYKEY;
typedef const PROPERTYKEY& REFPROPERTYKEY;

inline bool IsEqualPropertyKey(REFPROPERTYKEY a, REFPROPERTYKEY b) {
    return a.pid == b.pid && IsEqualGUID(a.fmtid, b.fmtid);
}

typedef unsigned short VARTYPE;
enum VARENUM {
    VT_EMPTY = 0,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_LPWSTR = 31,
    VT_FILETIME = 64,
};

typedef short VARIANT_BOOL;
#define VARIANT_TRUE static_cast<VARIANT_BOOL>(-1)
#define VARIANT_FALSE static_cast<VARIANT_BOOL>(0)

// A property value: empty, a number, a flag, a file time, or a wide text
// that the value owns (VT_LPWSTR and VT_BSTR, freed by PropVariantClear).
typedef struct tagPROPVARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LPWSTR pwszVal;
        BSTR bstrVal;
        ULONGLONG uhVal;  // keeps the union at its Windows size
        LONGLONG hVal;
        ULONG ulVal;
        LONG lVal;
        USHORT uiVal;
        SHORT iVal;
        BYTE bVal;
        CHAR cVal;
        VARIANT_BOOL boolVal;
        FILETIME filetime;
    };
} PROPVARIANT;
typedef const PROPVARIANT& REFPROPVARIANT;

inline void PropVariantInit(PROPVARIANT* value) {
    value->vt = VT_EMPTY;
    value->wReserved1 = value->wReserved2 = value->wReserved3 = 0;
    value->uhVal = 0;
}

// Frees what the value owns and leaves it empty. E_POINTER for a null value.
HRESULT PropVariantClear(PROPVARIANT* value);
// A VT_LPWSTR value holding its own copy of text. E_INVALIDARG for a null
// text, E_POINTER for a null value; on failure the value is left empty.
HRESULT InitPropVariantFromString(LPCWSTR text, PROPVARIANT* value);

struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

protected:
    // Objects go away through Release only.
    virtual ~IUnknown() = default;
};

struct IPropertyStore : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetCount(DWORD* count) = 0;
    // The key of the index-th property; E_INVALIDARG past the end.
    virtual HRESULT STDMETHODCALLTYPE GetAt(DWORD index, PROPERTYKEY* key) = 0;
    // A copy of the value (the caller clears it); an absent property reads as
    // VT_EMPTY with S_OK.
    virtual HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key, PROPVARIANT* value) = 0;
    // Changes the store; VT_EMPTY removes the property. E_INVALIDARG for any
    // other kind of value or a text value without text.
    virtual HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY key, REFPROPVARIANT value) = 0;
    // Writes the changed properties to the window; fails with
    // HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE) once it is gone.
    virtual HRESULT STDMETHODCALLTYPE Commit() = 0;
};

extern const IID IID_IUnknown;
extern const IID IID_IPropertyStore;

// Opens the property store of a window of this process and hands out the
// interface `riid` (IID_IPropertyStore or IID_IUnknown) with one reference.
// E_POINTER for a null out-pointer; E_INVALIDARG for a null, unknown or
// destroyed window (and the desktop); E_FAIL for a window of another
// process; E_NOINTERFACE for any other interface. *object is null on failure.
HRESULT SHGetPropertyStoreForWindow(HWND window, REFIID riid, void** object);
