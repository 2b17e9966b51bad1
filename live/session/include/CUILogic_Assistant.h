/*
 * Gives role 2 its own command factory and message handling; all else stays CUILogic's.
 */
#pragma once

#include "CUILogic.h"

// As the base is virtual, the most derived class constructs CUILogic.
class CUILogic_Assistant : public virtual CUILogic {
public:
    CUILogic_Assistant();
    ~CUILogic_Assistant() override;

    // The assistant runs no command objects.
    KESTRIN::ICmdObj* CreateCmdObj(int id, int a, intptr_t b) override;

    void DealMsg(const char* opType1, cJSON* opParam1) override;

    int GetRole() const override { return 2; }
};
