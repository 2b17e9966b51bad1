#include "SMsgLoopCef.h"

#include "CefProcess.h"

namespace KESTRIN {

BOOL SMsgLoopCef::OnIdle(int nIdleCount) {
    DoCefMessageLoopWork();
    return SOUI::SMessageLoop::OnIdle(nIdleCount);
}

}  // namespace KESTRIN
