// The engine's output stream over a shell stream of the output file.
#pragma once

#include <windows.h>

#include <atomic>

#include "SevenZipEngine.h"

namespace SevenZip {
namespace intl {

class OutStreamWrapper : public IOutStream {
public:
    // Holds a reference on the stream.
    explicit OutStreamWrapper(IStream* baseStream);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // The stream's answer unchanged.
    HRESULT STDMETHODCALLTYPE Write(const void* data, UInt32 size, UInt32* processedSize) override;
    HRESULT STDMETHODCALLTYPE Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition) override;
    HRESULT STDMETHODCALLTYPE SetSize(UInt64 newSize) override;

private:
    virtual ~OutStreamWrapper();

    std::atomic<ULONG> m_refCount{0};
    IStream* m_baseStream;
};

}  // namespace intl
}  // namespace SevenZip
