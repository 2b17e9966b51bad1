// Decodes frames on the network thread that received them, straight from
// the received bytes (as a plain receiver would, so a sender faster than the
// decoder is slowed by the connection instead of losing frames), and hands
// the pictures to a media thread in the order they came, which calls the
// frame callback (the SDK's thread for frames). Each stream (sender and
// track) holds a few pictures at most: when the callback falls behind, a
// stream's oldest picture gives way to its newest.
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
    using FrameCallback = std::function<void(const std::string& stream, const DecodedFrame& frame)>;
    // The pictures one stream may hold while the callback is busy.
    static constexpr int kFramesPerStream = 8;

    explicit CVideoReceiver(FrameCallback callback);
    ~CVideoReceiver();
    CVideoReceiver(const CVideoReceiver&) = delete;
    CVideoReceiver& operator=(const CVideoReceiver&) = delete;

    // From the network thread: decodes `payload` there; a bad frame is
    // counted and logged.
    void Push(const std::string& stream, const std::string& payload);
    // Forget what is waiting for a stream (it was switched off).
    void Drop(const std::string& stream);
    void Stop();

private:
    void _Run();

    FrameCallback m_callback;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::pair<std::string, DecodedFrame>> m_pending;  // stream, picture
    std::map<std::string, int> m_queued;                         // frames waiting per stream
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace KesRtcNet
