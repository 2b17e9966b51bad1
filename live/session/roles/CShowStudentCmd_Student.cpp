#include "CShowStudentCmd_Student.h"

#include "CmdContext.h"

CShowStudentCmd_Student::CShowStudentCmd_Student(int a, intptr_t b) : KESTRIN::ICmdObj(7, a, b) {
    m_keep = 7;
}

void CShowStudentCmd_Student::SetParams(int a, intptr_t b) {
    m_on = a;
    m_uid = static_cast<int>(b);
}

int CShowStudentCmd_Student::Execute() {
    CUILogic* role = CmdRole();
    int r = role != nullptr ? role->DoShowStudent(m_on, m_uid) : 0;
    return r;
}

int CShowStudentCmd_Student::Release(KESTRIN::ICmdObj* newCmd) {
    CUILogic* role = CmdRole();
    (void)newCmd;
    if (role != nullptr) {
        role->DoShowStudent(0, m_uid);
    }
    return 1;
}

int CShowStudentCmd_Student::IsNeedRecover() {
    if (CUILogic* role = CmdRole()) {
        role->DoShowStudent(0, m_uid);
    }
    return 1;
}

int CShowStudentCmd_Student::IsSameKind(KESTRIN::ICmdObj* newCmd) {
    auto* other = dynamic_cast<CShowStudentCmd_Student*>(newCmd);
    return other != nullptr && other->m_uid == m_uid ? 1 : 0;
}
