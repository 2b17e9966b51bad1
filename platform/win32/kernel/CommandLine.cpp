/*
 * Turns argument lists into Windows command lines and back. The process's own arguments are read
 * from /proc, quoted and joined once for GetCommandLineW; CommandLineToArgvW splits a line through
 * SplitCommandLine and returns one malloc block, which LocalFree releases. Quoting must agree with
 * that splitting, or arguments change on the way.
 */
#include "CommandLine.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "KesWinBase.h"
#include "KesWideText.h"
#include "ShellOpen.h"

namespace KesWin32 {

std::wstring QuoteCommandLineArgument(const std::wstring& argument) {
    // An empty argument is quoted as well; left bare it would vanish between the separating
    // spaces.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    // Backslashes count only in front of a quote: there they are doubled,
    // and one more escapes the quote itself.
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes 1 * 2 + 1 = 3, so a\"b is written as a\\\"b inside
        // the outer quotes.
        if (c == L'"') {
            out.append(backslashes * 2 + 1, L'\\');
        } else {
            out.append(backslashes, L'\\');
        }
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    out += L'"';
    return out;
}

std::wstring JoinCommandLine(const std::vector<std::wstring>& arguments) {
    std::wstring line;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) {
            line += L' ';
        }
        line += QuoteCommandLineArgument(arguments[i]);
    }
    return line;
}

}  // namespace KesWin32

namespace {

std::wstring ReadOwnCommandLine() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::wstring> arguments;
    size_t start = 0;
    while (start < bytes.size()) {
        // The kernel ends each argument with a NUL; two in a row yield an empty argument, which is
        // kept.
        size_t end = bytes.find('\0', start);
        if (end == std::string::npos) {
            end = bytes.size();
        }
        arguments.push_back(KesWin32::Utf8ToWide(bytes.substr(start, end - start)));
        start = end + 1;
    }
    return KesWin32::JoinCommandLine(arguments);
}

}  // namespace

LPWSTR GetCommandLineW() {
    // Built once: Windows hands out the same text for the life of the process.
    static std::wstring* line = new std::wstring(ReadOwnCommandLine());
    return &(*line)[0];
}

LPWSTR* CommandLineToArgvW(LPCWSTR cmdLine, int* numArgs) {
    if (numArgs == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<std::wstring> arguments;
    // Without a command line the result is the program's own path as sole argument, or an empty
    // text if the path fills the buffer and may be cut.
    if (cmdLine == nullptr || *cmdLine == L'\0') {
        wchar_t path[MAX_PATH] = {0};
        DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
        arguments.push_back(std::wstring(path, length < MAX_PATH ? length : 0));
    } else {
        arguments = KesWin32::SplitCommandLine(cmdLine);
    }
    // One block: the pointer array (with a closing NULL), then the texts.
    size_t bytes = (arguments.size() + 1) * sizeof(LPWSTR);
    for (const auto& argument : arguments) {
        bytes += (argument.size() + 1) * sizeof(wchar_t);
    }
    // A single allocation lets the caller release pointers and texts with one LocalFree.
    char* block = static_cast<char*>(std::malloc(bytes));
    if (block == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    LPWSTR* pointers = reinterpret_cast<LPWSTR*>(block);
    // The texts follow the pointers, whose alignment also suits wchar_t.
    wchar_t* text = reinterpret_cast<wchar_t*>(block + (arguments.size() + 1) * sizeof(LPWSTR));
    for (size_t i = 0; i < arguments.size(); ++i) {
        pointers[i] = text;
        std::memcpy(text, arguments[i].c_str(), (arguments[i].size() + 1) * sizeof(wchar_t));
        text += arguments[i].size() + 1;
    }
    pointers[arguments.size()] = nullptr;
    *numArgs = static_cast<int>(arguments.size());
    return pointers;
}

// Fits only memory from malloc, as CommandLineToArgvW returns; null is accepted, and the null
// result means success.
HLOCAL LocalFree(HLOCAL memory) {
    std::free(memory);
    return nullptr;
}
