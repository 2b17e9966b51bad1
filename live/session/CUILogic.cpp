#include "CUILogic.h"

#include <algorithm>

#include "CExcitationDataManager.h"
#include "CRequestTasks.h"
#include "ExcitationCommandId.h"
#include "Loglane.h"
#include "StringHelper.h"
#include "SControlCenter.h"
#include "UsAnimationInfo.h"

HWND CUILogic::_LiveWnd() const {
    HWND live = m_liveWnd;
    if (live == nullptr && SControlCenter::GetInstance() != nullptr &&
        SControlCenter::GetInstance()->GetDataCenter() != nullptr) {
        live = SControlCenter::GetInstance()->GetDataCenter()->GetMainHwnd();
    }
    return live;
}

namespace {

// A notice's heap record that no window will get.
void FreeNoticeRecord(int id, intptr_t data) {
    if (id >= EXCITATION_GIFT_ANIMATION_READY && id <= EXCITATION_MEDAL_ANIMATION_READY) {
        delete reinterpret_cast<UsAnimationInfo*>(data);
    } else if (id == EXCITATION_BLOCKS_ANIMATION_READY) {
        delete reinterpret_cast<UsBlocksInfo*>(data);
    }
}

}  // namespace

void CUILogic::OnUserUpdateMedal(int uid, int medalId) {
    if (medalId > 0) {
        RunRequestTask(std::make_shared<CRequestUpdatingMedal>(medalId, uid));
    } else if (medalId == -1) {
        auto task = std::make_shared<CRequestDefaultMedal>(-1, uid);
        CRequestTaskManager::GetInstance().AddTask(task);
        task->Start();
    }
}

void CUILogic::OnUserUpdateOrnament(int uid, int ornamentId) {
    if (ornamentId > 0) {
        RunRequestTask(std::make_shared<CRequestUpdatingOrnament>(ornamentId, uid));
    }
}

void CUILogic::OnNormalCommand(int id, intptr_t a, intptr_t data) {
    int uid = static_cast<int>(a);
    switch (id) {
        case EXCITATION_GIFT_GIVEN: {
            SControlCenter* center = SControlCenter::GetInstance();
            int teacher = center != nullptr && center->GetDataCenter() != nullptr
                              ? center->GetDataCenter()->GetTeacherUid()
                              : 0;
            if (data >= 1) {
                RunRequestTask(std::make_shared<CRequestGivingGiftAnimation>(static_cast<int>(data), uid, teacher));
            }
            return;
        }
        case EXCITATION_GIFT_GIVE_FAILED:
        case EXCITATION_ORNAMENT_BUY_FAILED:
        case EXCITATION_ORNAMENT_USE_FAILED: {
            UsAnimationInfo* info = new UsAnimationInfo();
            info->nMode = 2;
            info->strComment =
                GetExcitationText(id == EXCITATION_GIFT_GIVE_FAILED      ? L"@string/send_gift_description_ng"
                                  : id == EXCITATION_ORNAMENT_BUY_FAILED ? L"@string/get_use_ornament_description_ng"
                                                                         : L"@string/just_use_ornament_description_ng");
            OnNormalCommand(EXCITATION_GIFT_ANIMATION_READY, uid, reinterpret_cast<intptr_t>(info));
            return;
        }
        case EXCITATION_ORNAMENT_BOUGHT_USED:
        case EXCITATION_ORNAMENT_USED:
        case EXCITATION_CURRENT_ORNAMENT:
            OnUserUpdateOrnament(uid, static_cast<int>(data));
            return;
        case EXCITATION_CURRENT_MEDAL:
            OnUserUpdateMedal(uid, static_cast<int>(data));
            return;
        case EXCITATION_NEW_MEDAL:
            if (data >= 1) {
                RunRequestTask(std::make_shared<CRequestGettingMedalAnimation>(static_cast<int>(data), uid));
            }
            if (CExcitationDataManager::GetInstance() != nullptr) {
                CExcitationDataManager::GetInstance()->Request_CurrentOrnamentAndMedal();
            }
            return;
        case EXCITATION_BLOCKS_AWARDED: {
            const ExcitingScoreResult* result = reinterpret_cast<const ExcitingScoreResult*>(data);
            if (result == nullptr) {
                return;
            }
            UsBlocksInfo* info = new UsBlocksInfo();
            info->nDuration = 3000;
            info->dCount = result->addScore;
            info->strDescription = result->addScoreDesc;
            OnNormalCommand(EXCITATION_BLOCKS_ANIMATION_READY, uid, reinterpret_cast<intptr_t>(info));
            return;
        }
        default:
            break;
    }
    if (id < EXCITATION_GIFT_ANIMATION_READY || id > EXCITATION_OPEN_STATE_CHANGED) {
        // The session's own commands (2 recording, 4 microphone, 5 camera, ...)
        // belong to the roles; the base only logs them.
        Loglane::InfoLog("CUILogic::OnNormalCommand(%d, %u, %ld)", id, static_cast<uint32_t>(uid), static_cast<long>(data));
        return;
    }
    HWND live = _LiveWnd();
    UINT message = static_cast<UINT>(1210 + id - EXCITATION_GIFT_ANIMATION_READY);
    if (live == nullptr ||
        !PostMessageW(live, message, static_cast<WPARAM>(static_cast<uint32_t>(uid)), static_cast<LPARAM>(data))) {
        Loglane::ErrorLog("CUILogic::OnNormalCommand(%d) not posted", id);
        FreeNoticeRecord(id, data);
    }
}

void CUILogic::OnCommand(int id, intptr_t /*first*/, intptr_t /*second*/) {
    if (id != 13) {
        return;
    }
    HWND live = _LiveWnd();
    if (live == nullptr || !PostMessageW(live, WM_LIVE_START_WORKER, 0, 0)) {
        Loglane::ErrorLog("CUILogic::OnCommand(13) no live window");
    }
}

int CUILogic::ShowMessageBox(const wchar_t* text, const wchar_t* caption, int type) {
    // The message box window itself comes with the live window's dialogs;
    // until then the notice is logged and answered as OK.
    Loglane::InfoLog("CUILogic::ShowMessageBox(%s, %s, %d)", UnicodeToUtf8(caption != nullptr ? caption : L"").c_str(),
                     UnicodeToUtf8(text != nullptr ? text : L"").c_str(), type);
    return 1;
}

// ---- video tiles' block: the base answers of the role logic.

void CUILogic::OnMutexCommand(int id, int a, intptr_t b) {
    Loglane::InfoLog("CUILogic::OnMutexCommand(%d, %d, %ld)", id, a, static_cast<long>(b));
}

int CUILogic::QueryVideoVisible(CAgoraUser*, int) { return 1; }
int CUILogic::QueryControlVisible(CAgoraUser* user, int) { return user != nullptr ? 1 : 0; }
void CUILogic::GetUserLiveStatus(CAgoraUser*, int, int, LiveStatusInfo*) {}
int CUILogic::GetSeeCodeAllState() { return 0; }
int CUILogic::GetSeeDesktopAllState() { return 0; }
int CUILogic::GetMicAllState() { return 0; }
int CUILogic::GetPenAllState() { return 0; }
int CUILogic::GetControlBarState(CAgoraUser*, int) { return 0; }
int CUILogic::GetWatchCodeState(CAgoraUser*, int) { return 0; }
int CUILogic::GetWatchDesktopState(CAgoraUser*, int) { return 0; }
int CUILogic::GetClassExcitationState(CAgoraUser*, int) { return 0; }
int CUILogic::GetShareBtnState(CAgoraUser*, int) { return 0; }
int CUILogic::GetPenState(CAgoraUser*, int) { return 2; }
int CUILogic::GetMicState(CAgoraUser*, int) { return 2; }
int CUILogic::GetEnlargeState(CAgoraUser*, int) { return 0; }
int CUILogic::GetCameraBtnState(CAgoraUser*, int) { return 0; }
int CUILogic::GetPopupViewState(CAgoraUser*, int) { return 0; }
int CUILogic::GetGiftsShopState(CAgoraUser*, int) { return 0; }
bool CUILogic::CanShowMedal(CAgoraUser*, int) { return false; }
bool CUILogic::CanShowOrnament(CAgoraUser*, int) { return false; }
int CUILogic::CanHoverTile(CAgoraUser*, int) { return 0; }

bool CUILogic::RebuildUserLists() {
    m_presentUsers.clear();
    m_presentStudents.clear();
    SControlCenter* center = SControlCenter::GetInstance();
    if (center == nullptr || center->GetDataCenter() == nullptr) {
        return false;
    }
    for (CAgoraUser* user : center->GetDataCenter()->GetUserList()) {
        if (user != nullptr && user->GetState() == 2) {
            m_presentUsers.push_back(user);
            if (user->GetRole() == 0) {
                m_presentStudents.push_back(user);
            }
        }
    }
    return !m_presentUsers.empty();
}

void CUILogic::PushOwnerWnd(HWND hwnd) {
    m_ownerWnds.erase(std::remove(m_ownerWnds.begin(), m_ownerWnds.end(), hwnd), m_ownerWnds.end());
    m_ownerWnds.push_back(hwnd);
}

void CUILogic::RemoveOwnerWnd(HWND hwnd) {
    auto it = std::find(m_ownerWnds.begin(), m_ownerWnds.end(), hwnd);
    if (it != m_ownerWnds.end()) {
        m_ownerWnds.erase(it);
    }
}

HWND CUILogic::GetOwnerHwnd() const {
    return m_ownerWnds.empty() ? _LiveWnd() : m_ownerWnds.back();
}
// ---- end of the video tiles' block
