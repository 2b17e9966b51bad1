// The rewards model of the lesson: users' reward data, item models and the
// observers that windows register to hear about changes. One per process,
// made by the start-up code once the notify centre exists.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CExcitationObserverItemModel.h"
#include "CExcitationUserData.h"
#include "ExcitationDataObsever.h"
#include "GiftItemModel.h"
#include "MedalItemModel.h"
#include "OrnamentItemModel.h"

class CExcitationDataManager {
public:
    using Observer = std::function<void(int itemKind)>;

    static CExcitationDataManager* Create();
    static CExcitationDataManager* GetInstance();
    // Tests: forgets the process's model.
    static void DestroyForTesting();

    // Creates and registers the standing observers not registered yet; on a
    // fresh model they get the ids 0 to 5.
    void Init();
    // Empties the observer registry (after the message loop ended).
    void ClearItemsDataObservers();

    // A function observer, told the kind of change: 1 gift list, 2 ornament
    // list, 3 blocks balance, 4 current ornament, 5 current medal, 6 open
    // state. It lives in the one registry; the id is -1 for an empty function.
    int AddItemsDataObserver(Observer observer);
    bool RemoveItemsDataObserver(int id);
    size_t GetItemsDataObserverCount() const;

    // The ids of the built-in observers, in the order Init registers them:
    // new blocks, new medal, current medal, current ornament,
    // report-and-get-medal, open status.
    enum { kBuiltinObserverCount = 6 };
    int GetBuiltinObserverId(int index) const;

    // Catalogue models by id; with `create` a model with its id set is made
    // first when none exists. Empty when there is none.
    std::shared_ptr<GiftItemModel> GetGiftItem(int id, bool create);
    std::shared_ptr<OrnamentItemModel> GetOrnamentItem(int id, bool create);
    std::shared_ptr<MedalItemModel> GetMedalItem(int id, bool create);
    // The rewards of a room user, made on first use; never empty.
    std::shared_ptr<CExcitationUserData> GetUserData(int uid);

    void SetGiftList(std::vector<int> ids);
    std::vector<int> GetGiftList() const;
    void SetOrnamentList(std::vector<int> ids);
    std::vector<int> GetOrnamentList() const;
    size_t GetGiftCount() const;
    size_t GetOrnamentCount() const;
    // The model of the id at that list position; empty out of range.
    std::shared_ptr<GiftItemModel> GetGiftItemAt(int index);
    std::shared_ptr<OrnamentItemModel> GetOrnamentItemAt(int index);
    // The maximum minus the use count, never below 0.
    int GetLeftGiftCount() const;
    void SetGiftUseNum(int count);
    int GetGiftUseNum() const;
    void SetGiftMaxNum(int count);
    int GetGiftMaxNum() const;
    void SetRemainCount(double count);
    double GetRemainCount() const;

    // Four feature bits: 15 all on, 0 all off. Bit 1 is the medal flag.
    void SetOpenFlags(int flags) { m_openFlags = flags; }
    int GetOpenFlags() const { return m_openFlags; }
    bool IsExcitationOpen() const { return m_openFlags != 0; }
    bool IsOpenBit0() const { return (m_openFlags & 1) != 0; }
    bool IsOpenBit1() const { return (m_openFlags & 2) != 0; }
    bool IsOpenBit2() const { return (m_openFlags & 4) != 0; }
    bool IsOpenBit3() const { return (m_openFlags & 8) != 0; }

    // Requests to the rewards service with the lesson's values; each answer
    // comes back through the matching Response_ operation. A student sends
    // its user key with the two list requests, a teacher does not.
    void Request_GiftList();
    void Request_OrnamentList();
    void Request_MyScore();
    void Request_CurrentOrnamentAndMedal();
    void Request_GiftInfo(int giftId);
    void Request_OrnamentInfo(int ornamentId);
    void Request_MedalInfo(int medalId);
    void Request_AccountMedalInfo(int accountMedalId);
    void Request_BuyAndGiveGift(int giftId);
    void Request_BuyAndUseOrnament(int ornamentId);
    void Request_UseOrnament(int ornamentId);
    void Request_ReportExcitingScore();
    void Request_SendLessonMedal();
    void Request_SendGiftMedal(int accountGiftId);

    // Observers of the service's answers. Registering the same object twice
    // returns its first id; an empty pointer gives -1.
    int RegisterItemsDataObserver(std::shared_ptr<ExcitationDataObsever> observer);
    void UnregisterItemsDataObserver(int id);

    // Each tells every registered observer, in id order, on the calling
    // thread, inside the observer lock: an observer may register or
    // unregister from its call (the running pass keeps its snapshot) but
    // must not wait for the user-interface thread, which takes the lock to
    // register. The two list notices queue the item pictures first.
    void Response_NotifyUpdateGiftList();
    void Response_NotifyUpdateOrnamentList();
    void Response_NotifyUpdateRemainCount();
    void Response_NotifyUpdateCurrentOrnament();
    void Response_NotifyUpdateCurrentMedal();
    void Response_NotifyUpdateGiftInfo(int id, bool success);
    void Response_NotifyUpdateOrnamentInfo(int id, bool success);
    void Response_NotifyUpdateMedalInfo(int id, bool success);
    void Response_NotifyBuyAndGiveGift(int id, bool success);
    void Response_NotifyBuyAndUseOrnament(int id, bool success);
    void Response_NotifyUseOrnament(int id, bool success);
    void Response_NotifyGetNewMedal(int medalId);
    void Response_NotifyReportExcitingScore(ExcitingScoreResult result);
    void Response_NotifyReportExcitingScore(double addScore, const std::wstring& description);
    void Response_NotifySendLessonMedal(int accountMedalId);
    void Response_NotifySendGiftMedal(int accountMedalId);
    void Response_NotifyExcitationOpenStatus(bool open);

private:
    CExcitationDataManager();

    // The registered observers at this moment, in id order.
    std::vector<std::shared_ptr<CExcitationObserverItemModel>> _SnapshotObservers() const;
    template <class Call>
    void _NotifyAll(Call call) const {
        std::vector<std::shared_ptr<CExcitationObserverItemModel>> snapshot = _SnapshotObservers();
        if (snapshot.empty()) {
            return;
        }
        std::lock_guard<std::recursive_mutex> guard(m_observerLock);
        for (const std::shared_ptr<CExcitationObserverItemModel>& item : snapshot) {
            std::shared_ptr<ExcitationDataObsever> observer = item->GetObserver();
            if (observer) {
                call(*observer);
            }
        }
    }
    // Starts the downloads of the pictures of every listed item that the
    // cache does not hold yet.
    template <class Model>
    void _QueuePictures(const std::map<int, std::shared_ptr<Model>>& items, int kind);
    ~CExcitationDataManager();

    // Lock order: observer, item, then the picture cache's.
    mutable std::recursive_mutex m_observerLock;
    std::map<int, std::shared_ptr<CExcitationObserverItemModel>> m_observers;
    int m_nextObserverId = 0;
    std::shared_ptr<ExcitationDataObsever> m_builtins[kBuiltinObserverCount];
    int m_builtinIds[kBuiltinObserverCount];

    // Guards the maps, lists, counters and users.
    mutable std::recursive_mutex m_itemLock;
    std::map<int, std::shared_ptr<GiftItemModel>> m_gifts;
    std::map<int, std::shared_ptr<OrnamentItemModel>> m_ornaments;
    std::map<int, std::shared_ptr<MedalItemModel>> m_medals;
    std::map<int, std::shared_ptr<CExcitationUserData>> m_users;
    std::vector<int> m_giftIds;
    std::vector<int> m_ornamentIds;
    int m_giftUseNum = 0;
    int m_giftMaxNum = 0;
    double m_remainCount = 0.0;
    std::atomic<int> m_openFlags{0};
};
