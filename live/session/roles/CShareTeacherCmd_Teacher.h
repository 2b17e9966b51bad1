// The teacher's command: the own screen is shared with the class.
#pragma once

#include "ICmdObj.h"
#include "IUserRecoverCmdObj.h"

class CShareTeacherCmd_Teacher : public virtual KESTRIN::ICmdObj, public virtual KESTRIN::IUserRecoverCmdObj {
public:
    CShareTeacherCmd_Teacher(int a, intptr_t b);
    // An application share ends first, when the teacher agrees.
    int Execute() override;
    // Ends only when the teacher agrees (for a new command).
    int Release(KESTRIN::ICmdObj* newCmd) override;
    // The capture stops while parked, without a close message.
    int IsNeedRecover() override;
};
