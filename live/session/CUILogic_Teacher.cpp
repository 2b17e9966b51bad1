#include "CUILogic_Teacher.h"

CUILogic_Teacher::CUILogic_Teacher() = default;

CUILogic_Teacher::~CUILogic_Teacher() = default;
