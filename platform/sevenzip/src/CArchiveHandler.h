// One IInArchive handler over libarchive, reading one format. Open reads
// the whole item list once; Extract reads the archive again from its start
// and hands each selected item to the callback in archive order.
#pragma once

#include "SevenZipEngine.h"

#include <atomic>
#include <string>
#include <vector>

struct archive;
struct archive_entry;

namespace KesSevenZip {

struct PasswordContext;

enum class Format { SevenZip, Zip, Cab, Lzma, Lzma86 };

class CArchiveHandler : public IInArchive {
public:
    explicit CArchiveHandler(Format format) : m_format(format) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE Open(IInStream* stream, const UInt64* maxCheckStartPosition,
                                   IArchiveOpenCallback* openCallback) override;
    HRESULT STDMETHODCALLTYPE Close() override;
    HRESULT STDMETHODCALLTYPE GetNumberOfItems(UInt32* numItems) override;
    HRESULT STDMETHODCALLTYPE GetProperty(UInt32 index, PROPID propID, PROPVARIANT* value) override;
    HRESULT STDMETHODCALLTYPE Extract(const UInt32* indices, UInt32 numItems, Int32 testMode,
                                      IArchiveExtractCallback* extractCallback) override;

    // libarchive's read callbacks: the handler's stream.
    struct ReadContext {
        IInStream* stream = nullptr;
        std::vector<unsigned char> buffer;
        HRESULT failure = S_OK;
    };

private:
    ~CArchiveHandler() override;

    struct Item {
        std::wstring path;
        bool hasPath = false;
        bool isDir = false;
        bool hasSize = false;
        UInt64 size = 0;
        UInt32 attributes = 0;
        bool hasCTime = false, hasATime = false, hasMTime = false;
        FILETIME ctime{}, atime{}, mtime{};
        bool encrypted = false;
        std::string linkTarget;  // a link's target: the item's data
        bool isLink = false;
    };

    // A reader for the handler's format on the stream from its start; null
    // when libarchive does not take the stream as this format.
    archive* _OpenReader(ReadContext& context, PasswordContext* password = nullptr);
    bool _ReadHeader(archive* reader, archive_entry* entry, Item& item);
    HRESULT _ExtractItem(archive* reader, const Item& item, UInt32 index, Int32 askMode,
                         IArchiveExtractCallback* callback, ICompressProgressInfo* ratio, UInt64& done);

    std::atomic<ULONG> m_refs{1};
    const Format m_format;
    IInStream* m_stream = nullptr;
    std::vector<Item> m_items;
    std::vector<unsigned char> m_block;  // the data buffer of Extract
    // The password of the running extraction (see the source).
    struct PasswordContext* m_password = nullptr;
};

}  // namespace KesSevenZip
