#include "SEvents.h"

namespace SOUI {

EventArgs::EventArgs(SObject* pSender) : sender(pSender) {
    if (pSender) {
        idFrom = pSender->GetID();
        nameFrom = pSender->GetName();
    }
}

}  // namespace SOUI
