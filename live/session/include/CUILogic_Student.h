#pragma once

#include "CUILogic.h"

class CUILogic_Student : public virtual CUILogic {
public:
    CUILogic_Student();
    ~CUILogic_Student() override;

    // The student's command objects, kinds 1 to 7.
    KESTRIN::ICmdObj* CreateCmdObj(int id, int a, intptr_t b) override;

    int GetRole() const override { return 0; }
};
