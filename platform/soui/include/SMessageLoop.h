// The message loop of a UI thread: takes posted messages, lets filters see
// them first, dispatches them, and runs the idle step whenever the queue
// runs empty. Nested loops (modal dialogs) run on the same thread.
#pragma once

#include <vector>

#include "SouiDefs.h"

namespace SOUI {

struct IMessageFilter {
    virtual ~IMessageFilter() = default;
    // TRUE when the message was consumed and must not be dispatched.
    virtual BOOL PreTranslateMessage(MSG* pMsg) = 0;
};

struct IIdleHandler {
    virtual ~IIdleHandler() = default;
    virtual BOOL OnIdle() = 0;
};

class SMessageLoop {
public:
    SMessageLoop() = default;
    virtual ~SMessageLoop() = default;
    SMessageLoop(const SMessageLoop&) = delete;
    SMessageLoop& operator=(const SMessageLoop&) = delete;

    BOOL AddMessageFilter(IMessageFilter* pMessageFilter);
    BOOL RemoveMessageFilter(IMessageFilter* pMessageFilter);
    BOOL AddIdleHandler(IIdleHandler* pIdleHandler);
    BOOL RemoveIdleHandler(IIdleHandler* pIdleHandler);

    // Runs until WM_QUIT (answers its exit code) or Quit (answers 0).
    int Run();
    // Ends this loop after the message being handled; callable from any
    // handler on the loop's thread.
    void Quit();
    BOOL IsRunning() const { return m_bRunning; }

    // The idle step: runs the idle handlers. Answers TRUE to be called again
    // before the next wait, FALSE to wait for the next message.
    virtual BOOL OnIdle(int nIdleCount);
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual void OnMsg(LPMSG pMsg);
    // Messages after which the idle step runs again (not paint or timer).
    static BOOL IsIdleMessage(MSG* pMsg);

protected:
    std::vector<IMessageFilter*> m_aMsgFilter;
    std::vector<IIdleHandler*> m_aIdleHandler;
    MSG m_msg{};
    BOOL m_bRunning = FALSE;
    BOOL m_bQuit = FALSE;
};

}  // namespace SOUI
