// Unpacks a whole archive into a folder, reporting to a ProgressCallback
// that may stop it. The result is 0 for success, 110 when the archive file
// cannot be opened, E_FAIL when its names or sizes cannot be read, and
// otherwise the engine's answer (which is the callback's where it failed).
//
// The destination must be an absolute folder (kBadTargetResult otherwise,
// before anything is opened). A package has bounds far above any real tool
// on its entry count and on what it unpacks to: checked against the sizes
// the archive declares before anything is written, and against the bytes
// written while it unpacks (a header may lie, or declare nothing). Past a
// bound the run stops, removes what it made and gives kBoundResult; each
// refusal is one log line.
#pragma once

#include <string>

#include "SevenZipEngine.h"

#include "ArchivePassword.h"
#include "ProgressCallback.h"
#include "SevenZipArchive.h"

namespace SevenZip {

class SevenZipExtractor : public SevenZipArchive {
public:
    static const unsigned long long kMaxUnpackedBytes = 4ULL << 30;  // 4 GiB
    static const unsigned int kMaxItems = 100000;
    // ERROR_BAD_PATHNAME and ERROR_FILE_TOO_LARGE as HRESULTs.
    static const int kBadTargetResult;
    static const int kBoundResult;

    // Lower bounds for a test that does not want gigabytes; 0 for either
    // restores its default. Holds for every extractor of the process.
    static void SetLimitsForTesting(unsigned long long maxBytes, unsigned int maxItems);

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
    // Everything after the open, on a handler opened on the archive; closes
    // and releases it.
    int _ExtractOpened(IInArchive* archive, const std::wstring& directory, ProgressCallback* callback,
                       ArchivePassword* password);
    void _SetMessage(long code);
    // Entry count and declared total within the bounds; logs a refusal.
    bool _DeclaredWithinBounds(IInArchive* archive);

    int m_overwriteMode;
    std::wstring m_message;
};

}  // namespace SevenZip
