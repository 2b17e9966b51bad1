// Something that advances one frame at a time.
#pragma once

namespace SOUI {

struct ITimelineHandler {
    virtual void OnNextFrame() = 0;
    virtual ~ITimelineHandler() = default;
};

}  // namespace SOUI
