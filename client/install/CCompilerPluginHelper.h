// The maker's Python IDE (plug-in code 6): found through the "Path" value
// of its registry key, started with the file it is to open.
#pragma once

#include "PluginHeader.h"

class CCompilerPluginHelper : public virtual PluginHeader {
public:
    CCompilerPluginHelper();
    ~CCompilerPluginHelper() override;

    // The program's one instance (made on first use).
    static CCompilerPluginHelper* GetInstance();

    int IsProcessRunning() override;
    const wchar_t* MakeInstallCmdLine(const wchar_t* installer) override;
    std::wstring FindInstallFolder() override;
    int LaunchProcess(int restart) override;
    void InitInstallFolder() override;

    // The command line LaunchProcess starts the IDE with.
    std::wstring BuildLaunchCommandLine();
};
