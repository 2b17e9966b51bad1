// Dev-C++ (plug-in code 7): found through its uninstall entry, installed
// silently into the known folder, its installer followed by its windows
// until they are gone.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "PluginHeader.h"

class CDevCppPluginHelper : public virtual PluginHeader {
public:
    CDevCppPluginHelper();
    ~CDevCppPluginHelper() override;

    static CDevCppPluginHelper* GetInstance();

    int IsProcessRunning() override;
    int IsPluginWindow(HWND window) override;
    // While the install dialog waits for the installer: true once the
    // installer's language or main window was seen and none of its windows
    // is left. Otherwise: the program file is there.
    int IsInstalled() override;
    // "<package>" /silent /dir="<install folder>"; a new install command
    // line starts the installer watch afresh.
    const wchar_t* MakeInstallCmdLine(const wchar_t* installer) override;
    std::wstring FindInstallFolder() override;
    int LaunchProcess(int restart) override;
    void InitInstallFolder() override;

    // One pass over the top-level windows (see IsInstalled).
    void WatchInstallerWindows();
    int GetInstallerStage() const { return m_nInstallerStage.load(); }
    int IsInstallerPresent() const { return m_nInstallerPresent.load(); }

private:
    std::atomic<int> m_nInstallerPresent{1};
    std::atomic<int> m_nInstallerStage{0};
    std::mutex m_cmdLineLock;
    std::wstring m_strInstallerCmdLine;
};
