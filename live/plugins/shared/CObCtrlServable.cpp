#include "CObCtrlServable.h"

#include <vector>

namespace KESTRIN {

IObCtrlServer::~IObCtrlServer() {
    for (CObCtrlServable* subject : std::set<CObCtrlServable*>(m_subjects)) {
        subject->RemoveObserver(this);
    }
}

CObCtrlServable::~CObCtrlServable() {
    for (IObCtrlServer* observer : m_observers) {
        observer->m_subjects.erase(this);
    }
}

void CObCtrlServable::AddObserver(IObCtrlServer* observer) {
    if (observer == nullptr) {
        return;
    }
    m_observers.insert(observer);
    observer->m_subjects.insert(this);
}

void CObCtrlServable::RemoveObserver(IObCtrlServer* observer) {
    if (observer == nullptr) {
        return;
    }
    m_observers.erase(observer);
    observer->m_subjects.erase(this);
}

void CObCtrlServable::NotifyAll(int id) {
    // An observer may unbind while it is told: walk a copy, skipping those
    // that left meanwhile.
    std::vector<IObCtrlServer*> observers(m_observers.begin(), m_observers.end());
    for (IObCtrlServer* observer : observers) {
        if (m_observers.count(observer) != 0) {
            observer->OnCtrlSelected(id);
        }
    }
}

}  // namespace KESTRIN
