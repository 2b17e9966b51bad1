// Hands frames from the network thread to a media thread, in the order they
// came. Each stream (sender and track) holds a few frames at most: when the
// decoder falls behind, a stream's oldest frame gives way to its newest, so
// a burst is rendered whole and a slow decoder still shows the latest
// picture. The media thread decodes and calls the frame callback (the SDK's
// thread for frames).
#pragma once

#include <condition_variable>
#include <deque>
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
    // The frames one stream may hold while it waits for the decoder.
    static constexpr int kFramesPerStream = 4;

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
    std::deque<std::pair<std::string, std::string>> m_pending;  // stream, frame
    std::map<std::string, int> m_queued;                        // frames waiting per stream
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace KesRtcNet
