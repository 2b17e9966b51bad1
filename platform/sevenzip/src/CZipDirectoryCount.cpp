#include "CZipDirectoryCount.h"

#include <algorithm>
#include <cstring>

namespace KesSevenZip {

namespace {

// libarchive looks for the end record only this far from the end.
const size_t kTailSize = 16 * 1024;
const size_t kEndRecordSize = 22;
const size_t kZip64LocatorSize = 20;
const size_t kZip64EndRecordMin = 56;
const size_t kZip64EndRecordMax = 16 * 1024;
const size_t kDirectoryHeaderSize = 46;
// Read ahead in pieces of this size: the directory is stepped over in a
// few reads, not one per record.
const size_t kWindow = 64 * 1024;

UInt32 Le16(const unsigned char* p) {
    return static_cast<UInt32>(p[0]) | static_cast<UInt32>(p[1]) << 8;
}

UInt32 Le32(const unsigned char* p) {
    return Le16(p) | Le16(p + 2) << 16;
}

UInt64 Le64(const unsigned char* p) {
    return static_cast<UInt64>(Le32(p)) | static_cast<UInt64>(Le32(p + 4)) << 32;
}

bool IsSignature(const unsigned char* p, unsigned char third, unsigned char fourth) {
    return p[0] == 'P' && p[1] == 'K' && p[2] == third && p[3] == fourth;
}

bool IsDirectoryEnd(const unsigned char* p) {
    return IsSignature(p, 5, 6) || IsSignature(p, 6, 6);
}

bool IsDirectoryHeader(const unsigned char* p) {
    return IsSignature(p, 1, 2);
}

}  // namespace

const unsigned char* CZipDirectoryCount::_PeekAvailable(UInt64 offset, size_t size, size_t& available) {
    available = 0;
    if (offset > m_fileSize || size > m_fileSize - offset) {
        return nullptr;
    }
    if (offset < m_bufferStart || offset + size > m_bufferStart + m_buffer.size()) {
        size_t want = static_cast<size_t>(std::min<UInt64>(std::max(size, kWindow), m_fileSize - offset));
        m_buffer.resize(want);
        m_bufferStart = offset;
        if (FAILED(m_stream->Seek(static_cast<Int64>(offset), 0, nullptr))) {
            m_buffer.clear();
            return nullptr;
        }
        size_t got = 0;
        while (got < want) {
            UInt32 read = 0;
            UInt32 chunk = static_cast<UInt32>(std::min<size_t>(want - got, 1u << 30));
            if (FAILED(m_stream->Read(m_buffer.data() + got, chunk, &read)) || read == 0) {
                break;
            }
            got += read;
        }
        m_buffer.resize(got);
        if (got < size) {
            return nullptr;
        }
    }
    available = static_cast<size_t>(m_bufferStart + m_buffer.size() - offset);
    return m_buffer.data() + (offset - m_bufferStart);
}

const unsigned char* CZipDirectoryCount::_Peek(UInt64 offset, size_t size) {
    size_t available = 0;
    return _PeekAvailable(offset, size, available);
}

bool CZipDirectoryCount::_FindDirectoryStart(UInt64& start) {
    UInt64 size = 0;
    if (FAILED(m_stream->Seek(0, 2, &size)) || size == 0) {
        return false;
    }
    m_fileSize = size;
    m_buffer.clear();
    m_bufferStart = 0;
    const size_t tailSize = static_cast<size_t>(std::min<UInt64>(kTailSize, size));
    const UInt64 tailStart = size - tailSize;
    const unsigned char* peeked = _Peek(tailStart, tailSize);
    if (peeked == nullptr || tailSize < kEndRecordSize) {
        return false;
    }
    const std::vector<unsigned char> tail(peeked, peeked + tailSize);
    // The last end record, as libarchive takes it: one at the very start of
    // the tail is not looked at.
    size_t at = 0;
    for (size_t i = tailSize - kEndRecordSize; i > 0; --i) {
        if (IsSignature(&tail[i], 5, 6)) {
            at = i;
            break;
        }
    }
    if (at == 0) {
        return false;
    }
    const unsigned char* end = &tail[at];
    const UInt64 endOffset = tailStart + at;
    bool found = false;
    // One volume, the whole directory on it, and the directory before the
    // end record. Its offset is read from where the directory ends, so that
    // data put before the archive (a self-extracting stub) does not matter.
    const UInt32 directorySize = Le32(end + 12);
    const UInt32 directoryOffset = Le32(end + 16);
    if (Le16(end + 4) == 0 && Le16(end + 6) == 0 && Le16(end + 10) == Le16(end + 8) &&
        static_cast<UInt32>(directoryOffset + directorySize) <= endOffset && directorySize <= endOffset) {
        start = endOffset - directorySize;
        found = true;
    }
    // The zip64 end record, when its locator comes just before, says where
    // the directory begins (taken as it stands, as libarchive does).
    if (at >= kZip64LocatorSize && IsSignature(&tail[at - kZip64LocatorSize], 6, 7)) {
        const unsigned char* locator = &tail[at - kZip64LocatorSize];
        const UInt64 recordOffset = Le64(locator + 8);
        if (Le32(locator + 4) == 0 && Le32(locator + 16) == 1) {
            const unsigned char* record = _Peek(recordOffset, kZip64EndRecordMin);
            const UInt64 recordSize = record != nullptr ? Le64(record + 4) + 12 : 0;
            if (record != nullptr && recordSize >= kZip64EndRecordMin && recordSize <= kZip64EndRecordMax) {
                record = _Peek(recordOffset, static_cast<size_t>(recordSize));
                if (record != nullptr && Le32(record + 16) == 0 && Le32(record + 20) == 0 &&
                    Le64(record + 24) == Le64(record + 32)) {
                    start = Le64(record + 48);
                    found = true;
                }
            }
        }
    }
    return found;
}

HRESULT CZipDirectoryCount::Run(IArchiveOpenCallback* callback) {
    m_count = 0;
    UInt64 position = 0;
    if (!_FindDirectoryStart(position)) {
        return S_OK;
    }
    // The directory begins at the first directory signature from there on.
    for (;;) {
        size_t available = 0;
        const unsigned char* p = _PeekAvailable(position, 4, available);
        if (p == nullptr) {
            return S_OK;
        }
        size_t i = 0;
        while (i + 4 <= available && !IsDirectoryHeader(p + i) && !IsDirectoryEnd(p + i)) {
            ++i;
        }
        if (i + 4 <= available) {
            position += i;
            break;
        }
        position += available - 3;
    }
    for (;;) {
        const unsigned char* p = _Peek(position, 4);
        if (p == nullptr || IsDirectoryEnd(p) || !IsDirectoryHeader(p)) {
            return S_OK;
        }
        p = _Peek(position, kDirectoryHeaderSize);
        if (p == nullptr) {
            return S_OK;
        }
        const UInt64 length = kDirectoryHeaderSize + Le16(p + 28) + Le16(p + 30) + Le16(p + 32);
        ++m_count;
        if (callback != nullptr) {
            HRESULT hr = callback->SetCompleted(&m_count, nullptr);
            if (hr != S_OK) {
                return hr;
            }
        }
        position += length;
    }
}

}  // namespace KesSevenZip
