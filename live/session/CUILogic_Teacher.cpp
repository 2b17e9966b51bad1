/*
 * Maps command ids 1 to 7 to the teacher's command objects and logs the role object's creation and
 * destruction.
 */
#include "CUILogic_Teacher.h"

#include "CShowPPTCmd_Teacher.h"
#include "CShowWhiteBoardCmd_Teacher.h"
#include "CCodeSelfCmd_Teacher.h"
#include "CShareTeacherCmd_Teacher.h"
#include "CShareStudentAllCmd_Teacher.h"
#include "CShareStudentSingleCmd_Teacher.h"
#include "CShowStudentCmd_Teacher.h"
#include "Loglane.h"

CUILogic_Teacher::CUILogic_Teacher() {
    Loglane::InfoLog("CUILogic_Teacher::CUILogic_Teacher()");
}

CUILogic_Teacher::~CUILogic_Teacher() {
    Loglane::InfoLog("CUILogic_Teacher::~CUILogic_Teacher()");
}

// The numbering matches the student's factory, so id 4 means sharing the teacher in both; change
// the two together. The caller receives a new object, or null for an unlisted id.
KESTRIN::ICmdObj* CUILogic_Teacher::CreateCmdObj(int id, int a, intptr_t b) {
    switch (id) {
        case 1:
            return new CShowPPTCmd_Teacher(a, b);
        case 2:
            return new CShowWhiteBoardCmd_Teacher(a, b);
        case 3:
            return new CCodeSelfCmd_Teacher(a, b);
        case 4:
            return new CShareTeacherCmd_Teacher(a, b);
        case 5:
            return new CShareStudentAllCmd_Teacher(a, b);
        case 6:
            return new CShareStudentSingleCmd_Teacher(a, b);
        case 7:
            return new CShowStudentCmd_Teacher(a, b);
        default:
            return nullptr;
    }
}
