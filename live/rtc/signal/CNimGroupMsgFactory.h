// The factory of the "Nim Group Signal" channel (signal type 1).
#pragma once

#include "ISignalFactory.h"

class CNimGroupMsgFactory : public ISignalFactory {
public:
    CNimGroupMsgFactory() : ISignalFactory("Nim Group Signal") {}
    int GetType() override { return 1; }

protected:
    std::shared_ptr<ISignalMsg> _Make(const std::string& appId) override;
};
