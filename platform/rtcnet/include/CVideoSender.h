// A paced video source: every 1000/fps clock milliseconds it draws the
// current picture (camera, screen rectangle or a camera's JPEG file),
// encodes it once per track size and hands the frames to a send function.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "VideoFrames.h"

namespace KesRtcNet {

struct TrackSize {
    std::string track;
    int width = 0;
    int height = 0;
};

struct VideoSourceConfig {
    EVideoKind kind = VIDEO_KIND_CAMERA;
    uint32_t sourceId = 0;
    int fps = 15;
    std::vector<TrackSize> tracks;
    // Screen: the desktop's rectangle.
    int left = 0, top = 0, width = 0, height = 0;
    // File: the JPEG's bytes, sent as they are on every track.
    std::string jpeg;
    // Camera: who is in front of it, written on the picture.
    std::string person;
};

class CVideoSender {
public:
    // `send` gets each encoded frame; `local` (may be empty) the first
    // track's frame as the local preview shows it.
    using SendFunction = std::function<void(const std::string& track, const std::string& frame)>;
    using LocalFunction = std::function<void(const DecodedFrame& frame)>;

    CVideoSender(SendFunction send, LocalFunction local);
    ~CVideoSender();
    CVideoSender(const CVideoSender&) = delete;
    CVideoSender& operator=(const CVideoSender&) = delete;

    void Start(const VideoSourceConfig& config);  // or replace the running source
    void Stop();
    bool IsRunning() const;
    VideoSourceConfig Config() const;

private:
    void _Run();

    SendFunction m_send;
    LocalFunction m_local;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    VideoSourceConfig m_config;
    bool m_running = false;
    bool m_quit = false;
    uint32_t m_generation = 0;
    std::thread m_thread;
};

}  // namespace KesRtcNet
