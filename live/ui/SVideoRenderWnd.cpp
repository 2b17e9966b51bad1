#include "SVideoRenderWnd.h"

namespace KESTRIN {

SVideoRenderWnd::SVideoRenderWnd() : SOUI::SHostWnd(L"LAYOUT:PAGE_LIVEVIDEO") {}

SVideoRenderWnd::~SVideoRenderWnd() = default;

}  // namespace KESTRIN
