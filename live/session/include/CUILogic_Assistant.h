#pragma once

#include "CUILogic.h"

class CUILogic_Assistant : public virtual CUILogic {
public:
    CUILogic_Assistant();
    ~CUILogic_Assistant() override;

    int GetRole() const override { return 2; }
};
