/*
 * Tells the role logic of a new medal, then the live session if there is one, both under the own
 * uid.
 */
#include "NewMedalObeserver.h"

#include "CLoginLogic.h"
#include "ExcitationCommandId.h"
#include "LiveAccess.h"
#include "SControlCenter.h"

void NewMedalObeserver::NotifyGetNewMedal(int medalId) {
    int uid = GetExcitationOwnUid();
    SendExcitationNotice(EXCITATION_NEW_MEDAL, uid, medalId);
    if (CLoginLogic* session = LiveSession()) {
        session->SendGettingMedal(uid, medalId);
    }
}
