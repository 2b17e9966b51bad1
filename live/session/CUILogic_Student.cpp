#include "CUILogic_Student.h"

#include "Loglane.h"

CUILogic_Student::CUILogic_Student() {
    Loglane::InfoLog("CUILogic_Student::CUILogic_Student()");
}

CUILogic_Student::~CUILogic_Student() {
    Loglane::InfoLog("CUILogic_Student::~CUILogic_Student()");
}
