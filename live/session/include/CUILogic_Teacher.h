#pragma once

#include "CUILogic.h"

class CUILogic_Teacher : public virtual CUILogic {
public:
    CUILogic_Teacher();
    ~CUILogic_Teacher() override;

    // The teacher's command objects, kinds 1 to 7.
    KESTRIN::ICmdObj* CreateCmdObj(int id, int a, intptr_t b) override;

    int GetRole() const override { return 1; }
};
