#include "CMsgHandled.h"

CMsgHandled::CMsgHandled(std::string msgId, uint64_t registeredMs, uint64_t lifetimeMs)
    : m_msgId(std::move(msgId)),
      m_registeredMs(registeredMs),
      m_lifetimeMs(lifetimeMs),
      m_expiryMs(registeredMs + lifetimeMs) {}
