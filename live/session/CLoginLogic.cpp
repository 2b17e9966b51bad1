#include "CLoginLogic.h"

#include "CAppPaths.h"
#include "CConfigIni.h"
#include "CMediaEngineHolder.h"
#include "CSignalMsgMgr.h"
#include "Loglane.h"
#include "SControlCenter.h"
#include "StringHelper.h"
#include "SystemHelper.h"

CLoginLogic::CLoginLogic() = default;

CLoginLogic::~CLoginLogic() {
    // The manager goes first: its channels may still report through it.
    m_signalMsgMgr.reset();
}

void CLoginLogic::InitBegin() {
    Loglane::InfoLog("KESLIVE::CLoginLogic::InitBegin()");
    std::shared_ptr<CConfigIni> config = CConfigIni::GetInstance();
    // A missing configuration file leaves the defaults; it is written later.
    config->LoadFile(CAppPaths::GetInstance().GetConfigFile());
    CDataCenter* data =
        SControlCenter::GetInstance() != nullptr ? SControlCenter::GetInstance()->GetDataCenter() : nullptr;
    std::wstring fileVersion = data != nullptr ? data->GetFileVersion() : L"";
    // The browser reads both before it starts.
    InitUserAgent(m_identity, GetOSName(), fileVersion);
    SetWebglCompatible(config->GetWebglCompatible());
    if (!m_signalMsgMgr) {
        m_signalMsgMgr = std::make_shared<CSignalMsgMgr>();
    }
}

void CLoginLogic::Init() {
    CDataCenter* data =
        SControlCenter::GetInstance() != nullptr ? SControlCenter::GetInstance()->GetDataCenter() : nullptr;
    CMediaEngineHolder* holder = CMediaEngineHolder::GetInstance();
    holder->CreateEngine(data != nullptr ? data->GetMediaEngineType() : 0);
    holder->InitEngine();
    std::shared_ptr<CConfigIni> config = CConfigIni::GetInstance();
    holder->ApplyDeviceConfig(config);
    SetMainHwnd(data != nullptr ? data->GetMainHwnd() : nullptr);
    Loglane::InfoLog("KESLIVE::CLoginLogic::Init()");
    Loglane::InfoLog("speaker:%s, camera:%s, microphone:%s", config->GetSpeakerId().c_str(),
                     config->GetCameraId().c_str(), config->GetMicrophoneId().c_str());
}

void CLoginLogic::SetMainHwnd(HWND hwnd) {
    CMediaEngineHolder::GetInstance()->SetNotifyWnd(hwnd);
    m_mainHwnd = hwnd;
}

int CLoginLogic::JoinChannel() {
    if (m_joining) {
        return 0;
    }
    CDataCenter* data =
        SControlCenter::GetInstance() != nullptr ? SControlCenter::GetInstance()->GetDataCenter() : nullptr;
    if (data == nullptr) {
        return -1;
    }
    m_joining = true;
    int result = CMediaEngineHolder::GetInstance()->JoinChannel(Utf8ToUnicode(data->GetRtcRoomId()),
                                                                static_cast<uint32_t>(data->GetUid()),
                                                                data->GetRtcToken());
    if (result != 0) {
        m_joining = false;
    }
    return result;
}

void CLoginLogic::OnChannelJoined(bool joined, uint32_t uid) {
    m_joining = false;
    m_channelJoined = joined;
    if (joined) {
        CMediaEngineHolder::GetInstance()->ConfigVideoStream(static_cast<int32_t>(uid));
        // The class configuration request follows here once the REST client
        // has it.
    }
}

void CLoginLogic::UninitMediaEngine() {
    CMediaEngineHolder::GetInstance()->UninitEngine();
}

void CLoginLogic::Leave() {
    if (m_leaving.exchange(true)) {
        return;
    }
    Loglane::InfoLog("CLoginLogic::LeaveBegin");
    CMediaEngineHolder::GetInstance()->LeaveChannel();
    ExitSignal();
    Loglane::InfoLog("CLoginLogic::LeaveEnd");
}

void CLoginLogic::ExitSignal() {
    Loglane::InfoLog("Signal::Exit");
    if (m_signalMsgMgr) {
        m_signalMsgMgr->Exit();
    }
}

void CLoginLogic::PostUserJoined(int uid) {
    CDataCenter* data =
        SControlCenter::GetInstance() != nullptr ? SControlCenter::GetInstance()->GetDataCenter() : nullptr;
    if (data == nullptr) {
        return;
    }
    data->SortUsers();
    HWND live = data->GetMainHwnd();
    if (live == nullptr || !PostMessageW(live, WM_LIVE_USER_JOINED, static_cast<WPARAM>(static_cast<uint32_t>(uid)), 0)) {
        Loglane::ErrorLog("KESLIVE::CLoginLogic::PostUserJoined(%u) not posted", static_cast<uint32_t>(uid));
    }
}

void CLoginLogic::StartBellTimer(int64_t delayMs) {
    // The bell belongs to a lesson under way in the media channel.
    if (!m_channelJoined) {
        return;
    }
    m_bellDelayMs = delayMs < 0 ? 0 : delayMs;
}

void CLoginLogic::StopBellTimer() {
    m_bellDelayMs = -1;
}

void CLoginLogic::StartEncourageTimer(int64_t delayMs) {
    m_encourageDelayMs = delayMs < 0 ? 0 : delayMs;
}

void CLoginLogic::StopEncourageTimer() {
    m_encourageDelayMs = -1;
}
