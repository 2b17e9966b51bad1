#include "CShareStudentSingleCmd_Teacher.h"

#include "CmdContext.h"

CShareStudentSingleCmd_Teacher::CShareStudentSingleCmd_Teacher(int a, intptr_t b)
    : KESTRIN::ICmdObj(6, a, b) {
    m_keep = 6;
}

void CShareStudentSingleCmd_Teacher::SetParams(int a, intptr_t b) {
    m_on = a;
    if (const auto* param = reinterpret_cast<const SCmdParam*>(b)) {
        m_shareKind = param->first;
        m_uid = param->second;
    }
}

int CShareStudentSingleCmd_Teacher::Execute() {
    CUILogic* role = CmdRole();
    int r = role != nullptr ? role->DoShareStudentSingle(m_on, m_uid, m_shareKind) : 0;
    if (CLoginLogic* session = CmdSession()) {
        session->SendShareStudent(r != 0, m_uid, m_shareKind);
    }
    return r;
}

int CShareStudentSingleCmd_Teacher::Release(KESTRIN::ICmdObj* /*newCmd*/) {
    if (CUILogic* role = CmdRole()) {
        role->DoShareStudentSingle(0, m_uid, m_shareKind);
    }
    if (CLoginLogic* session = CmdSession()) {
        session->SendShareStudent(false, m_uid, m_shareKind);
    }
    return 1;
}

int CShareStudentSingleCmd_Teacher::IsNeedRecover() {
    if (CUILogic* role = CmdRole()) {
        role->DoShareStudentSingle(0, m_uid, m_shareKind);
    }
    return 1;
}

int CShareStudentSingleCmd_Teacher::IsSameKind(KESTRIN::ICmdObj* newCmd) {
    auto* other = dynamic_cast<CShareStudentSingleCmd_Teacher*>(newCmd);
    return other != nullptr && other->m_uid == m_uid && other->m_shareKind == m_shareKind ? 1 : 0;
}

int CShareStudentSingleCmd_Teacher::CanCoexist(KESTRIN::ICmdObj* newCmd) {
    return newCmd != nullptr && newCmd->GetId() == UICMD_SHOW_STUDENT ? 1 : 0;
}
