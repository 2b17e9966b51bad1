/*
 * Each run of the action uploads the score report and then asks for the lesson medal.
 */
#include "CReportEncourageTimer.h"

#include "CExcitationDataManager.h"
#include "Loglane.h"

CReportEncourageTimer::~CReportEncourageTimer() {
    // Joined here because DoAction belongs to this class and must not run once its destructor is
    // over.
    StopAndJoin();
}

void CReportEncourageTimer::DoAction() {
    CExcitationDataManager* model = CExcitationDataManager::GetInstance();
    if (model == nullptr) {
        return;
    }
    Loglane::InfoLog("CReportEncourageTimer::DoAction");
    model->Request_ReportExcitingScore();
    model->Request_SendLessonMedal();
}
