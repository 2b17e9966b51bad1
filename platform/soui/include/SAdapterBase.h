// Base of list-view adapters: keeps the views that watch it and tells them
// when the data or one row changed.
#pragma once

#include <algorithm>
#include <vector>

#include "ILvAdapter.h"
#include "TObjRefImpl.h"

namespace SOUI {

// Observers are kept as plain pointers and not owned, so each must unregister before it is
// destroyed.
class SAdapterBase : public TObjRefImpl<ILvAdapter> {
public:
    void registerDataSetObserver(ILvDataSetObserver* observer) override {
        // Null and repeated registrations are ignored, so an observer gets each notification once.
        if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end()) {
            m_observers.push_back(observer);
        }
    }
    void unregisterDataSetObserver(ILvDataSetObserver* observer) override {
        m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
    }
    void notifyDataSetChanged() {
        // Loops over a copy, because a callback may register or unregister observers and that
        // would invalidate iterators into m_observers. One removed during the pass is still called
        // in it.
        for (ILvDataSetObserver* o : std::vector<ILvDataSetObserver*>(m_observers)) {
            o->onChanged();
        }
    }
    void notifyDataSetInvalidated() {
        for (ILvDataSetObserver* o : std::vector<ILvDataSetObserver*>(m_observers)) {
            o->onInvalidated();
        }
    }
    void notifyItemDataChanged(int iItem) {
        for (ILvDataSetObserver* o : std::vector<ILvDataSetObserver*>(m_observers)) {
            o->OnItemChanged(iItem);
        }
    }

private:
    std::vector<ILvDataSetObserver*> m_observers;
};

}  // namespace SOUI
