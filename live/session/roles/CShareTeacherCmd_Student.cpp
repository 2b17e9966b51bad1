#include "CShareTeacherCmd_Student.h"

#include "CmdContext.h"

CShareTeacherCmd_Student::CShareTeacherCmd_Student(int a, intptr_t b) : KESTRIN::ICmdObj(4, a, b) {
    m_keep = 4;
}

int CShareTeacherCmd_Student::Execute() {
    CUILogic* role = CmdRole();
    return role != nullptr ? role->DoShareTeacher(m_on, 0) : 0;
}

int CShareTeacherCmd_Student::Release(KESTRIN::ICmdObj* /*newCmd*/) {
    if (CUILogic* role = CmdRole()) {
        role->DoShareTeacher(0, 0);
    }
    return 1;
}

int CShareTeacherCmd_Student::IsNeedRecover() {
    if (CUILogic* role = CmdRole()) {
        role->DoShareTeacher(0, 0);
    }
    return 1;
}
