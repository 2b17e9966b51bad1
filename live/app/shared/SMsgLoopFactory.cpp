#include "SMsgLoopFactory.h"

#include "SMsgLoopCef.h"

namespace KESTRIN {

SOUI::SMessageLoop* SMsgLoopFactory::CreateMsgLoop() {
    return new SMsgLoopCef();
}

void SMsgLoopFactory::DestroyMsgLoop(SOUI::SMessageLoop* pMsgLoop) {
    delete pMsgLoop;
}

}  // namespace KESTRIN
