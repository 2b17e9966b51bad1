// The student's command: the whiteboard in the main area, as the teacher switched it.
#pragma once

#include "ICmdObj.h"

class CShowWhiteBoardCmd_Student : public virtual KESTRIN::ICmdObj {
public:
    CShowWhiteBoardCmd_Student(int a, intptr_t b);
    int Execute() override;
    // Yields without undoing anything: the next command takes the main area.
    int Release(KESTRIN::ICmdObj* newCmd) override;
};
