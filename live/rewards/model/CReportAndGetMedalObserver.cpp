#include "CReportAndGetMedalObserver.h"

#include "CExcitationDataManager.h"

// An awarded medal is looked up; its answer ends in the new-medal notice.
void CReportAndGetMedalObserver::NotifySendLessonMedal(int accountMedalId) {
    if (CExcitationDataManager::GetInstance() != nullptr) {
        CExcitationDataManager::GetInstance()->Request_AccountMedalInfo(accountMedalId);
    }
}

void CReportAndGetMedalObserver::NotifySendGiftMedal(int accountMedalId) {
    if (CExcitationDataManager::GetInstance() != nullptr) {
        CExcitationDataManager::GetInstance()->Request_AccountMedalInfo(accountMedalId);
    }
}
