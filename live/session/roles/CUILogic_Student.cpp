#include "CUILogic_Student.h"

#include <cJSON.h>

#include <memory>
#include <string>
#include <vector>

#include "CCodeSelfCmd_Student.h"
#include "CClassExcitationData.h"
#include "CExcitationDataManager.h"
#include "CLogUpLoadLauncher.h"
#include "CShareStudentAllCmd_Student.h"
#include "CShareStudentSingleCmd_Student.h"
#include "CShareTeacherCmd_Student.h"
#include "CShowPPTCmd_Student.h"
#include "CShowStudentCmd_Student.h"
#include "CShowWhiteBoardCmd_Student.h"
#include "LiveStatusInfo.h"
#include "Loglane.h"
#include "RoleMsgReader.h"
#include "RoleServices.h"
#include "SCmdParam.h"
#include "StringHelper.h"
#include "UICommandId.h"

using rolesvc::FindUser;
using rolesvc::OwnUid;
using rolesvc::TeacherUid;

namespace {

struct CJsonDeleter {
    void operator()(cJSON* json) const { cJSON_Delete(json); }
};
using JsonPtr = std::unique_ptr<cJSON, CJsonDeleter>;

bool IsStudentWord(const char* text, const char* word) {
    return text != nullptr && std::string(text) == word;
}

// The student's view of the teacher: his room user, present unless commands
// are being restored (a restore must not bring back an absent teacher's
// share).
CAgoraUser* TeacherFor(const CUILogic* logic) {
    CAgoraUser* teacher = FindUser(TeacherUid());
    if (teacher == nullptr || (logic->IsRestoring() != 0 && teacher->GetState() != 2)) {
        return nullptr;
    }
    return teacher;
}

}  // namespace

CUILogic_Student::CUILogic_Student() {
    Loglane::InfoLog("CUILogic_Student::CUILogic_Student()");
}

CUILogic_Student::~CUILogic_Student() {
    Loglane::InfoLog("CUILogic_Student::~CUILogic_Student()");
}

KESTRIN::ICmdObj* CUILogic_Student::CreateCmdObj(int id, int a, intptr_t b) {
    switch (id) {
        case 1:
            return new CShowPPTCmd_Student(a, b);
        case 2:
            return new CShowWhiteBoardCmd_Student(a, b);
        case 3:
            return new CCodeSelfCmd_Student(a, b);
        case 4:
            return new CShareTeacherCmd_Student(a, b);
        case 5:
            return new CShareStudentAllCmd_Student(a, b);
        case 6:
            return new CShareStudentSingleCmd_Student(a, b);
        case 7:
            return new CShowStudentCmd_Student(a, b);
        default:
            return nullptr;
    }
}

void CUILogic_Student::SetActive(int /*on*/) {}

void CUILogic_Student::_RequestOwnRewards() {
    CExcitationDataManager* rewards = CExcitationDataManager::GetInstance();
    if (rewards != nullptr && rewards->IsExcitationOpen()) {
        rewards->Request_CurrentOrnamentAndMedal();
        Loglane::InfoLog("Request_CurrentOrnamentAndMedal\n");
    }
}

void CUILogic_Student::OnUserReEnter(int uid) {
    Loglane::InfoLog("CUILogic::OnUserReEnter(uid=%d)\n", uid);
    SetUserState(uid, 2, false, false);
    _RequestOwnRewards();
}

void CUILogic_Student::OnUserLeave(int uid) {
    SetUserState(uid, 1, uid == TeacherUid(), true);
}

void CUILogic_Student::_UserEnter(int uid) {
    SetUserState(uid, 2, false, true);
    if (uid == TeacherUid()) {
        if (CLoginLogic* session = rolesvc::Session()) {
            session->SendUserState("online");
        }
    }
    Loglane::InfoLog("CUILogic::_UserEnter(uid=%d)\n", uid);
    _RequestOwnRewards();
}

// ---- received messages ----

void CUILogic_Student::DealMsg(const char* opType1, cJSON* opParam1) {
    using namespace rolemsg;
    if (opType1 == nullptr || !cJSON_IsObject(opParam1)) {
        return;
    }
    const std::string word = opType1;
    const int open = OpenFlag(opParam1);
    const char* opType2 = Text(opParam1, "opType2");
    if (word == "ppt") {
        if (IsStudentWord(opType2, "goPage")) {
            if (const char* page = Text(opParam1, "opParam2")) {
                if (KESTRIN::ILiveWnd* live = GetLiveWnd()) {
                    live->ControlPage(Utf8ToUnicode(page).c_str());
                }
            }
        } else {
            OnMutexCommand(UICMD_SHOW_PPT, open, 0);
        }
    } else if (word == "whiteBoard") {
        if (IsStudentWord(opType2, "draw")) {
            if (const char* drawing = Text(opParam1, "opParam2")) {
                if (KESTRIN::ILiveWnd* live = GetLiveWnd()) {
                    live->Paint(Utf8ToUnicode(drawing).c_str());
                }
            }
        } else {
            OnMutexCommand(UICMD_SHOW_WHITEBOARD, open, 0);
        }
    } else if (word == "coding") {
        OnMutexCommand(UICMD_CODE_SELF, open, 0);
    } else if (word == "shareTeacher") {
        OnMutexCommand(UICMD_SHARE_TEACHER, open, 0);
    } else if (word == "shareStudent") {
        if (Has(opParam1, "uID")) {
            SCmdParam param;
            param.first = Has(opParam1, "type") ? Number(opParam1, "type") : 1;
            param.second = Number(opParam1, "uID");
            OnMutexCommand(UICMD_SHARE_STUDENT_SINGLE, open, reinterpret_cast<intptr_t>(&param));
        }
    } else if (word == "shareStudentAll") {
        OnMutexCommand(UICMD_SHARE_STUDENT_ALL, open, Has(opParam1, "type") ? Number(opParam1, "type") : 1);
    } else if (word == "studentShow") {
        if (Has(opParam1, "uID")) {
            OnMutexCommand(UICMD_SHOW_STUDENT, open, Number(opParam1, "uID"));
        }
    } else if (word == "microphone_request") {
        _OnOwnRequest(opParam1, 4, open);
    } else if (word == "brush_request") {
        _OnOwnRequest(opParam1, 3, open);
    } else if (word == "microphone_response") {
        if (Has(opParam1, "uID")) {
            OnUserMicrophoneChanged(Number(opParam1, "uID"), open);
        }
    } else if (word == "brush_response") {
        if (Has(opParam1, "uID")) {
            OnUserBrushChanged(Number(opParam1, "uID"), open);
        }
    } else if (word == "camera") {
        if (Has(opParam1, "uID")) {
            OnUserCameraChanged(Number(opParam1, "uID"), open);
        }
    } else if (word == "exit") {
        if (Has(opParam1, "recvID")) {
            int recv = Number(opParam1, "recvID");
            if (recv == 0 || recv == OwnUid()) {
                if (SControlCenter* center = SControlCenter::GetInstance()) {
                    center->SetExitCode(4);
                }
                KESTRIN::ILiveWnd* live = GetLiveWnd();
                if (live != nullptr && live->GetHwnd() != nullptr) {
                    PostMessageW(live->GetHwnd(), WM_CLOSE, 0, 0);
                }
            }
        }
    } else if (word == "practice") {
        const char* content = Text(opParam1, "opParam2");
        CDataCenter* data = rolesvc::Data();
        if (content != nullptr && Has(opParam1, "practiceID") && Has(opParam1, "recvID") && data != nullptr) {
            int recv = Number(opParam1, "recvID");
            int id = Number(opParam1, "practiceID");
            if ((recv == 0 || recv == OwnUid()) && id > data->GetPracticeId()) {
                data->SetPracticeId(id);
                data->SetPracticeContent(Utf8ToUnicode(content).c_str());
                OnNormalCommand(8, 1, 0);
            }
        }
    } else if (word == "shareApp") {
        if (Has(opParam1, "width") && Has(opParam1, "height")) {
            ShareAppSize size = {Number(opParam1, "width"), Number(opParam1, "height")};
            OnNormalCommand(10, open, reinterpret_cast<intptr_t>(&size));
        }
    } else if (word == "class_excitation") {
        _OnClassExcitation(Text(opParam1, "opParam2"));
    } else if (word == "enlargeVideo") {
        // The student's grid keeps its own enlargement.
    } else if (word == "typeone_uploadlog") {
        const char* text = Text(opParam1, "opParam2");
        if (IsStudentWord(opType2, "typetwo_uploadlog") && text != nullptr) {
            _OnUploadLog(text);
        }
    } else {
        CUILogic::DealMsg(opType1, opParam1);
    }
}

void CUILogic_Student::_OnOwnRequest(cJSON* opParam1, int id, int open) {
    const cJSON* list = rolemsg::Item(opParam1, "opParam2");
    if (!cJSON_IsArray(list)) {
        return;
    }
    int own = OwnUid();
    const cJSON* entry = nullptr;
    cJSON_ArrayForEach(entry, list) {
        if (rolemsg::Has(entry, "uID") && rolemsg::Number(entry, "uID") == own) {
            CAgoraUser* self = FindUser(own);
            if (self == nullptr) {
                Loglane::ErrorLog("CUILogic_Student: a request for uid %d before the own user is known", own);
                return;
            }
            OnNormalCommand(id, reinterpret_cast<intptr_t>(self), open);
            return;
        }
    }
}

void CUILogic_Student::_OnClassExcitation(const char* text) {
    JsonPtr json(text != nullptr ? cJSON_Parse(text) : nullptr);
    if (!cJSON_IsObject(json.get())) {
        Loglane::ErrorLog("CUILogic_Student: class_excitation without a readable opParam2");
        OnNormalCommand(12, 1, 1);
        return;
    }
    CClassExcitationData* store = CClassExcitationData::GetInstance();
    const int own = OwnUid();
    const int msgType = rolemsg::Lenient(json.get(), "MsgType");
    bool ownNamed = false;
    if (msgType == 1) {
        store->SetGiftId(rolemsg::Lenient(json.get(), "GiftID"));
        const cJSON* named = rolemsg::Item(json.get(), "ExcitationUid");
        const cJSON* entry = nullptr;
        if (cJSON_IsArray(named)) {
            cJSON_ArrayForEach(entry, named) {
                if (rolemsg::LenientValue(entry) == own) {
                    ownNamed = true;
                    break;
                }
            }
        }
    }
    const cJSON* counts = rolemsg::Item(json.get(), "data");
    const cJSON* entry = nullptr;
    if (cJSON_IsArray(counts)) {
        cJSON_ArrayForEach(entry, counts) {
            if (rolemsg::Has(entry, "uid") && rolemsg::Has(entry, "ExcitationNum")) {
                store->SetExcitationNum(rolemsg::Lenient(entry, "uid"),
                                        rolemsg::Lenient(entry, "ExcitationNum"));
            }
        }
    }
    if (msgType == 1 && ownNamed) {
        if (CLoginLogic* session = rolesvc::Session()) {
            session->SendExcitationEcho(text, TeacherUid(), own);
        }
        OnNormalCommand(12, 1, 0);
    } else {
        OnNormalCommand(12, 1, 1);
    }
}

void CUILogic_Student::_OnUploadLog(const char* text) {
    std::wstring param;
    JsonPtr json(cJSON_Parse(text));
    if (cJSON_IsObject(json.get())) {
        if (rolemsg::Has(json.get(), "MsgType") && rolemsg::Lenient(json.get(), "MsgType") == 0) {
            const char* key = rolemsg::Text(json.get(), "TeacherKey");
            param = Utf8ToUnicode(key != nullptr ? key : "");
        }
    } else {
        Loglane::ErrorLog("CUILogic_Student: the log upload's opParam2 is not JSON");
    }
    CLogUpLoadLauncher* launcher = CLogUpLoadLauncher::GetInstance();
    if (CAgoraUser* self = FindUser(OwnUid())) {
        launcher->SetUserName(self->GetName());
    }
    launcher->StartLogUpLoad(param);
}

// ---- share and show actions ----

int CUILogic_Student::DoShareTeacher(int on, int /*arg*/) {
    CAgoraUser* teacher = TeacherFor(this);
    if (teacher == nullptr) {
        SetSharingScreen(0);
        return 0;
    }
    teacher->SetSharing(on != 0);
    teacher->SetShareType(1);
    SetSharingScreen(on);
    std::vector<CAgoraUser*> list(1, teacher);
    if (KESTRIN::ILiveWnd* live = GetLiveWnd()) {
        live->OnBinderEvent(2, on != 0 ? 0 : 1, &list);
    }
    return on;
}

int CUILogic_Student::DoShareStudentAll(int on, int kind) {
    if (TeacherFor(this) == nullptr) {
        SetShareAllMode(0);
        return 0;
    }
    SetShareAllMode(on == 0 ? 0 : (kind == 2 ? 3 : 2));
    const int own = OwnUid();
    for (CAgoraUser* student : GetStudentList()) {
        ApplyShareState(student, on, kind, student->GetUid() == own, true, nullptr);
    }
    if (KESTRIN::ILiveWnd* live = GetLiveWnd()) {
        live->SendBinderEvent(4, 0, nullptr);
    }
    return on;
}

int CUILogic_Student::DoShareStudentSingle(int on, int uid, int kind) {
    CAgoraUser* user = FindUser(uid);
    if (TeacherFor(this) == nullptr || user == nullptr || user->GetState() != 2) {
        SetShareAllMode(0);
        return 0;
    }
    SetShareAllMode(on != 0 ? 1 : 0);
    ApplyShareState(user, on, kind, uid == OwnUid(), true, nullptr);
    if (KESTRIN::ILiveWnd* live = GetLiveWnd()) {
        live->SendBinderEvent(4, uid, nullptr);
    }
    return on;
}

int CUILogic_Student::DoShowStudent(int on, int uid) {
    CAgoraUser* user = FindUser(uid);
    KESTRIN::ILiveWnd* live = GetLiveWnd();
    if (TeacherFor(this) == nullptr || user == nullptr || user->GetState() != 2) {
        if (live != nullptr) {
            live->OnBinderEvent(2, 1, nullptr);
        }
        SetShownStudentUid(0);
        return 0;
    }
    SetShownStudentUid(on != 0 ? uid : 0);
    const int own = OwnUid();
    if (uid != own) {
        CDeviceLogic* devices = rolesvc::Devices();
        CAgoraUser* self = FindUser(own);
        if (self != nullptr && self->IsSharing() && devices != nullptr) {
            // The shown student takes the class's view: the own share pauses
            // and comes back afterwards.
            devices->CaptureScreen(on == 0, false, nullptr, nullptr);
        }
        if (devices != nullptr) {
            devices->ShowRemoteVideo(static_cast<uint32_t>(uid), on != 0);
        }
        std::vector<CAgoraUser*> list(1, user);
        if (live != nullptr) {
            live->OnBinderEvent(2, on != 0 ? 0 : 1, &list);
        }
    }
    if (KESTRIN::ILiveWnd* after = GetLiveWnd()) {
        after->SendBinderEvent(4, uid, nullptr);
    }
    return on;
}

int CUILogic_Student::OnCmdShareApp(intptr_t a, intptr_t b) {
    const int on = static_cast<int>(a);
    CAgoraUser* teacher = FindUser(TeacherUid());
    if (teacher == nullptr || (on != 0 && teacher->IsSharingApp() != 0)) {
        return 0;
    }
    if (const ShareAppSize* size = reinterpret_cast<const ShareAppSize*>(b)) {
        teacher->SetSharedAppSize(size->width, size->height);
    }
    const int value = (IsRestoring() != 0 && teacher->GetState() != 2) ? 0 : on;
    teacher->SetSharingApp(value);
    if (value == 0) {
        SetUserPopupView(teacher, 0);
    }
    KESTRIN::ILiveWnd* live = GetLiveWnd();
    if (live != nullptr) {
        live->SendBinderEvent(4, teacher->GetUid(), nullptr);
    }
    live = GetLiveWnd();
    if (on != 0 && IsRestoring() == 0 && !teacher->IsInPopupWnd() && live != nullptr) {
        POINT point = {0, 0};
        live->GetVideoTileScreenPos(teacher->GetUid(), &point);
        live->ShowCommonTipGuide(true, point, 2, L"@string/commontip_videoPopup", 0);
    }
    return value;
}

int CUILogic_Student::OnCmdPopupView(intptr_t a, intptr_t b) {
    SetUserPopupView(FindUser(static_cast<int>(a)), static_cast<int>(b));
    return 1;
}

// ---- the tip line ----

void CUILogic_Student::UpdateLiveTip() {
    CDataCenter* data = rolesvc::Data();
    int flags = (data != nullptr && data->GetPracticeContent()[0] != L'\0') ? 2 : 0;
    int show = 1;
    std::wstring tip;
    std::wstring name;
    switch (GetDisplayType()) {
        case 0:
            flags |= 1;
            tip = L"@string/liveTip_sharePPT";
            break;
        case 1:
            flags |= 1;
            tip = L"@string/liveTip_shareWhiteBoard";
            break;
        case 2:
            if (IsCefPageActive() != 0) {
                flags |= 1;
            }
            if (OwnUid() == GetShownStudentUid()) {
                tip = L"@string/liveTip_shareMyCodePage";
            } else {
                show = 0;
                tip = L"@string/liveTip_myCodePage";
            }
            break;
        case -1: {
            tip = L"@string/liveTip_share";
            const bool teacherShares = IsSharingScreen() != 0;
            name = teacherShares ? L"@string/liveTip_teacher" : L"@string/liveTip_student";
            CAgoraUser* user = FindUser(teacherShares ? TeacherUid() : GetShownStudentUid());
            if (user != nullptr) {
                name = user->GetName();
            }
            break;
        }
        default:
            break;
    }
    ShowViewTip(show, tip.c_str(), name.c_str(), flags);
}

// ---- the tiles' questions ----

int CUILogic_Student::QueryVideoVisible(CAgoraUser* user, int mode) {
    return (user != nullptr && user->IsCameraOpen() && (!user->IsSharing() || mode != 0)) ? 1 : 0;
}

void CUILogic_Student::GetUserLiveStatus(CAgoraUser* user, int /*mode*/, int videoType, LiveStatusInfo* out) {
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
            out->text = L"@string/liveStatus_waitTeacher";
        }
        return;
    }
    const int uid = user->GetUid();
    if (user->IsInPopupWnd()) {
        out->kind = 3;
        out->text = L"@string/liveStatus_seePopupWnd";
    } else if (user->IsCameraOpen() && !user->IsSharing()) {
        out->kind = 1;
    } else if (user->IsCameraOpen()) {
        if (uid != GetShownStudentUid() && uid != GetEnlargedUid()) {
            out->kind = 3;
            out->text = L"@string/liveStatus_seeCode";
        } else {
            out->kind = 4;
            out->text =
                user->GetRole() == 1 ? L"@string/liveStatus_sharing_teacher" : L"@string/liveStatus_sharing";
        }
    } else {
        out->kind = 2;
        if (uid == OwnUid()) {
            out->text = L"@string/liveStatus_youCloseCamera";
        } else if (videoType == 2) {
            out->text = L"@string/liveStatus_studentCloseCamera";
        } else {
            out->text = L"@string/liveStatus_teacherCloseCamera";
        }
    }
}

int CUILogic_Student::IsSelf(CAgoraUser* user, int /*mode*/) {
    return (user != nullptr && user->GetUid() == OwnUid()) ? 1 : 0;
}

int CUILogic_Student::GetPenState(CAgoraUser* user, int mode) {
    return (user != nullptr && user->GetBrushState() != 0 && mode == 0 && !user->IsSharing() &&
            IsPptOrWhiteBoard() != 0)
               ? 2
               : 0;
}

int CUILogic_Student::GetPopupViewState(CAgoraUser* user, int mode) {
    return (mode < 1 && user != nullptr && user->IsSharingApp() != 0 && !user->IsInPopupWnd() &&
            user->IsCameraOpen())
               ? 1
               : 0;
}

int CUILogic_Student::GetGiftsShopState(CAgoraUser* user, int /*mode*/) {
    CExcitationDataManager* rewards = CExcitationDataManager::GetInstance();
    return (rewards != nullptr && rewards->IsOpenBit2() && rewards->IsOpenBit0() && user != nullptr &&
            user->GetUid() == OwnUid())
               ? 1
               : 0;
}

bool CUILogic_Student::CanShowMedal(CAgoraUser* /*user*/, int /*mode*/) {
    CExcitationDataManager* rewards = CExcitationDataManager::GetInstance();
    return rewards != nullptr && rewards->IsOpenBit1();
}

bool CUILogic_Student::CanShowOrnament(CAgoraUser* user, int /*mode*/) {
    CExcitationDataManager* rewards = CExcitationDataManager::GetInstance();
    if (rewards == nullptr) {
        return false;
    }
    return (user != nullptr && user->GetUid() == OwnUid()) ? rewards->IsOpenBit1() : rewards->IsOpenBit2();
}
