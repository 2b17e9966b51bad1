// The role logic's normal commands, the rewards' notices and the reward
// hooks, and the base handler of received reward messages.
#include <cJSON.h>

#include <memory>

#include "CAgoraUser.h"
#include "LiveAccess.h"
#include "CDataCenter.h"
#include "CDeviceLogic.h"
#include "CExcitationDataManager.h"
#include "CLoginLogic.h"
#include "CRequestTasks.h"
#include "CUILogic.h"
#include "ExcitationCommandId.h"
#include "ExcitingScoreResult.h"
#include "Loglane.h"
#include "SControlCenter.h"
#include "StringHelper.h"
#include "UILogicHoldGuard.h"
#include "UsAnimationInfo.h"

namespace {

// The heap record of a notice that no window will get.
void FreeNoticeRecord(int id, intptr_t record) {
    if (record == 0) {
        return;
    }
    if (id >= EXCITATION_GIFT_ANIMATION_READY && id <= EXCITATION_MEDAL_ANIMATION_READY) {
        delete reinterpret_cast<UsAnimationInfo*>(record);
    } else if (id == EXCITATION_BLOCKS_ANIMATION_READY) {
        delete reinterpret_cast<UsBlocksInfo*>(record);
    }
}

// A uid or id member: a JSON number, uids written unsigned; absent (false)
// when missing or of another type.
bool ReadInt(const cJSON* object, const char* key, int& out) {
    const cJSON* item = cJSON_IsObject(object) ? cJSON_GetObjectItem(object, key) : nullptr;
    if (!cJSON_IsNumber(item)) {
        return false;
    }
    double value = item->valuedouble;
    if (value >= 2147483648.0 && value < 4294967296.0) {
        out = static_cast<int>(static_cast<uint32_t>(value));
    } else if (value >= -2147483648.0 && value < 2147483648.0) {
        out = static_cast<int>(value);
    } else {
        return false;
    }
    return true;
}

const char* ReadText(const cJSON* object, const char* key) {
    const cJSON* item = cJSON_IsObject(object) ? cJSON_GetObjectItem(object, key) : nullptr;
    return cJSON_GetStringValue(item);
}

}  // namespace

void CUILogic::OnNormalCommand(int id, intptr_t a, intptr_t b) {
    bool uiThread = _IsUiThread();
    if (m_active.load() == 0) {
        // Records that were meant for the live window are freed.
        FreeNoticeRecord(id, b);
        return;
    }
    std::unique_ptr<CHoldGuard> hold(uiThread ? new CHoldGuard(this) : nullptr);
    switch (id) {
        case 0:
            OnCmdMicrophoneAll(a, b);
            break;
        case 1:
            OnCmdPenAll(a, b);
            break;
        case 2:
            OnRecord(a, b);
            break;
        case 3:
            OnCmdBrush(a, b);
            break;
        case 4:
            OnCmdMicrophone(a, b);
            break;
        case 5:
            OnCmdCamera(a, b);
            break;
        case 6:
            OnCmdEnlarge(a, b);
            break;
        case 7:
            OnCmdSyncDisplayType(a, b);
            break;
        case 8:
            OnCmdShowPractice(a, b);
            break;
        case 9:
            OnCmdPopupView(a, b);
            break;
        case 10:
            OnCmdShareApp(a, b);
            break;
        case 11:
            OnCmdClassExcitation(a, 0);
            break;
        case 12:
            OnCmdExcitationAnimation(a, b);
            break;
        case 13:
            OnCmdStartWorker(0, 0);
            break;
        case 14:
            OnCmdGiftsShop(a, b);
            break;
        case 15:
            OnCmdIdle15(a, b);
            break;
        case 16:
            OnCmdGiftToTeacher(a, b);
            break;
        case 17:
            OnCmdSendGiftFailed(a, b);
            break;
        case 18:
            OnCmdIdle18(a, b);
            break;
        case 19:
            OnCmdBuyUseOrnamentDone(a, b);
            break;
        case 20:
            OnCmdBuyUseOrnamentFailed(a, b);
            break;
        case 22:
            OnCmdUseOrnamentDone(a, b);
            break;
        case 23:
            OnCmdUseOrnamentFailed(a, b);
            break;
        case 24:
            OnCmdNewMedal(a, b);
            break;
        case 25:
            OnCmdBlocksAwarded(a, b);
            break;
        case 26:
            OnCmdCurrentMedalChanged(a, b);
            break;
        case 27:
            OnCmdCurrentOrnamentChanged(a, b);
            break;
        case 28:
            OnCmdGiftAnimation(a, b);
            break;
        case 29:
            OnCmdOrnamentAnimation(a, b);
            break;
        case 30:
            OnCmdMedalAnimation(a, b);
            break;
        case 31:
            OnCmdBlocksAnimation(a, b);
            break;
        case 32:
            OnCmdMedalPicture(a, b);
            break;
        case 33:
            OnCmdOrnamentPicture(a, b);
            break;
        case 34:
            OnCmdExcitationOpenChanged(a, b);
            break;
        default:
            break;
    }
    if (uiThread) {
        UpdateLiveTip();
    } else {
        // The tip belongs to windows of the user-interface thread.
        HWND live = m_liveHwnd.load();
        if (live != nullptr) {
            PostMessageW(live, WM_LIVE_UPDATE_TIP, 0, 0);
        }
    }
    Loglane::InfoLog("OnNormalCommand(id[%d])\n", id);
}

void CUILogic::_PostToLiveWnd(UINT message, intptr_t wParam, intptr_t lParam, int id) {
    HWND live = _NoticeHwnd();
    if (live == nullptr ||
        !PostMessageW(live, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam))) {
        Loglane::ErrorLog("CUILogic::OnNormalCommand(%d) not posted", id);
        FreeNoticeRecord(id, lParam);
    }
}

int CUILogic::OnCmdShareApp(intptr_t, intptr_t) {
    return 0;
}
int CUILogic::OnCmdMicrophoneAll(intptr_t, intptr_t) {
    return 0;
}
int CUILogic::OnCmdPenAll(intptr_t, intptr_t) {
    return 0;
}
int CUILogic::OnRecord(intptr_t, intptr_t) {
    return 0;
}
int CUILogic::OnCmdPopupView(intptr_t, intptr_t) {
    return 0;
}
int CUILogic::OnCmdIdle15(intptr_t, intptr_t) {
    return 0;
}
int CUILogic::OnCmdIdle18(intptr_t, intptr_t) {
    return 0;
}
int CUILogic::OnCmdNoId(intptr_t, intptr_t) {
    return 0;
}

int CUILogic::OnCmdBrush(intptr_t a, intptr_t b) {
    auto* user = reinterpret_cast<CAgoraUser*>(a);
    if (user == nullptr) {
        return 0;
    }
    int on = static_cast<int>(b);
    OnUserBrushChanged(user->GetUid(), on);
    if (m_liveWnd != nullptr) {
        m_liveWnd->UpdateShutPanel();
    }
    if (CLoginLogic* session = LiveSession()) {
        session->SendBrushResponse(on != 0);
    }
    return 1;
}

int CUILogic::OnCmdMicrophone(intptr_t a, intptr_t b) {
    auto* user = reinterpret_cast<CAgoraUser*>(a);
    if (user == nullptr) {
        return 0;
    }
    int on = static_cast<int>(b);
    OnUserMicrophoneChanged(user->GetUid(), on);
    if (CDeviceLogic* devices = LiveDeviceLogic()) {
        devices->OpenMicrophone(on != 0);
    }
    if (CLoginLogic* session = LiveSession()) {
        session->SendMicrophoneResponse(on != 0);
    }
    return 1;
}

int CUILogic::OnCmdCamera(intptr_t a, intptr_t b) {
    auto* user = reinterpret_cast<CAgoraUser*>(a);
    if (user == nullptr || user->IsSharing()) {
        return 0;
    }
    int on = static_cast<int>(b);
    if (CDeviceLogic* devices = LiveDeviceLogic()) {
        devices->OpenCamera(on != 0);
    }
    OnUserCameraChanged(user->GetUid(), on);
    if (CLoginLogic* session = LiveSession()) {
        session->SendCamera(on != 0, user->GetUid());
    }
    return 1;
}

int CUILogic::OnCmdEnlarge(intptr_t a, intptr_t /*b*/) {
    int uid = static_cast<int>(a);
    std::vector<CAgoraUser*> list;
    if (uid == m_enlargedUid) {
        list = m_students;
    } else if (CAgoraUser* user = _FindUser(uid)) {
        list.push_back(user);
    }
    if (m_liveWnd != nullptr) {
        m_liveWnd->OnBinderEvent(2, 0, &list);
    }
    return 1;
}

int CUILogic::OnCmdSyncDisplayType(intptr_t, intptr_t) {
    if (m_liveWnd != nullptr) {
        m_liveWnd->OnBinderEvent(1, m_displayType, nullptr);
    }
    return 1;
}

int CUILogic::OnCmdShowPractice(intptr_t a, intptr_t /*b*/) {
    if (m_liveWnd != nullptr) {
        m_liveWnd->ShowPracticeWnd(true, a != 0);
    }
    return 1;
}

int CUILogic::OnCmdClassExcitation(intptr_t a, intptr_t /*b*/) {
    if (m_liveWnd != nullptr) {
        m_liveWnd->SendBinderEvent(6, a, nullptr);
    }
    return 1;
}

int CUILogic::OnCmdExcitationAnimation(intptr_t a, intptr_t b) {
    if (m_liveWnd == nullptr) {
        return 0;
    }
    // A copy: a handler may rebuild the lists.
    std::vector<CAgoraUser*> students = m_students;
    for (CAgoraUser* student : students) {
        m_liveWnd->SendBinderEvent(3, student->GetUid(), nullptr);
    }
    if (b == 0 && m_liveWnd != nullptr) {
        m_liveWnd->SendBinderEvent(7, a, nullptr);
    }
    return 1;
}

int CUILogic::OnCmdStartWorker(intptr_t, intptr_t) {
    HWND live = _NoticeHwnd();
    if (live == nullptr || !PostMessageW(live, WM_LIVE_START_WORKER, 0, 0)) {
        Loglane::ErrorLog("CUILogic::OnCmdStartWorker no live window");
        return 0;
    }
    return 1;
}

int CUILogic::OnCmdGiftsShop(intptr_t a, intptr_t /*b*/) {
    if (a == 0) {
        return 0;
    }
    if (m_liveWnd != nullptr) {
        m_liveWnd->SendBinderEvent(8, a, nullptr);
    }
    return 1;
}

int CUILogic::OnCmdGiftToTeacher(intptr_t a, intptr_t b) {
    CDataCenter* data = LiveData();
    OnUserGiveGift(static_cast<int>(a), data != nullptr ? data->GetTeacherUid() : 0, static_cast<int>(b),
                   false);
    return 1;
}

namespace {

// The failure notices become a centred comment in the gift player.
void NoticeFailure(CUILogic* logic, intptr_t uid, const wchar_t* name) {
    UsAnimationInfo* info = new UsAnimationInfo();
    info->nMode = 2;
    info->strLocalPicPath.clear();
    info->strComment = GetExcitationText(name);
    logic->OnNormalCommand(EXCITATION_GIFT_ANIMATION_READY, uid, reinterpret_cast<intptr_t>(info));
}

}  // namespace

int CUILogic::OnCmdSendGiftFailed(intptr_t a, intptr_t) {
    NoticeFailure(this, a, L"@string/send_gift_description_ng");
    return 1;
}

int CUILogic::OnCmdBuyUseOrnamentDone(intptr_t a, intptr_t b) {
    OnUserUpdateOrnament(static_cast<int>(a), static_cast<int>(b), false);
    return 1;
}

int CUILogic::OnCmdBuyUseOrnamentFailed(intptr_t a, intptr_t) {
    NoticeFailure(this, a, L"@string/get_use_ornament_description_ng");
    return 1;
}

int CUILogic::OnCmdUseOrnamentDone(intptr_t a, intptr_t b) {
    OnUserUpdateOrnament(static_cast<int>(a), static_cast<int>(b), false);
    return 1;
}

int CUILogic::OnCmdUseOrnamentFailed(intptr_t a, intptr_t) {
    NoticeFailure(this, a, L"@string/just_use_ornament_description_ng");
    return 1;
}

int CUILogic::OnCmdNewMedal(intptr_t a, intptr_t b) {
    OnUserGetMedal(static_cast<int>(a), static_cast<int>(b), false);
    if (CExcitationDataManager* model = CExcitationDataManager::GetInstance()) {
        model->Request_CurrentOrnamentAndMedal();
    }
    return 1;
}

int CUILogic::OnCmdBlocksAwarded(intptr_t a, intptr_t b) {
    // The record stays the sender's: it lives for the call.
    const auto* result = reinterpret_cast<const ExcitingScoreResult*>(b);
    if (result == nullptr) {
        return 0;
    }
    OnUserGetBlocks(static_cast<int>(a), result->addScore, UnicodeToUtf8(result->addScoreDesc.c_str()),
                    false);
    return 1;
}

int CUILogic::OnCmdCurrentMedalChanged(intptr_t a, intptr_t b) {
    OnUserUpdateMedal(static_cast<int>(a), static_cast<int>(b), false);
    return 1;
}

int CUILogic::OnCmdCurrentOrnamentChanged(intptr_t a, intptr_t b) {
    OnUserUpdateOrnament(static_cast<int>(a), static_cast<int>(b), false);
    return 1;
}

int CUILogic::OnCmdGiftAnimation(intptr_t a, intptr_t b) {
    _PostToLiveWnd(WM_LIVE_BINDER_9, a, b, 28);
    return 1;
}

int CUILogic::OnCmdOrnamentAnimation(intptr_t a, intptr_t b) {
    _PostToLiveWnd(WM_LIVE_BINDER_10, a, b, 29);
    return 1;
}

int CUILogic::OnCmdMedalAnimation(intptr_t a, intptr_t b) {
    _PostToLiveWnd(WM_LIVE_BINDER_11, a, b, 30);
    return 1;
}

int CUILogic::OnCmdBlocksAnimation(intptr_t a, intptr_t b) {
    _PostToLiveWnd(WM_LIVE_BINDER_12, a, b, 31);
    return 1;
}

int CUILogic::OnCmdMedalPicture(intptr_t a, intptr_t b) {
    _PostToLiveWnd(WM_LIVE_BINDER_13, a, b, 32);
    return 1;
}

int CUILogic::OnCmdOrnamentPicture(intptr_t a, intptr_t b) {
    _PostToLiveWnd(WM_LIVE_BINDER_14, a, b, 33);
    return 1;
}

int CUILogic::OnCmdExcitationOpenChanged(intptr_t a, intptr_t b) {
    _PostToLiveWnd(WM_LIVE_BINDER_15, a, b, 34);
    return 1;
}

// ---- reward hooks ----

void CUILogic::OnUserGiveGift(int fromUid, int recvUid, int giftId, bool check) {
    if ((check && fromUid == _OwnUid()) || giftId < 1) {
        return;
    }
    RunRequestTask(std::make_shared<CRequestGivingGiftAnimation>(giftId, fromUid, recvUid));
}

void CUILogic::OnUserUseOrnament(int uid, int ornamentId, bool check) {
    int own = _OwnUid();
    Loglane::InfoLog("CUILogic::OnUserUseOrnament(uId=%d, ornamentId=%d, bCheck=%s)  - myUid=%d\n", uid,
                     ornamentId, check ? "true" : "false", own);
    if ((check && uid == own) || ornamentId <= 0) {
        return;
    }
    RunRequestTask(std::make_shared<CRequestUsingOrnamentAnimation>(ornamentId, uid));
}

void CUILogic::OnUserUpdateOrnament(int uid, int ornamentId, bool check) {
    int own = _OwnUid();
    Loglane::InfoLog("CUILogic::OnUserUpdateOrnament(uId=%d, ornamentId=%d, bCheck=%s)  - myUid=%d\n", uid,
                     ornamentId, check ? "true" : "false", own);
    if ((check && uid == own) || ornamentId <= 0) {
        return;
    }
    RunRequestTask(std::make_shared<CRequestUpdatingOrnament>(ornamentId, uid));
}

void CUILogic::OnUserGetMedal(int uid, int medalId, bool check) {
    if ((check && uid == _OwnUid()) || medalId < 1) {
        return;
    }
    RunRequestTask(std::make_shared<CRequestGettingMedalAnimation>(medalId, uid));
}

void CUILogic::OnUserUpdateMedal(int uid, int medalId, bool check) {
    int own = _OwnUid();
    Loglane::InfoLog("CUILogic::OnUserUpdateMedal(uId=%d, medalId=%d, bCheck=%s) - myUid=%d\n", uid, medalId,
                     check ? "true" : "false", own);
    if (check && uid == own) {
        return;
    }
    if (medalId > 0) {
        RunRequestTask(std::make_shared<CRequestUpdatingMedal>(medalId, uid));
    } else if (medalId == -1) {
        auto task = std::make_shared<CRequestDefaultMedal>(-1, uid);
        CRequestTaskManager::GetInstance().AddTask(task);
        task->Start();
    }
}

void CUILogic::OnUserGetBlocks(int uid, double blocks, const std::string& description, bool check) {
    if (check && uid == _OwnUid()) {
        return;
    }
    UsBlocksInfo* info = new UsBlocksInfo();
    info->nDuration = 3000;
    info->dCount = blocks;
    info->strDescription = Utf8ToUnicode(description.c_str());
    OnNormalCommand(EXCITATION_BLOCKS_ANIMATION_READY, uid, reinterpret_cast<intptr_t>(info));
}

// ---- received reward messages ----

void CUILogic::DealMsg(const char* opType1, cJSON* opParam1) {
    if (opType1 == nullptr || !cJSON_IsObject(opParam1)) {
        return;
    }
    std::string word = opType1;
    const char* opType2 = ReadText(opParam1, "opType2");
    const cJSON* json = cJSON_GetObjectItem(opParam1, "opJsonParam2");
    int uid = 0;
    int id = 0;
    if (word == "gift") {
        int fromUid = 0;
        int recvUid = 0;
        if (opType2 != nullptr && std::string(opType2) == "give" && ReadInt(opParam1, "fromID", fromUid) &&
            ReadInt(opParam1, "recvID", recvUid) && ReadInt(json, "giftID", id)) {
            OnUserGiveGift(fromUid, recvUid, id, true);
        }
    } else if (word == "ornament") {
        if (opType2 != nullptr && ReadInt(opParam1, "uID", uid) && ReadInt(json, "ornamentID", id)) {
            std::string sub = opType2;
            if (sub == "use" || sub == "update") {
                OnUserUpdateOrnament(uid, id, true);
            }
        }
    } else if (word == "medal") {
        if (opType2 != nullptr && ReadInt(opParam1, "uID", uid) && ReadInt(json, "medalID", id)) {
            std::string sub = opType2;
            if (sub == "get") {
                OnUserGetMedal(uid, id, true);
            } else if (sub == "update") {
                OnUserUpdateMedal(uid, id, true);
            }
        }
    } else if (word == "blocks") {
        const cJSON* blocks = cJSON_IsObject(json) ? cJSON_GetObjectItem(json, "blocks") : nullptr;
        if (ReadInt(opParam1, "uID", uid) && cJSON_IsNumber(blocks)) {
            const char* description = ReadText(json, "description");
            OnUserGetBlocks(uid, blocks->valuedouble, description != nullptr ? description : "", true);
        }
    }
}
