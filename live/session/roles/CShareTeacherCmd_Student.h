// The student's command: the teacher's screen share is shown.
#pragma once

#include "ICmdObj.h"
#include "IUserRecoverCmdObj.h"

class CShareTeacherCmd_Student : public virtual KESTRIN::ICmdObj, public virtual KESTRIN::IUserRecoverCmdObj {
public:
    CShareTeacherCmd_Student(int a, intptr_t b);
    int Execute() override;
    int Release(KESTRIN::ICmdObj* newCmd) override;
    // The share is undone while parked.
    int IsNeedRecover() override;
};
