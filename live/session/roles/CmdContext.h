// What the command objects act on: the role logic and the session of the
// process. Either may be missing in a process that is shutting down.
#pragma once

#include "CLoginLogic.h"
#include "CUILogic.h"
#include "SControlCenter.h"
#include "SMessageBox.h"

inline CUILogic* CmdRole() {
    SControlCenter* center = SControlCenter::GetInstance();
    return center != nullptr ? center->GetUILogic() : nullptr;
}

inline CLoginLogic* CmdSession() {
    SControlCenter* center = SControlCenter::GetInstance();
    return center != nullptr ? center->GetLoginLogic() : nullptr;
}
