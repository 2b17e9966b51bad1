#include "RequestBase.h"

#include <cstring>

#include "StringHelper.h"

namespace {

// One entry per byte value: 0 copied as it is, 1 white space ("+"), 2 "%XX".
struct EncodeTable {
    unsigned char kind[256];
    EncodeTable() {
        for (int c = 0; c < 256; ++c) {
            bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        (c != 0 && std::strchr("-_.~!=()", c) != nullptr);
            bool space = c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
            kind[c] = keep ? 0 : (space ? 1 : 2);
        }
    }
};

const EncodeTable g_table;

std::string Encode(const char* bytes, size_t length) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(length * 3);
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        switch (g_table.kind[c]) {
            case 0:
                out.push_back(static_cast<char>(c));
                break;
            case 1:
                out.push_back('+');
                break;
            default:
                out.push_back('%');
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 15]);
                break;
        }
    }
    return out;
}

}  // namespace

std::string RequestBase::UrlEncode(const char* utf8) {
    return utf8 == nullptr ? std::string() : Encode(utf8, std::strlen(utf8));
}

std::string RequestBase::UrlEncodeString(const std::string& text) {
    return Encode(text.data(), text.size());
}

std::string RequestBase::UrlEncodeW(const wchar_t* text) {
    if (text == nullptr) {
        return std::string();
    }
    std::string utf8 = UnicodeToUtf8(text);
    return Encode(utf8.data(), utf8.size());
}

std::string RequestBase::BuildCommonQuery(int role, const wchar_t* clientVersion, const wchar_t* macAddr,
                                          const wchar_t* osBit, const wchar_t* osName) {
    return "role=" + std::to_string(role) + "&clientType=1&clientVersion=" + UrlEncodeW(clientVersion) +
           "&platform=1&macAddr=" + UrlEncodeW(macAddr) + "&OSbit=" + UrlEncodeW(osBit) +
           "&OSName=" + UrlEncodeW(osName);
}

std::string RequestBase::MakeCommonQuery(const CDataBase* data, int role) {
    if (data == nullptr) {
        return std::string();
    }
    return BuildCommonQuery(role, data->GetFileVersion(), data->GetRegMacAddr(), data->GetOsBit(),
                            data->GetOsName());
}
