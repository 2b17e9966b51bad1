#include "CUILogic_Teacher.h"

#include "Loglane.h"

CUILogic_Teacher::CUILogic_Teacher() {
    Loglane::InfoLog("CUILogic_Teacher::CUILogic_Teacher()");
}

CUILogic_Teacher::~CUILogic_Teacher() {
    Loglane::InfoLog("CUILogic_Teacher::~CUILogic_Teacher()");
}
