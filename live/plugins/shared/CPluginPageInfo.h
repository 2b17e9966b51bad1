// One page or tool tab of the lesson, as the class configuration describes
// it (or as the main client builds it from its own lesson data).
#pragma once

#include <set>
#include <string>

struct CPluginPageInfo {
    // Non-zero: the page that its container selects when it is shown.
    int isDefault = 0;
    // Non-zero: an embedded-tool page (kind 3) opens its tool as soon as it
    // is built. The parsers leave it 0; the live window sets it.
    int openNow = 0;
    // The page kind: 0 embedded browser, 1 popup browser, 2 default browser,
    // 3 embedded tool, 4 external program, 5 browser with a tool beside it,
    // 7 tool page without a window, 8 live video.
    int showType = 0;
    // The page's id in its container: its position in the server's list + 1.
    int order = 0;
    // Pages with the same positive value share one embedded browser.
    int webId = 0;
    // The plug-in code of the tool the page shows, 0 for none.
    int pCode = 0;
    // A positive value is given to the tool's SetAttachMode before the page
    // is built.
    int attachMode = -1;
    std::wstring name;
    std::wstring appName;
    std::wstring url;
    std::wstring outSiteUrl;
    // Further plug-in codes whose helpers the page opens and closes with it.
    std::set<int> codes;
};
