// FormatMessageW over the system's message table: the texts of the error
// codes that this platform's calls hand out, and of the HRESULTs the
// program meets. An HRESULT of the Win32 facility reads as its code.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "KesWideText.h"
#include "Loglane.h"

namespace {

const std::map<DWORD, const wchar_t*>& MessageTable() {
    static const std::map<DWORD, const wchar_t*> table = {
        {0, L"The operation completed successfully."},
        {1, L"Incorrect function."},
        {2, L"The system cannot find the file specified."},
        {3, L"The system cannot find the path specified."},
        {5, L"Access is denied."},
        {6, L"The handle is invalid."},
        {8, L"Not enough memory resources are available to process this command."},
        {17, L"The system cannot move the file to a different disk drive."},
        {80, L"The file exists."},
        {87, L"The parameter is incorrect."},
        {110, L"The system cannot open the device or file specified."},
        {112, L"There is not enough space on the disk."},
        {145, L"The directory is not empty."},
        {161, L"The specified path is invalid."},
        {183, L"Cannot create a file when that file already exists."},
        {206, L"The filename or extension is too long."},
        {1631, L"The Windows Installer service failed to start."},
        {0x80004001u, L"Not implemented"},
        {0x80004002u, L"No such interface supported"},
        {0x80004004u, L"Operation aborted"},
        {0x80004005u, L"Unspecified error"},
        {0x8007000Eu, L"Not enough memory resources are available to complete this operation."},
        {0x80070057u, L"The parameter is incorrect."},
    };
    return table;
}

}  // namespace

DWORD FormatMessageW(DWORD flags, LPCVOID /*source*/, DWORD messageId, DWORD /*languageId*/, LPWSTR buffer,
                     DWORD size, void* /*arguments*/) {
    if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || buffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto& table = MessageTable();
    auto found = table.find(messageId);
    if (found == table.end() && (messageId & 0xFFFF0000u) == 0x80070000u) {
        found = table.find(messageId & 0xFFFFu);
    }
    if (found == table.end()) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    std::wstring text = std::wstring(found->second) + L"\r\n";
    if ((flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0) {
        auto* copy = static_cast<LPWSTR>(malloc((text.size() + 1) * sizeof(WCHAR)));
        if (copy == nullptr) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        wmemcpy(copy, text.c_str(), text.size() + 1);
        *reinterpret_cast<LPWSTR*>(buffer) = copy;
        return static_cast<DWORD>(text.size());
    }
    if (size <= text.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    wmemcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

// LocalFree lives with CommandLineToArgvW (CommandLine.cpp): one definition for both.

void OutputDebugStringW(LPCWSTR text) {
    OutputDebugStringA(KesWin32::WideToUtf8(text != nullptr ? text : L"").c_str());
}
