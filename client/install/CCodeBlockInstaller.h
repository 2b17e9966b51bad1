// The Code::Blocks plug-in's helper: after an install its two MinGW folders
// join the machine's search path.
#pragma once

#include "CInstallHelper.h"

class CCodeBlockInstaller : public KESTRIN::CInstallHelper {
public:
    using KESTRIN::CInstallHelper::CInstallHelper;

    void OnInstallSuccess() override;
};
