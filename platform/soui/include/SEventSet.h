// The events that one window offers, each with its subscribers.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "SEvents.h"

namespace SOUI {

// A subscriber answers true when it handled the event.
typedef std::function<bool(EventArgs*)> SlotFunctor;

template <class T>
SlotFunctor Subscriber(bool (T::*fn)(EventArgs*), T* obj) {
    return [fn, obj](EventArgs* e) { return (obj->*fn)(e); };
}

inline SlotFunctor Subscriber(bool (*fn)(EventArgs*)) {
    return SlotFunctor(fn);
}

class SEventSet {
public:
    // Registers an event number with its name; a second registration keeps
    // the first name and subscribers.
    void addEvent(int id, const wchar_t* name);
    void removeEvent(int id);
    bool isEventPresent(int id) const;
    SStringW GetEventName(int id) const;

    // False when the event is not registered: nothing is subscribed then.
    bool subscribeEvent(int id, const SlotFunctor& slot);
    // Removes every subscriber of the event.
    bool unsubscribeEvent(int id);

    // Calls every subscriber in subscription order; counts those that handled
    // it in args.handled. Nothing happens while the set is muted.
    void FireEvent(EventArgs& args);
    void setMutedState(bool muted) { m_muted = muted; }
    bool isMuted() const { return m_muted; }

private:
    struct EventSlot {
        SStringW name;
        std::vector<SlotFunctor> slots;
    };
    std::map<int, EventSlot> m_events;
    bool m_muted = false;
};

}  // namespace SOUI
