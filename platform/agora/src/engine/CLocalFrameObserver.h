// The media engine's one observer of the own camera's pictures, handed each
// picture as I420 on the capture thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "IAgoraRtcEngine.h"
#include "VideoFrames.h"

namespace KesAgora {

class CLocalFrameObserver {
public:
    void Register(agora::media::IVideoFrameObserver* observer);
    // Converts and hands over `picture` when an observer is registered.
    void Observe(const KesRtcNet::Picture& picture);

private:
    // Held while a picture is handed over: an observer taken away is never
    // called again once Register returns.
    std::mutex m_observerLock;
    agora::media::IVideoFrameObserver* m_frameObserver = nullptr;
    std::vector<uint8_t> m_i420;  // under m_observerLock
};

}  // namespace KesAgora
