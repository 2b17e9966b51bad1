#include "CSignalMsgWnd.h"
#include "LiveAccess.h"

#include <memory>
#include <set>

#include "CLoginLogic.h"
#include "CSignalMsgMgr.h"
#include "Loglane.h"
#include "SControlCenter.h"
#include "SignalDefine.h"

namespace {

const char* const kClassName = "KESTRIN_LIVE_SIGNAL_CALLBACKWND";

std::mutex g_msgWndInstanceLock;
CSignalMsgWnd* g_msgWndInstance = nullptr;

// The callback windows of the process, so that the discard procedure frees
// only their messages: other windows use the same numbers.
std::mutex g_windowsLock;
std::set<HWND>& Windows() {
    static std::set<HWND>* windows = new std::set<HWND>();
    return *windows;
}

void DiscardEvent(HWND window, UINT message, WPARAM wParam, LPARAM) {
    {
        std::lock_guard<std::mutex> guard(g_windowsLock);
        if (Windows().count(window) == 0) {
            return;
        }
    }
    FreeSignalRecord(message, wParam);
}

void RegisterOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The records are addresses: no other process may post these to
        // the window, and queued ones that never arrive are freed.
        KesRegisterInProcessClass(L"KESTRIN_LIVE_SIGNAL_CALLBACKWND");
        for (UINT message :
             {WM_SIGNAL_LOGIN_SUCCESS, WM_SIGNAL_LOGOUT, WM_SIGNAL_LOGIN_FAILED, WM_SIGNAL_CHANNEL_JOIN,
              WM_SIGNAL_CHANNEL_JOIN_FAILED, WM_SIGNAL_SEND_ERROR, WM_SIGNAL_SEND_SUCCESS,
              WM_SIGNAL_INSTANT_RECEIVE, WM_SIGNAL_CHANNEL_RECEIVE, WM_SIGNAL_ERROR}) {
            KesSetDiscardProc(message, message, &DiscardEvent);
        }
    });
}

std::shared_ptr<CSignalMsgMgr> Manager() {
    CLoginLogic* login = LiveSession();
    return login != nullptr ? login->GetSignalMsgMgr() : nullptr;
}

template <typename T, typename Handler>
void Deliver(const std::shared_ptr<CSignalMsgMgr>& manager, Handler handler, LPARAM type, WPARAM record) {
    // The record is the manager's from here, freed when the handler is done.
    std::shared_ptr<T> owned(reinterpret_cast<T*>(record));
    if (!manager) {
        Loglane::ErrorLog("CSignalMsgWnd::WndProc: no signalling manager; the event is dropped");
        return;
    }
    ((*manager).*handler)(static_cast<int>(type), owned);
}

}  // namespace

CSignalMsgWnd* CSignalMsgWnd::CreateInstance() {
    std::lock_guard<std::mutex> guard(g_msgWndInstanceLock);
    if (g_msgWndInstance == nullptr) {
        g_msgWndInstance = new CSignalMsgWnd();
        g_msgWndInstance->Create();
    }
    return g_msgWndInstance;
}

CSignalMsgWnd* CSignalMsgWnd::GetInstance() {
    std::lock_guard<std::mutex> guard(g_msgWndInstanceLock);
    return g_msgWndInstance;
}

void CSignalMsgWnd::DestroyInstance() {
    CSignalMsgWnd* instance;
    {
        std::lock_guard<std::mutex> guard(g_msgWndInstanceLock);
        instance = g_msgWndInstance;
        g_msgWndInstance = nullptr;
    }
    if (instance != nullptr) {
        instance->Close();
        delete instance;
    }
}

bool CSignalMsgWnd::Create() {
    RegisterOnce();
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &CSignalMsgWnd::WndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1));
    wc.lpszClassName = kClassName;
    RegisterClassExA(&wc);  // a second registration fails harmlessly
    HWND hwnd = CreateWindowExA(0, kClassName, "", WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 200, 200, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    if (hwnd != nullptr) {
        std::lock_guard<std::mutex> guard(g_windowsLock);
        Windows().insert(hwnd);
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_hwnd = hwnd;
    }
    ShowWindow(hwnd, SW_HIDE);
    UpdateWindow(hwnd);
    return IsWindow(hwnd) != FALSE;
}

HWND CSignalMsgWnd::GetHwnd() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_hwnd;
}

void CSignalMsgWnd::Close() {
    HWND hwnd;
    {
        // Waits for a post in progress; later posts find no window.
        std::lock_guard<std::mutex> guard(m_lock);
        hwnd = m_hwnd;
        if (hwnd == nullptr || !IsWindow(hwnd)) {
            return;
        }
        m_hwnd = nullptr;
    }
    Loglane::InfoLog("CSignalMsgWnd::Close -> ::DestroyWindow");
    DestroyWindow(hwnd);  // frees the events still queued
    std::lock_guard<std::mutex> guard(g_windowsLock);
    Windows().erase(hwnd);
}

void CSignalMsgWnd::OnCallBack(uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (!IsSignalEvent(message)) {
        Loglane::ErrorLog("CSignalMsgWnd::OnCallBack: %u is no signalling event", message);
        return;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_hwnd == nullptr || !IsWindow(m_hwnd) || !PostMessageW(m_hwnd, message, wParam, lParam)) {
        FreeSignalRecord(message, wParam);
    }
}

LRESULT CALLBACK CSignalMsgWnd::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsSignalEvent(message)) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    std::shared_ptr<CSignalMsgMgr> manager = Manager();
    switch (message) {
        case WM_SIGNAL_LOGIN_SUCCESS:
            Deliver<KESTRIN::SignalLoginSuccess>(manager, &CSignalMsgMgr::onSignalLoginSuccess, lParam,
                                                 wParam);
            break;
        case WM_SIGNAL_LOGOUT:
            Deliver<KESTRIN::SignalLogout>(manager, &CSignalMsgMgr::onSignalLogout, lParam, wParam);
            break;
        case WM_SIGNAL_LOGIN_FAILED:
            Deliver<KESTRIN::SignalLoginFailed>(manager, &CSignalMsgMgr::onSignalLoginFailed, lParam, wParam);
            break;
        case WM_SIGNAL_CHANNEL_JOIN:
            Deliver<KESTRIN::SignalChannelJoin>(manager, &CSignalMsgMgr::onSignalChannelJoined, lParam,
                                                wParam);
            break;
        case WM_SIGNAL_CHANNEL_JOIN_FAILED:
            Deliver<KESTRIN::SignalChannelJoinFailed>(manager, &CSignalMsgMgr::onSignalChannelJoinFailed,
                                                      lParam, wParam);
            break;
        case WM_SIGNAL_SEND_ERROR:
            Deliver<KESTRIN::SignalMessageSendError>(manager, &CSignalMsgMgr::onMessageSendError, lParam,
                                                     wParam);
            break;
        case WM_SIGNAL_SEND_SUCCESS:
            Deliver<KESTRIN::SignalMessageSendSuccess>(manager, &CSignalMsgMgr::onMessageSendSuccess, lParam,
                                                       wParam);
            break;
        case WM_SIGNAL_INSTANT_RECEIVE:
            Deliver<KESTRIN::SignalMessageInstantReceive>(manager, &CSignalMsgMgr::onMessageInstantReceive,
                                                          lParam, wParam);
            break;
        case WM_SIGNAL_CHANNEL_RECEIVE:
            Deliver<KESTRIN::SignalMessageChannelReceive>(manager, &CSignalMsgMgr::onMessageChannelReceive,
                                                          lParam, wParam);
            break;
        case WM_SIGNAL_ERROR:
            Deliver<KESTRIN::SignalError>(manager, &CSignalMsgMgr::onSignalError, lParam, wParam);
            break;
        default:
            break;
    }
    return 0;
}
