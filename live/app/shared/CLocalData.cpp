#include "CLocalData.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/stat.h>

#include "CAppSettings.h"
#include "Loglane.h"
#include "StringHelper.h"

namespace {

const char kDefaultKeySetting[] = "LocalDataKey";

std::string KeyBytes() {
    static const std::string key = CLocalData::GetDataKey();
    return key;
}

}  // namespace

std::string CLocalData::GetDataKey() {
    std::string key = CAppSettings::GetText(kDefaultKeySetting);
    if (key.size() != 16) {
        Loglane::ErrorLog("CLocalData::GetDataKey: the configured key is not 16 bytes, using the default");
        key = CAppSettings::GetDefaultText(kDefaultKeySetting);
    }
    return key;
}

CLocalData::CLocalData() : m_aes(reinterpret_cast<const unsigned char*>(KeyBytes().c_str())) {}

CLocalData::~CLocalData() {}

bool CLocalData::LoadFile(const std::wstring& path) {
    m_strFilePath = path;
    std::string narrowPath = UnicodeToUtf8(path);
    FILE* file = fopen(narrowPath.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        fclose(file);
        Loglane::ErrorLog("CLocalData::LoadFile: not a regular file: %s", narrowPath.c_str());
        return false;
    }
    size_t length = static_cast<size_t>(info.st_size);
    // The cipher works on whole blocks: a file whose length is not a multiple
    // of 16 is outside the format, and its last partial block is not deciphered
    // (it would need bytes beyond the file).
    size_t whole = length - length % 16;
    if (whole != length) {
        Loglane::ErrorLog("CLocalData::LoadFile: %s has %zu bytes, not a multiple of 16", narrowPath.c_str(),
                          length);
        fclose(file);
        return false;
    }
    unsigned char* buffer = static_cast<unsigned char*>(malloc(length + 1));
    if (buffer == nullptr) {
        fclose(file);
        return false;
    }
    size_t got = length == 0 ? 0 : fread(buffer, 1, length, file);
    fclose(file);
    if (got != length) {
        Loglane::ErrorLog("CLocalData::LoadFile: short read of %s", narrowPath.c_str());
        free(buffer);
        return false;
    }
    buffer[length] = 0;
    m_aes.Decrypt(buffer, length);
    bool parsed = _ParseUserData(reinterpret_cast<const char*>(buffer));
    free(buffer);
    if (!parsed) {
        // Wrong key, damaged or foreign content: the object keeps what it had.
        Loglane::ErrorLog("CLocalData::LoadFile: %s holds no valid data", narrowPath.c_str());
    }
    return parsed;
}

bool CLocalData::ReloadFile() {
    std::wstring path = m_strFilePath;
    return LoadFile(path);
}

void CLocalData::SaveFile() {
    if (m_strFilePath.empty()) {
        return;
    }
    char* text = nullptr;
    if (!_PackUserData(&text) || text == nullptr) {
        free(text);
        return;
    }
    size_t n = strlen(text);
    size_t length = n - n % 16 + 16;
    unsigned char* buffer = static_cast<unsigned char*>(calloc(length, 1));
    if (buffer == nullptr) {
        free(text);
        return;
    }
    memcpy(buffer, text, n);
    free(text);
    m_aes.Encrypt(buffer, length);
    std::string narrowPath = UnicodeToUtf8(m_strFilePath);
    FILE* file = fopen(narrowPath.c_str(), "w+b");
    if (file == nullptr) {
        Loglane::ErrorLog("CLocalData::SaveFile: cannot write %s", narrowPath.c_str());
    } else {
        size_t written = fwrite(buffer, 1, length, file);
        if (fclose(file) != 0 || written != length) {
            Loglane::ErrorLog("CLocalData::SaveFile: incomplete write of %s", narrowPath.c_str());
        }
    }
    free(buffer);
}

bool CLocalData::_ParseUserData(const char* /*text*/) {
    return false;
}

bool CLocalData::_PackUserData(char** /*text*/) {
    return false;
}
