// The factory of the "Agora Signal" channel (signal type 0).
#pragma once

#include "ISignalFactory.h"

class CAgoraSignalMsgFactory : public ISignalFactory {
public:
    CAgoraSignalMsgFactory() : ISignalFactory("Agora Signal") {}
    int GetType() override { return 0; }

protected:
    std::shared_ptr<ISignalMsg> _Make(const std::string& appId) override;
};
