// The digest of a file, for downloaded packages and the client's update.
#include "MD5.h"

#include <cstdio>

#include "KesWideText.h"

bool MD5::GetFileMD5(const std::wstring& path, std::wstring& text, uint64_t* first, uint64_t* second) {
    text.clear();
    if (first != nullptr) {
        *first = 0;
    }
    if (second != nullptr) {
        *second = 0;
    }
    FILE* file = fopen(KesWin32::WideToUtf8(path).c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    MD5 digest;
    unsigned char block[1024];
    size_t got = 0;
    bool failed = false;
    while ((got = fread(block, 1, sizeof(block), file)) > 0) {
        digest.Update(block, got);
    }
    failed = ferror(file) != 0;
    fclose(file);
    if (failed) {
        return false;
    }
    digest.Final();
    wchar_t hex[33];
    digest.ToHexString(hex);
    text = hex;
    if (first != nullptr) {
        *first = (static_cast<uint64_t>(digest.m_state[0]) << 32) | digest.m_state[1];
    }
    if (second != nullptr) {
        *second = (static_cast<uint64_t>(digest.m_state[2]) << 32) | digest.m_state[3];
    }
    return true;
}
