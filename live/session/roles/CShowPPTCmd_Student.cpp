#include "CShowPPTCmd_Student.h"

#include "CmdContext.h"

CShowPPTCmd_Student::CShowPPTCmd_Student(int a, intptr_t b) : KESTRIN::ICmdObj(1, a, b) {}

int CShowPPTCmd_Student::Execute() {
    CUILogic* role = CmdRole();
    return role != nullptr ? role->DoShowPPT(m_on, 0) : 0;
}

int CShowPPTCmd_Student::Release(KESTRIN::ICmdObj* /*newCmd*/) {
    if (CUILogic* role = CmdRole()) {
        role->DoShowPPT(0, 0);
    }
    return 0;
}
