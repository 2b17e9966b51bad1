// The session's outgoing queue, its sending thread, and the registry of
// handled message ids with its sweeping thread.
#include "CLoginLogic.h"
#include "LiveAccess.h"

#include <cJSON.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "CAgoraSignalInstance.h"
#include "CAgoraUser.h"
#include "CExcitationDataManager.h"
#include "CReportEncourageTimer.h"
#include "CUILogic.h"
#include "CWebRequest.h"
#include "ISignalMsgEventHandler.h"
#include "CAbstractTimer.h"
#include "SApplication.h"
#include "CMsgHandled.h"
#include "KesClock.h"

#include "CAppPaths.h"
#include "CConfigIni.h"
#include "CMediaEngineHolder.h"
#include "CSignalMsgMgr.h"
#include "CReportEncourageTimer.h"
#include "Loglane.h"
#include "RoleMsgReader.h"
#include "SControlCenter.h"
#include "StringHelper.h"
#include "SystemHelper.h"

// ---- outgoing queue --------------------------------------------------------

void CLoginLogic::ExitSignal() {
    // Both threads are joined before Exit, so the sender can't be inside SendMsg while signalling
    // is shut down. Don't call this from either thread: a thread can't join itself.
    _ClearWaitMsg();
    _StopMsgThreads();
    if (m_signalMsgMgr) {
        Loglane::InfoLog("Signal::Exit");
        m_signalMsgMgr->Exit();
    }
}

void CLoginLogic::SetMsgSinkForTesting(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> guard(m_queueLock);
    m_sink = std::move(sink);
}

// A second call finds m_sendThread joinable and changes nothing. The stop flag is not reset here,
// so while it is set, newly started threads leave their loops at once.
void CLoginLogic::StartMsgThreads() {
    std::lock_guard<std::mutex> guard(m_threadLock);
    if (m_sendThread.joinable() || m_leaving) {
        return;
    }
    m_sendThread = std::thread(&CLoginLogic::_SendMsgThread, this);
    m_clearThread = std::thread(&CLoginLogic::_ClearMsgHandledThread, this);
}

void CLoginLogic::_StopMsgThreads() {
    {
        // Setting the flag under the queue lock keeps it from changing between the sender's test
        // of its wait condition and its sleep, where the notify would be missed.
        std::lock_guard<std::mutex> guard(m_queueLock);
        m_stopThreads = true;
    }
    m_wake.notify_all();
    { std::lock_guard<std::mutex> guard(m_handledLock); }
    // The sweeper waits without a condition, so if this notify came too early, the join below
    // could last a whole sweep interval.
    m_sweepCv.notify_all();
    std::lock_guard<std::mutex> guard(m_threadLock);
    if (m_sendThread.joinable()) {
        m_sendThread.join();
    }
    if (m_clearThread.joinable()) {
        m_clearThread.join();
    }
}

// Takes ownership of text in either outcome, so the caller must not free it, even on false. It has
// to come from cJSON's allocator because it is released with cJSON_free.
bool CLoginLogic::_AddWaitMsg(char* text) {
    if (text == nullptr) {
        return false;
    }
    Loglane::InfoLog("CLoginLogic::_AddWaitMsg\n");
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        if (m_stopThreads) {
            // Leaving: nothing more goes out.
            cJSON_free(text);
            return false;
        }
        m_waitMsgs.push_back(text);
    }
    m_wake.notify_one();
    return true;
}

// Consumes the tree as well. If printing fails, the null text makes _AddWaitMsg return false.
bool CLoginLogic::_AddWaitJson(cJSON* json) {
    if (json == nullptr) {
        return false;
    }
    char* text = cJSON_PrintUnformatted(json);
    cJSON_Delete(json);
    return _AddWaitMsg(text);
}

// Hands the front text to the caller, who must release it with cJSON_free. The sender pops inline
// instead, as it already holds this non-recursive lock.
char* CLoginLogic::_PopWaitMsg() {
    std::lock_guard<std::mutex> guard(m_queueLock);
    if (m_waitMsgs.empty()) {
        return nullptr;
    }
    char* text = m_waitMsgs.front();
    m_waitMsgs.pop_front();
    return text;
}

void CLoginLogic::_ClearWaitMsg() {
    std::lock_guard<std::mutex> guard(m_queueLock);
    for (char* text : m_waitMsgs) {
        cJSON_free(text);
    }
    m_waitMsgs.clear();
}

size_t CLoginLogic::GetQueuedCount() {
    std::lock_guard<std::mutex> guard(m_queueLock);
    return m_waitMsgs.size();
}

// Holds m_queueLock except during the hand-over, so other threads can queue messages while a slow
// send runs.
void CLoginLogic::_SendMsgThread() {
    bool sentBefore = false;
    uint64_t lastSend = 0;
    std::unique_lock<std::mutex> lock(m_queueLock);
    while (!m_stopThreads && !m_leaving) {
        if (m_waitMsgs.empty()) {
            // The idle sender also looks again every two seconds.
            m_wake.wait_for(lock, KesClock::ToReal(2000),
                            [this] { return m_stopThreads.load() || !m_waitMsgs.empty(); });
            continue;
        }
        char* text = m_waitMsgs.front();
        m_waitMsgs.pop_front();
        // At least 100 ms between two sends; leaving cuts the wait short.
        for (;;) {
            uint64_t now = KesClock::NowMs();
            // If the last send ended at 5000 and it is now 5030, 70 ms remain. A newly queued
            // message wakes the wait, but its condition only accepts stopping, so the gap is kept.
            // The first send goes out at once.
            if (!sentBefore || now - lastSend >= 100 || m_stopThreads || m_leaving) {
                break;
            }
            m_wake.wait_for(lock, KesClock::ToReal(100 - (now - lastSend)),
                            [this] { return m_stopThreads.load(); });
        }
        // This text has already left the queue, so _ClearWaitMsg can't reach it and it must be
        // freed here.
        if (m_stopThreads || m_leaving) {
            cJSON_free(text);
            break;
        }
        sentBefore = true;
        // Local copies let the hand-over run unlocked, and the shared pointer keeps the manager
        // alive until it ends.
        std::function<void(const std::string&)> sink = m_sink;
        std::shared_ptr<CSignalMsgMgr> manager = m_signalMsgMgr;
        lock.unlock();
        std::string copy(text);
        if (sink) {
            sink(copy);
        } else if (manager) {
            manager->SendMsg(copy);
        }
        Loglane::InfoLog("CLoginLogic::_SendMsgThread[%s]\n", text);
        cJSON_free(text);
        // The gap counts from the end of this send, so two sends are never
        // closer than 100 ms however long the hand-over took.
        lastSend = KesClock::NowMs();
        lock.lock();
    }
}

// ---- handled-message registry ---------------------------------------------

void CLoginLogic::_ClearMsgHandledThread() {
    bool sweptBefore = false;
    uint64_t lastSweep = 0;
    std::unique_lock<std::mutex> lock(m_handledLock);
    for (;;) {
        // The stop flag is set before the wake-up passes through this lock,
        // so no wake-up is lost.
        if (m_leaving || m_stopThreads) {
            break;
        }
        uint64_t now = KesClock::NowMs();
        // The first sweep runs immediately. After a sweep at 10000, a wake-up at 25000 leaves
        // 15000 ms to wait; an early wake-up merely recomputes the remainder.
        if (sweptBefore && now - lastSweep < 30000) {
            m_sweepCv.wait_for(lock, KesClock::ToReal(30000 - (now - lastSweep)));
            continue;
        }
        sweptBefore = true;
        lastSweep = now;
        // _ClearExpiredMsgHandled takes the same non-recursive lock, so it must be released first.
        lock.unlock();
        int removed = _ClearExpiredMsgHandled();
        if (removed > 0) {
            Loglane::InfoLog("CLoginLogic::_ClearMsgHandledThread[count = %d]\n", removed);
        }
        lock.lock();
        ++m_sweeps;
        m_sweepCv.notify_all();
    }
}

int CLoginLogic::_ClearExpiredMsgHandled() {
    std::lock_guard<std::mutex> guard(m_handledLock);
    uint64_t now = KesClock::NowMs();
    int removed = 0;
    for (auto it = m_handled.begin(); it != m_handled.end();) {
        if (it->second->IsExpired(now)) {
            it = m_handled.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    return removed;
}

// Returns the current count on timeout too, so the caller has to compare it with the requested
// one.
uint64_t CLoginLogic::WaitForSweeps(uint64_t count, uint64_t timeoutMs) {
    std::unique_lock<std::mutex> lock(m_handledLock);
    m_sweepCv.wait_for(lock, KesClock::ToReal(timeoutMs), [&] { return m_sweeps >= count; });
    return m_sweeps;
}

// The caller must hold m_handledLock; an unknown id gives null.
std::shared_ptr<CMsgHandled> CLoginLogic::_GetMsgHandledLocked(const std::string& msgId) {
    auto it = m_handled.find(msgId);
    return it == m_handled.end() ? nullptr : it->second;
}

// Lookup and insertion share one lock, so two threads bringing the same id can't both get false.
// Presence alone decides: an expired id still counts as handled until a sweep removes it.
bool CLoginLogic::CheckMsgHandled(const std::string& msgId) {
    std::lock_guard<std::mutex> guard(m_handledLock);
    if (_GetMsgHandledLocked(msgId)) {
        // Not refreshed: the id expires ten minutes after its first arrival.
        return true;
    }
    m_handled[msgId] = std::make_shared<CMsgHandled>(msgId, KesClock::NowMs(), m_handledLifetimeMs);
    return false;
}
