#include "CShowStudentCmd_Teacher.h"

#include "CmdContext.h"

CShowStudentCmd_Teacher::CShowStudentCmd_Teacher(int a, intptr_t b) : KESTRIN::ICmdObj(7, a, b) {
    m_keep = 7;
}

void CShowStudentCmd_Teacher::SetParams(int a, intptr_t b) {
    m_on = a;
    m_uid = static_cast<int>(b);
}

int CShowStudentCmd_Teacher::Execute() {
    CUILogic* role = CmdRole();
    int r = role != nullptr ? role->DoShowStudent(m_on, m_uid) : 0;
    if (CLoginLogic* session = CmdSession()) {
        session->SendStudentShow(r != 0, m_uid);
    }
    return r;
}

int CShowStudentCmd_Teacher::Release(KESTRIN::ICmdObj* newCmd) {
    CUILogic* role = CmdRole();
    // Another command ends the showing only when the teacher agrees.
    if (newCmd != nullptr && IsSameKind(newCmd) == 0 && role != nullptr &&
        role->ShowMessageBox(L"@string/msgbox_closeShareStudent", L"@string/tip_common_header", 1) != IDOK) {
        return 0;
    }
    if (role != nullptr) {
        role->DoShowStudent(0, m_uid);
    }
    if (CLoginLogic* session = CmdSession()) {
        session->SendStudentShow(false, m_uid);
    }
    return 1;
}

int CShowStudentCmd_Teacher::IsNeedRecover() {
    if (CUILogic* role = CmdRole()) {
        role->DoShowStudent(0, m_uid);
    }
    return 1;
}

int CShowStudentCmd_Teacher::IsSameKind(KESTRIN::ICmdObj* newCmd) {
    auto* other = dynamic_cast<CShowStudentCmd_Teacher*>(newCmd);
    return other != nullptr && other->m_uid == m_uid ? 1 : 0;
}
