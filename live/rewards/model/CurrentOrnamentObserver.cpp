/*
 * Reads the own user's current ornament from the rewards model and hands the same id first to the
 * role logic, then to the live session.
 */
#include "CurrentOrnamentObserver.h"

#include "CExcitationDataManager.h"
#include "CLoginLogic.h"
#include "ExcitationCommandId.h"
#include "Loglane.h"
#include "LiveAccess.h"
#include "SControlCenter.h"

void CurrentOrnamentObserver::NotifyUpdateCurrentOrnanment() {
    CExcitationDataManager* model = CExcitationDataManager::GetInstance();
    if (model == nullptr) {
        return;
    }
    int uid = GetExcitationOwnUid();
    int ornamentId = model->GetUserData(uid)->GetCurrentOrnamentId();
    Loglane::InfoLog("CurrentOrnamentObserver::NotifyUpdateCurrentOrnanment(uid=%d, ornamentId=%d)\n", uid,
                     ornamentId);
    // The result is ignored: a notice dropped for lack of a role logic does not hold back the
    // session message.
    SendExcitationNotice(EXCITATION_CURRENT_ORNAMENT, uid, ornamentId);
    if (CLoginLogic* session = LiveSession()) {
        session->SendUpdatingOrnament(uid, ornamentId);
    }
}
