/*
 * Answers Win32 version queries from a text note inside the program file: a marker, four dotted
 * numbers and a closing NUL. ReadNote finds the note and turns it into a VS_FIXEDFILEINFO; the
 * size query and the info query each run it, reading the file anew. The block given to the caller
 * is just that structure. VerQueryValueW returns a pointer into it, so the block must be filled
 * first and outlive the pointer.
 */
#include "FileVersion.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "KesWideText.h"
#include "KesWinBase.h"

#ifndef ERROR_RESOURCE_TYPE_NOT_FOUND
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#endif

namespace {

// The marker is put together at run time, so that this code's own text in
// a program is never taken for the program's note.
std::string Marker() {
    std::string marker = "KESVERSION";
    marker += "NOTE:";
    return marker;
}

// Fills info only on success; each failure sets the last error.
bool ReadNote(LPCWSTR fileName, VS_FIXEDFILEINFO& info) {
    if (fileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::string path = KesWin32::WideToUtf8(KesWin32::MapFileName(fileName));
    // Opening at the end lets tellg give the file's size.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    // The program is large: one read and one search over its bytes.
    std::streamoff length = file.tellg();
    std::string bytes(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    file.seekg(0);
    if (length > 0 && !file.read(&bytes[0], length)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    const std::string marker = Marker();
    // The search goes by length, since the bytes may contain NULs. Only the first marker found is
    // tried.
    const void* found = memmem(bytes.data(), bytes.size(), marker.data(), marker.size());
    size_t at = found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - bytes.data())
                                 : std::string::npos;
    if (at != std::string::npos) {
        size_t start = at + marker.size();
        size_t end = bytes.find('\0', start);
        // A note is short; a marker with no end in reach is no note.
        if (end != std::string::npos && end - start <= 23) {
            // Four numbers of at most five digits and three dots make 23 characters.
            std::string text = bytes.substr(start, end - start);
            unsigned int parts[4] = {0};
            int used = 0;
            if (std::sscanf(text.c_str(), "%5u.%5u.%5u.%5u%n", &parts[0], &parts[1], &parts[2], &parts[3],
                            &used) == 4 &&
                static_cast<size_t>(used) == text.size() && parts[0] <= 0xFFFF && parts[1] <= 0xFFFF &&
                parts[2] <= 0xFFFF && parts[3] <= 0xFFFF) {
                std::memset(&info, 0, sizeof(info));
                info.dwSignature = VS_FFI_SIGNATURE;
                info.dwStrucVersion = 0x00010000;
                info.dwFileVersionMS = info.dwProductVersionMS = (parts[0] << 16) | parts[1];
                info.dwFileVersionLS = info.dwProductVersionLS = (parts[2] << 16) | parts[3];
                info.dwFileOS = 0x00040004;  // VOS_NT_WINDOWS32
                info.dwFileType = 1;         // VFT_APP
                return true;
            }
        }
    }
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return false;
}

}  // namespace

DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle) {
    if (handle != nullptr) {
        *handle = 0;
    }
    VS_FIXEDFILEINFO info;
    return ReadNote(fileName, info) ? static_cast<DWORD>(sizeof(info)) : 0;
}

BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD /*handle*/, DWORD length, LPVOID data) {
    VS_FIXEDFILEINFO info;
    // Checked first, so that a call with too small a buffer does not read the whole file.
    if (data == nullptr || length < sizeof(info)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    if (!ReadNote(fileName, info)) {
        return FALSE;
    }
    std::memcpy(data, &info, sizeof(info));
    return TRUE;
}

BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length) {
    // Only the root block is answered; a query for string or translation data returns FALSE.
    if (block == nullptr || subBlock == nullptr || buffer == nullptr || length == nullptr ||
        std::wcscmp(subBlock, L"\\") != 0) {
        return FALSE;
    }
    const VS_FIXEDFILEINFO* info = static_cast<const VS_FIXEDFILEINFO*>(block);
    // No block size is passed in, so the caller must supply at least a whole VS_FIXEDFILEINFO.
    if (info->dwSignature != VS_FFI_SIGNATURE) {
        return FALSE;
    }
    *buffer = const_cast<VS_FIXEDFILEINFO*>(info);
    *length = sizeof(VS_FIXEDFILEINFO);
    return TRUE;
}
