// A CMyThread worker over a queue of items, newest first: the queue and the
// wake-up protocol that the speech and face workers share. Items are queued
// under the queue's critical section and wake the worker; after each item
// the worker wakes itself again while items are left.
#pragma once

#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

#include "CMyThread.h"

template <class TItem>
class CItemWorker : public CMyThread, public ThreadItemCallBack {
public:
    // Moves the newest queued item out; false when the queue is empty.
    bool PopNewest(TItem& item) {
        std::lock_guard<CCritSec> guard(m_queueLock);
        if (m_queue.empty()) {
            return false;
        }
        item = std::move(m_queue.back());
        m_queue.pop_back();
        return true;
    }

    // ThreadItemCallBack
    void OnThreadItemBegin(unsigned) override {}
    void OnThreadItemEnd(unsigned) override {
        if (_ItemCount() > 0) {
            Wake();
        }
    }

protected:
    CItemWorker() { m_pItemCallBack = this; }
    ~CItemWorker() override = default;

    void _Queue(TItem item) {
        {
            std::lock_guard<CCritSec> guard(m_queueLock);
            m_queue.push_back(std::move(item));
        }
        Wake();
    }

    size_t _ItemCount() {
        std::lock_guard<CCritSec> guard(m_queueLock);
        return m_queue.size();
    }

    // Empties the queue and hands back what it held.
    std::vector<TItem> _TakeAll() {
        std::vector<TItem> all;
        std::lock_guard<CCritSec> guard(m_queueLock);
        all.swap(m_queue);
        return all;
    }

private:
    std::vector<TItem> m_queue;
    CCritSec m_queueLock;
};
