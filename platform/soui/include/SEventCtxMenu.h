// The context-menu event of a control (a right click on it) and the edit
// messages that choose which notifications an edit box sends.
#pragma once

#include "CPoint.h"
#include "SEvents.h"

#ifndef EM_GETEVENTMASK
#define EM_GETEVENTMASK (WM_USER + 59)
#endif
#ifndef EM_SETEVENTMASK
#define EM_SETEVENTMASK (WM_USER + 69)
#endif
#ifndef ENM_CHANGE
#define ENM_CHANGE 0x00000001
#endif

namespace SOUI {

// Raised before a control shows its context menu; a subscriber that sets
// bCancel keeps the menu from showing.
class EventCtxMenu : public TplEventArgs<EventCtxMenu> {
    SOUI_EVENT_CLASS(EventCtxMenu, EVT_CTXMENU, L"on_context_menu")
public:
    explicit EventCtxMenu(SObject* pSender) : TplEventArgs<EventCtxMenu>(pSender) {}
    CPoint pt;
    BOOL bCancel = FALSE;
};

}  // namespace SOUI
