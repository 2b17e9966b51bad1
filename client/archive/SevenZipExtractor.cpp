#include "SevenZipExtractor.h"

#include <windows.h>

#include <atomic>
#include <string>

#include "ArchiveExtractCallback.h"
#include "ArchiveFileSys.h"
#include "ArchiveOpenCallback.h"
#include "InStreamWrapper.h"
#include "Loglane.h"
#include "SevenZipEngine.h"

namespace SevenZip {

namespace {

const int kCannotOpen = 110;  // ERROR_OPEN_FAILED

std::atomic<unsigned long long> g_maxBytesForTesting{0};
std::atomic<unsigned int> g_maxItemsForTesting{0};

unsigned long long MaxBytes() {
    unsigned long long bound = g_maxBytesForTesting.load();
    return bound != 0 ? bound : SevenZipExtractor::kMaxUnpackedBytes;
}

unsigned int MaxItems() {
    unsigned int bound = g_maxItemsForTesting.load();
    return bound != 0 ? bound : SevenZipExtractor::kMaxItems;
}

void LogTooManyItems(const char* count, unsigned int maxItems) {
    Loglane::ErrorLog("SevenZipExtractor::ExtractArchive refused: %s entries, more than %u\n", count,
                      maxItems);
}

}  // namespace

unsigned int intl::ArchiveItemBound() {
    return MaxItems();
}

const int SevenZipExtractor::kBadTargetResult = HRESULT_FROM_WIN32(ERROR_BAD_PATHNAME);
const int SevenZipExtractor::kBoundResult = intl::kWriteBoundResult;

void SevenZipExtractor::SetLimitsForTesting(unsigned long long maxBytes, unsigned int maxItems) {
    g_maxBytesForTesting = maxBytes;
    g_maxItemsForTesting = maxItems;
}

SevenZipExtractor::SevenZipExtractor() : m_overwriteMode(1) {}

SevenZipExtractor::~SevenZipExtractor() = default;

void SevenZipExtractor::_SetMessage(long code) {
    LPWSTR text = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    m_message = length > 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
    LocalFree(text);
}

int SevenZipExtractor::ExtractArchive(const std::wstring& directory, ProgressCallback* callback,
                                      ArchivePassword* password) {
    if (!intl::IsUsableTarget(directory)) {
        Loglane::ErrorLog(
            "SevenZipExtractor::ExtractArchive refused: target folder empty or relative (%zu chars)\n",
            directory.size());
        _SetMessage(ERROR_BAD_PATHNAME);
        return kBadTargetResult;
    }
    // The detection's handler that opened the archive has listed it already:
    // the extraction goes on from that listing instead of reading it again.
    m_overrideCompressionFormat = false;
    IInArchive* opened = nullptr;
    _DetectCompressionFormat(m_archivePath, m_compressionFormat, &opened);
    if (opened != nullptr) {
        return _ExtractOpened(opened, directory, callback, password);
    }
    IStream* archiveStream = nullptr;
    if (FAILED(SHCreateStreamOnFileEx(m_archivePath.c_str(), STGM_READ, FILE_ATTRIBUTE_NORMAL, FALSE, nullptr,
                                      &archiveStream))) {
        _SetMessage(kCannotOpen);
        return kCannotOpen;
    }
    int result = _ExtractArchive(archiveStream, directory, callback, password);
    archiveStream->Release();
    return result;
}

bool SevenZipExtractor::_DeclaredWithinBounds(IInArchive* archive) {
    UInt32 count = 0;
    archive->GetNumberOfItems(&count);
    const unsigned int maxItems = MaxItems();
    if (count > maxItems) {
        LogTooManyItems(std::to_string(count).c_str(), maxItems);
        return false;
    }
    // Entries may share one packed body: only the sizes they unpack to
    // count. An entry that declares none is held by the write bound.
    const unsigned long long maxBytes = MaxBytes();
    unsigned long long total = 0;
    for (UInt32 i = 0; i < count; ++i) {
        PROPVARIANT prop;
        PropVariantInit(&prop);
        unsigned long long size = 0;
        if (archive->GetProperty(i, kpidSize, &prop) == S_OK) {
            size = prop.vt == VT_UI8 ? prop.uhVal : prop.vt == VT_UI4 ? prop.ulVal : 0;
        }
        PropVariantClear(&prop);
        if (size > maxBytes - total) {
            Loglane::ErrorLog(
                "SevenZipExtractor::ExtractArchive refused: entries declare more than %llu bytes\n",
                maxBytes);
            return false;
        }
        total += size;
    }
    return true;
}

int SevenZipExtractor::_ExtractArchive(IStream* archiveStream, const std::wstring& directory,
                                       ProgressCallback* callback, ArchivePassword* password) {
    IInArchive* archive = nullptr;
    HRESULT hr = CreateObject(GetCompressionFormatClassId(m_compressionFormat), &IID_IInArchive,
                              reinterpret_cast<void**>(&archive));
    if (FAILED(hr)) {
        _SetMessage(hr);
        return hr;
    }
    auto* inFile = new intl::InStreamWrapper(archiveStream);
    inFile->AddRef();
    auto* openCallback = new intl::ArchiveOpenCallback();
    openCallback->AddRef();
    if (password != nullptr) {
        openCallback->PasswordIsDefined = password->hasPassword;
        openCallback->Password = password->password;
    }

    hr = archive->Open(inFile, nullptr, openCallback);
    if (hr != S_OK && openCallback->ItemBoundPassed()) {
        // The listing stopped just past the bound: the rest is never read.
        LogTooManyItems(("at least " + std::to_string(openCallback->GetItemBound() + 1)).c_str(),
                        static_cast<unsigned int>(openCallback->GetItemBound()));
        hr = kBoundResult;
    }
    inFile->Release();
    openCallback->Release();
    if (hr != S_OK) {
        _SetMessage(hr);
        archive->Release();
        return hr;
    }
    return _ExtractOpened(archive, directory, callback, password);
}

int SevenZipExtractor::_ExtractOpened(IInArchive* archive, const std::wstring& directory,
                                      ProgressCallback* callback, ArchivePassword* password) {
    if (!_DeclaredWithinBounds(archive)) {
        _SetMessage(kBoundResult);
        archive->Close();
        archive->Release();
        return kBoundResult;
    }

    if (callback != nullptr) {
        UInt32 count = 0;
        archive->GetNumberOfItems(&count);
        if (callback->OnFileCount(count)) {
            std::vector<std::wstring> names;
            std::vector<unsigned long long> sizes;
            names.reserve(count);
            sizes.reserve(count);
            for (UInt32 i = 0; i < count; ++i) {
                PROPVARIANT prop;
                PropVariantInit(&prop);
                if (archive->GetProperty(i, kpidSize, &prop) != S_OK) {
                    PropVariantClear(&prop);
                    archive->Close();
                    archive->Release();
                    return E_FAIL;
                }
                sizes.push_back(prop.vt == VT_UI8 ? prop.uhVal : prop.vt == VT_UI4 ? prop.ulVal : 0);
                PropVariantClear(&prop);
                if (archive->GetProperty(i, kpidPath, &prop) != S_OK) {
                    PropVariantClear(&prop);
                    archive->Close();
                    archive->Release();
                    return E_FAIL;
                }
                names.push_back(prop.vt == VT_BSTR && prop.bstrVal != nullptr
                                    ? std::wstring(prop.bstrVal, SysStringLen(prop.bstrVal))
                                    : std::wstring());
                PropVariantClear(&prop);
            }
            if (!callback->OnFileNames(names, sizes)) {
                archive->Close();
                archive->Release();
                return 0;
            }
        }
    }

    auto* extractCallback = new intl::ArchiveExtractCallback(archive, directory, m_overwriteMode, callback);
    extractCallback->AddRef();
    if (password != nullptr) {
        extractCallback->SetPassword(*password);
    }
    const unsigned long long maxBytes = MaxBytes();
    extractCallback->SetWriteBound(maxBytes);
    HRESULT hr = archive->Extract(nullptr, static_cast<UInt32>(-1), 0, extractCallback);
    if (extractCallback->WriteBoundPassed()) {
        extractCallback->RemoveWritten();
        Loglane::ErrorLog(
            "SevenZipExtractor::ExtractArchive stopped: more than %llu bytes unpacked, removed\n", maxBytes);
        hr = kBoundResult;
    }
    if (hr != S_OK) {
        _SetMessage(hr);
    }
    if (callback != nullptr) {
        callback->OnDone(m_archivePath);
    }
    archive->Close();
    extractCallback->Release();
    archive->Release();
    return hr;
}

}  // namespace SevenZip
