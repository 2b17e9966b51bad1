// The callback of IInArchive::Open: progress is not shown, and an archive
// with encrypted headers gets the caller's password or is refused. The
// engine reports the entries it has listed so far; once they pass the entry
// bound of a package the listing is aborted, so that a package of millions
// of entries is refused after the bound, not after all of them.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "SevenZipEngine.h"

namespace SevenZip {
namespace intl {

// The entry bound of a package (SevenZipExtractor::kMaxItems, or the one set
// for a test).
unsigned int ArchiveItemBound();

class ArchiveOpenCallback : public IArchiveOpenCallback, public ICryptoGetTextPassword {
public:
    ArchiveOpenCallback();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE SetTotal(const UInt64* files, const UInt64* bytes) override;
    // E_ABORT once the entries listed pass the bound.
    HRESULT STDMETHODCALLTYPE SetCompleted(const UInt64* files, const UInt64* bytes) override;
    // A new BSTR of the password when there is one, else E_ABORT.
    HRESULT STDMETHODCALLTYPE CryptoGetTextPassword(BSTR* password) override;

    int PasswordIsDefined = 0;
    std::wstring Password;

    // The entry bound in force (ArchiveItemBound() at construction).
    UInt64 GetItemBound() const { return m_itemBound; }
    // The listing was aborted because its entries passed the bound.
    bool ItemBoundPassed() const { return m_itemBoundPassed.load(); }

private:
    virtual ~ArchiveOpenCallback();

    std::atomic<ULONG> m_refCount{0};
    const UInt64 m_itemBound;
    std::atomic<bool> m_itemBoundPassed{false};
};

}  // namespace intl
}  // namespace SevenZip
