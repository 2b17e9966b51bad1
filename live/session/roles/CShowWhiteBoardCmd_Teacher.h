// The teacher's command: the whiteboard in the main area, announced to the class.
#pragma once

#include "ICmdObj.h"
#include "IUserRecoverCmdObj.h"

class CShowWhiteBoardCmd_Teacher : public virtual KESTRIN::ICmdObj,
                                   public virtual KESTRIN::IUserRecoverCmdObj {
public:
    CShowWhiteBoardCmd_Teacher(int a, intptr_t b);
    int Execute() override;
    // Yields without a close message: the students switch with the next
    // command's open message.
    int Release(KESTRIN::ICmdObj* newCmd) override;
    // Parked as it is, and announced again when it is re-applied.
    int IsNeedRecover() override { return 1; }
};
