#include "CAgoraSignalMsgFactory.h"

#include "CAgoraSignalMsg.h"

std::shared_ptr<ISignalMsg> CAgoraSignalMsgFactory::_Make(const std::string& appId) {
    return std::make_shared<CAgoraSignalMsg>(appId, std::string());
}
