// The engine's output stream over a shell stream of the output file.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>

#include "SevenZipEngine.h"

namespace SevenZip {
namespace intl {

// The bytes that one extraction may still write, shared by the streams of
// all its items. A write that would pass the limit writes nothing, fails
// and marks the budget as passed.
struct WriteBudget {
    UInt64 limit = 0;
    UInt64 written = 0;
    bool passed = false;
};

// The result of a write refused by the budget (ERROR_FILE_TOO_LARGE).
const HRESULT kWriteBoundResult = HRESULT_FROM_WIN32(223L);

class OutStreamWrapper : public IOutStream {
public:
    // Holds a reference on the stream. Without a budget nothing is counted.
    explicit OutStreamWrapper(IStream* baseStream, std::shared_ptr<WriteBudget> budget = nullptr);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // The stream's answer unchanged, unless the budget refuses the bytes.
    HRESULT STDMETHODCALLTYPE Write(const void* data, UInt32 size, UInt32* processedSize) override;
    HRESULT STDMETHODCALLTYPE Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition) override;
    HRESULT STDMETHODCALLTYPE SetSize(UInt64 newSize) override;

private:
    virtual ~OutStreamWrapper();

    std::atomic<ULONG> m_refCount{0};
    IStream* m_baseStream;
    std::shared_ptr<WriteBudget> m_budget;
};

}  // namespace intl
}  // namespace SevenZip
