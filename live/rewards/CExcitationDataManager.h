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
    static void DestroyForTest();

    // Registers the built-in observers once each.
    void Init();
    // Empties the registry of item-data observers.
    void ClearItemsDataObservers();

    // Item-data observers; the id is -1 when nothing was registered.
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
    // thread.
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
    void Response_NotifyReportExcitingScore(double addScore, const std::wstring& description);
    void Response_NotifySendLessonMedal(int accountMedalId);
    void Response_NotifySendGiftMedal(int accountMedalId);
    void Response_NotifyExcitationOpenStatus(bool open);

private:
    CExcitationDataManager();

    // The registered observers at this moment; they are called outside the
    // lock, so that an observer may register or unregister from its call.
    std::vector<std::shared_ptr<ExcitationDataObsever>> _SnapshotObservers() const;
    template <class Call>
    void _NotifyAll(Call call) const {
        for (const std::shared_ptr<ExcitationDataObsever>& observer : _SnapshotObservers()) {
            call(*observer);
        }
    }
    ~CExcitationDataManager();

    mutable std::recursive_mutex m_lock;
    std::map<int, Observer> m_itemsDataObservers;
    int m_nextObserverId = 1;
    int m_builtinIds[kBuiltinObserverCount];

    mutable std::mutex m_itemLock;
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

    mutable std::mutex m_observerLock;
    std::map<int, std::shared_ptr<ExcitationDataObsever>> m_observers;
    int m_nextDataObserverId = 0;
};
