/*
 * Decodes incoming frames on the caller's thread and delivers them in order on a thread of its
 * own. Push fills one queue shared by all streams, with a limit per stream, and _Run empties it
 * into the callback. m_queued holds the number of queued frames per stream and must change
 * together with m_pending under m_lock.
 */
#include "CVideoReceiver.h"

#include <algorithm>

#include "CRenderSinks.h"
#include "Loglane.h"

namespace KesRtcNet {

// The thread starts right here, so every member that _Run uses must be declared before m_thread.
CVideoReceiver::CVideoReceiver(FrameCallback callback)
    : m_callback(std::move(callback)), m_thread(&CVideoReceiver::_Run, this) {}

CVideoReceiver::~CVideoReceiver() {
    Stop();
}

void CVideoReceiver::Push(const std::string& stream, const std::string& payload) {
    DecodedFrame frame;
    if (!DecodeFrame(payload, frame)) {
        CRenderSinks::Instance().CountBadFrame();
        Loglane::ErrorLog("rtcnet: a bad frame of %s was dropped (%zu bytes)", stream.c_str(),
                          payload.size());
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_stop) {
            return;
        }
        int& queued = m_queued[stream];
        // A stream at its limit loses its oldest frame, so a slow callback costs old pictures, not
        // memory, and other streams keep theirs. The count guarantees that the search finds an
        // entry.
        if (queued >= kFramesPerStream) {
            auto oldest = std::find_if(m_pending.begin(), m_pending.end(),
                                       [&stream](const auto& entry) { return entry.first == stream; });
            m_pending.erase(oldest);
            --queued;
        }
        m_pending.emplace_back(stream, std::move(frame));
        ++queued;
    }
    m_changed.notify_one();
}

void CVideoReceiver::Drop(const std::string& stream) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                                   [&stream](const auto& entry) { return entry.first == stream; }),
                    m_pending.end());
    m_queued.erase(stream);
}

void CVideoReceiver::Stop() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
        m_pending.clear();
        m_queued.clear();
    }
    m_changed.notify_all();
    // Called from inside the callback, Stop cannot join its own thread; the loop then ends after
    // the callback returns.
    if (m_thread.joinable() && std::this_thread::get_id() != m_thread.get_id()) {
        m_thread.join();
    }
}

void CVideoReceiver::_Run() {
    std::unique_lock<std::mutex> guard(m_lock);
    while (true) {
        m_changed.wait(guard, [this] { return m_stop || !m_pending.empty(); });
        if (m_stop) {
            return;
        }
        std::string stream = std::move(m_pending.front().first);
        DecodedFrame frame = std::move(m_pending.front().second);
        m_pending.pop_front();
        auto queued = m_queued.find(stream);
        if (queued != m_queued.end() && --queued->second <= 0) {
            m_queued.erase(queued);
        }
        // Released for the callback, so that Push and Drop can go on meanwhile and the callback
        // may take its owner's lock.
        guard.unlock();
        m_callback(stream, frame);
        guard.lock();
    }
}

}  // namespace KesRtcNet
