#pragma once

#include "CUILogic.h"

class CUILogic_Teacher : public virtual CUILogic {
public:
    CUILogic_Teacher();
    ~CUILogic_Teacher() override;

    int GetRole() const override { return 1; }
};
