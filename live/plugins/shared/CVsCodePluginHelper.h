// Visual Studio Code (plug-in code 5): found through the Path environment
// value of the user, then of the machine, else in its default folder.
#pragma once

#include "PluginHeader.h"

class CVsCodePluginHelper : public virtual PluginHeader {
public:
    CVsCodePluginHelper();
    ~CVsCodePluginHelper() override;
    static CVsCodePluginHelper& GetInstance();

    std::wstring FindInstallFolder() override;
    void InitInstallFolder() override;
    int LaunchProcess(int restart) override;
    int IsProcessRunning() override;
    const wchar_t* MakeInstallCmdLine(const wchar_t* installer) override;

private:
    // Takes the folder from one Path value; whether the folder is now set.
    bool _ReadPathValue(HKEY root, const wchar_t* subKey);
};
