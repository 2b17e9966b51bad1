// The live client's message loop: each idle turn first lets the browser do
// its work, since the browser has no message loop of its own.
#pragma once

#include "SMessageLoop.h"

namespace KESTRIN {

class SMsgLoopCef : public SOUI::SMessageLoop {
public:
    BOOL OnIdle(int nIdleCount) override;
};

}  // namespace KESTRIN
