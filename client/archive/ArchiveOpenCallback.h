// The callback of IInArchive::Open: progress is not shown, and an archive
// with encrypted headers gets the caller's password or is refused.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "SevenZipEngine.h"

namespace SevenZip {
namespace intl {

class ArchiveOpenCallback : public IArchiveOpenCallback, public ICryptoGetTextPassword {
public:
    ArchiveOpenCallback();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE SetTotal(const UInt64* files, const UInt64* bytes) override;
    HRESULT STDMETHODCALLTYPE SetCompleted(const UInt64* files, const UInt64* bytes) override;
    // A new BSTR of the password when there is one, else E_ABORT.
    HRESULT STDMETHODCALLTYPE CryptoGetTextPassword(BSTR* password) override;

    int PasswordIsDefined = 0;
    std::wstring Password;

private:
    virtual ~ArchiveOpenCallback();

    std::atomic<ULONG> m_refCount{0};
};

}  // namespace intl
}  // namespace SevenZip
