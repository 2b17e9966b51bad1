#include "ShellApi.h"

#include <windows.h>

#include <cwctype>
#include <string>

#include "KesWideText.h"
#include "Loglane.h"

namespace {

bool EndsWithExe(const std::wstring& file) {
    if (file.size() <= 4) {
        return false;
    }
    std::wstring extension = file.substr(file.size() - 4);
    for (wchar_t& c : extension) {
        c = static_cast<wchar_t>(std::towlower(c));
    }
    return extension == L".exe";
}

// The program's own path as its first word, quoted so that spaces in the
// download folder stay in one word, then the caller's parameters.
std::wstring BuildCommandLine(const std::wstring& file, LPCWSTR parameters) {
    std::wstring commandLine = L"\"" + file + L"\"";
    if (parameters != nullptr && parameters[0] != L'\0') {
        commandLine += L" ";
        commandLine += parameters;
    }
    return commandLine;
}

BOOL StartProgramFile(SHELLEXECUTEINFOW* info, const std::wstring& file) {
    std::wstring commandLine = BuildCommandLine(file, info->lpParameters);
    LPCWSTR folder =
        info->lpDirectory != nullptr && info->lpDirectory[0] != L'\0' ? info->lpDirectory : nullptr;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(info->nShow);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(file.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder, &startup,
                        &process)) {
        DWORD error = GetLastError();
        Loglane::ErrorLog("ShellExecuteExW: cannot start %s (error %u)", KesWin32::WideToUtf8(file).c_str(),
                          static_cast<unsigned>(error));
        info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(
            error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? SE_ERR_FNF : SE_ERR_NOASSOC));
        SetLastError(error);
        return FALSE;
    }
    CloseHandle(process.hThread);
    if ((info->fMask & SEE_MASK_NOCLOSEPROCESS) != 0) {
        info->hProcess = process.hProcess;
    } else {
        CloseHandle(process.hProcess);
    }
    info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(42));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

}  // namespace

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info) {
    if (info == nullptr || info->cbSize != sizeof(SHELLEXECUTEINFOW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->hProcess = nullptr;
    if (info->lpFile == nullptr || info->lpFile[0] == L'\0') {
        info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(SE_ERR_FNF));
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    std::wstring file = info->lpFile;
    bool openVerb =
        info->lpVerb == nullptr || info->lpVerb[0] == L'\0' || KesWin32::EqualNoCase(info->lpVerb, L"open");
    if (openVerb && EndsWithExe(file)) {
        return StartProgramFile(info, file);
    }
    HINSTANCE result = ShellExecuteW(info->hwnd, info->lpVerb, info->lpFile, info->lpParameters,
                                     info->lpDirectory, info->nShow);
    info->hInstApp = result;
    intptr_t code = reinterpret_cast<intptr_t>(result);
    if (code > 32) {
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    SetLastError(code == SE_ERR_FNF ? ERROR_FILE_NOT_FOUND : ERROR_NO_ASSOCIATION);
    return FALSE;
}
