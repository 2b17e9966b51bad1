#include "CIniHelper.h"

#include <PrivateProfile.h>

#include <vector>

namespace {

// "\n" cannot be a value of an INI line, so reading it back means the key
// is missing.
const wchar_t kMissing[] = L"\n";
const DWORD kShortBuffer = 512;
const DWORD kLongBuffer = 4096;
// A result this long may have been cut by the short buffer.
const DWORD kMaybeTruncated = 505;

}  // namespace

int CIniHelper::GetInt(const std::wstring& file, const std::wstring& key, const std::wstring& section) {
    return static_cast<int>(GetPrivateProfileIntW(section.c_str(), key.c_str(), 0, file.c_str()));
}

bool CIniHelper::GetString(const std::wstring& file, const std::wstring& key, std::wstring& value,
                           const std::wstring& section) {
    wchar_t buffer[kShortBuffer] = {};
    DWORD length =
        GetPrivateProfileStringW(section.c_str(), key.c_str(), kMissing, buffer, kShortBuffer, file.c_str());
    if (std::wstring(buffer, length) == kMissing) {
        return false;
    }
    if (length < kMaybeTruncated) {
        value.assign(buffer, length);
        return true;
    }
    std::vector<wchar_t> longBuffer(kLongBuffer, L'\0');
    length = GetPrivateProfileStringW(section.c_str(), key.c_str(), kMissing, longBuffer.data(), kLongBuffer,
                                      file.c_str());
    value.assign(longBuffer.data(), length);
    return true;
}

bool CIniHelper::WriteString(const std::wstring& file, const std::wstring& key, const std::wstring& value,
                             const std::wstring& section) {
    return WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), file.c_str()) != FALSE;
}
