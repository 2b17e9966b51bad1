// The native window into which the media engine draws one video: a host
// window on "LAYOUT:PAGE_LIVEVIDEO".
#pragma once

#include "SHostWnd.h"

namespace KESTRIN {

class SVideoRenderWnd : public SOUI::SHostWnd {
public:
    SVideoRenderWnd();
    ~SVideoRenderWnd() override;
};

}  // namespace KESTRIN
