// The teacher's command: one student's screen is watched (share kind 1 the
// code window, 2 the desktop), given as an SCmdParam.
#pragma once

#include "ICmdObj.h"
#include "IUserRecoverCmdObj.h"

class CShareStudentSingleCmd_Teacher : public virtual KESTRIN::ICmdObj,
                                       public virtual KESTRIN::IUserRecoverCmdObj {
public:
    CShareStudentSingleCmd_Teacher(int a, intptr_t b);
    void SetParams(int a, intptr_t b) override;
    int Execute() override;
    int Release(KESTRIN::ICmdObj* newCmd) override;
    int IsNeedRecover() override;
    int IsSameKind(KESTRIN::ICmdObj* newCmd) override;
    int CanCoexist(KESTRIN::ICmdObj* newCmd) override;
    int GetShareKind() const { return m_shareKind; }

private:
    int m_shareKind = 0;
};
