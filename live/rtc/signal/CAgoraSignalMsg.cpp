#include "CAgoraSignalMsg.h"

#include "Loglane.h"

namespace {

constexpr int kMsgRetrySeconds = 30;
constexpr int kMsgRetryCount = 5;

}  // namespace

CAgoraSignalMsg::CAgoraSignalMsg(const std::string& appId, const std::string&) : ISignalMsg(appId) {}

CAgoraSignalMsg::~CAgoraSignalMsg() {
    // Exit unregisters the callback object; a channel dropped without Exit
    // must not leave the SDK calling into a freed one.
    if (m_sdk != nullptr && m_callBack && m_sdk->getCallback() == m_callBack.get()) {
        m_sdk->setCallback(nullptr);
    }
}

void CAgoraSignalMsg::Init() {
    m_sdk = getAgoraSDKInstanceWin(m_appId.c_str(), static_cast<int>(m_appId.size()));
    m_callBack = std::make_unique<CSingleCallBack>(0);
    if (m_sdk != nullptr) {
        m_sdk->setCallback(m_callBack.get());
    }
}

void CAgoraSignalMsg::Login() {
    if (m_sdk == nullptr) {
        return;
    }
    m_sdk->login(m_appId.c_str(), m_appId.size(), m_account.c_str(), m_account.size(), m_token.c_str(),
                 m_token.size(), 0, "", 0, kMsgRetrySeconds, kMsgRetryCount);
}

void CAgoraSignalMsg::Relogin() {
    Login();
}

void CAgoraSignalMsg::Exit() {
    Loglane::InfoLog("CAgoraSignalMsg::Exit");
    if (m_sdk == nullptr) {
        return;
    }
    // No callback any more (the logout's included); this returns once none
    // is running, so the callback object may go.
    m_sdk->setCallback(nullptr);
    m_sdk->logout();
}

void CAgoraSignalMsg::SendMsg(const std::string& text) {
    if (m_sdk != nullptr) {
        m_sdk->sendChannelMessage(m_channelId.c_str(), m_channelId.size(), text.c_str(), text.size(), "0", 1);
    }
}

bool CAgoraSignalMsg::JoinChannel() {
    if (m_sdk != nullptr) {
        m_sdk->joinChannel(m_channelId.c_str(), m_channelId.size());
    }
    return true;
}

bool CAgoraSignalMsg::LeaveChannel() {
    if (m_sdk != nullptr) {
        m_sdk->leaveChannel(m_channelId.c_str(), m_channelId.size());
    }
    return true;
}

void CAgoraSignalMsg::SetUser(std::string account, std::string token) {
    m_account = std::move(account);
    m_token = std::move(token);
}

void CAgoraSignalMsg::SetChannel(std::string channelId) {
    m_channelId = std::move(channelId);
}

void CAgoraSignalMsg::SetCallBack(ISignalMsgCallBack* callback) {
    if (m_callBack) {
        m_callBack->SetCallBack(callback);
    }
}
