// A tool as the main client's plug-in list offers it. The live client reads
// only the name to show and the version offered.
#pragma once

#include <string>

class CPluginServerInfo {
public:
    int pluginCode = 0;
    int fileType = 3;
    std::wstring name;        // the name to show
    std::wstring createDate;  // "createDate" of the offer
    std::wstring description;
    std::wstring downloadUrl;
    std::wstring version;  // the version the server offers
    std::wstring fileMd5;
    std::wstring installName;
};
