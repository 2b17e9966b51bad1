/*
 * Announces a change of the rewards' open state, whether open or closed, and then, only when the
 * model says open, asks for the gift and ornament lists.
 */
#include "CExcitationOpenStatusObserver.h"

#include "CExcitationDataManager.h"
#include "CLoginLogic.h"
#include "ExcitationCommandId.h"
#include "Loglane.h"
#include "LiveAccess.h"
#include "SControlCenter.h"

void CExcitationOpenStatusObserver::NotifyExcitationOpenStatusChanged() {
    CExcitationDataManager* model = CExcitationDataManager::GetInstance();
    if (model == nullptr) {
        return;
    }
    int uid = GetExcitationOwnUid();
    model->GetUserData(uid);
    Loglane::InfoLog("CExcitationOpenStatusObserver::NotifyExcitationOpenStatusChanged");
    SendExcitationNotice(EXCITATION_OPEN_STATE_CHANGED, uid, 0);
    if (!model->IsExcitationOpen()) {
        return;
    }
    CLoginLogic* session = LiveSession();
    int identity = session != nullptr ? session->GetIdentity() : 0;
    // A missing session counts as identity 0, so the current ornament and medal are asked for then
    // too.
    if (identity == 0) {
        model->Request_CurrentOrnamentAndMedal();
    }
    model->Request_GiftList();
    model->Request_OrnamentList();
}
