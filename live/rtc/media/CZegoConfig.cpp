#include "CZegoConfig.h"

#include <cctype>

#include "Loglane.h"

namespace {

// The pieces between separators; an empty piece between two adjacent
// separators is kept, none follows a trailing separator.
std::vector<std::string> SplitText(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// A hexadecimal number with an optional "0x" prefix (spaces around allowed);
// its low 8 bits.
bool ReadHexByte(const std::string& piece, unsigned char& byte) {
    size_t begin = piece.find_first_not_of(" \t");
    size_t end = piece.find_last_not_of(" \t");
    if (begin == std::string::npos) {
        return false;
    }
    std::string digits = piece.substr(begin, end - begin + 1);
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits = digits.substr(2);
    }
    if (digits.empty()) {
        return false;
    }
    unsigned value = 0;
    for (char c : digits) {
        if (!isxdigit(static_cast<unsigned char>(c))) {
            return false;
        }
        value =
            ((value << 4) | static_cast<unsigned>(isdigit(static_cast<unsigned char>(c))
                                                      ? c - '0'
                                                      : tolower(static_cast<unsigned char>(c)) - 'a' + 10)) &
            0xFF;
    }
    byte = static_cast<unsigned char>(value);
    return true;
}

}  // namespace

CZegoConfig* CZegoConfig::GetInstance() {
    static CZegoConfig config;
    return &config;
}

void CZegoConfig::Set(CZegoRoomInfo settings) {
    settings.nRole = 1;
    m_info = std::move(settings);
}

void CZegoConfig::CopyTo(CZegoRoomInfo& out) const {
    out = m_info;
}

const unsigned char* CZegoConfig::ParseAppSign(int& length) {
    m_sign.clear();
    length = 0;
    std::vector<std::string> pieces = SplitText(m_info.strAppSign, ',');
    for (size_t i = 0; i < pieces.size(); ++i) {
        unsigned char byte = 0;
        if (!ReadHexByte(pieces[i], byte)) {
            // A sign with a byte nobody can read would be refused by the
            // service anyway: none is better than a wrong one.
            Loglane::ErrorLog(
                "CZegoConfig::ParseAppSign: piece %zu is not a hexadecimal number, sign refused", i);
            m_sign.clear();
            return nullptr;
        }
        m_sign.push_back(byte);
    }
    length = static_cast<int>(m_sign.size());
    return m_sign.empty() ? nullptr : m_sign.data();
}
