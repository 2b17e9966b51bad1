// Counts the entries of a zip's central directory before libarchive reads
// it. libarchive's seekable zip reader takes the whole central directory
// into memory on its first header, so a package of millions of entries
// would cost half a gigabyte and a minute before the open callback saw the
// first one; this count steps over the directory keeping nothing, and hands
// each count to the open callback, which stops it past the package's entry
// bound.
//
// It finds the directory the way libarchive does (the last end record in
// the file's last 16 KiB, the zip64 one when its locator is there, then the
// first directory signature from where that record puts the directory), so
// it counts exactly the records libarchive would read. Wherever it is not
// sure (no end record, a bad signature, a length past the end) it stops
// counting and leaves the archive to libarchive, which reports it as before.
#pragma once

#include <vector>

#include "SevenZipEngine.h"

namespace KesSevenZip {

class CZipDirectoryCount {
public:
    explicit CZipDirectoryCount(IInStream* stream) : m_stream(stream) {}

    // S_OK when the directory was counted, or left to libarchive; otherwise
    // the callback's answer that stopped the count (the stream's position is
    // left anywhere).
    HRESULT Run(IArchiveOpenCallback* callback);

    // Central directory records counted by the last Run.
    UInt64 Counted() const { return m_count; }

private:
    // Where libarchive starts looking for the directory; false when it
    // would not read this stream with its seekable zip reader.
    bool _FindDirectoryStart(UInt64& start);
    // At least `size` bytes at `offset`, or null (past the end, or a failed
    // read); valid until the next call.
    const unsigned char* _Peek(UInt64 offset, size_t size);
    // The bytes buffered from `offset` on, at least `size` (or null).
    const unsigned char* _PeekAvailable(UInt64 offset, size_t size, size_t& available);

    IInStream* m_stream;
    UInt64 m_fileSize = 0;
    std::vector<unsigned char> m_buffer;
    UInt64 m_bufferStart = 0;
    UInt64 m_count = 0;
};

}  // namespace KesSevenZip
