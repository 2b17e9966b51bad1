/*
 * Records for each view how many frames were rendered and what the last one held, and counts
 * frames that could not be decoded. Render and CountBadFrame update the state under m_lock and
 * then wake the waiters, so another thread can block until a record or the count meets a
 * condition.
 */
#include "CRenderSinks.h"

#include <chrono>

namespace KesRtcNet {

CRenderSinks& CRenderSinks::Instance() {
    // Never deleted, so threads that still render while the process exits find a valid object.
    static CRenderSinks* sinks = new CRenderSinks();
    return *sinks;
}

void CRenderSinks::Render(const void* view, const DecodedFrame& frame) {
    if (view == nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        RenderRecord& record = m_records[view];
        ++record.frames;
        record.width = frame.picture.width;
        record.height = frame.picture.height;
        record.sourceId = frame.sourceId;
        record.kind = frame.kind;
        record.codeValid = frame.codeValid;
    }
    m_changed.notify_all();
}

RenderRecord CRenderSinks::Get(const void* view) const {
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_records.find(view);
    // An unknown or cleared view gives a default record, not an error.
    return found != m_records.end() ? found->second : RenderRecord();
}

void CRenderSinks::Clear(const void* view) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_records.erase(view);
}

// `done` runs under the lock, so it must not call this object. It may see a default record before
// the first frame. The result is false if it does not hold in time.
bool CRenderSinks::WaitFor(const void* view, const std::function<bool(const RenderRecord&)>& done,
                           int seconds) const {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::seconds(seconds), [&] {
        auto found = m_records.find(view);
        return done(found != m_records.end() ? found->second : RenderRecord());
    });
}

void CRenderSinks::CountBadFrame() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_badFrames;
    }
    m_changed.notify_all();
}

// Strictly above: pass an earlier BadFrames() value to wait for the next bad frame.
bool CRenderSinks::WaitBadFramesAbove(uint64_t count, int seconds) const {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::seconds(seconds), [&] { return m_badFrames > count; });
}

uint64_t CRenderSinks::BadFrames() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_badFrames;
}

}  // namespace KesRtcNet
