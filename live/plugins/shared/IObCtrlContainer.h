// The id-keyed items of a tab container (not owned). Registering an item
// under a taken id orphans the one there (its id becomes -1).
#pragma once

#include <map>

namespace KESTRIN {

template <class T>
class IObCtrlContainer {
public:
    IObCtrlContainer() = default;
    virtual ~IObCtrlContainer() { m_items.clear(); }
    IObCtrlContainer(const IObCtrlContainer&) = delete;
    IObCtrlContainer& operator=(const IObCtrlContainer&) = delete;

    void AddItem(int id, T* item) {
        auto it = m_items.find(id);
        if (it != m_items.end() && it->second != item && it->second != nullptr) {
            it->second->SetId(-1);
        }
        m_items[id] = item;
        if (item != nullptr) {
            item->SetId(id);
        }
    }
    T* FindItem(int id) const {
        auto it = m_items.find(id);
        return it == m_items.end() ? nullptr : it->second;
    }
    const std::map<int, T*>& GetItems() const { return m_items; }

protected:
    std::map<int, T*> m_items;
};

}  // namespace KESTRIN
