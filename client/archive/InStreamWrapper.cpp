#include "InStreamWrapper.h"

namespace SevenZip {
namespace intl {

InStreamWrapper::InStreamWrapper(IStream* baseStream) : m_baseStream(baseStream) {
    if (m_baseStream != nullptr) {
        m_baseStream->AddRef();
    }
}

InStreamWrapper::~InStreamWrapper() {
    if (m_baseStream != nullptr) {
        m_baseStream->Release();
    }
}

HRESULT InStreamWrapper::QueryInterface(REFIID iid, void** ppvObject) {
    if (ppvObject == nullptr) {
        return E_POINTER;
    }
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ISequentialInStream) ||
        IsEqualIID(iid, IID_IInStream)) {
        *ppvObject = static_cast<IInStream*>(this);
    } else if (IsEqualIID(iid, IID_IStreamGetSize)) {
        *ppvObject = static_cast<IStreamGetSize*>(this);
    } else {
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG InStreamWrapper::AddRef() {
    return ++m_refCount;
}

ULONG InStreamWrapper::Release() {
    ULONG left = --m_refCount;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT InStreamWrapper::Read(void* data, UInt32 size, UInt32* processedSize) {
    ULONG read = 0;
    HRESULT hr = m_baseStream->Read(data, size, &read);
    if (processedSize != nullptr) {
        *processedSize = read;
    }
    return SUCCEEDED(hr) ? S_OK : hr;
}

HRESULT InStreamWrapper::Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition) {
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

HRESULT InStreamWrapper::GetSize(UInt64* size) {
    STATSTG stat;
    HRESULT hr = m_baseStream->Stat(&stat, STATFLAG_NONAME);
    if (SUCCEEDED(hr) && size != nullptr) {
        *size = stat.cbSize.QuadPart;
    }
    return hr;
}

}  // namespace intl
}  // namespace SevenZip
