// The notify centre's event set.
#include "SNotifyCenter.h"

namespace SOUI {

// Adding an id that is already present keeps its name and its subscribers.
void SNotifyCenter::addEvent(int id, const wchar_t* name) {
    if (!m_events.count(id)) {
        m_events[id].name = name ? name : L"";
    }
}

// The event's subscribers go with it.
void SNotifyCenter::removeEvent(int id) {
    m_events.erase(id);
}

bool SNotifyCenter::isEventPresent(int id) const {
    return m_events.count(id) != 0;
}

// The event must have been added first; an unknown id or an empty slot is refused.
bool SNotifyCenter::subscribeEvent(int id, const SlotFunctor& slot, const void* owner) {
    auto it = m_events.find(id);
    if (it == m_events.end() || !slot) {
        return false;
    }
    it->second.slots.emplace_back(owner, slot);
    return true;
}

// Removes every slot of the owner, and returns false if it had none.
bool SNotifyCenter::unsubscribeEvent(int id, const void* owner) {
    auto it = m_events.find(id);
    if (it == m_events.end()) {
        return false;
    }
    auto& slots = it->second.slots;
    const size_t before = slots.size();
    for (auto s = slots.begin(); s != slots.end();) {
        s = s->first == owner ? slots.erase(s) : s + 1;
    }
    return slots.size() != before;
}

void SNotifyCenter::FireEventSync(EventArgs& evt) {
    auto it = m_events.find(evt.GetID());
    if (it == m_events.end()) {
        return;
    }
    // A subscriber may unsubscribe others (or itself) while the event runs:
    // each owner is looked up again before it is called.
    std::vector<const void*> owners;
    for (const auto& s : it->second.slots) {
        owners.push_back(s.first);
    }
    for (const void* owner : owners) {
        // A subscriber may also have removed the event itself, which ends the run.
        auto cur = m_events.find(evt.GetID());
        if (cur == m_events.end()) {
            return;
        }
        SlotFunctor slot;
        for (const auto& s : cur->second.slots) {
            if (s.first == owner) {
                // The slot is copied, so it stays valid if its own call changes the list.
                slot = s.second;
                break;
            }
        }
        if (slot && slot(&evt)) {
            // Counts the slots that returned true; a handled event still goes on to the remaining
            // owners.
            ++evt.handled;
        }
    }
}

// The lambda shares ownership of the event and so keeps it alive until the UI thread runs it. TRUE
// means queued, not handled.
BOOL SNotifyCenter::FireEventAsync(std::shared_ptr<EventArgs> evt) {
    if (!evt) {
        return FALSE;
    }
    return RunOnUIAsync([this, evt] { FireEventSync(*evt); });
}

}  // namespace SOUI
