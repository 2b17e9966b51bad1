/*
 * Turns classroom notices into request tasks or messages for the live window. OnNormalCommand is
 * the hub: gift, medal and ornament ids start requests, while failures and awarded blocks are
 * packed into heap records and sent through the same method again under an animation-ready id. Ids
 * in the excitation range that the switch does not handle are posted to the window found by
 * _LiveWnd. A record travels as a bare integer, so its ownership passes to the window with a
 * successful post and otherwise ends here.
 */
#include "CUILogic.h"

#include "CExcitationDataManager.h"
#include "CRequestTasks.h"
#include "ExcitationCommandId.h"
#include "Loglane.h"
#include "SApplication.h"
#include "SMessageBox.h"
#include "StringHelper.h"
#include "SControlCenter.h"
#include "UsAnimationInfo.h"

// Prefers m_liveWnd and falls back to the data center's main window. The result can still be null,
// so callers check it.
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
    // The id is the only clue to the type behind data, so a new notice that carries a record needs
    // its own branch here. For other ids data is left alone, since it may be a plain number.
    if (id >= EXCITATION_GIFT_ANIMATION_READY && id <= EXCITATION_MEDAL_ANIMATION_READY) {
        delete reinterpret_cast<UsAnimationInfo*>(data);
    } else if (id == EXCITATION_BLOCKS_ANIMATION_READY) {
        delete reinterpret_cast<UsBlocksInfo*>(data);
    }
}

}  // namespace

// A positive id requests that medal and -1 requests the default one; 0 and other negative values
// start nothing.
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

// What data means depends on id: a number, a result that is only read, or a heap record whose
// ownership comes with the call.
void CUILogic::OnNormalCommand(int id, int uid, intptr_t data) {
    switch (id) {
        case EXCITATION_GIFT_GIVEN: {
            SControlCenter* center = SControlCenter::GetInstance();
            // Without a data center the teacher uid falls back to 0 and the gift request still
            // runs.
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
            // A failure is shown through the gift animation notice, with a text and mode 2. The
            // nested call takes over the record and either posts or frees it.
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
            // The current ornament and medal are requested again even when data holds no valid
            // medal id.
            if (CExcitationDataManager::GetInstance() != nullptr) {
                CExcitationDataManager::GetInstance()->Request_CurrentOrnamentAndMedal();
            }
            return;
        case EXCITATION_BLOCKS_AWARDED: {
            // The result is not deleted here; its fields are copied into a new record because the
            // posted message is handled later.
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
    // Message numbers run parallel to the ids: EXCITATION_GIFT_ANIMATION_READY becomes 1210, the
    // next id 1211. Reordering the ids therefore shifts the messages that the window receives.
    UINT message = static_cast<UINT>(1210 + id - EXCITATION_GIFT_ANIMATION_READY);
    if (live == nullptr ||
        !PostMessageW(live, message, static_cast<WPARAM>(static_cast<uint32_t>(uid)), static_cast<LPARAM>(data))) {
        Loglane::ErrorLog("CUILogic::OnNormalCommand(%d) not posted", id);
        FreeNoticeRecord(id, data);
    }
}

// Only command 13 has an effect: it posts the worker start to the live window and returns without
// waiting for it.
void CUILogic::OnCommand(int id, intptr_t /*first*/, intptr_t /*second*/) {
    if (id != 13) {
        return;
    }
    HWND live = _LiveWnd();
    if (live == nullptr || !PostMessageW(live, WM_LIVE_START_WORKER, 0, 0)) {
        Loglane::ErrorLog("CUILogic::OnCommand(13) no live window");
    }
}

// ---- the least that the satellite windows call; the role logic's own
// forms replace this block.
int CUILogic::ShowMessageBox(const wchar_t* text, const wchar_t* caption, int type) {
    // Null becomes an empty string, and a text that resolves to nothing is shown as it was passed
    // in.
    auto resolved = [](const wchar_t* value) {
        if (value == nullptr) {
            return SOUI::SStringW();
        }
        SOUI::SStringW shown = SOUI::SApplication::ResolveText(SOUI::SStringW(value));
        return shown.IsEmpty() ? SOUI::SStringW(value) : shown;
    };
    SOUI::SStringW shownText = resolved(text);
    SOUI::SStringW shownCaption = resolved(caption);
    Loglane::InfoLog("CUILogic::ShowMessageBox(%s, %s, %d)", UnicodeToUtf8(shownCaption.c_str()).c_str(),
                     UnicodeToUtf8(shownText.c_str()).c_str(), type);
    return SOUI::SMessageBox(GetOwnerHwnd(), shownText.c_str(), shownCaption.c_str(), static_cast<UINT>(type), 1);
}

void CUILogic::OnMutexCommand(int id, int a, intptr_t b) {
    Loglane::InfoLog("CUILogic::OnMutexCommand(%d, %d, %ld)", id, a, static_cast<long>(b));
}
// ---- end of the satellite windows' block
