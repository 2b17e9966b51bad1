#include "SAnimateImgWnd.h"

namespace SOUI {

void SAnimateImgWnd::Start() {
    m_playing = TRUE;
    Invalidate();
}

void SAnimateImgWnd::Stop() {
    m_playing = FALSE;
    Invalidate();
}

}  // namespace SOUI
