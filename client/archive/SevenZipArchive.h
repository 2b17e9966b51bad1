// An archive file: its path, its format (found by trying the engine's
// handlers, or set by the caller), and its item names and sizes, read when
// first asked for.
#pragma once

#include <string>
#include <vector>

#include "CompressionFormat.h"

struct IInArchive;

namespace SevenZip {

class SevenZipArchive {
public:
    SevenZipArchive();
    virtual ~SevenZipArchive();

    // Keeps the path; what was read already stays. True.
    virtual bool SetArchivePath(const std::wstring& path);
    // Detection (unless the caller set the format) and the item list.
    virtual bool ReadArchiveInfo();
    virtual void SetCompressionFormat(const CompressionFormat::_Enum& format);
    virtual CompressionFormat::_Enum GetCompressionFormat();
    // Kept only; unpacking does not use it.
    virtual void SetCompressionLevel(const int& level);
    virtual int GetCompressionLevel();
    virtual void SetOptionByte(const bool& optionByte);
    virtual bool GetOptionByte();
    // Tries the current format first, then 1, 10, 9, 8 and 2; the first that
    // opens is kept (0 when none does).
    virtual bool DetectCompressionFormat();
    virtual int GetItemCount();
    virtual std::vector<std::wstring> GetItemNames();
    virtual std::vector<unsigned long long> GetItemSizes();

    // The formats detection tries, in order, for a current format.
    static std::vector<int> DetectionOrderForTesting(int currentFormat) {
        return _DetectionOrder(currentFormat);
    }

protected:
    static std::vector<int> _DetectionOrder(int currentFormat);
    // With `opened`, the handler that opened is handed over still open on
    // the archive (null when none did), so that its listing serves again.
    static bool _DetectCompressionFormat(const std::wstring& archivePath, CompressionFormat::_Enum& format,
                                         IInArchive** opened = nullptr);
    static bool _ReadItemInfo(const std::wstring& archivePath, CompressionFormat::_Enum format,
                              int& itemCount, std::vector<std::wstring>& itemNames,
                              std::vector<unsigned long long>& itemSizes);

    std::wstring m_archivePath;
    CompressionFormat::_Enum m_compressionFormat;
    int m_compressionLevel;
    int m_itemCount;
    std::vector<std::wstring> m_itemNames;
    std::vector<unsigned long long> m_itemSizes;
    bool m_readMetadata;
    bool m_overrideCompressionFormat;
    bool m_optionByte;
};

}  // namespace SevenZip
