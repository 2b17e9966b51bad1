#include "CUILogic.h"
#include "LiveAccess.h"

#include <cJSON.h>

#include <algorithm>

#include "CAgoraUser.h"
#include "CDataCenter.h"
#include "CDeviceLogic.h"
#include "CLoginLogic.h"
#include "Loglane.h"
#include "SApplication.h"
#include "SControlCenter.h"
#include "SMessageBox.h"
#include "StringHelper.h"
#include "UILogicHoldGuard.h"

namespace {

// A string resource's text; a plain text or an unknown name stays as given.
std::wstring Resolved(const wchar_t* text) {
    if (text == nullptr) {
        return std::wstring();
    }
    std::wstring resolved = SOUI::SApplication::ResolveText(SOUI::SStringW(text));
    return resolved.empty() ? std::wstring(text) : resolved;
}

}  // namespace

CUILogic::CUILogic() : m_uiThread(std::this_thread::get_id()) {}

CUILogic::~CUILogic() {
    // What is still held goes as it is: no Release, no message to the class.
    while (!m_activeCmds.empty()) {
        delete m_activeCmds.top();
        m_activeCmds.pop();
    }
    while (!m_storedCmds.empty()) {
        delete m_storedCmds.top();
        m_storedCmds.pop();
    }
    delete m_rememberCmd;
    m_rememberCmd = nullptr;
}

bool CUILogic::_Defer(std::function<void()> change) {
    if (m_holdDepth == 0) {
        return false;
    }
    Loglane::InfoLog("CUILogic: a participant change waits for the open message box");
    m_deferred.push_back(std::move(change));
    return true;
}

void CUILogic::_RunDeferred() {
    while (m_holdDepth == 0 && !m_deferred.empty()) {
        std::function<void()> change = std::move(m_deferred.front());
        m_deferred.pop_front();
        change();
    }
}

void CUILogic::SetActive(int on) {
    m_active = on;
}

void CUILogic::SetLiveWnd(KESTRIN::ILiveWnd* liveWnd) {
    m_liveWnd = liveWnd;
    m_liveHwnd = liveWnd != nullptr ? liveWnd->GetHwnd() : nullptr;
}

HWND CUILogic::_NoticeHwnd() const {
    HWND live = m_liveHwnd.load();
    if (live == nullptr) {
        CDataCenter* data = LiveData();
        live = data != nullptr ? data->GetMainHwnd() : nullptr;
    }
    return live;
}

bool CUILogic::_IsUiThread() const {
    HWND live = m_liveHwnd.load();
    if (live != nullptr) {
        DWORD thread = GetWindowThreadProcessId(live, nullptr);
        if (thread != 0) {
            return thread == GetCurrentThreadId();
        }
    }
    return std::this_thread::get_id() == m_uiThread;
}

int CUILogic::_OwnUid() const {
    CDataCenter* data = LiveData();
    return data != nullptr ? data->GetUid() : 0;
}

CAgoraUser* CUILogic::_FindUser(int uid) const {
    CDataCenter* data = LiveData();
    return data != nullptr ? data->FindUser(uid) : nullptr;
}

void CUILogic::SetDisplayType(int type) {
    if (type != 2 && m_liveWnd != nullptr) {
        m_liveWnd->ShowPracticeWnd(false, false);
    }
    m_displayType = type;
    m_pptOrWhiteBoard = (type == 0 || type == 1) ? 1 : 0;
}

void CUILogic::SetCefPageActive(int isWebPage) {
    m_webPageActive = isWebPage;
    UpdateLiveTip();
}

void CUILogic::OnCommand(int id, intptr_t /*a*/, intptr_t /*b*/) {
    if (id == UINCMD_START_WORKER) {
        OnCmdStartWorker(0, 0);
    }
    Loglane::InfoLog("OnCommand(id[%d])\n", id);
}

void CUILogic::OnReceiveMsg(const char* text, uint32_t senderUid) {
    Loglane::InfoLog("CUILogic::OnReceiveMsg()");
    CLoginLogic* session = LiveSession();
    if (text == nullptr || session == nullptr) {
        return;
    }
    // The session's reading rules: the envelope, the sender of a teacher's
    // word and the handled ids.
    CReceivedOpMsg msg;
    if (!session->ReadOpMessage(text, senderUid, msg)) {
        return;
    }
    if (!cJSON_IsObject(msg.GetParam())) {
        Loglane::ErrorLog("CUILogic::OnReceiveMsg %s without an object of parameters",
                          LogExcerpt(msg.GetOpType1(), 64).c_str());
        return;
    }
    DealMsg(msg.GetOpType1().c_str(), msg.GetParam());
    if (msg.HasMsgId()) {
        Loglane::InfoLog("DealMsg( msgId = %s)\n", msg.GetMsgId().c_str());
    } else {
        Loglane::InfoLog("DealMsg(msgId = NULL)\n");
    }
}

void CUILogic::OnUserReEnter(int /*uid*/) {}
void CUILogic::OnUserLeave(int /*uid*/) {}
int CUILogic::QueryVideoVisible(CAgoraUser* /*user*/, int /*mode*/) {
    return 1;
}
int CUILogic::QueryControlVisible(CAgoraUser* user, int /*mode*/) {
    return user != nullptr ? 1 : 0;
}
void CUILogic::GetUserLiveStatus(CAgoraUser* /*user*/, int /*mode*/, int /*videoType*/,
                                 LiveStatusInfo* /*out*/) {}
int CUILogic::GetSeeCodeAllState() {
    return 0;
}
int CUILogic::GetSeeDesktopAllState() {
    return 0;
}
int CUILogic::GetMicAllState() {
    return 0;
}
int CUILogic::GetPenAllState() {
    return 0;
}
int CUILogic::GetControlBarState(CAgoraUser* /*user*/, int /*mode*/) {
    return 0;
}
int CUILogic::GetWatchCodeState(CAgoraUser* /*user*/, int /*mode*/) {
    return 0;
}
int CUILogic::GetWatchDesktopState(CAgoraUser* /*user*/, int /*mode*/) {
    return 0;
}
int CUILogic::GetClassExcitationState(CAgoraUser* /*user*/, int /*mode*/) {
    return 0;
}
int CUILogic::IsSelf(CAgoraUser* /*user*/, int /*mode*/) {
    return 0;
}
int CUILogic::GetShareBtnState(CAgoraUser* /*user*/, int /*mode*/) {
    return 0;
}
int CUILogic::GetPenState(CAgoraUser* /*user*/, int /*mode*/) {
    return 2;
}
int CUILogic::GetMicState(CAgoraUser* /*user*/, int /*mode*/) {
    return 2;
}
int CUILogic::GetEnlargeState(CAgoraUser* /*user*/, int /*mode*/) {
    return 0;
}
int CUILogic::GetCameraBtnState(CAgoraUser* /*user*/, int /*mode*/) {
    return 0;
}
int CUILogic::GetPopupViewState(CAgoraUser* /*user*/, int /*mode*/) {
    return 0;
}
int CUILogic::GetGiftsShopState(CAgoraUser* /*user*/, int /*mode*/) {
    return 0;
}
bool CUILogic::CanShowMedal(CAgoraUser* /*user*/, int /*mode*/) {
    return false;
}
bool CUILogic::CanShowOrnament(CAgoraUser* /*user*/, int /*mode*/) {
    return false;
}
int CUILogic::CanHoverTile(CAgoraUser* /*user*/, int /*mode*/) {
    return 0;
}

int CUILogic::DoShowPPT(int on, int /*arg*/) {
    if (on != 0 && m_liveWnd != nullptr) {
        m_liveWnd->OnBinderEvent(0, 0, nullptr);
    }
    return on;
}

int CUILogic::DoShowWhiteBoard(int on, int /*arg*/) {
    if (on != 0 && m_liveWnd != nullptr) {
        m_liveWnd->OnBinderEvent(0, 1, nullptr);
    }
    return on;
}

int CUILogic::DoShareTeacher(int /*on*/, int /*arg*/) {
    return 0;
}

int CUILogic::DoCodeSelf(int on, int /*arg*/) {
    if (on != 0 && m_liveWnd != nullptr) {
        m_liveWnd->OnBinderEvent(0, 2, nullptr);
    }
    return on;
}

int CUILogic::DoShareStudentAll(int /*on*/, int /*kind*/) {
    return 0;
}
int CUILogic::DoShareStudentSingle(int /*on*/, int /*uid*/, int /*kind*/) {
    return 0;
}
int CUILogic::DoShowStudent(int /*on*/, int /*uid*/) {
    return 0;
}

KESTRIN::ICmdObj* CUILogic::CreateCmdObj(int /*id*/, int /*a*/, intptr_t /*b*/) {
    return nullptr;
}
void CUILogic::UpdateLiveTip() {}
void CUILogic::_UserEnter(int /*uid*/) {}

void CUILogic::OnUserJoined(int uid, bool check) {
    if (_Defer([this, uid, check] { OnUserJoined(uid, check); })) {
        return;
    }
    if (check && _FindUser(uid) == nullptr) {
        SControlCenter* center = SControlCenter::GetInstance();
        if (center != nullptr && center->GetLoginLogic() != nullptr) {
            center->GetLoginLogic()->RequestClassMembers(uid);
        }
        return;
    }
    _UserEnter(uid);
}

void CUILogic::SetUserState(int uid, int state, bool storeRestore, bool reset) {
    if (_Defer([this, uid, state, storeRestore, reset] { SetUserState(uid, state, storeRestore, reset); })) {
        return;
    }
    CAgoraUser* user = _FindUser(uid);
    if (user == nullptr) {
        return;
    }
    CHoldGuard hold(this);
    if (storeRestore) {
        StoreCurCmd();
    }
    if (reset) {
        if (user->IsInPopupWnd()) {
            SetUserPopupView(user, 0);
        }
        user->ResetState(state);
    } else {
        user->SetState(state);
    }
    RebuildUserLists();
    if (m_liveWnd != nullptr) {
        m_liveWnd->SendBinderEvent(5, reinterpret_cast<intptr_t>(&m_users), nullptr);
    }
    if (storeRestore) {
        RestoreCmd();
    }
}

bool CUILogic::RebuildUserLists() {
    m_users.clear();
    m_students.clear();
    CDataCenter* data = LiveData();
    if (data == nullptr) {
        return false;
    }
    // A copy: the members answer adds users on the REST worker.
    for (CAgoraUser* user : data->GetUserListCopy()) {
        if (user->GetState() == 2) {
            m_users.push_back(user);
            if (user->GetRole() == 0) {
                m_students.push_back(user);
            }
        }
    }
    return !m_users.empty();
}

std::vector<CAgoraUser*> CUILogic::GetStudentList() const {
    return m_students;
}

void CUILogic::OnUserCameraChanged(int uid, int on) {
    CAgoraUser* user = _FindUser(uid);
    if (user == nullptr || user->IsCameraOpen() == (on != 0)) {
        return;
    }
    user->SetCameraOpen(on != 0);
    if (on == 0 && user->IsInPopupWnd()) {
        SetUserPopupView(user, 0);
    }
    if (m_liveWnd != nullptr) {
        m_liveWnd->SendBinderEvent(4, uid, nullptr);
    }
}

void CUILogic::OnUserMicrophoneChanged(int uid, int on) {
    CAgoraUser* user = _FindUser(uid);
    if (user == nullptr || user->IsMicrophoneOpen() == (on != 0)) {
        return;
    }
    user->SetMicrophoneOpen(on != 0);
    if (m_liveWnd != nullptr) {
        m_liveWnd->SendBinderEvent(3, 0, reinterpret_cast<void*>(static_cast<intptr_t>(uid)));
    }
}

void CUILogic::OnUserBrushChanged(int uid, int on) {
    CAgoraUser* user = _FindUser(uid);
    if (user == nullptr) {
        return;
    }
    user->SetBrushState(on);
    if (m_liveWnd != nullptr) {
        m_liveWnd->SendBinderEvent(3, 0, reinterpret_cast<void*>(static_cast<intptr_t>(uid)));
    }
}

void CUILogic::ApplyShareState(CAgoraUser* user, int on, int shareType, bool isSelf, bool isRemote,
                               HWND window) {
    if (user == nullptr) {
        return;
    }
    user->SetSharing(on != 0);
    user->SetShareType(shareType);
    CDeviceLogic* devices = LiveDeviceLogic();
    if (isSelf) {
        if (!user->IsCameraOpen() && devices != nullptr) {
            devices->OpenCamera(on != 0);
        }
        if (shareType == 2) {
            HWND desktop = GetDesktopWindow();
            RECT rect = {0, 0, 0, 0};
            GetWindowRect(desktop, &rect);
            if (devices != nullptr) {
                devices->CaptureScreen(on != 0, true, &rect, desktop);
            }
        } else if (shareType == 1) {
            if (on != 0 && m_liveWnd != nullptr) {
                m_liveWnd->OnBinderEvent(0, 2, nullptr);
            }
            if (devices != nullptr) {
                devices->CaptureScreen(on != 0, false, nullptr, nullptr);
            }
        } else if (shareType == 3 && devices != nullptr) {
            devices->CaptureScreen(on != 0, true, nullptr, window);
            devices->EnableLoopbackRecording(on != 0);
        }
    } else if (isRemote && devices != nullptr) {
        devices->ShowRemoteVideo(static_cast<uint32_t>(user->GetUid()), on == 0);
    }
}

void CUILogic::SetUserPopupView(CAgoraUser* user, int value) {
    if (user == nullptr) {
        return;
    }
    user->SetInPopupWnd(value != 0);
    std::vector<CAgoraUser*> list(1, user);
    if (m_liveWnd != nullptr) {
        m_liveWnd->OnBinderEvent(2, 2, &list);
    }
}

void CUILogic::ShowViewTip(int kind, const wchar_t* text, const wchar_t* userName, int flags) {
    if (m_liveWnd != nullptr) {
        m_liveWnd->ShowViewTip(kind, text, userName, flags);
    }
}

int CUILogic::ShowMessageBox(const wchar_t* text, const wchar_t* caption, int type) {
    CHoldGuard hold(this);
    int active = m_active.exchange(0);
    // The window pointer is read again afterwards: the box's loop may have
    // seen the live window go.
    if (m_liveWnd != nullptr) {
        m_liveWnd->Enable(false);
    }
    std::wstring shownText = Resolved(text);
    std::wstring shownCaption = Resolved(caption);
    int result = SOUI::SMessageBox(GetOwnerHwnd(), shownText.c_str(), shownCaption.c_str(),
                                   static_cast<UINT>(type), 1);
    if (m_liveWnd != nullptr) {
        m_liveWnd->Enable(true);
    }
    m_active = active;
    return result;
}

void CUILogic::PushOwnerWnd(HWND hwnd) {
    RemoveOwnerWnd(hwnd);
    m_ownerWnds.push_back(hwnd);
}

void CUILogic::RemoveOwnerWnd(HWND hwnd) {
    auto it = std::find(m_ownerWnds.begin(), m_ownerWnds.end(), hwnd);
    if (it != m_ownerWnds.end()) {
        m_ownerWnds.erase(it);
    }
}

HWND CUILogic::GetOwnerHwnd() {
    if (!m_ownerWnds.empty()) {
        return m_ownerWnds.back();
    }
    return m_liveWnd != nullptr ? m_liveWnd->GetOwnerHwnd() : nullptr;
}
