/*
 * Passes the own user's current medal on twice: first as a notice to the role logic, then as a
 * signalling message through the live session.
 */
#include "CurrentMedalObserver.h"

#include "CExcitationDataManager.h"
#include "CLoginLogic.h"
#include "ExcitationCommandId.h"
#include "Loglane.h"
#include "LiveAccess.h"
#include "SControlCenter.h"

void CurrentMedalObserver::NotifyUpdateCurrentMedal() {
    CExcitationDataManager* model = CExcitationDataManager::GetInstance();
    if (model == nullptr) {
        return;
    }
    int uid = GetExcitationOwnUid();
    int medalId = model->GetUserData(uid)->GetCurrentMedalId();
    Loglane::InfoLog("CurrentMedalObserver::NotifyUpdateCurrentMedal(uid=%d, medalId=%d)\n", uid, medalId);
    SendExcitationNotice(EXCITATION_CURRENT_MEDAL, uid, medalId);
    // Without a session the notice above has still gone out; just the message is skipped.
    if (CLoginLogic* session = LiveSession()) {
        session->SendUpdatingMedal(uid, medalId);
    }
}
