// Code::Blocks, in the build that lives in the client's own plug-in folder
// (plug-in code 1).
#pragma once

#include "PluginHeader.h"

class CCodeBlockHelper : public virtual PluginHeader {
public:
    CCodeBlockHelper();
    ~CCodeBlockHelper() override;
    // The process-wide helper, registered under its code on first use.
    static CCodeBlockHelper& GetInstance();

    std::wstring FindInstallFolder() override;
    HWND FindPluginWnd() override;
    int LaunchProcess(int restart) override;
    int TerminateOrHide(int kill) override;
};
