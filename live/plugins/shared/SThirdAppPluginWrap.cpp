/*
 * Starts what a tab names when the tab is shown. An openable address goes to the default browser;
 * any other name is cut to its file name and compared with the programs of the registered plugins,
 * and a match is started from the plugin's own install path. A failed start leaves the started
 * mark at 0, so a later Show tries again.
 */
#include "SThirdAppPluginWrap.h"

#include <cwctype>

#include "CDefaultBrowser.h"
#include "Loglane.h"
#include "PluginHeader.h"
#include "StringHelper.h"

namespace KESTRIN {

namespace {

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i])) {
            return false;
        }
    }
    return true;
}

// The file name of a Windows or local path.
std::wstring FileNameOf(const std::wstring& path) {
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

struct ToolSearch {
    std::wstring fileName;
    PluginHeader* found = nullptr;
};

}  // namespace

// Returns 1 even when the start failed or was not tried; IsStarted tells the outcome.
int SThirdAppPluginWrap::Show(int show) {
    if (show != 0 && m_nStarted == 0) {
        m_nStarted = _Start() ? 1 : 0;
    }
    return 1;
}

bool SThirdAppPluginWrap::_Start() {
    if (CDefaultBrowser::IsOpenableUrl(m_strAppName)) {
        return CDefaultBrowser().OpenUrl(m_strAppName) != 0;
    }
    ToolSearch search;
    search.fileName = FileNameOf(m_strAppName);
    PluginHeader::ForEachPlugin(
        [](PluginHeader* plugin, void* context) {
            auto* s = static_cast<ToolSearch*>(context);
            // The visit goes on after a match, so the check on found keeps the first one. A name
            // ending in a slash has an empty file name and matches nothing.
            if (s->found == nullptr && !s->fileName.empty() &&
                EqualNoCase(s->fileName, plugin->GetExeName())) {
                s->found = plugin;
            }
        },
        &search);
    if (search.found == nullptr) {
        Loglane::ErrorLog("SThirdAppPluginWrap: refused to start an unknown program: %s",
                          UnicodeToUtf8(m_strAppName.substr(0, 120)).c_str());
        return false;
    }
    std::wstring exePath = search.found->GetExePath();
    if (exePath.empty() || !search.found->IsInstalled()) {
        Loglane::ErrorLog("SThirdAppPluginWrap: the tool %s is not installed",
                          UnicodeToUtf8(search.fileName).c_str());
        return false;
    }
    // The tool's own installed program, started directly: nothing of the
    // name reaches a shell or the command line.
    return StartPluginProcess(exePath, L"\"" + exePath + L"\"", search.found->GetInstallFolder(), 1) != FALSE;
}

}  // namespace KESTRIN
