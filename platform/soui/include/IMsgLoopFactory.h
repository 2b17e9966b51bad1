// Makes the message loops of the application's UI threads.
#pragma once

#include "IObjRef.h"

namespace SOUI {

class SMessageLoop;

struct IMsgLoopFactory : public IObjRef {
    virtual SMessageLoop* CreateMsgLoop() = 0;
    virtual void DestroyMsgLoop(SMessageLoop* pMsgLoop) = 0;
};

}  // namespace SOUI
