#include "CShowPPTCmd_Teacher.h"

#include "CmdContext.h"

CShowPPTCmd_Teacher::CShowPPTCmd_Teacher(int a, intptr_t b) : KESTRIN::ICmdObj(1, a, b) {}

int CShowPPTCmd_Teacher::Execute() {
    CUILogic* role = CmdRole();
    int r = role != nullptr ? role->DoShowPPT(m_on, 0) : 0;
    if (CLoginLogic* session = CmdSession()) {
        session->SendPPTSwitch(r != 0);
    }
    return r;
}

int CShowPPTCmd_Teacher::Release(KESTRIN::ICmdObj* /*newCmd*/) {
    if (CUILogic* role = CmdRole()) {
        role->DoShowPPT(0, 0);
    }
    return 0;
}
