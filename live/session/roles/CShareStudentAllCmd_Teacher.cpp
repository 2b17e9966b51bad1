#include "CShareStudentAllCmd_Teacher.h"

#include "CmdContext.h"

CShareStudentAllCmd_Teacher::CShareStudentAllCmd_Teacher(int a, intptr_t b) : KESTRIN::ICmdObj(5, a, b) {
    m_keep = 5;
}

void CShareStudentAllCmd_Teacher::SetParams(int a, intptr_t b) {
    m_on = a;
    m_shareKind = static_cast<int>(b);
}

int CShareStudentAllCmd_Teacher::Execute() {
    CUILogic* role = CmdRole();
    int r = role != nullptr ? role->DoShareStudentAll(m_on, m_shareKind) : 0;
    if (CLoginLogic* session = CmdSession()) {
        session->SendShareStudentAll(r != 0, m_shareKind);
    }
    return r;
}

int CShareStudentAllCmd_Teacher::Release(KESTRIN::ICmdObj* /*newCmd*/) {
    if (CUILogic* role = CmdRole()) {
        role->DoShareStudentAll(0, m_shareKind);
    }
    if (CLoginLogic* session = CmdSession()) {
        session->SendShareStudentAll(false, m_shareKind);
    }
    return 1;
}

int CShareStudentAllCmd_Teacher::IsNeedRecover() {
    if (CUILogic* role = CmdRole()) {
        role->DoShareStudentAll(0, m_shareKind);
    }
    return 1;
}

int CShareStudentAllCmd_Teacher::CanCoexist(KESTRIN::ICmdObj* newCmd) {
    return newCmd != nullptr && newCmd->GetId() == UICMD_SHOW_STUDENT ? 1 : 0;
}

int CShareStudentAllCmd_Teacher::IsSameKind(KESTRIN::ICmdObj* newCmd) {
    auto* other = dynamic_cast<CShareStudentAllCmd_Teacher*>(newCmd);
    return other != nullptr && other->m_shareKind == m_shareKind ? 1 : 0;
}
