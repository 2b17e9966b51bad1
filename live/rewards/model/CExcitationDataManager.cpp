/*
 * Holds the state of the rewards shop (item models by id, the ordered id lists, per-user data and
 * counters) and the registry of observers told about changes. Setters store without telling
 * anyone, and the Response functions announce, so a caller stores first and announces afterwards.
 * For the gift and ornament lists an announcement first queues the pictures that are not cached
 * yet. State and registry have a recursive lock each, and observers can be walked from a snapshot
 * without holding the registry's lock.
 */
#include "CExcitationDataManager.h"

#include "CExcitationOpenStatusObserver.h"
#include "CReportAndGetMedalObserver.h"
#include "CResourcesCacheManager.h"
#include "CurrentMedalObserver.h"
#include "CurrentOrnamentObserver.h"
#include "Loglane.h"
#include "NewBlocksObeserver.h"
#include "NewMedalObeserver.h"

namespace {
// Read and written without a lock, so Create has to come before other threads ask for the model.
CExcitationDataManager* g_instance = nullptr;
}

CExcitationDataManager* CExcitationDataManager::Create() {
    if (g_instance == nullptr) {
        g_instance = new CExcitationDataManager();
    }
    return g_instance;
}

// Does not create the model: the result is null before Create and after DestroyForTesting.
CExcitationDataManager* CExcitationDataManager::GetInstance() {
    return g_instance;
}

void CExcitationDataManager::DestroyForTesting() {
    // Forgotten first: a task released with the registry unregisters
    // through GetInstance.
    CExcitationDataManager* model = g_instance;
    g_instance = nullptr;
    delete model;
}

CExcitationDataManager::CExcitationDataManager() {
    // -1 marks a built-in observer as not registered, which is what Init looks for.
    for (int& id : m_builtinIds) {
        id = -1;
    }
}

CExcitationDataManager::~CExcitationDataManager() = default;

// Can be called again: slots that hold an id are skipped, so a second call adds nothing, while a
// call after ClearItemsDataObservers registers the built-ins anew. The lock is held across
// RegisterItemsDataObserver, which takes it again; that works because it is recursive.
void CExcitationDataManager::Init() {
    std::lock_guard<std::recursive_mutex> guard(m_observerLock);
    for (int i = 0; i < kBuiltinObserverCount; ++i) {
        if (m_builtinIds[i] != -1) {
            continue;
        }
        switch (i) {
            case 0:
                m_builtins[i] = std::make_shared<NewBlocksObeserver>();
                break;
            case 1:
                m_builtins[i] = std::make_shared<NewMedalObeserver>();
                break;
            case 2:
                m_builtins[i] = std::make_shared<CurrentMedalObserver>();
                break;
            case 3:
                m_builtins[i] = std::make_shared<CurrentOrnamentObserver>();
                break;
            case 4:
                m_builtins[i] = std::make_shared<CReportAndGetMedalObserver>();
                break;
            default:
                m_builtins[i] = std::make_shared<CExcitationOpenStatusObserver>();
                break;
        }
        // Ids rise with registration and the registry is sorted by id, so built-ins registered
        // first also come first in a snapshot.
        m_builtinIds[i] = RegisterItemsDataObserver(m_builtins[i]);
    }
    Loglane::InfoLog("CExcitationDataManager::Init()");
}

void CExcitationDataManager::ClearItemsDataObservers() {
    std::map<int, std::shared_ptr<CExcitationObserverItemModel>> released;
    {
        std::lock_guard<std::recursive_mutex> guard(m_observerLock);
        // The swap empties the registry in one step and keeps the entries alive until this
        // function returns.
        released.swap(m_observers);
        for (int& id : m_builtinIds) {
            // Without this reset a later Init would take the built-ins for registered and skip
            // them.
            id = -1;
        }
    }
    // Released after the lock: an observer's destructor may call back in.
}

namespace {

// A function observer in the registry: told the kind of change.
class FunctionObserver : public ExcitationDataObsever {
public:
    // The function must not be empty, because calling an empty std::function throws;
    // AddItemsDataObserver turns such functions away.
    explicit FunctionObserver(CExcitationDataManager::Observer observer) : m_observer(std::move(observer)) {}
    // The number is the whole message, so the function reads the new state from the model itself.
    // Notices not overridden here, such as a new medal, keep their empty default and do not reach
    // it.
    void NotifyUpdateGiftList() override { m_observer(1); }
    void NotifyUpdateOrnamentList() override { m_observer(2); }
    void NotifyUpdateRemainCount() override { m_observer(3); }
    void NotifyUpdateCurrentOrnanment() override { m_observer(4); }
    void NotifyUpdateCurrentMedal() override { m_observer(5); }
    void NotifyExcitationOpenStatusChanged() override { m_observer(6); }

private:
    CExcitationDataManager::Observer m_observer;
};

}  // namespace

// Each call wraps the function in a new object, so the duplicate test of RegisterItemsDataObserver
// does not match: adding one function twice gives two ids and two calls per change. The id is the
// only handle for removing it.
int CExcitationDataManager::AddItemsDataObserver(Observer observer) {
    if (!observer) {
        return -1;
    }
    return RegisterItemsDataObserver(std::make_shared<FunctionObserver>(std::move(observer)));
}

bool CExcitationDataManager::RemoveItemsDataObserver(int id) {
    // Declared before the guard so that it is destroyed after it: locals go in reverse order, and
    // the entry's destructor then runs with this lock released.
    std::shared_ptr<CExcitationObserverItemModel> released;
    std::lock_guard<std::recursive_mutex> guard(m_observerLock);
    auto found = m_observers.find(id);
    if (found == m_observers.end()) {
        return false;
    }
    // A snapshot taken earlier has its own share of the entry, so the removal does not destroy it
    // while that snapshot lives.
    released = std::move(found->second);
    m_observers.erase(found);
    return true;
}

size_t CExcitationDataManager::GetItemsDataObserverCount() const {
    std::lock_guard<std::recursive_mutex> guard(m_observerLock);
    return m_observers.size();
}

int CExcitationDataManager::GetBuiltinObserverId(int index) const {
    std::lock_guard<std::recursive_mutex> guard(m_observerLock);
    // -1 stands both for an index out of range and for a built-in that is not registered at the
    // moment.
    return index >= 0 && index < kBuiltinObserverCount ? m_builtinIds[index] : -1;
}

namespace {

// The caller holds m_itemLock. An unknown id 9 gives null without create; with create it gives a
// model that has id 9, price 0 and empty texts until someone fills it. That model is stored, so
// later callers share the same object.
template <class Model>
std::shared_ptr<Model> FindOrCreate(std::map<int, std::shared_ptr<Model>>& items, int id, bool create) {
    auto found = items.find(id);
    if (found != items.end() && found->second) {
        return found->second;
    }
    if (!create) {
        return nullptr;
    }
    std::shared_ptr<Model> model = std::make_shared<Model>();
    model->SetId(id);
    items[id] = model;
    return model;
}

}  // namespace

// The returned pointer stays valid after the lock is released, and the model guards its own
// fields, so callers may use it without the model's lock.
std::shared_ptr<GiftItemModel> CExcitationDataManager::GetGiftItem(int id, bool create) {
    std::lock_guard<std::recursive_mutex> guard(m_itemLock);
    return FindOrCreate(m_gifts, id, create);
}

std::shared_ptr<OrnamentItemModel> CExcitationDataManager::GetOrnamentItem(int id, bool create) {
    std::lock_guard<std::recursive_mutex> guard(m_itemLock);
    return FindOrCreate(m_ornaments, id, create);
}

std::shared_ptr<MedalItemModel> CExcitationDataManager::GetMedalItem(int id, bool create) {
    std::lock_guard<std::recursive_mutex> guard(m_itemLock);
    return FindOrCreate(m_medals, id, create);
}

std::shared_ptr<CExcitationUserData> CExcitationDataManager::GetUserData(int uid) {
    std::lock_guard<std::recursive_mutex> guard(m_itemLock);
    // A reference to the map's slot, which operator[] adds when the user is new; assigning to it
    // stores the data, so the result is not null even for an unknown user.
    std::shared_ptr<CExcitationUserData>& data = m_users[uid];
    if (!data) {
        data = std::make_shared<CExcitationUserData>(uid);
    }
    return data;
}

// Replaces the ids and their order only. Models of gifts no longer listed stay in the map, and a
// listed id need not have a model yet.
void CExcitationDataManager::SetGiftList(std::vector<int> ids) {
    std::lock_guard<std::recursive_mutex> guard(m_itemLock);
    m_giftIds = std::move(ids);
}

std::vector<int> CExcitationDataManager::GetGiftList() const {
    std::lock_guard<std::recursive_mutex> guard(m_itemLock);
    return m_giftIds;
}

void CExcitationDataManager::SetOrnamentList(std::vector<int> ids) {
    std::lock_guard<std::recursive_mutex> guard(m_itemLock);
    m_ornamentIds = std::move(ids);
}

std::vector<int> CExcitationDataManager::GetOrnamentList() const {
    std::lock_guard<std::recursive_mutex> guard(m_itemLock);
    return m_ornamentIds;
}

void CExcitationDataManager::SetGiftUseNum(int count) {
    std::lock_guard<std::recursive_mutex> guard(m_itemLock);
    m_giftUseNum = count;
}

int CExcitationDataManager::GetGiftUseNum() const {
    std::lock_guard<std::recursive_mutex> guard(m_itemLock);
    return m_giftUseNum;
}

void CExcitationDataManager::SetGiftMaxNum(int count) {
    std::lock_guard<std::recursive_mutex> guard(m_itemLock);
    m_giftMaxNum = count;
}

// Counts the listed ids, not the models, so it is the upper bound for GetGiftItemAt.
size_t CExcitationDataManager::GetGiftCount() const {
    std::lock_guard<std::recursive_mutex> guard(m_itemLock);
    return m_giftIds.size();
}

size_t CExcitationDataManager::GetOrnamentCount() const {
    std::lock_guard<std::recursive_mutex> guard(m_itemLock);
    return m_ornamentIds.size();
}

std::shared_ptr<GiftItemModel> CExcitationDataManager::GetGiftItemAt(int index) {
    std::lock_guard<std::recursive_mutex> guard(m_itemLock);
    if (index < 0 || static_cast<size_t>(index) >= m_giftIds.size()) {
        return nullptr;
    }
    // Looks up without creating, so null is possible inside the range too. With the list 4, 9,
    // index 1 asks for gift 9 and gives null until that model has been created.
    return FindOrCreate(m_gifts, m_giftIds[index], false);
}

std::shared_ptr<OrnamentItemModel> CExcitationDataManager::GetOrnamentItemAt(int index) {
    std::lock_guard<std::recursive_mutex> guard(m_itemLock);
    // The bounds are tested under the same lock as the lookup, because the list may have been
    // replaced since the caller read its size.
    if (index < 0 || static_cast<size_t>(index) >= m_ornamentIds.size()) {
        return nullptr;
    }
    return FindOrCreate(m_ornaments, m_ornamentIds[index], false);
}

int CExcitationDataManager::GetLeftGiftCount() const {
    std::lock_guard<std::recursive_mutex> guard(m_itemLock);
    int left = m_giftMaxNum - m_giftUseNum;
    // Held at zero: a maximum of 5 with 3 used leaves 2, while 7 used would give -2 and is
    // returned as 0.
    return left < 1 ? 0 : left;
}

int CExcitationDataManager::GetGiftMaxNum() const {
    std::lock_guard<std::recursive_mutex> guard(m_itemLock);
    return m_giftMaxNum;
}

// Stores only; observers hear of the new balance through Response_NotifyUpdateRemainCount.
void CExcitationDataManager::SetRemainCount(double count) {
    std::lock_guard<std::recursive_mutex> guard(m_itemLock);
    m_remainCount = count;
}

double CExcitationDataManager::GetRemainCount() const {
    std::lock_guard<std::recursive_mutex> guard(m_itemLock);
    return m_remainCount;
}

int CExcitationDataManager::RegisterItemsDataObserver(std::shared_ptr<ExcitationDataObsever> observer) {
    if (!observer) {
        return -1;
    }
    std::lock_guard<std::recursive_mutex> guard(m_observerLock);
    for (const auto& entry : m_observers) {
        // An observer already in the registry gets its existing id back and is not entered twice.
        // Registrations are not counted, so one removal ends it however often it was registered.
        if (entry.second && entry.second->GetObserver() == observer) {
            return entry.first;
        }
    }
    // Ids are not handed out again after a removal, so a late unregister with an old id cannot hit
    // a newer observer.
    int id = m_nextObserverId++;
    m_observers.emplace(id, std::make_shared<CExcitationObserverItemModel>(std::move(observer)));
    return id;
}

// An unknown id, or one removed before, changes nothing, because the result of the removal is
// dropped.
void CExcitationDataManager::UnregisterItemsDataObserver(int id) {
    Loglane::InfoLog("CExcitationDataManager::UnregisterItemsDataObserver(observerId=%d)\n", id);
    RemoveItemsDataObserver(id);
}

// Copies shared pointers, so the entries outlive a removal made during the walk. Going over the
// live map would break when an observer registers or unregisters from inside its notice.
std::vector<std::shared_ptr<CExcitationObserverItemModel>> CExcitationDataManager::_SnapshotObservers()
    const {
    std::lock_guard<std::recursive_mutex> guard(m_observerLock);
    std::vector<std::shared_ptr<CExcitationObserverItemModel>> observers;
    observers.reserve(m_observers.size());
    for (const auto& entry : m_observers) {
        if (entry.second) {
            observers.push_back(entry.second);
        }
    }
    return observers;
}

// Goes through the whole model map, including items that are not in the current shop list.
template <class Model>
void CExcitationDataManager::_QueuePictures(const std::map<int, std::shared_ptr<Model>>& items, int kind) {
    CResourcesCacheManager& cache = CResourcesCacheManager::GetInstance();
    // Callers pass the member map by reference without holding the lock, so it has to be taken
    // here before the first entry is read. It stays held during the calls into the cache.
    std::lock_guard<std::recursive_mutex> guard(m_itemLock);
    for (const auto& entry : items) {
        if (!entry.second) {
            continue;
        }
        UsPropInfo info = entry.second->GetInfo();
        for (const std::string& url : {info.picUrl, info.gifUrl}) {
            std::wstring path;
            // Empty addresses and pictures already in the cache are skipped, so repeated list
            // updates do not ask again for files that are here.
            if (!url.empty() && !cache.IsCached(kind, info.id, url, path)) {
                // The empty weak pointer means that nobody waits for this picture: the request
                // just fills the cache for later readers.
                cache.Download(kind, info.id, url, 7, std::weak_ptr<IFileDownloadCallBack>());
            }
        }
    }
}

// The pictures are asked for before the observers are told, so the missing ones are already
// requested when a window reacts to the notice.
void CExcitationDataManager::Response_NotifyUpdateGiftList() {
    _QueuePictures(m_gifts, CResourcesCacheManager::KIND_GIFT);
    _NotifyAll([](ExcitationDataObsever& o) { o.NotifyUpdateGiftList(); });
}

void CExcitationDataManager::Response_NotifyUpdateOrnamentList() {
    _QueuePictures(m_ornaments, CResourcesCacheManager::KIND_ORNAMENT);
    _NotifyAll([](ExcitationDataObsever& o) { o.NotifyUpdateOrnamentList(); });
}

void CExcitationDataManager::Response_NotifyUpdateRemainCount() {
    _NotifyAll([](ExcitationDataObsever& o) { o.NotifyUpdateRemainCount(); });
}

void CExcitationDataManager::Response_NotifyUpdateCurrentOrnament() {
    _NotifyAll([](ExcitationDataObsever& o) { o.NotifyUpdateCurrentOrnanment(); });
}

void CExcitationDataManager::Response_NotifyUpdateCurrentMedal() {
    _NotifyAll([](ExcitationDataObsever& o) { o.NotifyUpdateCurrentMedal(); });
}

// Announces one item and passes a failed answer on with success false. Unlike the list notices, it
// queues no pictures.
void CExcitationDataManager::Response_NotifyUpdateGiftInfo(int id, bool success) {
    _NotifyAll([=](ExcitationDataObsever& o) { o.NotifyUpdateGiftInfo(id, success); });
}

void CExcitationDataManager::Response_NotifyUpdateOrnamentInfo(int id, bool success) {
    Loglane::InfoLog(" CExcitationDataManager::Response_NotifyUpdateOrnamentInfo(ornamentId=%d)\n", id);
    _NotifyAll([=](ExcitationDataObsever& o) { o.NotifyUpdateOrnamentInfo(id, success); });
}

void CExcitationDataManager::Response_NotifyUpdateMedalInfo(int id, bool success) {
    _NotifyAll([=](ExcitationDataObsever& o) { o.NotifyUpdateMedalInfo(id, success); });
}

void CExcitationDataManager::Response_NotifyBuyAndGiveGift(int id, bool success) {
    _NotifyAll([=](ExcitationDataObsever& o) { o.NotifyBuyAndGiveGift(id, success); });
}

void CExcitationDataManager::Response_NotifyBuyAndUseOrnament(int id, bool success) {
    _NotifyAll([=](ExcitationDataObsever& o) { o.NotifyBuyAndUseOrnament(id, success); });
}

void CExcitationDataManager::Response_NotifyUseOrnament(int id, bool success) {
    _NotifyAll([=](ExcitationDataObsever& o) { o.NotifyUseOrnament(id, success); });
}

void CExcitationDataManager::Response_NotifyGetNewMedal(int medalId) {
    _NotifyAll([=](ExcitationDataObsever& o) { o.NotifyGetNewMedal(medalId); });
}

// The result is captured by reference, so _NotifyAll has to finish with the lambda before it
// returns. The observers take it by value, so one that changes its copy does not affect the next.
void CExcitationDataManager::Response_NotifyReportExcitingScore(ExcitingScoreResult result) {
    _NotifyAll([&](ExcitationDataObsever& o) { o.NotifyReportExcitingScore(result); });
}

void CExcitationDataManager::Response_NotifyReportExcitingScore(double addScore,
                                                                const std::wstring& description) {
    ExcitingScoreResult result;
    result.addScore = addScore;
    result.addScoreDesc = description;
    // Moves the description into the overload above, which does the announcing; both forms reach
    // the observers through the same notice.
    Response_NotifyReportExcitingScore(std::move(result));
}

void CExcitationDataManager::Response_NotifySendLessonMedal(int accountMedalId) {
    _NotifyAll([=](ExcitationDataObsever& o) { o.NotifySendLessonMedal(accountMedalId); });
}

void CExcitationDataManager::Response_NotifySendGiftMedal(int accountMedalId) {
    _NotifyAll([=](ExcitationDataObsever& o) { o.NotifySendGiftMedal(accountMedalId); });
}

// The argument is not passed on, so the state behind IsExcitationOpen has to be changed before
// this call, or the observers would read the old one.
void CExcitationDataManager::Response_NotifyExcitationOpenStatus(bool /*open*/) {
    // Observers read the state from IsExcitationOpen.
    _NotifyAll([](ExcitationDataObsever& o) { o.NotifyExcitationOpenStatusChanged(); });
}
