// An observer of a tab container: told the id selected there.
#pragma once

#include <set>

namespace KESTRIN {

class CObCtrlServable;

class IObCtrlServer {
public:
    IObCtrlServer() = default;
    // Leaves the observer set of every subject it is in: a container that
    // goes first leaves no pointer to itself behind in its partner.
    virtual ~IObCtrlServer();
    IObCtrlServer(const IObCtrlServer&) = delete;
    IObCtrlServer& operator=(const IObCtrlServer&) = delete;

    virtual void OnCtrlSelected(int id) = 0;

private:
    friend class CObCtrlServable;
    std::set<CObCtrlServable*> m_subjects;
};

}  // namespace KESTRIN
