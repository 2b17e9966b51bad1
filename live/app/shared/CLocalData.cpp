#include "CLocalData.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "CAppSettings.h"
#include "CFileReplacer.h"
#include "KesFile.h"
#include "Loglane.h"
#include "StringHelper.h"

namespace {

const char kDefaultKeySetting[] = "LocalDataKey";
// Far above any real data file (a few kilobytes of settings): a larger file
// is refused before it is read and deciphered.
const size_t kMaxDataFileBytes = 16u * 1024u * 1024u;
// The data files are this user's alone: the saved logins hold passwords, and
// the client is the only reader of every one of them.
const mode_t kDataFileMode = 0600;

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
    std::string bytes;
    KesFile::ReadResult read = KesFile::ReadRegularFile(path, kMaxDataFileBytes, &bytes);
    if (read == KesFile::ReadResult::NotFound) {
        return false;
    }
    if (read == KesFile::ReadResult::NotRegular) {
        Loglane::ErrorLog("CLocalData::LoadFile: not a regular file: %s", narrowPath.c_str());
        return false;
    }
    if (read == KesFile::ReadResult::TooLarge) {
        Loglane::ErrorLog("CLocalData::LoadFile: %s is too large for a data file", narrowPath.c_str());
        return false;
    }
    if (read != KesFile::ReadResult::Ok) {
        Loglane::ErrorLog("CLocalData::LoadFile: short read of %s", narrowPath.c_str());
        return false;
    }
    size_t length = bytes.size();
    // The cipher works on whole blocks: a file whose length is not a multiple
    // of 16 is outside the format, and its last partial block is not deciphered
    // (it would need bytes beyond the file).
    size_t whole = length - length % 16;
    if (whole != length) {
        Loglane::ErrorLog("CLocalData::LoadFile: %s has %zu bytes, not a multiple of 16", narrowPath.c_str(),
                          length);
        return false;
    }
    unsigned char* buffer = static_cast<unsigned char*>(malloc(length + 1));
    if (buffer == nullptr) {
        return false;
    }
    if (length > 0) {
        memcpy(buffer, bytes.data(), length);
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
    // Replaced whole, never truncated in place: a crash while writing leaves
    // the old file (every saved login in it) whole. Only this user may read
    // it: it holds remembered passwords and tokens.
    std::string bytes(reinterpret_cast<const char*>(buffer), length);
    if (!ReplaceFileWhole(m_strFilePath, bytes, kDataFileMode)) {
        Loglane::ErrorLog("CLocalData::SaveFile: cannot write %s, errno %d", narrowPath.c_str(), errno);
    }
    free(buffer);
}

bool CLocalData::_ParseUserData(const char* /*text*/) {
    return false;
}

bool CLocalData::_PackUserData(char** /*text*/) {
    return false;
}
