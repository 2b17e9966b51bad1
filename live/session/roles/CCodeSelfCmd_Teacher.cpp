#include "CCodeSelfCmd_Teacher.h"

#include "CmdContext.h"

CCodeSelfCmd_Teacher::CCodeSelfCmd_Teacher(int a, intptr_t b) : KESTRIN::ICmdObj(3, a, b) {}

int CCodeSelfCmd_Teacher::Execute() {
    CUILogic* role = CmdRole();
    int r = role != nullptr ? role->DoCodeSelf(m_on, 0) : 0;
    if (CLoginLogic* session = CmdSession()) {
        session->SendCoding(r != 0);
    }
    return r;
}

int CCodeSelfCmd_Teacher::Release(KESTRIN::ICmdObj* /*newCmd*/) {
    if (CUILogic* role = CmdRole()) {
        role->DoCodeSelf(0, 0);
    }
    return 0;
}
