#include "CUILogic_Assistant.h"

CUILogic_Assistant::CUILogic_Assistant() = default;

CUILogic_Assistant::~CUILogic_Assistant() = default;
