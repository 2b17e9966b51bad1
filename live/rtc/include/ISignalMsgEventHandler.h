// What the signalling manager reports to the live window, on the
// user-interface thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "SignalDefine.h"

class ISignalMsgEventHandler {
public:
    virtual ~ISignalMsgEventHandler() = default;
    // The first channel joined while no other was joined.
    virtual void OnSignalReady() = 0;
    // Signalling gave up: 6 kicked out by another login, else 0, 2, 3 or 4.
    virtual void OnSignalFailed(int code, std::map<int, SignalFailInfo> errors) = 0;
    virtual void OnSignalReconnecting() = 0;
    // A message of another participant, with the sender's uid as the
    // channel vouches for it.
    virtual void OnReceiveMsg(std::string text, uint32_t senderUid) = 0;
    // From the session: 1 an entry without app id, 2 a channel not made.
    virtual void OnSignalCreateFailed(int code) = 0;
};
