// Base of every encrypted local data file (settings, saved logins, plug-in
// list, per-lesson data). The file is the AES-128-ECB encryption of a JSON
// text followed by 1 to 16 zero bytes; there is no header or checksum. The
// subclass decides what the JSON holds; this class reads, decrypts, pads,
// encrypts and writes.
#pragma once

#include <string>

#include "AES.h"

class CLocalData {
public:
    CLocalData();
    virtual ~CLocalData();

    CLocalData(const CLocalData&) = delete;
    CLocalData& operator=(const CLocalData&) = delete;

    // Reads and decrypts the file and hands its text to _ParseUserData. The
    // path is remembered even when the load fails, so that the next save
    // creates the file.
    bool LoadFile(const std::wstring& path);
    bool ReloadFile();
    // Writes the object to the remembered path: a new file (mode 0600) beside
    // it, flushed, then renamed over it, so that the old file stays whole
    // until the new one is complete. A path that cannot be written is logged
    // and skipped, as callers have no way to react.
    void SaveFile();

    const std::wstring& GetFilePath() const { return m_strFilePath; }

    // The key every local data file is encrypted with (16 bytes), from the
    // client's settings ("LocalDataKey"). A configured key that is not exactly
    // 16 bytes is refused in favour of the default, so files stay readable.
    static std::string GetDataKey();

protected:
    // text: the decrypted, NUL-terminated UTF-8 text.
    virtual bool _ParseUserData(const char* text);
    // Produces the JSON text as a malloc'ed NUL-terminated string that the
    // caller frees.
    virtual bool _PackUserData(char** text);

private:
    std::wstring m_strFilePath;
    AES m_aes;
};
