#include "CShareStudentSingleCmd_Student.h"

#include "CmdContext.h"

CShareStudentSingleCmd_Student::CShareStudentSingleCmd_Student(int a, intptr_t b)
    : KESTRIN::ICmdObj(6, a, b) {
    m_keep = 6;
}

void CShareStudentSingleCmd_Student::SetParams(int a, intptr_t b) {
    m_on = a;
    if (const auto* param = reinterpret_cast<const SCmdParam*>(b)) {
        m_shareKind = param->first;
        m_uid = param->second;
    }
}

int CShareStudentSingleCmd_Student::Execute() {
    CUILogic* role = CmdRole();
    int r = role != nullptr ? role->DoShareStudentSingle(m_on, m_uid, m_shareKind) : 0;
    return r;
}

int CShareStudentSingleCmd_Student::Release(KESTRIN::ICmdObj* /*newCmd*/) {
    if (CUILogic* role = CmdRole()) {
        role->DoShareStudentSingle(0, m_uid, m_shareKind);
    }
    return 1;
}

int CShareStudentSingleCmd_Student::IsNeedRecover() {
    if (CUILogic* role = CmdRole()) {
        role->DoShareStudentSingle(0, m_uid, m_shareKind);
    }
    return 1;
}

int CShareStudentSingleCmd_Student::IsSameKind(KESTRIN::ICmdObj* newCmd) {
    auto* other = dynamic_cast<CShareStudentSingleCmd_Student*>(newCmd);
    return other != nullptr && other->m_uid == m_uid ? 1 : 0;
}

int CShareStudentSingleCmd_Student::CanCoexist(KESTRIN::ICmdObj* newCmd) {
    return newCmd != nullptr && newCmd->GetId() == UICMD_SHOW_STUDENT ? 1 : 0;
}
