#include "CLoginLogic.h"

#include "CAppPaths.h"
#include "CConfigIni.h"
#include "CMediaEngineHolder.h"
#include "Loglane.h"
#include "SControlCenter.h"
#include "SystemHelper.h"

CLoginLogic::CLoginLogic() = default;

CLoginLogic::~CLoginLogic() = default;

void CLoginLogic::InitBegin() {
    Loglane::InfoLog("KESLIVE::CLoginLogic::InitBegin()");
    std::shared_ptr<CConfigIni> config = CConfigIni::GetInstance();
    // A missing configuration file leaves the defaults; it is written later.
    config->LoadFile(CAppPaths::GetInstance().GetConfigFile());
    CDataCenter* data =
        SControlCenter::GetInstance() != nullptr ? SControlCenter::GetInstance()->GetDataCenter() : nullptr;
    std::wstring fileVersion = data != nullptr ? data->GetFileVersion() : L"";
    // The browser reads both before it starts.
    InitUserAgent(m_identity, GetOSName(), fileVersion);
    SetWebglCompatible(config->GetWebglCompatible());
}

void CLoginLogic::Leave() {
    if (m_leaving.exchange(true)) {
        return;
    }
    Loglane::InfoLog("CLoginLogic::LeaveBegin");
    CMediaEngineHolder::GetInstance()->LeaveChannel();
    ExitSignal();
    Loglane::InfoLog("CLoginLogic::LeaveEnd");
}

void CLoginLogic::ExitSignal() {
    Loglane::InfoLog("Signal::Exit");
}
