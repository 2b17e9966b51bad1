/*
 * Gives the program one media engine whose vendor is chosen at run time. CreateEngine makes the
 * Agora or the ZEGO implementation, and every other call is forwarded through m_engine, a borrowed
 * pointer to whichever exists. CreateEngine does not start the engine, so InitEngine has to follow
 * it. Without an engine the calls do nothing and those with a result return a fixed value. No lock
 * is taken here, so an engine must not be replaced while another thread is inside a call.
 */
#include "CMediaEngineHolder.h"

#include "AgoraObjectHelper.h"
#include "CZegoObjectHelper.h"
#include "Loglane.h"

// The holder is built on the first call and lives until the process ends; callers never delete the
// pointer.
CMediaEngineHolder* CMediaEngineHolder::GetInstance() {
    static CMediaEngineHolder holder;
    return &holder;
}

// Defined here, where both engine classes are complete, as deleting them requires.
CMediaEngineHolder::~CMediaEngineHolder() = default;

// Type 0 selects Agora and 1 ZEGO; with any other value the holder is left without an engine, and
// later calls have no effect.
void CMediaEngineHolder::CreateEngine(int32_t type) {
    // The lesson makes one engine; a replaced one is released first.
    if (m_engine != nullptr) {
        m_engine->UninitEngine();
        // Cleared before the owners are reset, so m_engine never points to a deleted object.
        m_engine = nullptr;
    }
    m_agora.reset();
    m_zego.reset();
    switch (type) {
        case 0:
            m_agora = std::make_unique<AgoraObjectHelper>();
            m_engine = m_agora.get();
            break;
        case 1:
            m_zego = std::make_unique<CZegoObjectHelper>();
            m_engine = m_zego.get();
            break;
        default:
            m_engine = nullptr;
            break;
    }
}

void CMediaEngineHolder::InitEngine() {
    if (m_engine != nullptr) {
        m_engine->InitEngine();
    }
}

// The engine object stays in place after this, so calls are still forwarded and it is up to the
// implementation to ignore them. CreateEngine will call UninitEngine on it again, which therefore
// has to tolerate a second call.
void CMediaEngineHolder::UninitEngine() {
    if (m_engine != nullptr) {
        m_engine->UninitEngine();
    }
}

int32_t CMediaEngineHolder::JoinChannel(const std::wstring& channel, uint32_t uid, const std::string& token) {
    // Without an engine no join event ever comes: report the failure.
    return m_engine != nullptr ? m_engine->JoinChannel(channel, uid, token) : -1;
}

void CMediaEngineHolder::ConfigVideoStream(int32_t uid) {
    if (m_engine != nullptr) {
        m_engine->ConfigVideoStream(uid);
    }
}

int32_t CMediaEngineHolder::PlayAudioFile(const std::wstring& filePath, bool loopback, bool replace,
                                          int32_t cycle) {
    if (m_engine == nullptr) {
        // The bell timer carries on; the log says why nothing was heard.
        Loglane::ErrorLog("CMediaEngineHolder::PlayAudioFile: no media engine");
        return 0;
    }
    return m_engine->PlayAudioFile(filePath, loopback, replace, cycle);
}

void CMediaEngineHolder::EnableLocalAudio(bool enable) {
    if (m_engine != nullptr) {
        m_engine->EnableLocalAudio(enable);
    }
}

void CMediaEngineHolder::EnableLocalVideo(bool enable) {
    if (m_engine != nullptr) {
        m_engine->EnableLocalVideo(enable);
    }
}

void CMediaEngineHolder::EnableRemoteVideo(uint32_t uid, bool enable) {
    if (m_engine != nullptr) {
        m_engine->EnableRemoteVideo(uid, enable);
    }
}

void CMediaEngineHolder::EnableLoopbackRecording(bool enable) {
    if (m_engine != nullptr) {
        m_engine->EnableLoopbackRecording(enable);
    }
}

// Returns 0 without an engine, the same value the Agora implementation uses for success, so 0 does
// not prove that anything was changed.
int32_t CMediaEngineHolder::MuteLocalVideo(bool mute) {
    return m_engine != nullptr ? m_engine->MuteLocalVideo(mute) : 0;
}

int32_t CMediaEngineHolder::IsScreenSharing() {
    return m_engine != nullptr ? m_engine->IsScreenSharing() : 0;
}

void CMediaEngineHolder::StopScreenShare() {
    if (m_engine != nullptr) {
        m_engine->StopScreenShare();
    }
}

// 0 stands for not started, whether the engine refused or there is none.
int32_t CMediaEngineHolder::StartScreenShare(HWND window, int32_t frameRate, const RECT* region, bool enable,
                                             bool byScreenRegion, int32_t bitrate, int32_t width,
                                             int32_t height) {
    return m_engine != nullptr ? m_engine->StartScreenShare(window, frameRate, region, enable, byScreenRegion,
                                                            bitrate, width, height)
                               : 0;
}

// The window is not remembered here: a call before CreateEngine is lost, and a newly created
// engine has to be told again.
void CMediaEngineHolder::SetNotifyWnd(HWND window) {
    if (m_engine != nullptr) {
        m_engine->SetNotifyWnd(window);
    }
}

void CMediaEngineHolder::LeaveChannel() {
    if (m_engine != nullptr) {
        m_engine->LeaveChannel();
    }
}

void CMediaEngineHolder::ApplyDeviceConfig(std::shared_ptr<CConfigIni>& config) {
    if (m_engine != nullptr) {
        m_engine->ApplyDeviceConfig(config);
    }
}

void CMediaEngineHolder::SetupLocalVideo(uint32_t uid, HWND view) {
    if (m_engine != nullptr) {
        m_engine->SetupLocalVideo(uid, view);
    }
}

// The view is handed on as a bare handle; the holder keeps no table of uids and windows.
void CMediaEngineHolder::SetupRemoteVideo(uint32_t uid, HWND view) {
    if (m_engine != nullptr) {
        m_engine->SetupRemoteVideo(uid, view);
    }
}

void CMediaEngineHolder::SetRemoteVideoStreamType(uint32_t uid, bool big) {
    if (m_engine != nullptr) {
        m_engine->SetRemoteVideoStreamType(uid, big);
    }
}

// The record is passed on untyped and untouched, and its layout is a matter between the caller and
// the engine. The Agora implementation ignores it.
void CMediaEngineHolder::OnRemoteStreamUpdated(void* streamRecord) {
    if (m_engine != nullptr) {
        m_engine->OnRemoteStreamUpdated(streamRecord);
    }
}

void CMediaEngineHolder::OnRemoteStreamRemoved(void* userStreamRecord) {
    if (m_engine != nullptr) {
        m_engine->OnRemoteStreamRemoved(userStreamRecord);
    }
}
