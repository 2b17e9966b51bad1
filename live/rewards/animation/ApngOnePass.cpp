/*
 * Checks picture paths and logs loads; the log format needs one %s, filled with the UTF-8 path.
 */
#include "ApngOnePass.h"

#include "FileHelper.h"
#include "KesWideText.h"
#include "Loglane.h"

bool ApngPictureExists(const std::wstring& strPath) {
    return !strPath.empty() && FileExists(strPath);
}

void LogApngLoad(const char* pszLogFormat, const std::wstring& strPath) {
    Loglane::InfoLog(pszLogFormat, KesWin32::WideToUtf8(strPath).c_str());
}
