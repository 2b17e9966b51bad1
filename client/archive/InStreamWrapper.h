// The engine's input stream over a shell stream of the archive file.
#pragma once

#include <windows.h>

#include <atomic>

#include "SevenZipEngine.h"

namespace SevenZip {
namespace intl {

class InStreamWrapper : public IInStream, public IStreamGetSize {
public:
    // Holds a reference on the stream.
    explicit InStreamWrapper(IStream* baseStream);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // Any non-negative answer of the stream is success.
    HRESULT STDMETHODCALLTYPE Read(void* data, UInt32 size, UInt32* processedSize) override;
    HRESULT STDMETHODCALLTYPE Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition) override;
    // The size that IStream::Stat reports.
    HRESULT STDMETHODCALLTYPE GetSize(UInt64* size) override;

private:
    virtual ~InStreamWrapper();

    std::atomic<ULONG> m_refCount{0};
    IStream* m_baseStream;
};

}  // namespace intl
}  // namespace SevenZip
