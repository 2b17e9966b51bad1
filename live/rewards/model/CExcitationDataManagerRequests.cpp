// The rewards model's requests, apart from the rest of the model: only these
// reach the REST client and the composition root, which the programs link.
#include "CExcitationDataManager.h"

#include "CLoginLogic.h"
#include "CWebRequest.h"
#include "LiveAccess.h"
#include "SControlCenter.h"

namespace {

// The lesson's values that a rewards request sends: the REST client, the
// session's data, the identity (role of the common query) and the user key.
struct RequestContext {
    CWebRequest* web = nullptr;
    CDataCenter* data = nullptr;
    int identity = 0;
    // Every request below uses both pointers without another test, so without either one the
    // request is silently dropped.
    bool Valid() const { return web != nullptr && data != nullptr; }
};

// Read afresh for each request, so nothing from an earlier session is kept. Without a session the
// identity is 0, just as for a session whose identity is 0. Valid() does not look at it, so such a
// request still goes out.
RequestContext Context() {
    RequestContext context;
    context.web = LiveWebRequest();
    context.data = LiveData();
    CLoginLogic* session = LiveSession();
    context.identity = session != nullptr ? session->GetIdentity() : 0;
    return context;
}

}  // namespace

void CExcitationDataManager::Request_GiftList() {
    RequestContext c = Context();
    if (c.Valid()) {
        // The role is sent twice, as a flag and as the number: identity 0 gives true and 0,
        // identity 2 gives false and 2.
        c.web->Request_FindAllGiftByUser(c.identity == 0, c.data->GetUserKey(), c.data->GetLessonHourKey(),
                                         c.identity, c.data);
    }
}

void CExcitationDataManager::Request_OrnamentList() {
    RequestContext c = Context();
    if (c.Valid()) {
        // The same flag and number as for the gifts, but no lesson hour key: this list is asked
        // for by user alone.
        c.web->Request_FindAllSkin(c.identity == 0, c.data->GetUserKey(), c.identity, c.data);
    }
}

void CExcitationDataManager::Request_MyScore() {
    RequestContext c = Context();
    if (c.Valid()) {
        c.web->Request_ExcitingMyScore(c.data->GetUserKey(), c.identity, c.data);
    }
}

void CExcitationDataManager::Request_CurrentOrnamentAndMedal() {
    RequestContext c = Context();
    if (c.Valid()) {
        // The identity is not tested here. NotifyExcitationOpenStatusChanged makes that choice and
        // calls this for identity 0 only.
        c.web->Request_SkinDataClientInit(c.data->GetUserKey(), c.identity, c.data);
    }
}

void CExcitationDataManager::Request_GiftInfo(int giftId) {
    RequestContext c = Context();
    if (c.Valid()) {
        // The gift is named by its id alone, without the user key. A composite task asks this way
        // when the model does not hold the gift yet.
        c.web->Request_GiftById(giftId, c.identity, c.data);
    }
}

void CExcitationDataManager::Request_OrnamentInfo(int ornamentId) {
    RequestContext c = Context();
    if (c.Valid()) {
        c.web->Request_SkinById(ornamentId, c.identity, c.data);
    }
}

void CExcitationDataManager::Request_MedalInfo(int medalId) {
    RequestContext c = Context();
    if (c.Valid()) {
        c.web->Request_MedalById(medalId, c.identity, c.data);
    }
}

void CExcitationDataManager::Request_AccountMedalInfo(int accountMedalId) {
    RequestContext c = Context();
    if (c.Valid()) {
        // Takes an account medal id, as the medal notices deliver it, not the medal id that
        // Request_MedalInfo expects.
        c.web->Request_AccountMedalInfoById(accountMedalId, c.identity, c.data);
    }
}

void CExcitationDataManager::Request_BuyAndGiveGift(int giftId) {
    RequestContext c = Context();
    if (c.Valid()) {
        // Here the lesson id comes before the lesson hour key. Request_SendLessonMedal passes the
        // two the other way round, so take care when copying a call.
        c.web->Request_GiftBuyAndGive(c.data->GetUserKey(), giftId, c.data->GetLessonID(),
                                      c.data->GetLessonHourKey(), c.identity, c.data);
    }
}

void CExcitationDataManager::Request_BuyAndUseOrnament(int ornamentId) {
    RequestContext c = Context();
    if (c.Valid()) {
        c.web->Request_SkinBuyAndUse(c.data->GetUserKey(), ornamentId, c.identity, c.data);
    }
}

void CExcitationDataManager::Request_UseOrnament(int ornamentId) {
    RequestContext c = Context();
    if (c.Valid()) {
        c.web->Request_SkinUse(c.data->GetUserKey(), ornamentId, c.identity, c.data);
    }
}

void CExcitationDataManager::Request_ReportExcitingScore() {
    RequestContext c = Context();
    if (c.Valid()) {
        c.web->Request_ExcitingScoreReportUpload(c.data->GetUserKey(), c.data->GetLessonID(), c.identity,
                                                 c.data);
    }
}

void CExcitationDataManager::Request_SendLessonMedal() {
    RequestContext c = Context();
    if (c.Valid()) {
        c.web->Request_AccountMedalSendForLesson(c.data->GetUserKey(), c.data->GetLessonHourKey(),
                                                 c.data->GetLessonID(), c.identity, c.data);
    }
}

void CExcitationDataManager::Request_SendGiftMedal(int accountGiftId) {
    RequestContext c = Context();
    if (c.Valid()) {
        // Follows a successful gift purchase; CRequestGetAndGiveGiftTask calls it last, after its
        // notice and its session message.
        c.web->Request_AccountMedalSendForGift(c.data->GetUserKey(), accountGiftId, c.identity, c.data);
    }
}
