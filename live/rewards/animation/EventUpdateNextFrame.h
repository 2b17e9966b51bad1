// The frame event that the multimedia timer thread hands to the user-interface
// thread through the notify centre. It carries the address of the player it is
// meant for, which the players' slots compare and never follow.
#pragma once

#include "SEvents.h"

class CApngAniPlayer;

#define EVT_UPDATE_NEXT_FRAME 10010002

class EventUpdateNextFrame : public SOUI::TplEventArgs<EventUpdateNextFrame> {
    SOUI_EVENT_CLASS(EventUpdateNextFrame, EVT_UPDATE_NEXT_FRAME, L"on_event_update_next_frame")
public:
    explicit EventUpdateNextFrame(SOUI::SObject* pSender)
        : SOUI::TplEventArgs<EventUpdateNextFrame>(pSender) {}
    const CApngAniPlayer* pTarget = nullptr;
};
