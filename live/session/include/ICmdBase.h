// The root of the classroom command objects: one Execute and one Release
// serve both the command face and the recovery face of a command.
#pragma once

namespace KESTRIN {

class ICmdObj;

class ICmdBase {
public:
    // Puts the command's state in force (or out of it, when switched off);
    // 0 when the command is not in force afterwards.
    virtual int Execute() = 0;
    // Ends the command for newCmd; non-zero when it ended itself.
    virtual int Release(ICmdObj* newCmd) = 0;

protected:
    // Commands are deleted through ICmdObj only.
    ~ICmdBase() = default;
};

}  // namespace KESTRIN
