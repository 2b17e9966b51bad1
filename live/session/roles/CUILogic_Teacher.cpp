#include "CUILogic_Teacher.h"
#include "LiveAccess.h"

#include <cJSON.h>

#include <string>
#include <vector>

#include "CClassExcitationData.h"
#include "CCodeSelfCmd_Teacher.h"
#include "CRecordHelper.h"
#include "CShareStudentAllCmd_Teacher.h"
#include "CShareStudentSingleCmd_Teacher.h"
#include "CShareTeacherCmd_Teacher.h"
#include "CShowPPTCmd_Teacher.h"
#include "CShowStudentCmd_Teacher.h"
#include "CShowWhiteBoardCmd_Teacher.h"
#include "CWindowEnumerator.h"
#include "LiveStatusInfo.h"
#include "Loglane.h"
#include "RoleMsgReader.h"
#include "RoleServices.h"
#include "SApplication.h"
#include "SMessageBox.h"
#include "StringHelper.h"
#include "UICommandId.h"

using rolesvc::FindUser;
using rolesvc::OwnUid;
using rolesvc::Session;

namespace {

// The message box with OK and Cancel.
const int kOkCancel = 1;

bool IsTeacherWord(const char* text, const char* word) {
    return text != nullptr && std::string(text) == word;
}

// A string resource's text; an unknown name stays as given.
std::wstring TeacherResolved(const wchar_t* name) {
    std::wstring text = SOUI::SApplication::ResolveText(SOUI::SStringW(name));
    return text.empty() ? std::wstring(name) : text;
}

std::wstring NameOr(CAgoraUser* user, const wchar_t* fallback) {
    return user != nullptr ? std::wstring(user->GetName()) : TeacherResolved(fallback);
}

}  // namespace

CUILogic_Teacher::CUILogic_Teacher() {
    Loglane::InfoLog("CUILogic_Teacher::CUILogic_Teacher()");
}

CUILogic_Teacher::~CUILogic_Teacher() {
    Loglane::InfoLog("CUILogic_Teacher::~CUILogic_Teacher()");
}

KESTRIN::ICmdObj* CUILogic_Teacher::CreateCmdObj(int id, int a, intptr_t b) {
    switch (id) {
        case 1:
            return new CShowPPTCmd_Teacher(a, b);
        case 2:
            return new CShowWhiteBoardCmd_Teacher(a, b);
        case 3:
            return new CCodeSelfCmd_Teacher(a, b);
        case 4:
            return new CShareTeacherCmd_Teacher(a, b);
        case 5:
            return new CShareStudentAllCmd_Teacher(a, b);
        case 6:
            return new CShareStudentSingleCmd_Teacher(a, b);
        case 7:
            return new CShowStudentCmd_Teacher(a, b);
        default:
            return nullptr;
    }
}

// ---- participants ----

void CUILogic_Teacher::OnUserReEnter(int uid) {
    SetUserState(uid, 2, uid == OwnUid(), false);
}

void CUILogic_Teacher::OnUserLeave(int uid) {
    SetUserState(uid, 1, uid != OwnUid(), true);
}

void CUILogic_Teacher::_UserEnter(int uid) {
    CAgoraUser* user = FindUser(uid);
    if (user == nullptr) {
        return;
    }
    const bool sent = user->IsEnterHandled();
    const bool isSelf = uid == OwnUid();
    SetUserState(uid, 2, !isSelf, !sent);
    SendClassState(user, isSelf);
}

void CUILogic_Teacher::SendClassState(CAgoraUser* user, bool isSelf) {
    if (user == nullptr) {
        return;
    }
    CLoginLogic* session = Session();
    if (isSelf) {
        if (user->IsCameraOpen()) {
            OnNormalCommand(5, reinterpret_cast<intptr_t>(user), 0);
        }
        if (user->IsMicrophoneOpen()) {
            OnNormalCommand(4, reinterpret_cast<intptr_t>(user), 0);
        }
        OnMutexCommand(UICMD_SHOW_PPT, 1, 0);
    } else if (session != nullptr) {
        const int uid = user->GetUid();
        if (!user->IsEnterHandled()) {
            CDataCenter* data = rolesvc::Data();
            if (data != nullptr && data->GetPracticeContent()[0] != L'\0') {
                std::string content = UnicodeToUtf8(data->GetPracticeContent());
                session->SendPractice(content.c_str(), data->GetPracticeId(), uid, false);
            }
            session->SendBrushRequest(user->GetBrushState() != 0, uid);
        }
        if (IsSharingApp() != 0) {
            session->SendShareApp(true, CWindowEnumerator::GetInstance()->GetTargetWindow(), uid);
        }
        std::string counts = CClassExcitationData::GetInstance()->BuildExcitationNumMsg();
        session->SendClassExcitation(counts.c_str());
    }
    user->SetEnterHandled(true);
}

// ---- received messages ----

void CUILogic_Teacher::DealMsg(const char* opType1, cJSON* opParam1) {
    using namespace rolemsg;
    if (opType1 == nullptr || !cJSON_IsObject(opParam1)) {
        return;
    }
    const std::string word = opType1;
    const char* opType2 = Text(opParam1, "opType2");
    if (!Has(opParam1, "opType2")) {
        if (word == "userState" && Has(opParam1, "fromID") &&
            IsTeacherWord(Text(opParam1, "loginState"), "online")) {
            OnUserJoined(Number(opParam1, "fromID"), true);
        }
        return;
    }
    const int open = OpenFlag(opParam1);
    const int own = OwnUid();
    if (word == "microphone_response") {
        if (Has(opParam1, "uID")) {
            OnUserMicrophoneChanged(Number(opParam1, "uID"), open);
        }
    } else if (word == "brush_response") {
        if (Has(opParam1, "uID")) {
            OnUserBrushChanged(Number(opParam1, "uID"), open);
        }
    } else if (word == "whiteBoard") {
        const char* drawing = Text(opParam1, "opParam2");
        if (IsTeacherWord(opType2, "draw") && drawing != nullptr && GetLiveWnd() != nullptr) {
            GetLiveWnd()->Paint(Utf8ToUnicode(drawing).c_str());
        }
    } else if (word == "ppt") {
        const char* page = Text(opParam1, "opParam2");
        if (IsTeacherWord(opType2, "goPage") && page != nullptr && GetLiveWnd() != nullptr) {
            GetLiveWnd()->ControlPage(Utf8ToUnicode(page).c_str());
        }
    } else if (word == "excitation_echopacket" || word == "typeone_uploadlog_echopacket") {
        const char* expected =
            word == "excitation_echopacket" ? "excitationmsg_echopacket" : "typetwo_uploadlog_echopacket";
        if (IsTeacherWord(opType2, expected) && Has(opParam1, "opParam2") && Has(opParam1, "fromID") &&
            Has(opParam1, "recvID") && Number(opParam1, "recvID") == own) {
            Loglane::InfoLog("CUILogic_Teacher: %s from %u accepted", opType1,
                             static_cast<unsigned>(Number(opParam1, "fromID")));
        }
    } else {
        CUILogic::DealMsg(opType1, opParam1);
    }
}

// ---- share and show actions ----

int CUILogic_Teacher::DoShareTeacher(int on, int /*arg*/) {
    CAgoraUser* teacher = FindUser(OwnUid());
    if (teacher == nullptr) {
        return 0;
    }
    SetSharingScreen(on);
    ApplyShareState(teacher, on, 1, true, false, nullptr);
    return on;
}

int CUILogic_Teacher::DoShareStudentAll(int on, int kind) {
    std::vector<CAgoraUser*> students = GetStudentList();
    if (students.empty()) {
        SetShareAllMode(0);
    } else {
        for (CAgoraUser* student : students) {
            student->SetSharing(on != 0);
            student->SetShareType(kind);
        }
        SetShareAllMode(on == 0 ? 0 : (kind == 2 ? 3 : 2));
        if (KESTRIN::ILiveWnd* live = GetLiveWnd()) {
            live->OnBinderEvent(2, on != 0 ? 0 : 1, &students);
        }
    }
    if (KESTRIN::ILiveWnd* live = GetLiveWnd()) {
        live->SendBinderEvent(3, 0, reinterpret_cast<void*>(static_cast<intptr_t>(OwnUid())));
    }
    return GetShareAllMode() > 1 ? 1 : 0;
}

int CUILogic_Teacher::DoShareStudentSingle(int on, int uid, int kind) {
    CAgoraUser* user = FindUser(uid);
    if (user != nullptr && user->GetState() == 2) {
        user->SetSharing(on != 0);
        user->SetShareType(kind);
        SetShareAllMode(on != 0 ? 1 : 0);
        std::vector<CAgoraUser*> list(1, user);
        if (KESTRIN::ILiveWnd* live = GetLiveWnd()) {
            live->OnBinderEvent(2, on != 0 ? 0 : 1, &list);
        }
    } else {
        SetShareAllMode(0);
    }
    return GetShareAllMode() == 1 ? 1 : 0;
}

int CUILogic_Teacher::DoShowStudent(int on, int uid) {
    CAgoraUser* user = FindUser(uid);
    if (user == nullptr || user->GetState() != 2) {
        SetShownStudentUid(0);
        return 0;
    }
    SetShownStudentUid(on != 0 ? uid : 0);
    if (on != 0 && uid != GetEnlargedUid()) {
        std::vector<CAgoraUser*> list(1, user);
        if (KESTRIN::ILiveWnd* live = GetLiveWnd()) {
            live->OnBinderEvent(2, 0, &list);
        }
    }
    if (KESTRIN::ILiveWnd* live = GetLiveWnd()) {
        live->SendBinderEvent(4, uid, nullptr);
    }
    return GetShownStudentUid() != 0 ? 1 : 0;
}

// ---- normal commands ----

int CUILogic_Teacher::OnCmdShareApp(intptr_t a, intptr_t b) {
    const int on = static_cast<int>(a);
    HWND window = reinterpret_cast<HWND>(b);
    CAgoraUser* teacher = FindUser(OwnUid());
    if (teacher == nullptr) {
        return 0;
    }
    if (on != 0 && IsSharingApp() != 0) {
        return on;
    }
    if (on != 0) {
        if (IsSharingScreen() != 0) {
            if (ShowMessageBox(L"@string/msgbox_closeShareTeacher", L"@string/tip_common_header",
                               kOkCancel) != IDOK) {
                return 0;
            }
            OnMutexCommand(UICMD_SHARE_TEACHER, 0, 0);
        }
        if (window != nullptr) {
            if (IsIconic(window)) {
                ShowWindow(window, SW_RESTORE);
            }
            SetForegroundWindow(window);
        }
    }
    SetSharingApp(on);
    CWindowEnumerator::GetInstance()->SetTargetWindow(on != 0 ? window : nullptr);
    if (KESTRIN::ILiveWnd* live = GetLiveWnd()) {
        live->SendBinderEvent(3, 2, nullptr);
    }
    ApplyShareState(teacher, on, 3, true, false, window);
    if (CLoginLogic* session = Session()) {
        session->SendShareApp(on != 0, window, 0);
    }
    return on;
}

int CUILogic_Teacher::OnCmdMicrophoneAll(intptr_t, intptr_t) {
    const int on = IsMicAllOn() != 0 ? 0 : 1;
    SetMicAllOn(on);
    if (CLoginLogic* session = Session()) {
        session->SendMicrophoneRequest(on != 0, 0);
    }
    if (KESTRIN::ILiveWnd* live = GetLiveWnd()) {
        live->SendBinderEvent(3, 0, reinterpret_cast<void*>(static_cast<intptr_t>(OwnUid())));
    }
    return on;
}

int CUILogic_Teacher::OnCmdPenAll(intptr_t, intptr_t) {
    const int on = IsPenAllOn() != 0 ? 0 : 1;
    SetPenAllOn(on);
    if (CLoginLogic* session = Session()) {
        session->SendBrushRequest(on != 0, 0);
    }
    if (KESTRIN::ILiveWnd* live = GetLiveWnd()) {
        live->SendBinderEvent(3, 0, reinterpret_cast<void*>(static_cast<intptr_t>(OwnUid())));
    }
    return on;
}

int CUILogic_Teacher::OnRecord(intptr_t a, intptr_t) {
    Loglane::InfoLog("CUILogic_Teacher::OnRecord");
    CRecordHelper* recorder = LiveRecordHelper();
    CDataCenter* data = rolesvc::Data();
    if (recorder != nullptr) {
        if (a != 0) {
            // The recorder keeps the name to safe file-name characters, so a
            // quote in it cannot end the save path and start an option.
            std::wstring lessonName = data != nullptr ? data->GetLessonName() : L"";
            std::wstring arguments = L" --startrecording --savepath \"" + lessonName + L"\"";
            if (recorder->IsObsRunning()) {
                if (!recorder->CallObsStartRecord(lessonName)) {
                    recorder->RestartWitnRecording(arguments);
                }
            } else {
                recorder->CallObsProcess(arguments);
            }
        } else {
            recorder->CallObsStopRecord();
        }
    }
    if (KESTRIN::ILiveWnd* live = GetLiveWnd()) {
        live->SendBinderEvent(3, 1, nullptr);
    }
    return 1;
}

int CUILogic_Teacher::OnCmdBrush(intptr_t a, intptr_t b) {
    auto* user = reinterpret_cast<CAgoraUser*>(a);
    if (user == nullptr || user->GetUid() == OwnUid()) {
        return CUILogic::OnCmdBrush(a, b);
    }
    if (CLoginLogic* session = Session()) {
        session->SendBrushRequest(user->GetBrushState() == 0, user->GetUid());
    }
    return 1;
}

int CUILogic_Teacher::OnCmdMicrophone(intptr_t a, intptr_t b) {
    auto* user = reinterpret_cast<CAgoraUser*>(a);
    if (user == nullptr || user->GetUid() == OwnUid()) {
        return CUILogic::OnCmdMicrophone(a, b);
    }
    if (CLoginLogic* session = Session()) {
        session->SendMicrophoneRequest(!user->IsMicrophoneOpen(), user->GetUid());
    }
    return 1;
}

int CUILogic_Teacher::OnCmdCamera(intptr_t a, intptr_t b) {
    auto* user = reinterpret_cast<CAgoraUser*>(a);
    if (user == nullptr || user->GetUid() == OwnUid()) {
        return CUILogic::OnCmdCamera(a, b);
    }
    return 1;
}

int CUILogic_Teacher::OnCmdEnlarge(intptr_t a, intptr_t b) {
    const int uid = static_cast<int>(a);
    const int shown = GetShownStudentUid();
    if (shown != 0 && shown != uid) {
        return 0;
    }
    if (shown != 0 && uid == GetEnlargedUid()) {
        if (ShowMessageBox(L"@string/msgbox_closeShareStudent", L"@string/tip_common_header", kOkCancel) !=
            IDOK) {
            return 0;
        }
        OnMutexCommand(UICMD_SHOW_STUDENT, 0, uid);
    }
    CUILogic::OnCmdEnlarge(a, b);
    if (CLoginLogic* session = Session()) {
        session->SendEnlargeVideo(uid);
    }
    return 1;
}

// ---- the tip line ----

void CUILogic_Teacher::UpdateLiveTip() {
    int flags = 6;
    int show = 1;
    std::wstring tip;
    std::wstring name;
    switch (GetDisplayType()) {
        case 0:
            flags = 7;
            tip = L"@string/liveTip_sharePPT";
            break;
        case 1:
            flags = 7;
            tip = L"@string/liveTip_shareWhiteBoard";
            break;
        case 2:
            if (IsCefPageActive() != 0) {
                flags |= 1;
            }
            if (IsSharingScreen() != 0) {
                tip = L"@string/liveTip_shareYourCodePage";
            } else {
                show = 0;
                tip = L"@string/liveTip_myCodePage";
            }
            break;
        case -1: {
            const int enlarged = GetEnlargedUid();
            const int shown = GetShownStudentUid();
            if (enlarged != 0) {
                std::wstring who = NameOr(FindUser(enlarged), L"@string/liveTip_student");
                if (enlarged == shown) {
                    tip = L"@string/liveTip_share";
                    name = who;
                } else {
                    show = 0;
                    tip = who + TeacherResolved(L"@string/liveTip_codePage");
                }
            } else if (shown != 0) {
                name = NameOr(FindUser(shown), L"@string/liveTip_student");
            } else {
                show = 0;
                tip = L"@string/liveTip_allCodePage";
            }
            break;
        }
        default:
            break;
    }
    ShowViewTip(show, tip.c_str(), name.c_str(), flags);
}

// ---- the tiles' and the class's questions ----

int CUILogic_Teacher::QueryVideoVisible(CAgoraUser* user, int /*mode*/) {
    return (user != nullptr && user->IsCameraOpen()) ? 1 : 0;
}

void CUILogic_Teacher::GetUserLiveStatus(CAgoraUser* user, int mode, int videoType, LiveStatusInfo* out) {
    if (out == nullptr) {
        return;
    }
    out->flag = 0;
    out->text.clear();
    if (user == nullptr) {
        if (videoType == 2) {
            out->kind = 0;
        } else {
            out->kind = 2;
            out->text = L"@string/liveStatus_enterClass";
        }
        return;
    }
    if (user->IsInPopupWnd()) {
        out->kind = 3;
        out->text = L"@string/liveStatus_seePopupWnd";
    } else if (user->IsCameraOpen() && !user->IsSharing()) {
        out->kind = 1;
    } else if (user->IsCameraOpen()) {
        if (mode == 0) {
            out->kind = 1;
            out->flag = GetShownStudentUid() == 0 ? 1 : 0;
        } else if (user->GetUid() == GetShownStudentUid()) {
            out->kind = 4;
            out->text = L"@string/liveStatus_sharing";
        } else {
            out->kind = 3;
            out->text = L"@string/liveStatus_seeLeft";
        }
    } else {
        out->kind = 2;
        if (user->GetUid() == OwnUid()) {
            out->text = L"@string/liveStatus_youCloseCamera";
        } else if (videoType == 2) {
            out->text = L"@string/liveStatus_studentCloseCamera";
        } else {
            out->text = L"if you see this, is a bug!";
        }
    }
}

int CUILogic_Teacher::GetSeeCodeAllState() {
    return GetStudentCount() > 0 ? 1 : 2;
}
int CUILogic_Teacher::GetSeeDesktopAllState() {
    return GetStudentCount() > 0 ? 1 : 2;
}
int CUILogic_Teacher::GetMicAllState() {
    return GetStudentCount() > 0 ? 1 : 2;
}
int CUILogic_Teacher::GetPenAllState() {
    return (GetStudentCount() > 0 && IsPptOrWhiteBoard() != 0) ? 1 : 2;
}

int CUILogic_Teacher::GetControlBarState(CAgoraUser* user, int mode) {
    if (user == nullptr) {
        return 0;
    }
    return ((mode == 0 && !user->IsSharing()) || user->GetRole() == 1) ? 1 : 0;
}

int CUILogic_Teacher::GetWatchCodeState(CAgoraUser* user, int mode) {
    if (user == nullptr) {
        return 0;
    }
    return ((mode == 0 && !user->IsSharing()) || (user->IsSharing() && GetShareAllMode() == 1)) ? 1 : 0;
}

int CUILogic_Teacher::GetWatchDesktopState(CAgoraUser* user, int mode) {
    return GetWatchCodeState(user, mode);
}

int CUILogic_Teacher::GetClassExcitationState(CAgoraUser*, int) {
    return 1;
}
int CUILogic_Teacher::GetShareBtnState(CAgoraUser*, int mode) {
    return mode > 0 ? 1 : 0;
}

int CUILogic_Teacher::GetPenState(CAgoraUser* user, int mode) {
    return (user != nullptr && mode == 0 && !user->IsSharing() && IsPptOrWhiteBoard() != 0) ? 1 : 0;
}

int CUILogic_Teacher::GetMicState(CAgoraUser*, int) {
    return 1;
}

int CUILogic_Teacher::GetEnlargeState(CAgoraUser*, int mode) {
    const int watch = GetShareAllMode();
    return ((watch == 2 || watch == 3) && GetStudentCount() >= 2 && mode >= 1) ? 1 : 0;
}

int CUILogic_Teacher::GetCameraBtnState(CAgoraUser*, int) {
    return 1;
}

bool CUILogic_Teacher::CanShowMedal(CAgoraUser* user, int) {
    return user != nullptr && user->GetRole() != 1;
}

bool CUILogic_Teacher::CanShowOrnament(CAgoraUser* user, int) {
    return user != nullptr && user->GetRole() != 1;
}

int CUILogic_Teacher::CanHoverTile(CAgoraUser* user, int mode) {
    return (user != nullptr && mode < 1) ? 1 : 0;
}
