#include "CShareTeacherCmd_Teacher.h"

#include "CmdContext.h"

CShareTeacherCmd_Teacher::CShareTeacherCmd_Teacher(int a, intptr_t b) : KESTRIN::ICmdObj(4, a, b) {
    m_keep = 4;
}

int CShareTeacherCmd_Teacher::Execute() {
    CUILogic* role = CmdRole();
    if (role == nullptr) {
        return 0;
    }
    if (role->IsSharingApp()) {
        if (role->ShowMessageBox(L"@string/msgbox_closeShareApp", L"@string/tip_common_header", 1) != IDOK) {
            return 0;
        }
        role->OnNormalCommand(UINCMD_SHARE_APP, 0, 0);
    }
    int r = role->DoShareTeacher(m_on, 0);
    if (CLoginLogic* session = CmdSession()) {
        session->SendShareTeacher(r != 0);
    }
    return r;
}

int CShareTeacherCmd_Teacher::Release(KESTRIN::ICmdObj* newCmd) {
    CUILogic* role = CmdRole();
    if (newCmd != nullptr && role != nullptr &&
        role->ShowMessageBox(L"@string/msgbox_closeShareTeacher", L"@string/tip_common_header", 1) != IDOK) {
        return 0;
    }
    if (role != nullptr) {
        role->DoShareTeacher(0, 0);
    }
    if (CLoginLogic* session = CmdSession()) {
        session->SendShareTeacher(false);
    }
    return 1;
}

int CShareTeacherCmd_Teacher::IsNeedRecover() {
    if (CUILogic* role = CmdRole()) {
        role->DoShareTeacher(0, 0);
    }
    return 1;
}
