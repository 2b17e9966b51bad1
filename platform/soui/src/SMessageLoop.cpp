/*
 * Pumps the calling thread's messages until Quit is called or WM_QUIT arrives. Run calls the idle
 * handlers when the queue is empty, then takes a message, offers it to the filters and dispatches
 * it if none claims it. Filters and idle handlers are kept as raw pointers, so their owners must
 * remove them before destroying them.
 */
#include "SMessageLoop.h"

#include <algorithm>

namespace SOUI {

// A filter added twice is called twice, and each removal takes out one entry.
BOOL SMessageLoop::AddMessageFilter(IMessageFilter* pMessageFilter) {
    if (!pMessageFilter) {
        return FALSE;
    }
    m_aMsgFilter.push_back(pMessageFilter);
    return TRUE;
}

BOOL SMessageLoop::RemoveMessageFilter(IMessageFilter* pMessageFilter) {
    auto it = std::find(m_aMsgFilter.begin(), m_aMsgFilter.end(), pMessageFilter);
    if (it == m_aMsgFilter.end()) {
        return FALSE;
    }
    m_aMsgFilter.erase(it);
    return TRUE;
}

BOOL SMessageLoop::AddIdleHandler(IIdleHandler* pIdleHandler) {
    if (!pIdleHandler) {
        return FALSE;
    }
    m_aIdleHandler.push_back(pIdleHandler);
    return TRUE;
}

BOOL SMessageLoop::RemoveIdleHandler(IIdleHandler* pIdleHandler) {
    auto it = std::find(m_aIdleHandler.begin(), m_aIdleHandler.end(), pIdleHandler);
    if (it == m_aIdleHandler.end()) {
        return FALSE;
    }
    m_aIdleHandler.erase(it);
    return TRUE;
}

// FALSE tells Run that idle work is done, so the handlers run once per quiet spell.
BOOL SMessageLoop::OnIdle(int /*nIdleCount*/) {
    // Copy: a handler may remove itself.
    std::vector<IIdleHandler*> handlers = m_aIdleHandler;
    for (IIdleHandler* h : handlers) {
        h->OnIdle();
    }
    return FALSE;
}

// The newest filter is asked first, and the first TRUE stops the message. The walk uses a copy, so
// a filter removed meanwhile may still be called and must stay alive until the walk ends.
BOOL SMessageLoop::PreTranslateMessage(MSG* pMsg) {
    std::vector<IMessageFilter*> filters = m_aMsgFilter;
    for (auto it = filters.rbegin(); it != filters.rend(); ++it) {
        if ((*it)->PreTranslateMessage(pMsg)) {
            return TRUE;
        }
    }
    return FALSE;
}

void SMessageLoop::OnMsg(LPMSG pMsg) {
    if (!PreTranslateMessage(pMsg)) {
        TranslateMessage(pMsg);
        DispatchMessageW(pMsg);
    }
}

// These messages come so often that idle work after each of them would run almost constantly.
BOOL SMessageLoop::IsIdleMessage(MSG* pMsg) {
    switch (pMsg->message) {
        case WM_MOUSEMOVE:
        case WM_PAINT:
        case WM_TIMER:
            return FALSE;
        default:
            return TRUE;
    }
}

// Call it on the loop's own thread: the wake-up message goes to the queue of the calling thread.
void SMessageLoop::Quit() {
    if (!m_bRunning) {
        return;
    }
    m_bQuit = TRUE;
    // Wake the loop if it is waiting for a message.
    PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
}

// Returns the exit code carried by WM_QUIT, or 0 after Quit.
int SMessageLoop::Run() {
    BOOL bDoIdle = TRUE;
    int nIdleCount = 0;
    m_bRunning = TRUE;
    m_bQuit = FALSE;
    int exitCode = 0;
    for (;;) {
        // PM_NOREMOVE only looks; the message stays queued for GetMessageW below.
        while (bDoIdle && !m_bQuit && !PeekMessageW(&m_msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(nIdleCount++)) {
                bDoIdle = FALSE;
            }
        }
        if (m_bQuit) {
            break;
        }
        BOOL bRet = GetMessageW(&m_msg, nullptr, 0, 0);
        if (bRet == -1) {
            continue;
        }
        if (!bRet) {
            exitCode = static_cast<int>(m_msg.wParam);
            break;
        }
        OnMsg(&m_msg);
        if (m_bQuit) {
            break;
        }
        if (IsIdleMessage(&m_msg)) {
            bDoIdle = TRUE;
            nIdleCount = 0;
        }
    }
    m_bRunning = FALSE;
    m_bQuit = FALSE;
    return exitCode;
}

}  // namespace SOUI
