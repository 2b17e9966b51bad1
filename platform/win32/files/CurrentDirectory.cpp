// The current folder of the process, on the system's own working directory.
#include "CurrentDirectory.h"

#include <windows.h>

#include <cerrno>
#include <string>
#include <unistd.h>

#include "KesWideText.h"

// Changes the folder for the whole process, so relative paths on every thread follow. Backslashes
// become slashes first, as chdir knows only those: data\in is entered as data/in. A failure leaves
// the folder as it was.
BOOL SetCurrentDirectoryW(LPCWSTR pathName) {
    if (pathName == nullptr || pathName[0] == L'\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::wstring path = pathName;
    for (wchar_t& c : path) {
        if (c == L'\\') {
            c = L'/';
        }
    }
    if (chdir(KesWin32::WideToUtf8(path).c_str()) != 0) {
        switch (errno) {
            case ENOTDIR:
                SetLastError(ERROR_DIRECTORY);
                break;
            case EACCES:
                SetLastError(ERROR_ACCESS_DENIED);
                break;
            case ENAMETOOLONG:
                SetLastError(ERROR_FILENAME_EXCED_RANGE);
                break;
            default:
                SetLastError(ERROR_PATH_NOT_FOUND);
                break;
        }
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Returns the length without the final null when the text fits, else the size needed with it, the
// buffer untouched. For /tmp a length of 4 gives 5, a length of 5 copies and gives 4; 0 means
// failure.
DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer) {
    std::string folder(256, '\0');
    // ERANGE means the buffer was too small, so it is doubled.
    while (getcwd(&folder[0], folder.size()) == nullptr) {
        if (errno != ERANGE) {
            SetLastError(ERROR_PATH_NOT_FOUND);  // removed under our feet
            return 0;
        }
        folder.resize(folder.size() * 2);
    }
    folder.resize(folder.find('\0'));
    std::wstring wide = KesWin32::Utf8ToWide(folder);
    if (buffer == nullptr || bufferLength <= wide.size()) {
        return static_cast<DWORD>(wide.size() + 1);
    }
    KesWin32::CopyToBuffer(wide, buffer, bufferLength);
    return static_cast<DWORD>(wide.size());
}
