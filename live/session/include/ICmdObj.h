// A mutually exclusive classroom command as the command engine holds it.
#pragma once

#include <cstdint>

#include "ICmdBase.h"

namespace KESTRIN {

class ICmdObj : public virtual ICmdBase {
public:
    ICmdObj(int id, int a, intptr_t b);
    virtual ~ICmdObj();
    ICmdObj(const ICmdObj&) = delete;
    ICmdObj& operator=(const ICmdObj&) = delete;

    // SetParams, then Execute: 1 when the command is in force.
    virtual int ExecuteWithParams(int a, intptr_t b);
    // 0: ended (destroy it); 1: stays (drop the new one); 2: ended, remember it.
    virtual int ReleaseForNew(ICmdObj* newCmd);
    // Non-zero when newCmd is this command again (same kind, same target).
    virtual int IsSameKind(ICmdObj* newCmd);
    // Non-zero when newCmd may run on top of this one.
    virtual int CanCoexist(ICmdObj* newCmd);
    virtual void SetParams(int a, intptr_t b);

    int GetId() const { return m_id; }
    int GetOn() const { return m_on; }

protected:
    int m_id;
    // Set for the kinds that may refuse to end (4 to 7).
    int m_keep = 0;
    int m_on = 0;
};

}  // namespace KESTRIN
