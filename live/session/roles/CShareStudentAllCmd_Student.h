// The student's command: every student's screen is watched (share kind 1 code
// windows, 2 desktops).
#pragma once

#include "ICmdObj.h"
#include "IUserRecoverCmdObj.h"

class CShareStudentAllCmd_Student : public virtual KESTRIN::ICmdObj,
                                    public virtual KESTRIN::IUserRecoverCmdObj {
public:
    CShareStudentAllCmd_Student(int a, intptr_t b);
    void SetParams(int a, intptr_t b) override;
    int Execute() override;
    int Release(KESTRIN::ICmdObj* newCmd) override;
    int IsNeedRecover() override;
    // A student shown to the class runs on top of the watch.
    int CanCoexist(KESTRIN::ICmdObj* newCmd) override;
    int GetShareKind() const { return m_shareKind; }

private:
    int m_shareKind = 0;
};
