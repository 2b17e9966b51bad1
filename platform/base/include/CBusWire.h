// The byte format of the cross-process window bus: one frame per request and
// one per answer, each a fixed header (magic, kind, body length) and a body of
// little-endian integers, UTF-8 texts and byte strings, each with its length.
// The reader never reads past its buffer and rejects anything malformed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace KesWin32 {

enum class EBusKind : uint32_t {
    Find = 1,     // class and title -> window handle (0 when none)
    Enum = 2,     // -> the process's top-level windows
    Info = 3,     // window -> its class, title, styles, visibility, rectangle, thread
    Post = 4,     // window, message, integer parameters -> posted or not
    Send = 5,     // window, message, parameters or a WM_COPYDATA payload -> the answer
    Show = 6,     // window, show command -> previous visibility
    Control = 7,  // window, operation (parent, long value, place, enable, focus) -> its answer
};

const uint32_t kBusMagic = 0x5355424Bu;  // "KBUS"
const size_t kBusHeaderSize = 12;
// Large enough for every WM_COPYDATA payload the programs exchange; anything
// larger is refused before it is read.
const uint32_t kBusMaxBody = 16u * 1024u * 1024u + 4096u;
const uint32_t kBusMaxText = 64u * 1024u;

class CBusWriter {
public:
    void U8(uint8_t value) { m_body.push_back(static_cast<char>(value)); }
    void U32(uint32_t value);
    void U64(uint64_t value);
    void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
    void I64(int64_t value) { U64(static_cast<uint64_t>(value)); }
    void Text(const std::wstring& text);  // as UTF-8
    void Bytes(const void* data, size_t size);

    // The whole frame: header and body.
    std::string Frame(EBusKind kind) const;

private:
    std::string m_body;
};

class CBusReader {
public:
    CBusReader(const void* data, size_t size) : m_data(static_cast<const uint8_t*>(data)), m_left(size) {}

    bool U8(uint8_t* value);
    bool U32(uint32_t* value);
    bool U64(uint64_t* value);
    bool I32(int32_t* value);
    bool I64(int64_t* value);
    bool Text(std::wstring* text);
    bool Bytes(std::vector<uint8_t>* bytes, uint32_t maxSize);
    // The whole body was read, nothing more and nothing less.
    bool AtEnd() const { return m_left == 0; }

private:
    bool _Take(void* out, size_t size);

    const uint8_t* m_data;
    size_t m_left;
};

// Parses a frame header: false for a wrong magic or an oversized body.
bool ParseBusHeader(const uint8_t header[kBusHeaderSize], EBusKind* kind, uint32_t* bodySize);

// Whole-buffer socket I/O, retried on EINTR; false on error or early end.
bool BusWriteAll(int fd, const std::string& data);
bool BusReadAll(int fd, void* data, size_t size);
// Reads one frame; false (and a log line) for anything malformed.
bool BusReadFrame(int fd, EBusKind* kind, std::vector<uint8_t>* body);

}  // namespace KesWin32
