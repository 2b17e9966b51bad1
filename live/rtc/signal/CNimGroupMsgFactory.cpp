/*
 * Makes the team-message channel with its app id only; the empty second argument is ignored by
 * that constructor.
 */
#include "CNimGroupMsgFactory.h"

#include "CNimGroupSignalMsg.h"

std::shared_ptr<ISignalMsg> CNimGroupMsgFactory::_Make(const std::string& appId) {
    return std::make_shared<CNimGroupSignalMsg>(appId, std::string());
}
