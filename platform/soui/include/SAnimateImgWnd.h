// A picture that plays (attribute "skin", a multi-frame skin) while it is
// started: Start and Stop switch it, IsPlaying tells. A press that should not
// repeat while the animation runs asks IsPlaying first.
#pragma once

#include "SImageWnd.h"

namespace SOUI {

class SAnimateImgWnd : public SImageWnd {
    SOUI_CLASS_NAME(SAnimateImgWnd, SImageWnd, L"animateimg")
public:
    void Start();
    void Stop();
    BOOL IsPlaying() const { return m_playing; }

private:
    BOOL m_playing = FALSE;
};

}  // namespace SOUI
