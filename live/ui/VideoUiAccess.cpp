#include "VideoUiAccess.h"

#include "CUILogic.h"
#include "SControlCenter.h"

namespace KESTRIN {

CUILogic* VideoUILogic() {
    SControlCenter* center = SControlCenter::GetInstance();
    return center != nullptr ? center->GetUILogic() : nullptr;
}

int VideoOwnUid() {
    SControlCenter* center = SControlCenter::GetInstance();
    return center != nullptr && center->GetDataCenter() != nullptr ? center->GetDataCenter()->GetUid() : 0;
}

}  // namespace KESTRIN
