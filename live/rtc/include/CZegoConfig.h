// The process-wide holder of the lesson's ZEGO room settings. The lesson
// set-up writes them before the engine exists; afterwards they are only
// read (also by the SDK's threads), without a lock.
#pragma once

#include <cstdint>
#include <vector>

#include "CZegoRoomInfo.h"

class CZegoConfig {
public:
    static CZegoConfig* GetInstance();

    // Role 1, the app id and the seven texts.
    void Set(CZegoRoomInfo settings);
    void CopyTo(CZegoRoomInfo& out) const;
    uint32_t GetAppId() const { return m_info.nAppId; }
    // The app sign's bytes, one per "," separated hexadecimal piece; null
    // (and length 0) when there are none, or when a piece is not a
    // hexadecimal number: then the whole sign is refused and logged.
    const unsigned char* ParseAppSign(int& length);

private:
    CZegoConfig() = default;

    CZegoRoomInfo m_info;
    std::vector<unsigned char> m_sign;
};
