/*
 * Produces the frames of one video source on its own thread and passes them to the send and local
 * callbacks. Start and Stop only change the state under m_lock and wake the thread; _Run copies
 * the configuration, then draws or wraps one frame per track with the lock released.
 */
#include "CVideoSender.h"

#include "KesClock.h"

namespace KesRtcNet {

CVideoSender::CVideoSender(SendFunction send, LocalFunction local)
    : m_send(std::move(send)), m_local(std::move(local)), m_thread(&CVideoSender::_Run, this) {}

// Joins the thread, so it must not run inside one of the sender's callbacks.
CVideoSender::~CVideoSender() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_quit = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void CVideoSender::Start(const VideoSourceConfig& config) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_config = config;
        m_running = true;
        ++m_generation;
    }
    m_changed.notify_all();
}

// Does not wait: a round already being drawn may still send its frames.
void CVideoSender::Stop() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_running = false;
        ++m_generation;
    }
    m_changed.notify_all();
}

bool CVideoSender::IsRunning() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_running;
}

VideoSourceConfig CVideoSender::Config() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_config;
}

void CVideoSender::_Run() {
    std::unique_lock<std::mutex> guard(m_lock);
    uint32_t frameIndex = 0;
    uint64_t due = 0;
    uint32_t generation = m_generation;
    while (!m_quit) {
        if (!m_running) {
            m_changed.wait(guard);
            // Idle time must not count as delay, so the schedule starts afresh after each wake.
            due = KesClock::NowMs();
            continue;
        }
        uint64_t now = KesClock::NowMs();
        if (generation != m_generation) {
            generation = m_generation;
            due = now;  // a new source starts at once
        }
        if (now < due) {
            m_changed.wait_for(guard, KesClock::ToReal(due - now));
            continue;
        }
        VideoSourceConfig config = m_config;
        guard.unlock();
        bool first = true;
        for (const TrackSize& track : config.tracks) {
            std::string frame;
            DecodedFrame local;
            if (config.kind == VIDEO_KIND_FILE) {
                // A file's JPEG is sent as it is for each track; the track's own size is not used.
                frame = WrapJpeg(config.jpeg, config.sourceId, VIDEO_KIND_FILE, frameIndex);
                if (first && m_local) {
                    // If decoding fails, the picture stays empty and the width check below skips
                    // the local callback.
                    DecodeFrame(frame, local);
                }
            } else {
                Picture picture = config.kind == VIDEO_KIND_SCREEN
                                      ? DrawScreenPicture(track.width, track.height, config.left, config.top,
                                                          config.width, config.height, config.sourceId)
                                      : DrawCameraPicture(track.width, track.height, config.sourceId,
                                                          frameIndex, config.person);
                frame = EncodeFrame(picture, config.sourceId, config.kind, frameIndex);
                // Only the first track feeds the local view, so it gets one picture per round
                // however many sizes are sent.
                if (first && m_local) {
                    local.picture = std::move(picture);
                    local.sourceId = config.sourceId;
                    local.headerSourceId = config.sourceId;
                    local.kind = config.kind;
                    local.headerKind = config.kind;
                    local.codeValid = true;
                }
            }
            if (!frame.empty()) {
                m_send(track.track, frame);
            }
            if (first && m_local && local.picture.width > 0) {
                m_local(local);
            }
            first = false;
        }
        ++frameIndex;
        guard.lock();
        // Added to the schedule, not to the current time, so short delays are caught up. 15 frames
        // per second give steps of 66 ms, and a rate of 0 or less counts as 1.
        due += 1000 / std::max(1, config.fps);
        // With due at 5000, a clock of 6000 still catches up, while 6001 moves due to 6001 and
        // skips the missed frames.
        if (KesClock::NowMs() > due + 1000) {
            due = KesClock::NowMs();  // fell far behind: do not burst
        }
    }
}

}  // namespace KesRtcNet
