#include "CShowWhiteBoardCmd_Teacher.h"

#include "CmdContext.h"

CShowWhiteBoardCmd_Teacher::CShowWhiteBoardCmd_Teacher(int a, intptr_t b) : KESTRIN::ICmdObj(2, a, b) {}

int CShowWhiteBoardCmd_Teacher::Execute() {
    CUILogic* role = CmdRole();
    int r = role != nullptr ? role->DoShowWhiteBoard(m_on, 0) : 0;
    if (CLoginLogic* session = CmdSession()) {
        session->SendWhiteBoardSwitch(r != 0);
    }
    return r;
}

int CShowWhiteBoardCmd_Teacher::Release(KESTRIN::ICmdObj* /*newCmd*/) {
    if (CUILogic* role = CmdRole()) {
        role->DoShowWhiteBoard(0, 0);
    }
    return 0;
}
