#include "CUILogic_Student.h"

CUILogic_Student::CUILogic_Student() = default;

CUILogic_Student::~CUILogic_Student() = default;
