// What has been rendered into each view (a window handle): frames counted,
// the last size, the source id and kind read back from the picture. The
// stand-ins render here in place of drawing; tests read it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "VideoFrames.h"

namespace KesRtcNet {

struct RenderRecord {
    uint64_t frames = 0;
    int width = 0;
    int height = 0;
    uint32_t sourceId = 0;
    int kind = -1;
    bool codeValid = false;
};

class CRenderSinks {
public:
    static CRenderSinks& Instance();

    void Render(const void* view, const DecodedFrame& frame);
    RenderRecord Get(const void* view) const;
    void Clear(const void* view);
    // Waits (real time) until `done` holds for the view's record.
    bool WaitFor(const void* view, const std::function<bool(const RenderRecord&)>& done,
                 int seconds = 10) const;

    // Frames dropped by receivers (bad header, cut JPEG, sizes that
    // disagree), counted for the whole process.
    void CountBadFrame();
    uint64_t BadFrames() const;
    // Waits (real time) until more than `count` bad frames were counted.
    bool WaitBadFramesAbove(uint64_t count, int seconds = 10) const;

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::map<const void*, RenderRecord> m_records;
    uint64_t m_badFrames = 0;
};

}  // namespace KesRtcNet
