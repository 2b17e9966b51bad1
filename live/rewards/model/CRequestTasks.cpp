/*
 * Carries out the rewards' picture and purchase work. A composite task first makes sure that the
 * model holds the item, requesting it if not, and then starts a sub-task that takes the picture
 * from the cache or downloads it; the default medal needs only the second stage. A purchase task
 * sends one request and acts on its answer. Tasks waiting for the model register as observers, and
 * whoever exchanges m_observerId for -1 does the unregistering, so it happens once. Results leave
 * as excitation notices carrying the user's uid.
 */
#include "CRequestTasks.h"

#include <cstdio>

#include "CAgoraUser.h"
#include "CAppSettings.h"
#include "CDataCenter.h"
#include "CExcitationDataManager.h"
#include "CLoginLogic.h"
#include "CResourcesCacheManager.h"
#include "EnvConfig.h"
#include "ExcitationCommandId.h"
#include "Loglane.h"
#include "LiveAccess.h"
#include "SControlCenter.h"
#include "UsAnimationInfo.h"

namespace {

CExcitationDataManager* Model() {
    return CExcitationDataManager::GetInstance();
}

// Null both without session data and for a uid that is not found, so callers need only one test.
CAgoraUser* FindRoomUser(int uid) {
    CDataCenter* data = LiveData();
    return data != nullptr ? data->FindUser(uid) : nullptr;
}

// Sends an animation record; the notice's receiver owns it from then on.
void SendAnimation(int id, int uid, const std::wstring& path, int mode, const std::wstring& comment) {
    UsAnimationInfo* info = new UsAnimationInfo();
    info->nMode = mode;
    info->strLocalPicPath = path;
    info->strComment = comment;
    // A refused notice leaves the record with nobody, so it is freed here. After an accepted one
    // the pointer must not be touched again.
    if (!SendExcitationNotice(id, uid, reinterpret_cast<intptr_t>(info))) {
        delete info;
    }
}

}  // namespace

// --- picture sub-tasks -----------------------------------------------------

void CRequestFileDonwloadBase::Start(std::weak_ptr<IFileDownloadCallBack> self) {
    // Empty when the model does not hold the item. The cache then neither finds nor downloads
    // anything, and the task ends at once without a notice.
    std::string url = _GetUrl();
    CResourcesCacheManager& cache = CResourcesCacheManager::GetInstance();
    std::wstring path;
    if (cache.IsCached(m_kind, m_id, url, path)) {
        // A cached picture is delivered before Start returns. The task counts as finished only
        // after the delivery.
        OnDownloaded(url, path);
        m_finished = true;
        return;
    }
    // The cache keeps only the weak pointer, so a pending download does not keep this task alive;
    // its owner must hold it until the end.
    if (!cache.Download(m_kind, m_id, url, CResourcesCacheManager::PRIORITY_HIGH, self)) {
        // No URL or no download service: nothing will ever call back.
        m_finished = true;
    }
}

void CRequestFileDonwloadBase::OnFileDownloadCompleted(bool success, const std::string& url,
                                                       const std::wstring& path) {
    // A report that comes after the end is ignored, so the picture is not delivered again.
    if (m_finished) {
        return;
    }
    if (success) {
        OnDownloaded(url, path);
    }
    // Set after a failure too. The task then ends without a notice instead of waiting for a
    // download that is over.
    m_finished = true;
}

CRequestGettingMedalFileDonwload::CRequestGettingMedalFileDonwload(int medalId, int uid)
    : CRequestFileDonwloadBase(CResourcesCacheManager::KIND_MEDAL, medalId, uid) {}

std::string CRequestGettingMedalFileDonwload::_GetUrl() {
    auto medal = Model() != nullptr ? Model()->GetMedalItem(m_id, false) : nullptr;
    return medal ? medal->GetInfo().gifUrl : std::string();
}

void CRequestGettingMedalFileDonwload::OnDownloaded(const std::string&, const std::wstring& path) {
    // Looked up only now, because the user may have gone while the picture was loading; the
    // animation is then dropped.
    if (FindRoomUser(m_uid) != nullptr) {
        SendAnimation(EXCITATION_MEDAL_ANIMATION_READY, m_uid, path, 1, std::wstring());
    }
}

// The base's uid is the giver, so the animation notice goes out under the giver's uid.
CRequestGivingGiftFileDonwload::CRequestGivingGiftFileDonwload(int giftId, int giverUid, int receiverUid)
    : CRequestFileDonwloadBase(CResourcesCacheManager::KIND_GIFT, giftId, giverUid),
      m_receiverUid(receiverUid) {}

std::string CRequestGivingGiftFileDonwload::_GetUrl() {
    auto gift = Model() != nullptr ? Model()->GetGiftItem(m_id, false) : nullptr;
    return gift ? gift->GetInfo().gifUrl : std::string();
}

void CRequestGivingGiftFileDonwload::OnDownloaded(const std::string&, const std::wstring& path) {
    CAgoraUser* giver = FindRoomUser(m_uid);
    if (giver == nullptr) {
        return;
    }
    auto gift = Model() != nullptr ? Model()->GetGiftItem(m_id, false) : nullptr;
    std::wstring giftName = gift ? gift->GetInfo().name : std::wstring();
    // The gift dialog's line: who gave what, once. Each "%s" of the string
    // resource takes the next value; nothing else of it is read as a format.
    std::wstring format = GetExcitationText(L"@string/send_gift_description_ok");
    // A text that still starts with "@string/" is the resource's key and not its text, so the
    // English line stands in. For a giver Ann and a gift Rose it becomes "Ann gave Rose x1".
    if (format.rfind(L"@string/", 0) == 0) {
        format = L"%s gave %s %s";
    }
    const std::wstring values[] = {giver->GetName(), giftName, L"x1"};
    std::wstring comment;
    size_t next = 0;
    for (size_t at = 0; at < format.size(); ++at) {
        // At the last character compare sees just that one, so a lone "%" at the end is copied and
        // nothing is read past the text. A fourth "%s" is copied as it stands. Inserted values are
        // not scanned again, so a name containing "%s" stays whole.
        if (format.compare(at, 2, L"%s") == 0 && next < 3) {
            comment += values[next++];
            // Skips the "s"; the loop's own step has already been counted for the "%".
            ++at;
        } else {
            comment += format[at];
        }
    }
    SendAnimation(EXCITATION_GIFT_ANIMATION_READY, m_uid, path, 3, comment);
}

CRequestUsingOrnamentFileDonwload::CRequestUsingOrnamentFileDonwload(int ornamentId, int uid)
    : CRequestFileDonwloadBase(CResourcesCacheManager::KIND_ORNAMENT, ornamentId, uid) {}

std::string CRequestUsingOrnamentFileDonwload::_GetUrl() {
    auto ornament = Model() != nullptr ? Model()->GetOrnamentItem(m_id, false) : nullptr;
    return ornament ? ornament->GetInfo().gifUrl : std::string();
}

void CRequestUsingOrnamentFileDonwload::OnDownloaded(const std::string&, const std::wstring& path) {
    if (FindRoomUser(m_uid) != nullptr) {
        SendAnimation(EXCITATION_ORNAMENT_ANIMATION_READY, m_uid, path, 1, std::wstring());
    }
}

CRequestUpdatingMedalFileDonwload::CRequestUpdatingMedalFileDonwload(int medalId, int uid)
    : CRequestFileDonwloadBase(CResourcesCacheManager::KIND_MEDAL, medalId, uid) {}

// Uses picUrl, while the medal animation uses gifUrl. Cached files are named after their address,
// so different addresses give separate files.
std::string CRequestUpdatingMedalFileDonwload::_GetUrl() {
    auto medal = Model() != nullptr ? Model()->GetMedalItem(m_id, false) : nullptr;
    return medal ? medal->GetInfo().picUrl : std::string();
}

void CRequestUpdatingMedalFileDonwload::Start(std::weak_ptr<IFileDownloadCallBack> self) {
    Loglane::InfoLog("Start download medal  id=%d  EN_PRIORITY_HIGH", m_id);
    CRequestFileDonwloadBase::Start(std::move(self));
}

// Unlike the animation tasks, this does not ask whether the user is in the room: the picture is
// stored in the model under the uid either way.
void CRequestUpdatingMedalFileDonwload::OnDownloaded(const std::string&, const std::wstring& path) {
    if (Model() == nullptr) {
        return;
    }
    auto user = Model()->GetUserData(m_uid);
    user->SetCurrentMedalId(m_id);
    user->SetMedalPicPath(path);
    // Sent last, so that a receiver reading the user's data finds the new id and path already
    // there.
    SendExcitationNotice(EXCITATION_MEDAL_PICTURE_READY, m_uid, 0);
}

CRequestUpdatingOrnamentFileDonwload::CRequestUpdatingOrnamentFileDonwload(int ornamentId, int uid)
    : CRequestFileDonwloadBase(CResourcesCacheManager::KIND_ORNAMENT, ornamentId, uid) {}

// The same address as for the ornament animation, so with the same id both tasks share one cached
// file.
std::string CRequestUpdatingOrnamentFileDonwload::_GetUrl() {
    auto ornament = Model() != nullptr ? Model()->GetOrnamentItem(m_id, false) : nullptr;
    return ornament ? ornament->GetInfo().gifUrl : std::string();
}

void CRequestUpdatingOrnamentFileDonwload::Start(std::weak_ptr<IFileDownloadCallBack> self) {
    Loglane::InfoLog("Start download ornament  id=%d  EN_PRIORITY_HIGH", m_id);
    CRequestFileDonwloadBase::Start(std::move(self));
}

void CRequestUpdatingOrnamentFileDonwload::OnDownloaded(const std::string&, const std::wstring& path) {
    if (Model() == nullptr) {
        return;
    }
    auto user = Model()->GetUserData(m_uid);
    user->SetCurrentOrnamentId(m_id);
    user->SetOrnamentPicPath(path);
    // As with the medal, the id and path must be stored before this notice.
    SendExcitationNotice(EXCITATION_ORNAMENT_PICTURE_READY, m_uid, 0);
}

// The id -1 marks the default medal. It names the cache folder, medal/-1, and becomes the user's
// current medal id at the end. The address comes from the settings, not from a model item.
CRequestDefaultMedalFileDonwload::CRequestDefaultMedalFileDonwload(int uid)
    : CRequestFileDonwloadBase(CResourcesCacheManager::KIND_MEDAL, -1, uid) {}

// Chooses the setting by environment and returns its address, or an empty string when it is
// unusable, which makes Start end the task.
std::string CRequestDefaultMedalFileDonwload::GetDefaultMedalUrl() {
    const char* name = IsOnlineEnv() ? "DefaultMedalUrlOnline" : "DefaultMedalUrlTest";
    std::string url = CAppSettings::GetText(name);
    size_t scheme = url.find("://");
    bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
    if (!web || scheme == std::string::npos || url.size() <= scheme + 3 || url[scheme + 3] == '/') {
        Loglane::ErrorLog("The setting %s is not an http(s) address: no default medal", name);
        return std::string();
    }
    return url;
}

// Replaces the base's Start to avoid its cache shortcut, which would keep an old picture for good.
// With checkModified set, the cache sends the stored file's time, so a picture changed under the
// same address is fetched again. A "not modified" answer counts as success and delivers the stored
// file.
void CRequestDefaultMedalFileDonwload::Start(std::weak_ptr<IFileDownloadCallBack> self) {
    std::string url = GetDefaultMedalUrl();
    if (url.empty() || !CResourcesCacheManager::GetInstance().DownloadMedalIfModified(
                           -1, url, CResourcesCacheManager::PRIORITY_HIGH, true, self)) {
        m_finished = true;
    }
}

void CRequestDefaultMedalFileDonwload::OnDownloaded(const std::string&, const std::wstring& path) {
    if (Model() == nullptr) {
        return;
    }
    auto user = Model()->GetUserData(m_uid);
    user->SetCurrentMedalId(-1);
    user->SetMedalPicPath(path);
    SendExcitationNotice(EXCITATION_MEDAL_PICTURE_READY, m_uid, 0);
}

// --- composite tasks -------------------------------------------------------

CRequestCompositeBase::CRequestCompositeBase(int kind, int id,
                                             std::shared_ptr<CRequestFileDonwloadBase> subTask)
    : m_kind(kind), m_id(id), m_subTask(std::move(subTask)) {}

CRequestCompositeBase::~CRequestCompositeBase() {
    // Covers a task that goes away before its answer. If _OnInfo has already taken the id, this
    // gets -1 and does nothing.
    int id = m_observerId.exchange(-1);
    if (id != -1 && Model() != nullptr) {
        Model()->UnregisterItemsDataObserver(id);
    }
}

// Runs the first stage. An item already in the model needs neither an observer nor a request, and
// its picture starts within this call.
void CRequestCompositeBase::Start(std::shared_ptr<ExcitationDataObsever> self) {
    CExcitationDataManager* model = Model();
    if (model == nullptr) {
        return;
    }
    bool known = false;
    switch (m_kind) {
        case CResourcesCacheManager::KIND_GIFT:
            known = model->GetGiftItem(m_id, false) != nullptr;
            break;
        case CResourcesCacheManager::KIND_ORNAMENT:
            known = model->GetOrnamentItem(m_id, false) != nullptr;
            break;
        default:
            known = model->GetMedalItem(m_id, false) != nullptr;
            break;
    }
    if (known) {
        m_stepDone = true;
        _StartSubTask();
        return;
    }
    // Registered before the request goes out, so that a quick answer is not missed.
    m_observerId = model->RegisterItemsDataObserver(std::move(self));
    switch (m_kind) {
        case CResourcesCacheManager::KIND_GIFT:
            model->Request_GiftInfo(m_id);
            break;
        case CResourcesCacheManager::KIND_ORNAMENT:
            model->Request_OrnamentInfo(m_id);
            break;
        default:
            model->Request_MedalInfo(m_id);
            break;
    }
}

// Observers also hear answers about other items, hence the id test. A failed answer changes
// nothing: the observer stays registered, and a later success for the same id can still start the
// picture.
void CRequestCompositeBase::_OnInfo(int id, bool success) {
    if (m_stepDone || id != m_id || !success) {
        return;
    }
    // The test above is only a quick exit; this exchange decides. Of two answers arriving
    // together, one gets false and goes on, the other gets true and returns, so the sub-task
    // starts once.
    if (m_stepDone.exchange(true)) {
        return;
    }
    // The model has no more to tell this task: from here on the cache calls the sub-task back
    // directly.
    int observerId = m_observerId.exchange(-1);
    if (observerId != -1 && Model() != nullptr) {
        Model()->UnregisterItemsDataObserver(observerId);
    }
    _StartSubTask();
}

// The sub-task receives a pointer to itself, which becomes the weak one given to the cache.
// m_subTask is the strong one, so dropping the whole task early also ends interest in the
// download.
void CRequestCompositeBase::_StartSubTask() {
    m_subTask->Start(m_subTask);
}

// m_stepDone says only that the item is known. The task must also wait for the picture, or it
// could be swept in the middle of its download.
bool CRequestCompositeBase::IsFinished() {
    return m_stepDone && m_subTask && m_subTask->IsFinished();
}

CRequestGettingMedalAnimation::CRequestGettingMedalAnimation(int medalId, int uid)
    : CRequestCompositeBase(CResourcesCacheManager::KIND_MEDAL, medalId,
                            std::make_shared<CRequestGettingMedalFileDonwload>(medalId, uid)) {}

CRequestGivingGiftAnimation::CRequestGivingGiftAnimation(int giftId, int giverUid, int receiverUid)
    : CRequestCompositeBase(CResourcesCacheManager::KIND_GIFT, giftId,
                            std::make_shared<CRequestGivingGiftFileDonwload>(giftId, giverUid, receiverUid)) {
}

CRequestUsingOrnamentAnimation::CRequestUsingOrnamentAnimation(int ornamentId, int uid)
    : CRequestCompositeBase(CResourcesCacheManager::KIND_ORNAMENT, ornamentId,
                            std::make_shared<CRequestUsingOrnamentFileDonwload>(ornamentId, uid)) {}

CRequestUpdatingMedal::CRequestUpdatingMedal(int medalId, int uid)
    : CRequestCompositeBase(CResourcesCacheManager::KIND_MEDAL, medalId,
                            std::make_shared<CRequestUpdatingMedalFileDonwload>(medalId, uid)) {}

CRequestUpdatingOrnament::CRequestUpdatingOrnament(int ornamentId, int uid)
    : CRequestCompositeBase(CResourcesCacheManager::KIND_ORNAMENT, ornamentId,
                            std::make_shared<CRequestUpdatingOrnamentFileDonwload>(ornamentId, uid)) {}

// The medal id is ignored, since the sub-task always works with -1.
CRequestDefaultMedal::CRequestDefaultMedal(int /*medalId*/, int uid)
    : m_subTask(std::make_shared<CRequestDefaultMedalFileDonwload>(uid)) {}

// Takes no pointer to itself, unlike the composite tasks, because it registers no observer with
// the model.
void CRequestDefaultMedal::Start() {
    m_subTask->Start(m_subTask);
}

// --- purchase tasks --------------------------------------------------------

CRequestPurchaseBase::~CRequestPurchaseBase() {
    // Still set only if no matching answer has come; _OnAnswer takes the id otherwise.
    int id = m_observerId.exchange(-1);
    if (id != -1 && Model() != nullptr) {
        Model()->UnregisterItemsDataObserver(id);
    }
}

void CRequestPurchaseBase::Start(std::shared_ptr<ExcitationDataObsever> self) {
    // Without a model no answer could ever arrive, so the task ends here. The _Request methods
    // rely on this test and use the model unchecked.
    if (Model() == nullptr) {
        m_finished = true;
        return;
    }
    m_observerId = Model()->RegisterItemsDataObserver(std::move(self));
    _Request();
}

void CRequestPurchaseBase::_OnAnswer(int id, bool success) {
    // The order matters: the exchange comes last, so an answer for another item cannot end this
    // task. With m_id 7, an answer for 5 stops at the id test, the first answer for 7 sets the
    // flag and goes on, and a second one stops at the flag.
    if (m_finished || id != m_id || m_finished.exchange(true)) {
        return;
    }
    int observerId = m_observerId.exchange(-1);
    if (observerId != -1 && Model() != nullptr) {
        Model()->UnregisterItemsDataObserver(observerId);
    }
    // m_finished is already true here, so a purchase counts as finished before its notices go out,
    // unlike a picture task.
    if (success) {
        _OnSuccess();
    } else {
        _OnFailure();
    }
}

void CRequestGetAndGiveGiftTask::_Request() {
    Model()->Request_BuyAndGiveGift(m_id);
}

void CRequestGetAndGiveGiftTask::_OnSuccess() {
    SendExcitationNotice(EXCITATION_GIFT_GIVEN, m_uid, m_id);
    // Without a session only this message is skipped; the notice before it and the medal request
    // after it still happen.
    if (CLoginLogic* session = LiveSession()) {
        session->SendGivingGift(m_uid, m_receiverUid, m_id);
    }
    // The service sends the gift's id as the account gift id.
    Model()->Request_SendGiftMedal(m_id);
}

void CRequestGetAndGiveGiftTask::_OnFailure() {
    SendExcitationNotice(EXCITATION_GIFT_GIVE_FAILED, m_uid, m_id);
}

void CRequestGetAndUseOrnamentTask::_Request() {
    Model()->Request_BuyAndUseOrnament(m_id);
}

// Ends in the same session message as CRequestUseOrnamentTask; only the notice tells a purchase
// from a plain change of ornament.
void CRequestGetAndUseOrnamentTask::_OnSuccess() {
    SendExcitationNotice(EXCITATION_ORNAMENT_BOUGHT_USED, m_uid, m_id);
    if (CLoginLogic* session = LiveSession()) {
        session->SendUpdatingOrnament(m_uid, m_id);
    }
}

void CRequestGetAndUseOrnamentTask::_OnFailure() {
    SendExcitationNotice(EXCITATION_ORNAMENT_BUY_FAILED, m_uid, m_id);
}

void CRequestUseOrnamentTask::_Request() {
    Model()->Request_UseOrnament(m_id);
}

void CRequestUseOrnamentTask::_OnSuccess() {
    SendExcitationNotice(EXCITATION_ORNAMENT_USED, m_uid, m_id);
    if (CLoginLogic* session = LiveSession()) {
        session->SendUpdatingOrnament(m_uid, m_id);
    }
}

// A failure is announced by notice only, and nothing goes out through the session.
void CRequestUseOrnamentTask::_OnFailure() {
    SendExcitationNotice(EXCITATION_ORNAMENT_USE_FAILED, m_uid, m_id);
}
