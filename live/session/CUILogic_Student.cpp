/*
 * Maps command ids 1 to 7 to the student's command objects and logs the role object's creation and
 * destruction.
 */
#include "CUILogic_Student.h"

#include "CShowPPTCmd_Student.h"
#include "CShowWhiteBoardCmd_Student.h"
#include "CCodeSelfCmd_Student.h"
#include "CShareTeacherCmd_Student.h"
#include "CShareStudentAllCmd_Student.h"
#include "CShareStudentSingleCmd_Student.h"
#include "CShowStudentCmd_Student.h"
#include "Loglane.h"

CUILogic_Student::CUILogic_Student() {
    Loglane::InfoLog("CUILogic_Student::CUILogic_Student()");
}

CUILogic_Student::~CUILogic_Student() {
    Loglane::InfoLog("CUILogic_Student::~CUILogic_Student()");
}

// Each matching call allocates a fresh object and keeps no pointer to it, so releasing it falls to
// the caller. Other ids, such as 0 or 8, give null.
KESTRIN::ICmdObj* CUILogic_Student::CreateCmdObj(int id, int a, intptr_t b) {
    switch (id) {
        case 1:
            return new CShowPPTCmd_Student(a, b);
        case 2:
            return new CShowWhiteBoardCmd_Student(a, b);
        case 3:
            return new CCodeSelfCmd_Student(a, b);
        case 4:
            return new CShareTeacherCmd_Student(a, b);
        case 5:
            return new CShareStudentAllCmd_Student(a, b);
        case 6:
            return new CShareStudentSingleCmd_Student(a, b);
        case 7:
            return new CShowStudentCmd_Student(a, b);
        default:
            return nullptr;
    }
}
