// What the rewards model announces. Every operation has an empty default, so
// an observer overrides only what it listens to. Called on the thread that
// delivered the service's answer (a transfer worker for REST answers).
#pragma once

#include "ExcitingScoreResult.h"

class ExcitationDataObsever {
public:
    virtual ~ExcitationDataObsever() = default;

    virtual void NotifyUpdateGiftList() {}
    virtual void NotifyUpdateOrnamentList() {}
    virtual void NotifyUpdateRemainCount() {}
    virtual void NotifyUpdateCurrentOrnanment() {}
    virtual void NotifyUpdateCurrentMedal() {}
    virtual void NotifyUpdateGiftInfo(int /*giftId*/, bool /*success*/) {}
    virtual void NotifyUpdateOrnamentInfo(int /*ornamentId*/, bool /*success*/) {}
    virtual void NotifyUpdateMedalInfo(int /*medalId*/, bool /*success*/) {}
    virtual void NotifyBuyAndGiveGift(int /*giftId*/, bool /*success*/) {}
    virtual void NotifyBuyAndUseOrnament(int /*ornamentId*/, bool /*success*/) {}
    virtual void NotifyUseOrnament(int /*ornamentId*/, bool /*success*/) {}
    virtual void NotifyReportExcitingScore(ExcitingScoreResult /*result*/) {}
    virtual void NotifyGetNewMedal(int /*medalId*/) {}
    virtual void NotifySendLessonMedal(int /*accountMedalId*/) {}
    virtual void NotifySendGiftMedal(int /*accountMedalId*/) {}
    virtual void NotifyExcitationOpenStatusChanged() {}
};
