#include "ArchiveOpenCallback.h"

namespace SevenZip {
namespace intl {

ArchiveOpenCallback::ArchiveOpenCallback() : m_itemBound(ArchiveItemBound()) {}

ArchiveOpenCallback::~ArchiveOpenCallback() = default;

HRESULT ArchiveOpenCallback::QueryInterface(REFIID iid, void** ppvObject) {
    if (ppvObject == nullptr) {
        return E_POINTER;
    }
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IArchiveOpenCallback)) {
        *ppvObject = static_cast<IArchiveOpenCallback*>(this);
    } else if (IsEqualIID(iid, IID_ICryptoGetTextPassword)) {
        *ppvObject = static_cast<ICryptoGetTextPassword*>(this);
    } else {
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG ArchiveOpenCallback::AddRef() {
    return ++m_refCount;
}

ULONG ArchiveOpenCallback::Release() {
    ULONG left = --m_refCount;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT ArchiveOpenCallback::SetTotal(const UInt64* /*files*/, const UInt64* /*bytes*/) {
    return S_OK;
}

HRESULT ArchiveOpenCallback::SetCompleted(const UInt64* files, const UInt64* /*bytes*/) {
    if (files != nullptr && *files > m_itemBound) {
        m_itemBoundPassed = true;
        return E_ABORT;
    }
    return S_OK;
}

HRESULT ArchiveOpenCallback::CryptoGetTextPassword(BSTR* password) {
    if (password == nullptr) {
        return E_POINTER;
    }
    *password = nullptr;
    if (PasswordIsDefined == 0) {
        return E_ABORT;
    }
    *password = SysAllocString(Password.c_str());
    return *password != nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // namespace intl
}  // namespace SevenZip
