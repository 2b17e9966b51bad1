#include "CVideoReceiver.h"

#include "CRenderSinks.h"
#include "Loglane.h"

namespace KesRtcNet {

CVideoReceiver::CVideoReceiver(FrameCallback callback)
    : m_callback(std::move(callback)), m_thread(&CVideoReceiver::_Run, this) {}

CVideoReceiver::~CVideoReceiver() {
    Stop();
}

void CVideoReceiver::Push(const std::string& stream, std::string payload) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_stop) {
            return;
        }
        m_pending[stream] = std::move(payload);
    }
    m_changed.notify_one();
}

void CVideoReceiver::Drop(const std::string& stream) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_pending.erase(stream);
}

void CVideoReceiver::Stop() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
        m_pending.clear();
    }
    m_changed.notify_all();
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
        auto first = m_pending.begin();
        std::string stream = first->first;
        std::string payload = std::move(first->second);
        m_pending.erase(first);
        guard.unlock();
        SDecodedFrame frame;
        if (DecodeFrame(payload, frame)) {
            m_callback(stream, frame);
        } else {
            CRenderSinks::Instance().CountBadFrame();
            Loglane::ErrorLog("rtcnet: a bad frame of %s was dropped (%zu bytes)", stream.c_str(), payload.size());
        }
        guard.lock();
    }
}

}  // namespace KesRtcNet
