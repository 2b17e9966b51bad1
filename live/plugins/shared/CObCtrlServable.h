// The subject side of a tab container: the observers it tells the selected
// id. Observers are not owned; a subject and an observer that go forget each
// other (user-interface thread only).
#pragma once

#include <set>

#include "IObCtrlServer.h"

namespace KESTRIN {

class CObCtrlServable {
public:
    CObCtrlServable() = default;
    virtual ~CObCtrlServable();
    CObCtrlServable(const CObCtrlServable&) = delete;
    CObCtrlServable& operator=(const CObCtrlServable&) = delete;

    // A second insertion of the same observer changes nothing; null is ignored.
    void AddObserver(IObCtrlServer* observer);
    void RemoveObserver(IObCtrlServer* observer);
    // OnCtrlSelected(id) on every observer, in pointer order.
    void NotifyAll(int id);
    bool HasObserver(IObCtrlServer* observer) const { return m_observers.count(observer) != 0; }

private:
    std::set<IObCtrlServer*> m_observers;
};

}  // namespace KESTRIN
