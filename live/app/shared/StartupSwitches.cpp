#include "StartupSwitches.h"

#include <algorithm>
#include <cwctype>

#include <windows.h>

namespace {

typedef void (*PFN_FaultDumpInitialize)();

bool IsCredentialKey(const std::wstring& key) {
    std::wstring lower = key;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](wchar_t c) { return towlower(c); });
    for (const wchar_t* word : {L"secret", L"token", L"password", L"passwd", L"pwd"}) {
        if (lower.find(word) != std::wstring::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::wstring GetProgramFolder() {
    wchar_t path[MAX_PATH] = {0};
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return std::wstring();
    }
    std::wstring full(path, length);
    size_t cut = full.find_last_of(L"\\/");
    return cut == std::wstring::npos ? std::wstring() : full.substr(0, cut + 1);
}

void InitCrashReport() {
    std::wstring folder = GetProgramFolder();
    if (folder.empty()) {
        return;
    }
    std::wstring library = folder + L"\\FaultDump.dll";
    HMODULE module = LoadLibraryW(library.c_str());
    if (module == nullptr) {
        return;
    }
    PFN_FaultDumpInitialize initialize =
        reinterpret_cast<PFN_FaultDumpInitialize>(GetProcAddress(module, "Initialize"));
    if (initialize != nullptr) {
        initialize();
    }
    // The crash reporter stays loaded for the life of the process.
}

bool HasCefProcessType(const wchar_t* cmdLine) {
    if (cmdLine == nullptr) {
        return false;
    }
    const wchar_t* switchText = L"--type=";
    for (const wchar_t* found = wcsstr(cmdLine, switchText); found != nullptr;
         found = wcsstr(found + 1, switchText)) {
        if (found == cmdLine || iswspace(found[-1]) || found[-1] == L'"') {
            return true;
        }
    }
    return false;
}

std::wstring MaskCommandLineForLog(const std::wstring& cmdLine) {
    std::wstring out;
    size_t pos = 0;
    while (pos <= cmdLine.size()) {
        size_t end = cmdLine.find(L',', pos);
        if (end == std::wstring::npos) {
            end = cmdLine.size();
        }
        std::wstring piece = cmdLine.substr(pos, end - pos);
        // Every "=" of the piece is a pair, whatever stands in front of it (a
        // program path, a browser switch such as "--type=renderer"). Its key
        // is the word right before it: blanks before "=" are skipped, and the
        // word ends at a blank or at the "=" of the pair before. The value
        // runs to the end of the piece, so everything from the first
        // credential on is hidden.
        for (size_t eq = piece.find(L'='); eq != std::wstring::npos; eq = piece.find(L'=', eq + 1)) {
            if (eq + 1 >= piece.size()) {
                break;
            }
            size_t keyEnd = eq > 0 ? piece.find_last_not_of(L" \t", eq - 1) : std::wstring::npos;
            if (keyEnd == std::wstring::npos) {
                continue;
            }
            size_t keyStart = piece.find_last_of(L" \t=", keyEnd);
            keyStart = keyStart == std::wstring::npos ? 0 : keyStart + 1;
            if (IsCredentialKey(piece.substr(keyStart, keyEnd + 1 - keyStart))) {
                piece = piece.substr(0, eq + 1) + L"***";
                break;
            }
        }
        out += piece;
        if (end == cmdLine.size()) {
            break;
        }
        out += L',';
        pos = end + 1;
    }
    return out;
}
