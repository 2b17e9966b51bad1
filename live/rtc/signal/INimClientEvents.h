// What the one IM client passes on to each live IM channel (on the SDK's
// thread).
#pragma once

#include "NimSdk.h"

class INimClientEvents {
public:
    virtual ~INimClientEvents() = default;
    // The outcome of the login this channel asked for.
    virtual void OnNimLogin(const nim::LoginRes& result) = 0;
    // The SDK's automatic re-login.
    virtual void OnNimRelogin(const nim::LoginRes& result) = 0;
    virtual void OnNimKickout(const nim::KickoutRes& result) = 0;
    virtual void OnNimDisconnect() = 0;
};
