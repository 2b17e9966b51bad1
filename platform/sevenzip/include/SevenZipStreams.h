// The engine's stream interfaces: what it reads an archive from and writes
// an item into.
#pragma once

#include "SevenZipTypes.h"

struct ISequentialInStream : public IUnknown {
    // Reads up to `size` bytes; *processed = 0 at the end. S_OK unless the
    // read fails.
    virtual HRESULT STDMETHODCALLTYPE Read(void* data, UInt32 size, UInt32* processed) = 0;
};

struct ISequentialOutStream : public IUnknown {
    // Writes up to `size` bytes; *processed tells how many were taken.
    virtual HRESULT STDMETHODCALLTYPE Write(const void* data, UInt32 size, UInt32* processed) = 0;
};

// seekOrigin: 0 from the start, 1 from the current position, 2 from the end.
struct IInStream : public ISequentialInStream {
    virtual HRESULT STDMETHODCALLTYPE Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition) = 0;
};

struct IOutStream : public ISequentialOutStream {
    virtual HRESULT STDMETHODCALLTYPE Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSize(UInt64 newSize) = 0;
};

struct IStreamGetSize : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetSize(UInt64* size) = 0;
};

extern const IID IID_ISequentialInStream;
extern const IID IID_ISequentialOutStream;
extern const IID IID_IInStream;
extern const IID IID_IOutStream;
extern const IID IID_IStreamGetSize;
