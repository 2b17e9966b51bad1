#include "CUILogic_Assistant.h"

#include "Loglane.h"

CUILogic_Assistant::CUILogic_Assistant() {
    Loglane::InfoLog("CUILogic_Assistant::CUILogic_Assistant()");
}

CUILogic_Assistant::~CUILogic_Assistant() {
    Loglane::InfoLog("CUILogic_Assistant::~CUILogic_Assistant()");
}
