// One installed tool, as the installed plug-in list records it.
#pragma once

#include <string>

class CPluginLocalItem {
public:
    int uid = 0;               // the plug-in code
    std::wstring name;         // the tool's name
    std::wstring ver;          // the installed version (dotted numbers)
    std::wstring installPath;  // where the tool was installed
};
