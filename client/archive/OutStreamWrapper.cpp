#include "OutStreamWrapper.h"

namespace SevenZip {
namespace intl {

OutStreamWrapper::OutStreamWrapper(IStream* baseStream) : m_baseStream(baseStream) {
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
    ULONG written = 0;
    HRESULT hr = m_baseStream->Write(data, size, &written);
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
