#include "CMyThread.h"

#include "KesThread.h"

CMyThread::CMyThread() = default;

CMyThread::~CMyThread() {
    Stop();
}

void CMyThread::Start() {
    std::lock_guard<std::mutex> guard(m_wakeLock);
    if (m_thread.joinable() || m_nStop != 0) {
        return;
    }
    m_thread = std::thread(&CMyThread::ThreadProc, this);
}

int CMyThread::Wake() {
    std::lock_guard<std::mutex> guard(m_wakeLock);
    if (m_nState != STATE_IDLE) {
        return m_nState;
    }
    m_nState = STATE_BUSY;
    m_wakeEvent.notify_one();
    return STATE_IDLE;
}

int CMyThread::GetState() const {
    std::lock_guard<std::mutex> guard(m_wakeLock);
    return m_nState;
}

void CMyThread::SetState(int state) {
    std::lock_guard<std::mutex> guard(m_wakeLock);
    m_nState = state;
    if (state == STATE_BUSY) {
        m_wakeEvent.notify_one();
    }
}

unsigned CMyThread::GetThreadId() const {
    std::lock_guard<std::mutex> guard(m_wakeLock);
    return m_threadId;
}

bool CMyThread::IsRunning() const {
    std::lock_guard<std::mutex> guard(m_wakeLock);
    return m_thread.joinable() && m_nStop == 0;
}

bool CMyThread::IsStopping() const {
    std::lock_guard<std::mutex> guard(m_wakeLock);
    return m_nStop != 0;
}

void CMyThread::Stop() {
    std::thread thread;
    {
        std::lock_guard<std::mutex> guard(m_wakeLock);
        m_nState = STATE_STOPPING;
        m_nStop = 1;
        m_wakeEvent.notify_all();
        thread.swap(m_thread);
    }
    if (!thread.joinable()) {
        return;
    }
    if (thread.get_id() == std::this_thread::get_id()) {
        // Torn down from its own item: the loop ends as soon as the item returns.
        thread.detach();
        return;
    }
    thread.join();
}

void CMyThread::ThreadProc() {
    unsigned threadId = static_cast<unsigned>(KesThread::CurrentId());
    {
        std::lock_guard<std::mutex> guard(m_wakeLock);
        m_threadId = threadId;
    }
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(m_wakeLock);
            m_wakeEvent.wait(guard, [this] { return m_nStop != 0 || m_nState == STATE_BUSY; });
            if (m_nStop != 0) {
                break;
            }
        }
        if (m_pItemCallBack != nullptr) {
            m_pItemCallBack->OnThreadItemBegin(threadId);
        }
        m_threadSection.Lock();
        ProcessItem();
        {
            std::lock_guard<std::mutex> guard(m_wakeLock);
            if (m_nState == STATE_BUSY) {
                m_nState = STATE_IDLE;
            }
        }
        m_threadSection.Unlock();
        if (m_pItemCallBack != nullptr) {
            m_pItemCallBack->OnThreadItemEnd(threadId);
        }
    }
}
