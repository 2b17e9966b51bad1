// The 7-Zip archive engine as the client's archive code uses it: handlers
// made by class id through CreateObject, each reading one format.
//
// Here the engine stands on libarchive. A handler opens only its own
// format: 7z, zip, cab, and lzma only for what libarchive reads as an lzma
// stream; lzma86, which libarchive cannot read, never opens. A link entry
// comes as a file that holds its target, as the engine gives links on
// Windows; nothing the engine does follows or makes a link.
#pragma once

#include "SevenZipCallbacks.h"

struct IInArchive : public IUnknown {
    // S_OK when the stream holds an archive of the handler's format (its
    // item list is then read); S_FALSE when it does not.
    virtual HRESULT STDMETHODCALLTYPE Open(IInStream* stream, const UInt64* maxCheckStartPosition,
                                           IArchiveOpenCallback* openCallback) = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNumberOfItems(UInt32* numItems) = 0;
    // A property of an item (kpid...); VT_EMPTY for one the item lacks.
    virtual HRESULT STDMETHODCALLTYPE GetProperty(UInt32 index, PROPID propID, PROPVARIANT* value) = 0;
    // indices null with numItems 0xFFFFFFFF: every item. testMode non-zero
    // asks for kTest streams.
    virtual HRESULT STDMETHODCALLTYPE Extract(const UInt32* indices, UInt32 numItems, Int32 testMode,
                                              IArchiveExtractCallback* extractCallback) = 0;
};

extern const IID IID_IInArchive;

// The handler class ids.
extern const GUID CLSID_CFormat7z;
extern const GUID CLSID_CFormatZip;
extern const GUID CLSID_CFormatCab;
extern const GUID CLSID_CFormatLzma;
extern const GUID CLSID_CFormatLzma86;

// A new handler of that class (reference count 1) for IID_IInArchive.
// CLASS_E_CLASSNOTAVAILABLE for an unknown class, E_NOINTERFACE for another
// interface.
HRESULT CreateObject(const GUID* classId, const GUID* interfaceId, void** object);

// Entry headers that IInArchive::Open has read in this process, all
// handlers together: how far a test's listing went.
unsigned long long GetHeadersReadForTesting();

#ifndef CLASS_E_CLASSNOTAVAILABLE
#define CLASS_E_CLASSNOTAVAILABLE static_cast<HRESULT>(0x80040111u)
#endif
