// Hands frames from the network thread to a media thread: one slot per
// stream (sender and track), the newest frame wins; the media thread
// decodes and calls the frame callback (the SDK's thread for frames).
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "VideoFrames.h"

namespace KesRtcNet {

class CVideoReceiver {
public:
    using FrameCallback = std::function<void(const std::string& stream, const SDecodedFrame& frame)>;

    explicit CVideoReceiver(FrameCallback callback);
    ~CVideoReceiver();
    CVideoReceiver(const CVideoReceiver&) = delete;
    CVideoReceiver& operator=(const CVideoReceiver&) = delete;

    // From the network thread.
    void Push(const std::string& stream, std::string payload);
    // Forget what is waiting for a stream (it was switched off).
    void Drop(const std::string& stream);
    void Stop();

private:
    void _Run();

    FrameCallback m_callback;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<std::string, std::string> m_pending;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace KesRtcNet
