#include "CShareStudentAllCmd_Student.h"

#include "CmdContext.h"

CShareStudentAllCmd_Student::CShareStudentAllCmd_Student(int a, intptr_t b) : KESTRIN::ICmdObj(5, a, b) {
    m_keep = 5;
}

void CShareStudentAllCmd_Student::SetParams(int a, intptr_t b) {
    m_on = a;
    m_shareKind = static_cast<int>(b);
}

int CShareStudentAllCmd_Student::Execute() {
    CUILogic* role = CmdRole();
    int r = role != nullptr ? role->DoShareStudentAll(m_on, m_shareKind) : 0;
    return r;
}

int CShareStudentAllCmd_Student::Release(KESTRIN::ICmdObj* /*newCmd*/) {
    if (CUILogic* role = CmdRole()) {
        role->DoShareStudentAll(0, m_shareKind);
    }
    return 1;
}

int CShareStudentAllCmd_Student::IsNeedRecover() {
    if (CUILogic* role = CmdRole()) {
        role->DoShareStudentAll(0, m_shareKind);
    }
    return 1;
}

int CShareStudentAllCmd_Student::CanCoexist(KESTRIN::ICmdObj* newCmd) {
    return newCmd != nullptr && newCmd->GetId() == UICMD_SHOW_STUDENT ? 1 : 0;
}
