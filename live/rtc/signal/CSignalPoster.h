// A process-wide callback pointer of the IM channels: set by the channel,
// read by the SDK's callbacks on their threads. Clearing it waits for a
// post in progress, so that no post reaches a callback window after its
// channel has exited; a record with nowhere to go is freed.
#pragma once

#include <mutex>

#include "ISignalMsgCallBack.h"

class CSignalPoster {
public:
    explicit CSignalPoster(int signalType) : m_signalType(signalType) {}

    void Set(ISignalMsgCallBack* callback);
    bool IsSet();
    void Post(uint32_t message, WPARAM record);

private:
    int m_signalType;
    std::mutex m_lock;
    ISignalMsgCallBack* m_callback = nullptr;
};
