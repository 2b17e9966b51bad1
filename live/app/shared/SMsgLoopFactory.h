// Gives the UI library the live client's message loop (SMsgLoopCef).
#pragma once

#include "IMsgLoopFactory.h"
#include "TObjRefImpl.h"

namespace KESTRIN {

class SMsgLoopFactory : public SOUI::TObjRefImpl<SOUI::IMsgLoopFactory> {
public:
    SOUI::SMessageLoop* CreateMsgLoop() override;
    void DestroyMsgLoop(SOUI::SMessageLoop* pMsgLoop) override;
};

}  // namespace KESTRIN
