#include "SevenZipArchive.h"

#include <windows.h>

#include "ArchiveOpenCallback.h"
#include "Loglane.h"
#include "InStreamWrapper.h"
#include "SevenZipEngine.h"

namespace SevenZip {

namespace {

IStream* OpenArchiveStream(const std::wstring& path) {
    IStream* stream = nullptr;
    if (FAILED(SHCreateStreamOnFileEx(path.c_str(), STGM_READ, FILE_ATTRIBUTE_NORMAL, FALSE, nullptr,
                                      &stream))) {
        return nullptr;
    }
    return stream;
}

IInArchive* CreateHandler(int format) {
    IInArchive* handler = nullptr;
    if (FAILED(CreateObject(GetCompressionFormatClassId(format), &IID_IInArchive,
                            reinterpret_cast<void**>(&handler)))) {
        return nullptr;
    }
    return handler;
}

bool ReadUInt64(const PROPVARIANT& prop, unsigned long long& value) {
    switch (prop.vt) {
        case VT_EMPTY:
            value = 0;
            return true;
        case VT_UI1:
            value = prop.bVal;
            return true;
        case VT_UI2:
            value = prop.uiVal;
            return true;
        case VT_UI4:
            value = prop.ulVal;
            return true;
        case VT_UI8:
            value = prop.uhVal;
            return true;
        default:
            return false;
    }
}

}  // namespace

SevenZipArchive::SevenZipArchive()
    : m_compressionFormat(CompressionFormat::SevenZip),
      m_compressionLevel(0),
      m_itemCount(0),
      m_readMetadata(false),
      m_overrideCompressionFormat(false),
      m_optionByte(false) {}

SevenZipArchive::~SevenZipArchive() = default;

bool SevenZipArchive::SetArchivePath(const std::wstring& path) {
    m_archivePath = path;
    return true;
}

void SevenZipArchive::SetCompressionFormat(const CompressionFormat::_Enum& format) {
    m_overrideCompressionFormat = true;
    m_readMetadata = false;
    m_compressionFormat = format;
}

CompressionFormat::_Enum SevenZipArchive::GetCompressionFormat() {
    if (!m_readMetadata && !m_overrideCompressionFormat) {
        ReadArchiveInfo();
    }
    return m_compressionFormat;
}

void SevenZipArchive::SetCompressionLevel(const int& level) {
    m_compressionLevel = level;
}

int SevenZipArchive::GetCompressionLevel() {
    return m_compressionLevel;
}

void SevenZipArchive::SetOptionByte(const bool& optionByte) {
    m_optionByte = optionByte;
}

bool SevenZipArchive::GetOptionByte() {
    return m_optionByte;
}

bool SevenZipArchive::DetectCompressionFormat() {
    m_overrideCompressionFormat = false;
    return _DetectCompressionFormat(m_archivePath, m_compressionFormat);
}

int SevenZipArchive::GetItemCount() {
    if (!m_readMetadata) {
        ReadArchiveInfo();
    }
    return m_itemCount;
}

std::vector<std::wstring> SevenZipArchive::GetItemNames() {
    if (!m_readMetadata) {
        ReadArchiveInfo();
    }
    return m_itemNames;
}

std::vector<unsigned long long> SevenZipArchive::GetItemSizes() {
    if (!m_readMetadata) {
        ReadArchiveInfo();
    }
    return m_itemSizes;
}

bool SevenZipArchive::ReadArchiveInfo() {
    bool detected = true;
    if (!m_overrideCompressionFormat) {
        detected = _DetectCompressionFormat(m_archivePath, m_compressionFormat);
    }
    m_readMetadata = _ReadItemInfo(m_archivePath, m_compressionFormat, m_itemCount, m_itemNames, m_itemSizes);
    return detected && m_readMetadata;
}

std::vector<int> SevenZipArchive::_DetectionOrder(int currentFormat) {
    std::vector<int> order = {currentFormat,           CompressionFormat::SevenZip, CompressionFormat::Lzma86,
                              CompressionFormat::Lzma, CompressionFormat::Cab,      CompressionFormat::Zip};
    // From the back, the first entry equal to the current format goes: the
    // current format comes first and once, and one outside the list is not
    // tried at all.
    for (size_t i = order.size(); i-- > 0;) {
        if (order[i] == currentFormat) {
            order.erase(order.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    return order;
}

bool SevenZipArchive::_DetectCompressionFormat(const std::wstring& archivePath,
                                               CompressionFormat::_Enum& format, IInArchive** opened) {
    if (opened != nullptr) {
        *opened = nullptr;
    }
    IStream* file = OpenArchiveStream(archivePath);
    if (file == nullptr) {
        return false;
    }
    auto* openCallback = new intl::ArchiveOpenCallback();
    openCallback->AddRef();
    auto* inStream = new intl::InStreamWrapper(file);
    inStream->AddRef();
    file->Release();
    bool found = false;
    for (int candidate : _DetectionOrder(format)) {
        IInArchive* handler = CreateHandler(candidate);
        if (handler == nullptr) {
            continue;
        }
        inStream->Seek(0, STREAM_SEEK_SET, nullptr);
        const UInt64 maxCheckStart = 0;
        HRESULT hr = handler->Open(inStream, &maxCheckStart, openCallback);
        if (hr == S_OK && opened != nullptr) {
            *opened = handler;  // holds the stream itself
        } else {
            handler->Close();
            handler->Release();
        }
        // A listing stopped past the entry bound was of this format: the
        // open that follows refuses the package.
        if (hr == S_OK || openCallback->ItemBoundPassed()) {
            format = static_cast<CompressionFormat::_Enum>(candidate);
            found = true;
            break;
        }
    }
    inStream->Release();
    openCallback->Release();
    if (!found) {
        format = CompressionFormat::Unknown;
    }
    return found;
}

bool SevenZipArchive::_ReadItemInfo(const std::wstring& archivePath, CompressionFormat::_Enum format,
                                    int& itemCount, std::vector<std::wstring>& itemNames,
                                    std::vector<unsigned long long>& itemSizes) {
    IStream* file = OpenArchiveStream(archivePath);
    if (file == nullptr) {
        return false;
    }
    IInArchive* handler = CreateHandler(format);
    if (handler == nullptr) {
        file->Release();
        return false;
    }
    auto* inStream = new intl::InStreamWrapper(file);
    inStream->AddRef();
    file->Release();
    auto* openCallback = new intl::ArchiveOpenCallback();
    openCallback->AddRef();
    bool ok = handler->Open(inStream, nullptr, openCallback) == S_OK;
    if (!ok && openCallback->ItemBoundPassed()) {
        Loglane::ErrorLog("SevenZipArchive::ReadArchiveInfo: more than %llu entries, listing stopped\n",
                          static_cast<unsigned long long>(openCallback->GetItemBound()));
    }
    if (ok) {
        UInt32 count = 0;
        handler->GetNumberOfItems(&count);
        itemCount = static_cast<int>(count);
        itemNames.resize(count);
        itemSizes.resize(count);
        for (UInt32 i = 0; ok && i < count; ++i) {
            PROPVARIANT prop;
            PropVariantInit(&prop);
            ok = handler->GetProperty(i, kpidSize, &prop) == S_OK && ReadUInt64(prop, itemSizes[i]);
            PropVariantClear(&prop);
            if (!ok) {
                break;
            }
            ok = handler->GetProperty(i, kpidPath, &prop) == S_OK;
            if (ok && prop.vt == VT_BSTR && prop.bstrVal != nullptr) {
                itemNames[i] = std::wstring(prop.bstrVal, SysStringLen(prop.bstrVal));
            }
            PropVariantClear(&prop);
        }
        handler->Close();
    }
    handler->Release();
    inStream->Release();
    openCallback->Release();
    return ok;
}

}  // namespace SevenZip
