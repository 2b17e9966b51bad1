// The command engine of the role logic: the stack of commands in force, the
// remembered display command and the parking of recoverable commands around
// a change of participants.
#include <string>

#include "CUILogic.h"
#include "Loglane.h"
#include "UILogicHoldGuard.h"

using KESTRIN::ICmdObj;
using KESTRIN::IUserRecoverCmdObj;

void CUILogic::OnMutexCommand(int id, int a, intptr_t b) {
    // A command that arrives while a message box is open or another one is
    // being placed is lost, not queued.
    if (m_active.load() == 0 || m_mutexFree == 0) {
        return;
    }
    CHoldGuard hold(this);
    m_mutexFree = 0;
    ICmdObj* cmd = CreateCmdObj(id, a, b);
    if (cmd == nullptr) {
        m_mutexFree = 1;
        return;
    }
    cmd->SetParams(a, b);
    _ExcuteCmd(cmd, a, b, 0);
    _RecoverRememberCmd();
    Loglane::InfoLog("OnMutexCommand(id[%d])\n", id);
    m_mutexFree = 1;
}

void CUILogic::_ExcuteCmd(ICmdObj* cmd, int a, intptr_t b, int deep) {
    std::string line =
        "_ExcuteCmd(id[" + std::to_string(cmd->GetId()) + "],deep[" + std::to_string(deep) + "])";
    Loglane::InfoLog("%s", line.c_str());
    int result = 1;
    ICmdObj* top = m_activeCmds.empty() ? nullptr : m_activeCmds.top();
    if (top == nullptr) {
        result = cmd->ExecuteWithParams(a, b);
        m_activeCmds.push(cmd);
    } else if (top->IsSameKind(cmd) != 0) {
        // The command in force takes the new arguments.
        delete cmd;
        result = top->ExecuteWithParams(a, b);
    } else if (top->CanCoexist(cmd) != 0) {
        result = cmd->ExecuteWithParams(a, b);
        m_activeCmds.push(cmd);
    } else {
        int decision = top->ReleaseForNew(cmd);
        if (decision == 1) {
            delete cmd;
        } else {
            Loglane::InfoLog("_ExcuteCmd,ReleaseCmd(id[%d]):ret[%d]\n", top->GetId(), decision);
            m_activeCmds.pop();
            if (decision == 2) {
                delete m_rememberCmd;
                m_rememberCmd = top;
            } else {
                delete top;
            }
            _ExcuteCmd(cmd, a, b, deep + 1);
        }
    }
    if (result == 0 && !m_activeCmds.empty()) {
        // A command whose execution reports 0 is never left in force.
        delete m_activeCmds.top();
        m_activeCmds.pop();
    }
    line += ":ret[" + std::to_string(result) + "]\n";
    Loglane::InfoLog("%s", line.c_str());
}

void CUILogic::_RecoverRememberCmd() {
    if (m_activeCmds.empty() && m_rememberCmd != nullptr) {
        ICmdObj* cmd = m_rememberCmd;
        m_rememberCmd = nullptr;
        int id = cmd->GetId();
        _ExcuteCmd(cmd, 1, 0, 0);
        Loglane::InfoLog("_RecoverRememberCmd(id[%d])\n", id);
    }
    UpdateLiveTip();
}

void CUILogic::StoreCurCmd() {
    Loglane::InfoLog("CUILogic::StoreCurCmd()\n");
    while (!m_storedCmds.empty()) {
        delete m_storedCmds.top();
        m_storedCmds.pop();
    }
    size_t n = m_activeCmds.size();
    for (size_t i = 0; i < n; ++i) {
        ICmdObj* top = m_activeCmds.top();
        auto* recover = dynamic_cast<IUserRecoverCmdObj*>(top);
        if (recover == nullptr || recover->IsNeedRecover() == 0) {
            break;
        }
        m_activeCmds.pop();
        m_storedCmds.push(top);
    }
}

void CUILogic::RestoreCmd() {
    m_restoring = 1;
    Loglane::InfoLog("CUILogic::RestoreCmd()\n");
    size_t n = m_storedCmds.size();
    for (size_t i = 0; i < n; ++i) {
        ICmdObj* cmd = m_storedCmds.top();
        m_storedCmds.pop();
        auto* recover = dynamic_cast<IUserRecoverCmdObj*>(cmd);
        if (recover != nullptr && recover->Recover() != 0) {
            m_activeCmds.push(cmd);
        } else {
            delete cmd;
        }
    }
    while (!m_storedCmds.empty()) {
        delete m_storedCmds.top();
        m_storedCmds.pop();
    }
    _RecoverRememberCmd();
    m_restoring = 0;
}

std::vector<ICmdObj*> CUILogic::GetActiveCmds() const {
    std::stack<ICmdObj*> copy = m_activeCmds;
    std::vector<ICmdObj*> cmds;
    while (!copy.empty()) {
        cmds.push_back(copy.top());
        copy.pop();
    }
    return cmds;
}
