// One handled message id and when it may be forgotten: the session drops
// a message id it sees again within the lifetime (one copy arrives per
// channel). Times are the clock's 64-bit milliseconds, so they never wrap.
#pragma once

#include <cstdint>
#include <string>

class CMsgHandled {
public:
    CMsgHandled(std::string msgId, uint64_t registeredMs, uint64_t lifetimeMs);
    virtual ~CMsgHandled() = default;

    bool IsExpired(uint64_t nowMs) const { return nowMs >= m_expiryMs; }
    const std::string& GetMsgId() const { return m_msgId; }

private:
    std::string m_msgId;
    uint64_t m_registeredMs;
    uint64_t m_lifetimeMs;
    uint64_t m_expiryMs;
};
