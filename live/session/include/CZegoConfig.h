// The ZEGO room settings of the lesson, as the enter-lesson answer gives
// them; the ZEGO engine reads them when it joins.
#pragma once

#include <mutex>
#include <string>

struct CZegoRoomInfo {
    int appId = 0;
    std::string appSign;
    std::string userId;
    std::string userName;
    std::string roomId;
    std::string roomName;
    std::string largeStreamId;
    std::string smallStreamId;
};

class CZegoConfig {
public:
    static CZegoConfig* GetInstance();

    // Copies the record and marks the settings valid.
    void Set(const CZegoRoomInfo& info);
    CZegoRoomInfo Get() const;
    bool IsValid() const;
    void ResetForTest();

private:
    CZegoConfig() = default;

    mutable std::mutex m_lock;
    CZegoRoomInfo m_info;
    bool m_valid = false;
};
