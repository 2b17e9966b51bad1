#include "CStartupSteps.h"

#include "CConfigIni.h"
#include "CDataCenter.h"
#include "CLaunchParams.h"
#include "CLoginLogic.h"
#include "SControlCenter.h"

CStartupSteps* CStartupSteps::GetInstance() {
    static CStartupSteps instance;
    return &instance;
}

void CStartupSteps::InitSteps() {
    SControlCenter* center = SControlCenter::GetInstance();
    if (center == nullptr) {
        return;
    }
    CDataCenter* data = center->GetDataCenter();
    VersionCheckInfo version = data->GetVersionCheck();
    if (version.count <= 0 || version.kind <= 0) {
        SetStepDone(0, true);
    }
    if ((data->GetStepFlags() & 3) == 3) {
        SetStepDone(1, true);
    }
    std::shared_ptr<CConfigIni> config = center->GetLoginLogic()->GetConfig();
    SetStepDone(2, config != nullptr && config->GetDeviceChecked());
}

void CStartupSteps::SetStepDone(int step, bool done) {
    CLaunchParams::GetInstance()->SetFlag(step, done);
}

bool CStartupSteps::IsStepDone(int step) const {
    return CLaunchParams::GetInstance()->GetFlag(step);
}
