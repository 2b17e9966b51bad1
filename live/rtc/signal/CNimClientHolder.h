// The one IM client of the process, shared by the chat-room and the team
// channel: the first channel initialises it, each channel's login is
// issued once for the account (a channel that asks while it is logged in
// or logging in gets the same outcome), the client's callbacks reach every
// live channel, and the last channel's release logs out, waits (bounded)
// for the logout's answer and cleans up.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>

#include "INimClientEvents.h"

class CNimClientHolder {
public:
    static CNimClientHolder& Instance();

    // False when the client could not be initialised.
    bool Acquire(INimClientEvents* channel, const std::string& appKey, const std::string& dbKey);
    // Returns once no callback of the client reaches `channel` any more.
    // The last one logs out (`onLogout` gets the answer's code, on the
    // SDK's thread) and cleans the client up.
    void Release(INimClientEvents* channel, const std::function<void(int)>& onLogout);
    // False, and nothing issued, when the app key, account or token is empty.
    bool Login(INimClientEvents* channel, const std::string& appKey, const std::string& account,
               const std::string& token);
    void Relogin();
    int Users();

private:
    CNimClientHolder() = default;
    void _OnLogin(const nim::LoginRes& result);
    template <typename F>
    void _ForEach(F call);

    std::mutex m_dispatch;  // held while a callback reaches the channels
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::set<INimClientEvents*> m_channels;
    std::set<INimClientEvents*> m_waiting;  // asked for a login in flight
    bool m_initialised = false;
    bool m_loggingIn = false;
    bool m_loggedIn = false;
    std::string m_account;
};
