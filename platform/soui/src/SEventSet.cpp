#include "SEventSet.h"

namespace SOUI {

void SEventSet::addEvent(int id, const wchar_t* name) {
    if (m_events.count(id)) {
        return;
    }
    m_events[id].name = name ? name : L"";
}

void SEventSet::removeEvent(int id) {
    m_events.erase(id);
}

bool SEventSet::isEventPresent(int id) const {
    return m_events.count(id) != 0;
}

SStringW SEventSet::GetEventName(int id) const {
    auto it = m_events.find(id);
    return it == m_events.end() ? SStringW() : it->second.name;
}

bool SEventSet::subscribeEvent(int id, const SlotFunctor& slot) {
    auto it = m_events.find(id);
    if (it == m_events.end() || !slot) {
        return false;
    }
    it->second.slots.push_back(slot);
    return true;
}

bool SEventSet::unsubscribeEvent(int id) {
    auto it = m_events.find(id);
    if (it == m_events.end()) {
        return false;
    }
    it->second.slots.clear();
    return true;
}

void SEventSet::FireEvent(EventArgs& args) {
    if (m_muted) {
        return;
    }
    auto it = m_events.find(args.GetID());
    if (it == m_events.end()) {
        return;
    }
    // A subscriber may subscribe or unsubscribe while it runs: work on a copy.
    std::vector<SlotFunctor> slots = it->second.slots;
    for (auto& slot : slots) {
        if (slot(&args)) {
            ++args.handled;
        }
    }
}

}  // namespace SOUI
