/*
 * Makes the chat-room channel with an empty channel id, which SetChannel must fill later.
 */
#include "CNimSignalMsgFactory.h"

#include "CNimSignalMsg.h"

std::shared_ptr<ISignalMsg> CNimSignalMsgFactory::_Make(const std::string& appId) {
    return std::make_shared<CNimSignalMsg>(appId, std::string());
}
