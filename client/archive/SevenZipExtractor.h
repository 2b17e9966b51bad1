// Unpacks a whole archive into a folder, reporting to a ProgressCallback
// that may stop it. The result is 0 for success, 110 when the archive file
// cannot be opened, E_FAIL when its names or sizes cannot be read, and
// otherwise the engine's answer (which is the callback's where it failed).
#pragma once

#include <string>

#include "ArchivePassword.h"
#include "ProgressCallback.h"
#include "SevenZipArchive.h"

namespace SevenZip {

class SevenZipExtractor : public SevenZipArchive {
public:
    SevenZipExtractor();
    ~SevenZipExtractor() override;

    virtual int ExtractArchive(const std::wstring& directory, ProgressCallback* callback = nullptr,
                               ArchivePassword* password = nullptr);

    // How an existing file is treated (see ArchiveExtractCallback); 1
    // removes it first.
    int GetOverwriteMode() const { return m_overwriteMode; }
    void SetOverwriteMode(int mode) { m_overwriteMode = mode; }
    // The system's message for the latest failure.
    const std::wstring& GetErrorString() const { return m_message; }

private:
    int _ExtractArchive(IStream* archiveStream, const std::wstring& directory, ProgressCallback* callback,
                        ArchivePassword* password);
    void _SetMessage(long code);

    int m_overwriteMode;
    std::wstring m_message;
};

}  // namespace SevenZip
