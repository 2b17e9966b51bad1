#include "CCodeSelfCmd_Student.h"

#include "CmdContext.h"

CCodeSelfCmd_Student::CCodeSelfCmd_Student(int a, intptr_t b) : KESTRIN::ICmdObj(3, a, b) {}

int CCodeSelfCmd_Student::Execute() {
    CUILogic* role = CmdRole();
    return role != nullptr ? role->DoCodeSelf(m_on, 0) : 0;
}

int CCodeSelfCmd_Student::Release(KESTRIN::ICmdObj* /*newCmd*/) {
    if (CUILogic* role = CmdRole()) {
        role->DoCodeSelf(0, 0);
    }
    return 0;
}
