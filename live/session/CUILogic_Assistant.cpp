/*
 * Gives the assistant role no command objects: CreateCmdObj returns null for every id, so callers
 * must handle null.
 */
#include "CUILogic_Assistant.h"

#include "Loglane.h"

CUILogic_Assistant::CUILogic_Assistant() {
    Loglane::InfoLog("CUILogic_Assistant::CUILogic_Assistant()");
}

CUILogic_Assistant::~CUILogic_Assistant() {
    Loglane::InfoLog("CUILogic_Assistant::~CUILogic_Assistant()");
}

KESTRIN::ICmdObj* CUILogic_Assistant::CreateCmdObj(int /*id*/, int /*a*/, intptr_t /*b*/) {
    return nullptr;
}
