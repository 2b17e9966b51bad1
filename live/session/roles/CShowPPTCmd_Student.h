// The student's command: the slides in the main area, as the teacher switched it.
#pragma once

#include "ICmdObj.h"

class CShowPPTCmd_Student : public virtual KESTRIN::ICmdObj {
public:
    CShowPPTCmd_Student(int a, intptr_t b);
    int Execute() override;
    // Yields without undoing anything: the next command takes the main area.
    int Release(KESTRIN::ICmdObj* newCmd) override;
};
