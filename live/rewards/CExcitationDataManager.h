// The rewards model of the lesson: users' reward data, item models and the
// observers that windows register to hear about changes. One per process,
// made by the start-up code once the notify centre exists.
#pragma once

#include <functional>
#include <map>
#include <mutex>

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

private:
    CExcitationDataManager();
    ~CExcitationDataManager();

    mutable std::recursive_mutex m_lock;
    std::map<int, Observer> m_itemsDataObservers;
    int m_nextObserverId = 1;
    int m_builtinIds[kBuiltinObserverCount];
};
