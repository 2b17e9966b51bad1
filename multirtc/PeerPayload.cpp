#include "PeerPayload.h"

#include "KesWideText.h"

namespace PeerPayload {

namespace {

const uint8_t* Bytes(const COPYDATASTRUCT& data) {
    return data.lpData != nullptr ? static_cast<const uint8_t*>(data.lpData) : nullptr;
}

size_t Size(const COPYDATASTRUCT& data) {
    return data.lpData != nullptr ? data.cbData : 0;
}

}  // namespace

std::wstring ReadWideText(const COPYDATASTRUCT& data) {
    const uint8_t* bytes = Bytes(data);
    size_t units = Size(data) / 2;
    // The units as they are (surrogates included); the UTF-8 round trip joins
    // surrogate pairs into characters and turns lone ones into U+FFFD.
    std::wstring utf16;
    for (size_t i = 0; i < units; ++i) {
        wchar_t unit = static_cast<wchar_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        if (unit == 0) {
            break;
        }
        utf16.push_back(unit);
    }
    return KesWin32::Utf8ToWide(KesWin32::WideToUtf8(utf16));
}

std::string ReadNarrowText(const COPYDATASTRUCT& data) {
    const uint8_t* bytes = Bytes(data);
    size_t size = Size(data);
    std::string text;
    for (size_t i = 0; i < size && bytes[i] != 0; ++i) {
        text.push_back(static_cast<char>(bytes[i]));
    }
    return text;
}

bool ReadInt32(const COPYDATASTRUCT& data, size_t index, int32_t* value) {
    const uint8_t* bytes = Bytes(data);
    if (Size(data) < (index + 1) * 4) {
        return false;
    }
    const uint8_t* at = bytes + index * 4;
    uint32_t raw = static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
                   (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
    *value = static_cast<int32_t>(raw);
    return true;
}

}  // namespace PeerPayload
