// The robot tool's helper: its installer keeps the old installation itself,
// so nothing is backed up.
#pragma once

#include "CInstallHelper.h"

class CRobotInstaller : public KESTRIN::CInstallHelper {
public:
    using KESTRIN::CInstallHelper::CInstallHelper;

    bool BackUp() override { return true; }
};
