#include "CShowWhiteBoardCmd_Student.h"

#include "CmdContext.h"

CShowWhiteBoardCmd_Student::CShowWhiteBoardCmd_Student(int a, intptr_t b) : KESTRIN::ICmdObj(2, a, b) {}

int CShowWhiteBoardCmd_Student::Execute() {
    CUILogic* role = CmdRole();
    return role != nullptr ? role->DoShowWhiteBoard(m_on, 0) : 0;
}

int CShowWhiteBoardCmd_Student::Release(KESTRIN::ICmdObj* /*newCmd*/) {
    if (CUILogic* role = CmdRole()) {
        role->DoShowWhiteBoard(0, 0);
    }
    return 0;
}
