#include "IPluginInstaller.h"

#include <algorithm>
#include <vector>

bool IPluginInstaller::_SameCode(IInstallHelper* a, IInstallHelper* b) {
    return a->GetPluginCode() == b->GetPluginCode();
}

void IPluginInstaller::QueueHelper(PluginHeader* plugin, IPluginInstallCallBack* listener) {
    IInstallHelper* helper = FindInstallHelper(plugin);
    if (helper == nullptr) {
        return;
    }
    helper->SetListener(listener);
    bool appended = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_waitingLock);
        if (std::none_of(m_waiting.begin(), m_waiting.end(),
                         [helper](IInstallHelper* waiting) { return _SameCode(waiting, helper); })) {
            m_waiting.push_back(helper);
            appended = true;
        }
    }
    if (appended) {
        StartNextWaiting();
    }
}

bool IPluginInstaller::StartNextWaiting() {
    std::lock_guard<std::recursive_mutex> running(m_runningLock);
    std::lock_guard<std::recursive_mutex> waiting(m_waitingLock);
    if (m_waiting.empty()) {
        return false;
    }
    IInstallHelper* helper = m_waiting.front();
    if (!StartInstall(helper)) {
        return false;
    }
    if (std::none_of(m_running.begin(), m_running.end(),
                     [helper](IInstallHelper* other) { return _SameCode(other, helper); })) {
        m_running.push_back(helper);
    }
    m_waiting.pop_front();
    return true;
}

void IPluginInstaller::ReportState(IInstallHelper* helper, int state, const std::wstring& text) {
    if (m_listener != nullptr) {
        m_listener->OnInstallState(helper, state, text);
    }
    if (!helper->OnInstallEvent(state, text)) {
        std::lock_guard<std::recursive_mutex> guard(m_runningLock);
        RemoveHelper(helper, true);
    }
}

bool IPluginInstaller::RemoveHelper(IInstallHelper* helper, bool running) {
    std::recursive_mutex& lock = running ? m_runningLock : m_waitingLock;
    std::list<IInstallHelper*>& list = running ? m_running : m_waiting;
    std::lock_guard<std::recursive_mutex> guard(lock);
    bool removed = false;
    for (auto it = list.begin(); it != list.end();) {
        if (helper == nullptr || _SameCode(*it, helper)) {
            (*it)->SetListener(nullptr);
            it = list.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    return removed;
}

bool IPluginInstaller::CancelHelpers(IInstallHelper* helper, bool running) {
    bool cancelled = false;
    if (running) {
        std::lock_guard<std::recursive_mutex> guard(m_runningLock);
        for (IInstallHelper* other : m_running) {
            if (helper == nullptr || _SameCode(other, helper)) {
                other->Cancel();
                cancelled = true;
            }
        }
        return cancelled;
    }
    std::lock_guard<std::recursive_mutex> guard(m_waitingLock);
    for (IInstallHelper* other : m_waiting) {
        if (helper == nullptr || _SameCode(other, helper)) {
            other->Cancel();
            cancelled = true;
        }
    }
    RemoveHelper(helper, false);
    return cancelled;
}

bool IPluginInstaller::CancelAll() {
    bool running = CancelHelpers(nullptr, true);
    bool waiting = CancelHelpers(nullptr, false);
    return running || waiting;
}

int IPluginInstaller::CountHelpers(bool running) {
    std::recursive_mutex& lock = running ? m_runningLock : m_waitingLock;
    std::lock_guard<std::recursive_mutex> guard(lock);
    return static_cast<int>((running ? m_running : m_waiting).size());
}

int IPluginInstaller::CountAll() {
    return CountHelpers(true) + CountHelpers(false);
}
