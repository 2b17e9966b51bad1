// The events a browser window fires on itself for its owners. Each uses its
// event name as class name, so a subscriber can test the class by name.
#pragma once

#include <cstdint>
#include <string>

#include "SEvents.h"
#include "windows.h"

namespace KESTRIN {

enum CefWndEventIds {
    EVT_WEBVIEW_NOTIFY = 10000900,
    EVT_UPDATE_NOTIFY = 10000901,
    EVT_DOWN_CANCLE = 10000902,
    EVT_TRAN_URL = 10000903,  // registered, never fired
    EVT_TITLE_CHANGE = 10000904,
    EVT_PLAYER_END = 10000906,
    EVT_WEBLOAD_END = 10000907,
};

class EventWebViewNotify : public SOUI::TplEventArgs<EventWebViewNotify> {
    SOUI_EVENT_CLASS(EventWebViewNotify, EVT_WEBVIEW_NOTIFY, L"on_webview_notify")
public:
    explicit EventWebViewNotify(SOUI::SObject* sender) : TplEventArgs<EventWebViewNotify>(sender) {}
    SOUI::SStringW name;
    SOUI::SStringW data;
    HWND hWnd = nullptr;
};

class EventUpdateNotify : public SOUI::TplEventArgs<EventUpdateNotify> {
    SOUI_EVENT_CLASS(EventUpdateNotify, EVT_UPDATE_NOTIFY, L"on_update_notify")
public:
    explicit EventUpdateNotify(SOUI::SObject* sender) : TplEventArgs<EventUpdateNotify>(sender) {}
    // A download's progress as the browser reports it (sizes in MB, speed in
    // bytes per second), fired on the calling thread by the window showing it.
    EventUpdateNotify(SOUI::SObject* sender, const wchar_t* path, int64_t totalMb, int64_t percent,
                      float speed, int64_t receivedMb, bool complete, HWND hWnd)
        : TplEventArgs<EventUpdateNotify>(sender),
          path(path != nullptr ? path : L""),
          totalMb(totalMb),
          receivedMb(receivedMb),
          speedMb(speed / 1048576.0f),
          percent(percent),
          complete(complete),
          threadId(GetCurrentThreadId()),
          hWnd(hWnd) {}
    std::wstring path;
    int64_t totalMb = 0;
    int64_t receivedMb = 0;
    float speedMb = 0;
    int64_t percent = 0;
    bool complete = false;
    unsigned long threadId = 0;
    HWND hWnd = nullptr;
    void* window = nullptr;
};

class EventDownCancle : public SOUI::TplEventArgs<EventDownCancle> {
    SOUI_EVENT_CLASS(EventDownCancle, EVT_DOWN_CANCLE, L"on_dwn_cancle")
public:
    explicit EventDownCancle(SOUI::SObject* sender) : TplEventArgs<EventDownCancle>(sender) {}
    bool cancelled = true;
};

class EventTitleChange : public SOUI::TplEventArgs<EventTitleChange> {
    SOUI_EVENT_CLASS(EventTitleChange, EVT_TITLE_CHANGE, L"on_title_change")
public:
    explicit EventTitleChange(SOUI::SObject* sender) : TplEventArgs<EventTitleChange>(sender) {}
    std::wstring title;
};

class EventPlayerEnd : public SOUI::TplEventArgs<EventPlayerEnd> {
    SOUI_EVENT_CLASS(EventPlayerEnd, EVT_PLAYER_END, L"on_player_end")
public:
    explicit EventPlayerEnd(SOUI::SObject* sender) : TplEventArgs<EventPlayerEnd>(sender) {}
    bool flag = false;
};

class EventWebLoadEnd : public SOUI::TplEventArgs<EventWebLoadEnd> {
    SOUI_EVENT_CLASS(EventWebLoadEnd, EVT_WEBLOAD_END, L"on_webload_end")
public:
    explicit EventWebLoadEnd(SOUI::SObject* sender) : TplEventArgs<EventWebLoadEnd>(sender) {}
    bool success = false;
    HWND hWnd = nullptr;
    int code = 0;
};

}  // namespace KESTRIN
