/*
 * Holds the rewards data of the lesson and passes service answers on to observers. The setters and
 * item lookups only store and return data; a change is announced by a separate Response_ call,
 * which copies the observer list under its lock and then calls each observer on the calling
 * thread. Three separate locks guard the item-kind observers, the reward data and the answer
 * observers. Create must come before use, because GetInstance only returns the pointer and gives
 * null until then.
 */
#include "CExcitationDataManager.h"

#include "Loglane.h"

namespace {
CExcitationDataManager* g_instance = nullptr;
}

CExcitationDataManager* CExcitationDataManager::Create() {
    if (g_instance == nullptr) {
        g_instance = new CExcitationDataManager();
    }
    return g_instance;
}

CExcitationDataManager* CExcitationDataManager::GetInstance() {
    return g_instance;
}

// Pointers from an earlier Create or GetInstance dangle after this; the next Create starts with
// empty data and fresh ids.
void CExcitationDataManager::DestroyForTest() {
    delete g_instance;
    g_instance = nullptr;
}

// -1 marks a built-in slot as unregistered, which is what Init looks for; real ids start at 1.
CExcitationDataManager::CExcitationDataManager() {
    for (int& id : m_builtinIds) {
        id = -1;
    }
}

CExcitationDataManager::~CExcitationDataManager() = default;

// Filled slots are skipped, so a second call adds nothing. On a new manager with no other observer
// the six slots get ids 1 to 6. AddItemsDataObserver takes the same lock again inside this one,
// which works only because the mutex is recursive.
void CExcitationDataManager::Init() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (int& id : m_builtinIds) {
        if (id == -1) {
            // The built-in observers only mark that the model changed; the
            // reward windows that act on it come with the rewards.
            id = AddItemsDataObserver([](int /*itemKind*/) {});
        }
    }
    Loglane::InfoLog("CExcitationDataManager::Init()");
}

// The slots go back to -1 so that a later Init registers the built-in observers again. The id
// counter is not reset: after ids 1 to 6 the next Init hands out 7 to 12, and an old id cannot
// match a new observer.
void CExcitationDataManager::ClearItemsDataObservers() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_itemsDataObservers.clear();
    for (int& id : m_builtinIds) {
        id = -1;
    }
}

int CExcitationDataManager::AddItemsDataObserver(Observer observer) {
    // An empty function would throw when called, so it is turned away before it uses up an id.
    if (!observer) {
        return -1;
    }
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    int id = m_nextObserverId++;
    m_itemsDataObservers.emplace(id, std::move(observer));
    return id;
}

bool CExcitationDataManager::RemoveItemsDataObserver(int id) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_itemsDataObservers.erase(id) != 0;
}

size_t CExcitationDataManager::GetItemsDataObserverCount() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_itemsDataObservers.size();
}

int CExcitationDataManager::GetBuiltinObserverId(int index) const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Valid indexes are 0 to 5. Any other gives -1, the same answer as a slot that Init has not
    // filled.
    return index >= 0 && index < kBuiltinObserverCount ? m_builtinIds[index] : -1;
}

namespace {

// The caller must hold m_itemLock. An entry with an empty pointer counts as missing and is
// replaced when create is set; without create the map stays unchanged. The result shares the
// stored model, so later calls with the same id return the same object, and the lock does not
// cover what callers do with it afterwards.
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

std::shared_ptr<GiftItemModel> CExcitationDataManager::GetGiftItem(int id, bool create) {
    std::lock_guard<std::mutex> guard(m_itemLock);
    return FindOrCreate(m_gifts, id, create);
}

std::shared_ptr<OrnamentItemModel> CExcitationDataManager::GetOrnamentItem(int id, bool create) {
    std::lock_guard<std::mutex> guard(m_itemLock);
    return FindOrCreate(m_ornaments, id, create);
}

std::shared_ptr<MedalItemModel> CExcitationDataManager::GetMedalItem(int id, bool create) {
    std::lock_guard<std::mutex> guard(m_itemLock);
    return FindOrCreate(m_medals, id, create);
}

std::shared_ptr<CExcitationUserData> CExcitationDataManager::GetUserData(int uid) {
    std::lock_guard<std::mutex> guard(m_itemLock);
    std::shared_ptr<CExcitationUserData>& data = m_users[uid];
    if (!data) {
        data = std::make_shared<CExcitationUserData>(uid);
    }
    return data;
}

void CExcitationDataManager::SetGiftList(std::vector<int> ids) {
    std::lock_guard<std::mutex> guard(m_itemLock);
    m_giftIds = std::move(ids);
}

std::vector<int> CExcitationDataManager::GetGiftList() const {
    std::lock_guard<std::mutex> guard(m_itemLock);
    return m_giftIds;
}

void CExcitationDataManager::SetOrnamentList(std::vector<int> ids) {
    std::lock_guard<std::mutex> guard(m_itemLock);
    m_ornamentIds = std::move(ids);
}

std::vector<int> CExcitationDataManager::GetOrnamentList() const {
    std::lock_guard<std::mutex> guard(m_itemLock);
    return m_ornamentIds;
}

void CExcitationDataManager::SetGiftUseNum(int count) {
    std::lock_guard<std::mutex> guard(m_itemLock);
    m_giftUseNum = count;
}

int CExcitationDataManager::GetGiftUseNum() const {
    std::lock_guard<std::mutex> guard(m_itemLock);
    return m_giftUseNum;
}

void CExcitationDataManager::SetGiftMaxNum(int count) {
    std::lock_guard<std::mutex> guard(m_itemLock);
    m_giftMaxNum = count;
}

int CExcitationDataManager::GetGiftMaxNum() const {
    std::lock_guard<std::mutex> guard(m_itemLock);
    return m_giftMaxNum;
}

void CExcitationDataManager::SetRemainCount(double count) {
    std::lock_guard<std::mutex> guard(m_itemLock);
    m_remainCount = count;
}

double CExcitationDataManager::GetRemainCount() const {
    std::lock_guard<std::mutex> guard(m_itemLock);
    return m_remainCount;
}

// A linear search finds an object registered before, so it is not told twice. Ids here start at 0
// and come from a counter of their own; they do not fit RemoveItemsDataObserver.
int CExcitationDataManager::RegisterItemsDataObserver(std::shared_ptr<ExcitationDataObsever> observer) {
    if (!observer) {
        return -1;
    }
    std::lock_guard<std::mutex> guard(m_observerLock);
    for (const auto& entry : m_observers) {
        if (entry.second == observer) {
            return entry.first;
        }
    }
    int id = m_nextDataObserverId++;
    m_observers.emplace(id, std::move(observer));
    return id;
}

void CExcitationDataManager::UnregisterItemsDataObserver(int id) {
    Loglane::InfoLog("CExcitationDataManager::UnregisterItemsDataObserver(observerId=%d)\n", id);
    // Declared before the guard because locals are destroyed in reverse order: the mutex is
    // unlocked first, then this reference is dropped.
    std::shared_ptr<ExcitationDataObsever> released;
    std::lock_guard<std::mutex> guard(m_observerLock);
    auto found = m_observers.find(id);
    if (found != m_observers.end()) {
        // Released after the lock: its destructor may call back in.
        released = std::move(found->second);
        m_observers.erase(found);
    }
}

// The copied pointers keep each observer alive through the round. One unregistered while the round
// runs can still get that round's call, and one registered meanwhile waits for the next.
std::vector<std::shared_ptr<ExcitationDataObsever>> CExcitationDataManager::_SnapshotObservers() const {
    std::lock_guard<std::mutex> guard(m_observerLock);
    std::vector<std::shared_ptr<ExcitationDataObsever>> observers;
    observers.reserve(m_observers.size());
    for (const auto& entry : m_observers) {
        observers.push_back(entry.second);
    }
    return observers;
}

void CExcitationDataManager::Response_NotifyUpdateGiftList() {
    _NotifyAll([](ExcitationDataObsever& o) { o.NotifyUpdateGiftList(); });
}

void CExcitationDataManager::Response_NotifyUpdateOrnamentList() {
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

void CExcitationDataManager::Response_NotifyUpdateGiftInfo(int id, bool success) {
    _NotifyAll([=](ExcitationDataObsever& o) { o.NotifyUpdateGiftInfo(id, success); });
}

void CExcitationDataManager::Response_NotifyUpdateOrnamentInfo(int id, bool success) {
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

// Capturing the local result by reference works because _NotifyAll returns only after the last
// observer was called; an observer that needs it later must keep a copy.
void CExcitationDataManager::Response_NotifyReportExcitingScore(double addScore, const std::wstring& description) {
    ExcitingScoreResult result;
    result.addScore = addScore;
    result.addScoreDesc = description;
    _NotifyAll([&](ExcitationDataObsever& o) { o.NotifyReportExcitingScore(result); });
}

void CExcitationDataManager::Response_NotifySendLessonMedal(int accountMedalId) {
    _NotifyAll([=](ExcitationDataObsever& o) { o.NotifySendLessonMedal(accountMedalId); });
}

void CExcitationDataManager::Response_NotifySendGiftMedal(int accountMedalId) {
    _NotifyAll([=](ExcitationDataObsever& o) { o.NotifySendGiftMedal(accountMedalId); });
}

// The argument is not stored, so SetOpenFlags has to run first for observers to read the new
// state.
void CExcitationDataManager::Response_NotifyExcitationOpenStatus(bool /*open*/) {
    // Observers read the state from IsExcitationOpen.
    _NotifyAll([](ExcitationDataObsever& o) { o.NotifyExcitationOpenStatusChanged(); });
}
