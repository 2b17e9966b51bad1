// The process's wrapper over the signalling SDK's instance; the lesson
// logic sends peer messages through it. Texts are kept in code page 936
// and given to the SDK in UTF-8 where the SDK reads them as names.
#pragma once

#include <cstdint>
#include <string>

#include "IAgoraSignal.h"

class CAgoraSignalInstance {
public:
    // Made on the first call with that app id; later calls ignore theirs.
    static CAgoraSignalInstance* GetInstance(const std::string& appId);
    // Deletes the wrapper without any SDK call.
    static void DestroyInstance();

    explicit CAgoraSignalInstance(const std::string& appId);

    void SendInstantMsg(const std::string& account, const std::string& message);
    bool SendChannelMsg(const std::string& channel, const std::string& message);
    bool SendChannelMsgZero(const std::string& channel, const std::string& message);
    bool Login(const std::string& account, uint32_t uid);
    bool LoginWithToken(const std::string& account, const std::string& token);
    void Logout();
    bool JoinChannel(const std::string& channel);
    bool LeaveChannel();
    std::string GetSdkVersion();

    const std::string& GetAccount() const { return m_account; }
    void SetAccount(const std::string& account) { m_account = account; }
    const std::string& GetAppId() const { return m_appId; }
    void SetAppId(const std::string& appId) { m_appId = appId; }
    const std::string& GetText() const { return m_text; }
    void SetText(const std::string& text) { m_text = text; }
    const std::string& GetUidToken() const { return m_uidToken; }
    void SetUidToken(const std::string& token) { m_uidToken = token; }
    bool GetFlagA() const { return m_flagA; }
    void SetFlagA(bool flag) { m_flagA = flag; }
    bool GetFlagB() const { return m_flagB; }
    void SetFlagB(bool flag) { m_flagB = flag; }
    agora_sdk_win::IAgoraAPI* GetSdk() const { return m_sdk; }

private:
    bool m_flagA = false;
    bool m_flagB = false;
    std::string m_account;
    std::string m_token;
    std::string m_channel;
    std::string m_appId;
    std::string m_text;
    std::string m_uidToken;
    agora_sdk_win::IAgoraAPI* m_sdk = nullptr;
};
