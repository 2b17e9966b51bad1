#include "CDefaultBrowser.h"

#include <windows.h>

#include <cwctype>
#include <vector>

#include "Loglane.h"
#include "Registry.h"
#include "ShellOpen.h"
#include "StringHelper.h"
#include "SystemHelper.h"

namespace {

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
    size_t i = 0;
    for (; prefix[i] != L'\0'; ++i) {
        if (i >= text.size() || static_cast<wchar_t>(std::towlower(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

// The "open" command of the "htmlfile" class: the browser's command line.
std::wstring ReadHtmlOpenCommand() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"htmlfile\\shell\\open\\command", 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return std::wstring();
    }
    std::wstring command;
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && size >= sizeof(WCHAR)) {
        std::vector<WCHAR> buffer(size / sizeof(WCHAR) + 1, L'\0');
        DWORD got = static_cast<DWORD>((buffer.size() - 1) * sizeof(WCHAR));
        if (RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &got) ==
            ERROR_SUCCESS) {
            command.assign(buffer.data());
        }
    }
    RegCloseKey(key);
    return command;
}

}  // namespace

CDefaultBrowser::CDefaultBrowser() {}

CDefaultBrowser::~CDefaultBrowser() {}

bool CDefaultBrowser::IsOpenableUrl(const std::wstring& url) {
    size_t hostStart;
    if (StartsWithNoCase(url, L"https://")) {
        hostStart = 8;
    } else if (StartsWithNoCase(url, L"http://")) {
        hostStart = 7;
    } else {
        return false;
    }
    for (wchar_t c : url) {
        if (c <= L' ' || c == 0x7f) {
            return false;
        }
    }
    // A host must follow: "http:///x" or "http://" alone name nothing.
    return hostStart < url.size() && url[hostStart] != L'/' && url[hostStart] != L'?' &&
           url[hostStart] != L'#';
}

int CDefaultBrowser::OpenUrl(const std::wstring& url) {
    if (!IsOpenableUrl(url)) {
        // The address comes from outside: log a short, single-line form of it.
        std::wstring shown = url.substr(0, 120);
        for (wchar_t& c : shown) {
            if (c < L' ' || c == 0x7f) {
                c = L'?';
            }
        }
        Loglane::ErrorLog("CDefaultBrowser::OpenUrl refused a non-http(s) address: %s",
                          UnicodeToUtf8(shown).c_str());
        return FALSE;
    }
    if (GetOSVersionCode() == OS_VERSION_XP) {
        return OpenUrlXP(url);
    }
    HINSTANCE result = ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<intptr_t>(result) > 32 ? TRUE : FALSE;
}

// The browser's command line from the registry, with the address as one
// argument of its own: in place of "%1" where the command has it, else at the
// end. The program is started directly, so nothing in the address can change
// what runs.
int CDefaultBrowser::OpenUrlXP(const std::wstring& url) {
    std::wstring command = ReadHtmlOpenCommand();
    std::vector<std::wstring> argv = KesWin32::SplitCommandLine(command);
    if (argv.empty()) {
        Loglane::ErrorLog("CDefaultBrowser::OpenUrlXP: no browser command");
        return FALSE;
    }
    bool placed = false;
    for (size_t i = 1; i < argv.size(); ++i) {
        size_t at = argv[i].find(L"%1");
        if (at != std::wstring::npos) {
            argv[i].replace(at, 2, url);
            placed = true;
        }
    }
    if (!placed) {
        argv.push_back(url);
    }
    return KesWin32::StartProgram(argv) ? TRUE : FALSE;
}
