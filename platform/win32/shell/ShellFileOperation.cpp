// SHFileOperationW: deleting files and folders. A folder's contents go
// first; links are removed themselves, never followed, so a delete cannot
// reach outside the folder it was given.
#include "ShellApi.h"

#include <windows.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "KesWideText.h"

namespace {

int ErrorFromErrno(int error) {
    switch (error) {
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        default:
            return ERROR_ACCESS_DENIED;
    }
}

int DeleteOne(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        return ErrorFromErrno(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);  // does not follow links inside
        return ec ? ErrorFromErrno(ec.value()) : 0;
    }
    return unlink(path.c_str()) == 0 ? 0 : ErrorFromErrno(errno);
}

}  // namespace

int SHFileOperationW(LPSHFILEOPSTRUCTW operation) {
    if (operation == nullptr || operation->wFunc != FO_DELETE || operation->pFrom == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    operation->fAnyOperationsAborted = FALSE;
    std::vector<std::string> paths;
    for (LPCWSTR entry = operation->pFrom; *entry != L'\0'; entry += wcslen(entry) + 1) {
        paths.push_back(KesWin32::WideToUtf8(entry));
    }
    if (paths.empty()) {
        return ERROR_INVALID_PARAMETER;
    }
    for (const std::string& path : paths) {
        int result = DeleteOne(path);
        if (result != 0) {
            return result;
        }
    }
    return 0;
}
