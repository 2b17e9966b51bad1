// Hears the install states of plug-ins: the manager (for the installed
// list) and each helper (for its row).
#pragma once

#include <string>

class IInstallHelper;

class IPluginInstallCallBack {
public:
    virtual void OnInstallState(IInstallHelper* /*helper*/, int /*state*/, const std::wstring& /*text*/) {}

protected:
    ~IPluginInstallCallBack() = default;
};
