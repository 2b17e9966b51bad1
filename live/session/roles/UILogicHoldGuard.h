#pragma once

#include "CUILogic.h"

// Holds the command stack for the length of one role-logic call: the
// participant changes that arrive meanwhile (from a message box's loop) wait
// until the outermost holder lets go.
class CUILogic::CHoldGuard {
public:
    explicit CHoldGuard(CUILogic* logic) : m_logic(logic) { ++m_logic->m_holdDepth; }
    ~CHoldGuard() {
        if (--m_logic->m_holdDepth == 0) {
            m_logic->_RunDeferred();
        }
    }
    CHoldGuard(const CHoldGuard&) = delete;
    CHoldGuard& operator=(const CHoldGuard&) = delete;

private:
    CUILogic* m_logic;
};
