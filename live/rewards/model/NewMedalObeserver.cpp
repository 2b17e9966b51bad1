#include "NewMedalObeserver.h"

#include "CLoginLogic.h"
#include "ExcitationCommandId.h"
#include "SControlCenter.h"

void NewMedalObeserver::NotifyGetNewMedal(int medalId) {
    int uid = GetExcitationOwnUid();
    SendExcitationNotice(EXCITATION_NEW_MEDAL, uid, medalId);
    SControlCenter* center = SControlCenter::GetInstance();
    if (center != nullptr && center->GetLoginLogic() != nullptr) {
        center->GetLoginLogic()->SendGettingMedal(uid, medalId);
    }
}
