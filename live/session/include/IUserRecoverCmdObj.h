// A command that is parked while the participants change and applied again
// afterwards.
#pragma once

#include "ICmdBase.h"

namespace KESTRIN {

class IUserRecoverCmdObj : public virtual ICmdBase {
public:
    IUserRecoverCmdObj() = default;
    virtual ~IUserRecoverCmdObj() = default;

    // Undoes what must not stay while parked; 0 keeps the command in force.
    virtual int IsNeedRecover() { return 1; }
    // Applies the command again; 0 when it cannot be.
    virtual int Recover() { return Execute(); }

    int GetUid() const { return m_uid; }

protected:
    int m_uid = 0;
};

}  // namespace KESTRIN
