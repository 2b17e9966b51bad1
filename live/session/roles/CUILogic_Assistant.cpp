#include "CUILogic_Assistant.h"

#include <cJSON.h>

#include <string>

#include "Loglane.h"
#include "RoleMsgReader.h"
#include "SCmdParam.h"
#include "StringHelper.h"
#include "UICommandId.h"

CUILogic_Assistant::CUILogic_Assistant() {
    Loglane::InfoLog("CUILogic_Assistant::CUILogic_Assistant()");
}

CUILogic_Assistant::~CUILogic_Assistant() {
    Loglane::InfoLog("CUILogic_Assistant::~CUILogic_Assistant()");
}

KESTRIN::ICmdObj* CUILogic_Assistant::CreateCmdObj(int /*id*/, int /*a*/, intptr_t /*b*/) {
    return nullptr;
}

// The assistant follows page turns, drawings and pens only; its commands
// have no objects, so the mutex commands below change nothing, and it plays
// no reward animations.
void CUILogic_Assistant::DealMsg(const char* opType1, cJSON* opParam1) {
    using namespace rolemsg;
    const char* opType2 = Text(opParam1, "opType2");
    if (opType1 == nullptr || opType2 == nullptr) {
        return;
    }
    const std::string word = opType1;
    const std::string sub = opType2;
    const int on = sub == "open" ? 1 : 0;
    KESTRIN::ILiveWnd* live = GetLiveWnd();
    if (word == "ppt") {
        if (sub == "goPage") {
            const char* page = Text(opParam1, "opParam2");
            if (page != nullptr && live != nullptr) {
                live->ControlPage(Utf8ToUnicode(page).c_str());
            }
        } else {
            OnMutexCommand(UICMD_SHOW_PPT, on, 0);
        }
    } else if (word == "whiteBoard") {
        if (sub == "draw") {
            const char* drawing = Text(opParam1, "opParam2");
            if (drawing != nullptr && live != nullptr) {
                live->Paint(Utf8ToUnicode(drawing).c_str());
            }
        } else {
            OnMutexCommand(UICMD_SHOW_WHITEBOARD, on, 0);
        }
    } else if (word == "shareTeacher") {
        OnMutexCommand(UICMD_SHARE_TEACHER, on, 0);
    } else if (word == "shareStudent") {
        if (Has(opParam1, "uID")) {
            SCmdParam param;
            param.first = Has(opParam1, "type") ? Number(opParam1, "type") : 1;
            param.second = Number(opParam1, "uID");
            OnMutexCommand(UICMD_SHARE_STUDENT_SINGLE, on, reinterpret_cast<intptr_t>(&param));
        }
    } else if (word == "studentShow") {
        if (Has(opParam1, "uID")) {
            OnMutexCommand(UICMD_SHOW_STUDENT, on, Number(opParam1, "uID"));
        }
    } else if (word == "brush_response") {
        if (Has(opParam1, "uID")) {
            OnUserBrushChanged(Number(opParam1, "uID"), on);
        }
    }
}
