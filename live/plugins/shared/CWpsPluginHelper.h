// WPS Office (plug-in code 2): found through its install root in the
// registry; its background centre ("wpscenter.exe") goes with it.
#pragma once

#include "PluginHeader.h"

class CWpsPluginHelper : public virtual PluginHeader {
public:
    CWpsPluginHelper();
    ~CWpsPluginHelper() override;
    static CWpsPluginHelper& GetInstance();

    std::wstring FindInstallFolder() override;
    std::wstring GetExePath() override;
    int LaunchProcess(int restart) override;
    // One WPS process beside the background centre is not the tool.
    int IsProcessRunning() override;
    // Ends every WPS and centre process this client started, hiding asked or not.
    int TerminateOrHide(int kill) override;
    void HidePluginWnd(int reparent) override;
    // The splash screen never shows.
    void OnWaitTick() override;
};
