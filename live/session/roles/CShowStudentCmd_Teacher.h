// The teacher's command: one student is shown to the class.
#pragma once

#include "ICmdObj.h"
#include "IUserRecoverCmdObj.h"

class CShowStudentCmd_Teacher : public virtual KESTRIN::ICmdObj, public virtual KESTRIN::IUserRecoverCmdObj {
public:
    CShowStudentCmd_Teacher(int a, intptr_t b);
    void SetParams(int a, intptr_t b) override;
    int Execute() override;
    int Release(KESTRIN::ICmdObj* newCmd) override;
    int IsNeedRecover() override;
    int IsSameKind(KESTRIN::ICmdObj* newCmd) override;
};
