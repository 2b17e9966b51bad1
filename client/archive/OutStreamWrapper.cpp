#include "OutStreamWrapper.h"

#include <utility>

namespace SevenZip {
namespace intl {

OutStreamWrapper::OutStreamWrapper(IStream* baseStream, std::shared_ptr<WriteBudget> budget)
    : m_baseStream(baseStream), m_budget(std::move(budget)) {
    if (m_baseStream != nullptr) {
        m_baseStream->AddRef();
    }
}

OutStreamWrapper::~OutStreamWrapper() {
    if (m_baseStream != nullptr) {
        m_baseStream->Release();
    }
}

HRESULT OutStreamWrapper::QueryInterface(REFIID iid, void** ppvObject) {
    if (ppvObject == nullptr) {
        return E_POINTER;
    }
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ISequentialOutStream) ||
        IsEqualIID(iid, IID_IOutStream)) {
        *ppvObject = static_cast<IOutStream*>(this);
        AddRef();
        return S_OK;
    }
    *ppvObject = nullptr;
    return E_NOINTERFACE;
}

ULONG OutStreamWrapper::AddRef() {
    return ++m_refCount;
}

ULONG OutStreamWrapper::Release() {
    ULONG left = --m_refCount;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT OutStreamWrapper::Write(const void* data, UInt32 size, UInt32* processedSize) {
    if (processedSize != nullptr) {
        *processedSize = 0;
    }
    if (m_budget != nullptr && (m_budget->passed || size > m_budget->limit - m_budget->written)) {
        // The entry's header may have declared less than it holds, or
        // nothing at all: what is written is what counts.
        m_budget->passed = true;
        return kWriteBoundResult;
    }
    ULONG written = 0;
    HRESULT hr = m_baseStream->Write(data, size, &written);
    if (m_budget != nullptr) {
        m_budget->written += written;
    }
    if (processedSize != nullptr) {
        *processedSize = written;
    }
    return hr;
}

HRESULT OutStreamWrapper::Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition) {
    LARGE_INTEGER move;
    move.QuadPart = offset;
    ULARGE_INTEGER position;
    position.QuadPart = 0;
    HRESULT hr = m_baseStream->Seek(move, seekOrigin, &position);
    if (newPosition != nullptr) {
        *newPosition = position.QuadPart;
    }
    return hr;
}

HRESULT OutStreamWrapper::SetSize(UInt64 newSize) {
    ULARGE_INTEGER size;
    size.QuadPart = newSize;
    return m_baseStream->SetSize(size);
}

}  // namespace intl
}  // namespace SevenZip
