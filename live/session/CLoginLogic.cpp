#include "CLoginLogic.h"

#include "Loglane.h"

CLoginLogic::CLoginLogic() = default;

CLoginLogic::~CLoginLogic() = default;

void CLoginLogic::InitBegin() {
    Loglane::InfoLog("KESLIVE::CLoginLogic::InitBegin()");
}

void CLoginLogic::Leave() {
    m_leaving = true;
    Loglane::InfoLog("CLoginLogic::LeaveBegin");
    Loglane::InfoLog("CLoginLogic::LeaveEnd");
}
