#include "CBusWire.h"

#include "KesWideText.h"
#include "Loglane.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace KesWin32 {

void CBusWriter::U32(uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        m_body.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

void CBusWriter::U64(uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        m_body.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

void CBusWriter::Text(const std::wstring& text) {
    std::string utf8 = WideToUtf8(text);
    Bytes(utf8.data(), utf8.size());
}

void CBusWriter::Bytes(const void* data, size_t size) {
    U32(static_cast<uint32_t>(size));
    if (size > 0) {
        m_body.append(static_cast<const char*>(data), size);
    }
}

std::string CBusWriter::Frame(EBusKind kind) const {
    CBusWriter header;
    header.U32(kBusMagic);
    header.U32(static_cast<uint32_t>(kind));
    header.U32(static_cast<uint32_t>(m_body.size()));
    return header.m_body + m_body;
}

bool CBusReader::_Take(void* out, size_t size) {
    if (size > m_left) {
        m_left = 0;
        return false;
    }
    std::memcpy(out, m_data, size);
    m_data += size;
    m_left -= size;
    return true;
}

bool CBusReader::U8(uint8_t* value) {
    return _Take(value, 1);
}

bool CBusReader::U32(uint32_t* value) {
    uint8_t bytes[4];
    if (!_Take(bytes, sizeof(bytes))) {
        return false;
    }
    *value = 0;
    for (int i = 3; i >= 0; --i) {
        *value = (*value << 8) | bytes[i];
    }
    return true;
}

bool CBusReader::U64(uint64_t* value) {
    uint8_t bytes[8];
    if (!_Take(bytes, sizeof(bytes))) {
        return false;
    }
    *value = 0;
    for (int i = 7; i >= 0; --i) {
        *value = (*value << 8) | bytes[i];
    }
    return true;
}

bool CBusReader::I32(int32_t* value) {
    uint32_t raw = 0;
    if (!U32(&raw)) {
        return false;
    }
    *value = static_cast<int32_t>(raw);
    return true;
}

bool CBusReader::I64(int64_t* value) {
    uint64_t raw = 0;
    if (!U64(&raw)) {
        return false;
    }
    *value = static_cast<int64_t>(raw);
    return true;
}

bool CBusReader::Text(std::wstring* text) {
    std::vector<uint8_t> bytes;
    if (!Bytes(&bytes, kBusMaxText)) {
        return false;
    }
    *text = Utf8ToWide(std::string(bytes.begin(), bytes.end()));
    return true;
}

bool CBusReader::Bytes(std::vector<uint8_t>* bytes, uint32_t maxSize) {
    uint32_t size = 0;
    if (!U32(&size) || size > maxSize || size > m_left) {
        m_left = 0;
        return false;
    }
    bytes->assign(m_data, m_data + size);
    m_data += size;
    m_left -= size;
    return true;
}

bool ParseBusHeader(const uint8_t header[kBusHeaderSize], EBusKind* kind, uint32_t* bodySize) {
    CBusReader reader(header, kBusHeaderSize);
    uint32_t magic = 0;
    uint32_t rawKind = 0;
    if (!reader.U32(&magic) || !reader.U32(&rawKind) || !reader.U32(bodySize)) {
        return false;
    }
    if (magic != kBusMagic || *bodySize > kBusMaxBody) {
        return false;
    }
    *kind = static_cast<EBusKind>(rawKind);
    return true;
}

bool BusWriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t wrote = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    return true;
}

bool BusReadAll(int fd, void* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t got = recv(fd, static_cast<char*>(data) + done, size - done, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

bool BusReadFrame(int fd, EBusKind* kind, std::vector<uint8_t>* body) {
    uint8_t header[kBusHeaderSize];
    if (!BusReadAll(fd, header, sizeof(header))) {
        return false;  // the peer closed or timed out: nothing to report
    }
    uint32_t size = 0;
    if (!ParseBusHeader(header, kind, &size)) {
        Loglane::ErrorLog("CBusWire::ReadFrame: malformed frame header refused");
        return false;
    }
    body->resize(size);
    if (size > 0 && !BusReadAll(fd, body->data(), size)) {
        Loglane::ErrorLog("CBusWire::ReadFrame: frame ended early (%u bytes announced)", size);
        return false;
    }
    return true;
}

}  // namespace KesWin32
