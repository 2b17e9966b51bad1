// Event arguments of the UI library. Each event class carries its number
// (EventID) and uses its event name as class name.
#pragma once

#include "CSize.h"
#include "SObject.h"

namespace SOUI {

enum SEventIds {
    EVT_SIZE = 8104,
    EVT_SWND_CLICK = 8108,
    EVT_MOUSE_HOVER = 9000,
    EVT_MOUSE_LEAVE = 9001,
    EVT_CMD = 10000,
    EVT_CTXMENU = 10001,
    EVT_SETFOCUS = 10002,
    EVT_KILLFOCUS = 10003,
    EVT_VISIBLECHANGED = 10004,
    EVT_STATECHANGED = 10005,
    EVT_TAB_SELCHANGED = 11001,
    EVT_LV_SELCHANGING = 15100,
    EVT_LV_SELCHANGED = 15101,
    EVT_RE_NOTIFY = 16000,
};

class EventArgs : public SObject {
    SOUI_CLASS_NAME(EventArgs, SObject, L"eventargs")
public:
    explicit EventArgs(SObject* pSender);
    virtual int GetID() const = 0;

    int idFrom = 0;                 // id of the window that fired
    const wchar_t* nameFrom = L"";  // name of the window that fired
    SObject* sender = nullptr;
    bool bubbleUp = true;  // passed on to the host's event map when unhandled
    int handled = 0;       // subscribers that reported it handled
};

template <class T>
class TplEventArgs : public EventArgs {
public:
    explicit TplEventArgs(SObject* pSender) : EventArgs(pSender) {}
    int GetID() const override { return T::EventID; }
};

#define SOUI_EVENT_CLASS(theclass, id, evtname)         \
    SOUI_CLASS_NAME(theclass, SOUI::EventArgs, evtname) \
public:                                                 \
    enum { EventID = (id) };

// A click (the command of a button or any clickable window).
class EventCmd : public TplEventArgs<EventCmd> {
    SOUI_EVENT_CLASS(EventCmd, EVT_CMD, L"on_command")
public:
    explicit EventCmd(SObject* pSender) : TplEventArgs<EventCmd>(pSender) {}
};

class EventSwndMouseHover : public TplEventArgs<EventSwndMouseHover> {
    SOUI_EVENT_CLASS(EventSwndMouseHover, EVT_MOUSE_HOVER, L"on_mouse_hover")
public:
    explicit EventSwndMouseHover(SObject* pSender) : TplEventArgs<EventSwndMouseHover>(pSender) {}
};

class EventSwndMouseLeave : public TplEventArgs<EventSwndMouseLeave> {
    SOUI_EVENT_CLASS(EventSwndMouseLeave, EVT_MOUSE_LEAVE, L"on_mouse_leave")
public:
    explicit EventSwndMouseLeave(SObject* pSender) : TplEventArgs<EventSwndMouseLeave>(pSender) {}
};

// The window's size changed (raised by the layout).
class EventSwndSize : public TplEventArgs<EventSwndSize> {
    SOUI_EVENT_CLASS(EventSwndSize, EVT_SIZE, L"on_size")
public:
    explicit EventSwndSize(SObject* pSender) : TplEventArgs<EventSwndSize>(pSender) {}
    CSize szWnd;
};

// A mouse click on a window itself (not the command of a control); host
// windows' root views raise it.
class EventSwndClick : public TplEventArgs<EventSwndClick> {
    SOUI_EVENT_CLASS(EventSwndClick, EVT_SWND_CLICK, L"on_swnd_click")
public:
    explicit EventSwndClick(SObject* pSender) : TplEventArgs<EventSwndClick>(pSender) {}
};

class EventSwndVisibleChanged : public TplEventArgs<EventSwndVisibleChanged> {
    SOUI_EVENT_CLASS(EventSwndVisibleChanged, EVT_VISIBLECHANGED, L"on_visible_changed")
public:
    explicit EventSwndVisibleChanged(SObject* pSender) : TplEventArgs<EventSwndVisibleChanged>(pSender) {}
};

class EventTabSelChanged : public TplEventArgs<EventTabSelChanged> {
    SOUI_EVENT_CLASS(EventTabSelChanged, EVT_TAB_SELCHANGED, L"on_tab_sel_changed")
public:
    explicit EventTabSelChanged(SObject* pSender) : TplEventArgs<EventTabSelChanged>(pSender) {}
    int uOldSel = -1;
    int uNewSel = -1;
};

class EventLVSelChanging : public TplEventArgs<EventLVSelChanging> {
    SOUI_EVENT_CLASS(EventLVSelChanging, EVT_LV_SELCHANGING, L"on_listview_select_changing")
public:
    explicit EventLVSelChanging(SObject* pSender) : TplEventArgs<EventLVSelChanging>(pSender) {}
    int iOldSel = -1;
    int iNewSel = -1;
    BOOL bCancel = FALSE;
};

class EventLVSelChanged : public TplEventArgs<EventLVSelChanged> {
    SOUI_EVENT_CLASS(EventLVSelChanged, EVT_LV_SELCHANGED, L"on_listview_select_changed")
public:
    explicit EventLVSelChanged(SObject* pSender) : TplEventArgs<EventLVSelChanged>(pSender) {}
    int iOldSel = -1;
    int iNewSel = -1;
};

// Notification of an edit control; iNotify is EN_CHANGE when its text changed.
class EventRENotify : public TplEventArgs<EventRENotify> {
    SOUI_EVENT_CLASS(EventRENotify, EVT_RE_NOTIFY, L"on_richedit_notify")
public:
    explicit EventRENotify(SObject* pSender) : TplEventArgs<EventRENotify>(pSender) {}
    DWORD iNotify = 0;
    LPVOID pv = nullptr;
};

#ifndef EN_CHANGE
#define EN_CHANGE 0x0300
#endif

}  // namespace SOUI
