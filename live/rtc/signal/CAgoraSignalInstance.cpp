#include "CAgoraSignalInstance.h"

#include <mutex>

#include "SignalText.h"

namespace {

std::mutex g_instanceLock;
CAgoraSignalInstance* g_instance = nullptr;

constexpr int kRetrySeconds = 30;
constexpr int kRetryCount = 3;

}  // namespace

CAgoraSignalInstance* CAgoraSignalInstance::GetInstance(const std::string& appId) {
    // The lesson logic calls this from its sending thread and the live
    // window's thread: the first making is guarded.
    std::lock_guard<std::mutex> guard(g_instanceLock);
    if (g_instance == nullptr) {
        g_instance = new CAgoraSignalInstance(appId);
    }
    return g_instance;
}

void CAgoraSignalInstance::DestroyInstance() {
    std::lock_guard<std::mutex> guard(g_instanceLock);
    delete g_instance;
    g_instance = nullptr;
}

CAgoraSignalInstance::CAgoraSignalInstance(const std::string& appId) : m_appId(appId) {
    m_sdk = getAgoraSDKInstanceWin(appId.c_str(), static_cast<int>(appId.size()));
}

void CAgoraSignalInstance::SendInstantMsg(const std::string& account, const std::string& message) {
    if (m_sdk == nullptr) {
        return;
    }
    m_sdk->sendPeerMessage(account.c_str(), account.size(), 0, message.c_str(), message.size(), "p2pMsg", 6);
}

bool CAgoraSignalInstance::SendChannelMsg(const std::string& channel, const std::string& message) {
    if (m_sdk == nullptr) {
        return false;
    }
    m_sdk->sendChannelMessage(channel.c_str(), channel.size(), message.c_str(), message.size(), "ChannelMsg",
                              10);
    return true;
}

bool CAgoraSignalInstance::SendChannelMsgZero(const std::string& channel, const std::string& message) {
    if (m_sdk == nullptr) {
        return false;
    }
    m_sdk->sendChannelMessage(channel.c_str(), channel.size(), message.c_str(), message.size(), "0", 1);
    return true;
}

bool CAgoraSignalInstance::Login(const std::string& account, uint32_t uid) {
    if (m_sdk == nullptr) {
        return false;
    }
    m_account = account;
    std::string appId = GbkToUtf8(m_appId);
    std::string name = GbkToUtf8(account);
    std::string token = GbkToUtf8(m_uidToken);
    m_sdk->login(appId.c_str(), appId.size(), name.c_str(), name.size(), token.c_str(), token.size(), uid, "",
                 0, kRetrySeconds, kRetryCount);
    return true;
}

bool CAgoraSignalInstance::LoginWithToken(const std::string& account, const std::string& token) {
    if (m_sdk == nullptr) {
        return false;
    }
    m_account = account;
    m_token = token;
    std::string appId = GbkToUtf8(m_appId);
    std::string name = GbkToUtf8(account);
    std::string credential = GbkToUtf8(token);
    m_sdk->login(appId.c_str(), appId.size(), name.c_str(), name.size(), credential.c_str(),
                 credential.size(), 0, "", 0, kRetrySeconds, kRetryCount);
    return true;
}

void CAgoraSignalInstance::Logout() {
    if (m_sdk != nullptr) {
        m_sdk->logout();
    }
}

bool CAgoraSignalInstance::JoinChannel(const std::string& channel) {
    if (m_sdk == nullptr) {
        return false;
    }
    std::string name = GbkToUtf8(channel);
    m_sdk->joinChannel(name.c_str(), name.size());
    m_channel = channel;
    return true;
}

bool CAgoraSignalInstance::LeaveChannel() {
    if (m_sdk == nullptr) {
        return false;
    }
    std::string name = GbkToUtf8(m_channel);
    m_sdk->leaveChannel(name.c_str(), name.size());
    return true;
}

std::string CAgoraSignalInstance::GetSdkVersion() {
    if (m_sdk == nullptr) {
        return std::string();
    }
    return "SDKVERSION: " + SignalIntToText(m_sdk->getSdkVersion());
}
