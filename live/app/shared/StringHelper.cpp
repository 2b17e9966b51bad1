#include "StringHelper.h"

#include <Guid.h>
#include <KesWideText.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "MD5.h"

std::string UnicodeToUtf8(const std::wstring& text) {
    return UnicodeToUtf8(text.c_str());
}

std::string UnicodeToUtf8(const wchar_t* text) {
    if (text == nullptr) {
        return std::string();
    }
    return KesWin32::WideToUtf8(text, std::wcslen(text));
}

std::wstring Utf8ToUnicode(const std::string& text) {
    return Utf8ToUnicode(text.c_str());
}

std::wstring Utf8ToUnicode(const char* text) {
    if (text == nullptr) {
        return std::wstring();
    }
    return KesWin32::Utf8ToWide(text, std::strlen(text));
}

std::string GetStringMD5(const std::string& text) {
    std::wstring hex;
    MD5 md5;
    md5.GetBufferMD5(reinterpret_cast<const unsigned char*>(text.data()), text.size(), hex);
    return UnicodeToUtf8(hex);
}

std::string CreateGuidString() {
    GUID guid = {};
    if (CoCreateGuid(&guid) != S_OK) {
        return std::string();
    }
    char buffer[64] = {};
    std::snprintf(buffer, sizeof(buffer), "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                  guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return buffer;
}

std::string FormatHttpDate(int64_t seconds) {
    // strftime's %a and %b follow the locale; HTTP wants the English names.
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    time_t t = static_cast<time_t>(seconds);
    struct tm utc;
    if (static_cast<int64_t>(t) != seconds || gmtime_r(&t, &utc) == nullptr || utc.tm_wday < 0 ||
        utc.tm_wday > 6 || utc.tm_mon < 0 || utc.tm_mon > 11) {
        return std::string();
    }
    char buffer[128] = {};
    std::snprintf(buffer, sizeof(buffer), "%s, %02d %s %04lld %02d:%02d:%02d GMT", kDays[utc.tm_wday],
                  utc.tm_mday, kMonths[utc.tm_mon], static_cast<long long>(utc.tm_year) + 1900, utc.tm_hour,
                  utc.tm_min, utc.tm_sec);
    return buffer;
}

int SplitString(const std::wstring& text, const std::wstring& separator, std::vector<std::wstring>& parts) {
    if (separator.empty()) {
        if (!text.empty()) {
            parts.push_back(text);
        }
        return static_cast<int>(parts.size());
    }
    size_t start = 0;
    for (;;) {
        size_t pos = text.find(separator, start);
        size_t end = pos == std::wstring::npos ? text.size() : pos;
        if (end > start) {
            parts.push_back(text.substr(start, end - start));
        }
        if (pos == std::wstring::npos) {
            break;
        }
        start = pos + separator.size();
    }
    return static_cast<int>(parts.size());
}

namespace {

std::vector<std::wstring> SplitDots(const std::wstring& text) {
    std::vector<std::wstring> parts;
    size_t start = 0;
    for (;;) {
        size_t pos = text.find(L'.', start);
        if (pos == std::wstring::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

// Decimal digits only, at least one; leading zeros dropped so that numbers
// of any length compare without overflow.
bool NormalizeNumber(const std::wstring& part, std::wstring& digits) {
    if (part.empty()) {
        return false;
    }
    for (wchar_t c : part) {
        if (c < L'0' || c > L'9') {
            return false;
        }
    }
    size_t first = part.find_first_not_of(L'0');
    digits = first == std::wstring::npos ? L"0" : part.substr(first);
    return true;
}

}  // namespace

int CompareVersion(const std::wstring& first, const std::wstring& second) {
    std::vector<std::wstring> a = SplitDots(first);
    std::vector<std::wstring> b = SplitDots(second);
    if (a.size() != b.size()) {
        return -1;
    }
    // A part that is not a decimal number makes the versions incomparable;
    // that is answered like differing numbers of parts.
    std::vector<std::pair<std::wstring, std::wstring>> numbers(a.size());
    for (size_t i = 0; i < a.size(); ++i) {
        if (!NormalizeNumber(a[i], numbers[i].first) || !NormalizeNumber(b[i], numbers[i].second)) {
            return -1;
        }
    }
    for (const auto& pair : numbers) {
        const std::wstring& x = pair.first;
        const std::wstring& y = pair.second;
        if (x == y) {
            continue;
        }
        bool firstGreater = x.size() != y.size() ? x.size() > y.size() : x > y;
        return firstGreater ? 1 : 2;
    }
    return 0;
}

std::string LogExcerpt(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return text;
    }
    size_t cut = maxBytes;
    // Back to the first byte of a character: continuation bytes are 10xxxxxx.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return text.substr(0, cut) + "...(" + std::to_string(text.size()) + " bytes)";
}
