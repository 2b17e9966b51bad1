#pragma once

#include "CUILogic.h"

class CUILogic_Student : public virtual CUILogic {
public:
    CUILogic_Student();
    ~CUILogic_Student() override;

    int GetRole() const override { return 0; }
};
