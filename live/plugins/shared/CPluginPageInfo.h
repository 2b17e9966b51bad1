// One page or plug-in tab of the live window, as the class configuration
// describes it.
#pragma once

#include <string>

struct CPluginPageInfo {
    int pluginCode = 0;  // 0 for a web page
    std::wstring name;
    std::wstring url;
};
