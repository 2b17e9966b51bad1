// The rIriz launcher of a robot programming kit (plug-in code 3): started
// and ended, never embedded or watched.
#pragma once

#include "PluginHeader.h"

class CRobotPluginsHelper : public virtual PluginHeader {
public:
    CRobotPluginsHelper();
    ~CRobotPluginsHelper() override;
    static CRobotPluginsHelper& GetInstance();

    std::wstring FindInstallFolder() override;
    int IsProcessRunning() override;
    // A running launcher counts as found: the wait thread reports it opened.
    int CheckPluginWnd() override;
    HWND FindPluginWnd() override;
    const wchar_t* MakeInstallCmdLine(const wchar_t* installer) override;
};
