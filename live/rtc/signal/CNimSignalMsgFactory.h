// The factory of the "Nim Signal" channel (signal type 2).
#pragma once

#include "ISignalFactory.h"

class CNimSignalMsgFactory : public ISignalFactory {
public:
    CNimSignalMsgFactory() : ISignalFactory("Nim Signal") {}
    int GetType() override { return 2; }

protected:
    std::shared_ptr<ISignalMsg> _Make(const std::string& appId) override;
};
