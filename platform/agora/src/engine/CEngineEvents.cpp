#include "CEngineEvents.h"

#include <algorithm>

#include "CRtcEngine.h"
#include "KesClock.h"
#include "RtcEngineNames.h"

namespace KesAgora {

using KesRtcNet::Member;

namespace {

constexpr uint64_t kLostAfterMs = 10000;

}  // namespace

CEngineEvents::CEngineEvents(CRtcEngine& engine) : m_engine(engine) {}

// No connection for the usual time: the connection is reported lost.
void CEngineEvents::ArmLostTimerLocked() {
    if (m_engine.m_lostTimer != 0) {
        return;
    }
    m_engine.m_lostTimer = m_engine.m_loop->PostAt(KesClock::NowMs() + kLostAfterMs, [this] {
        bool lost;
        {
            std::lock_guard<std::mutex> guard(m_engine.m_lock);
            lost = m_engine.m_inChannel && !m_engine.m_roomUp;
            m_engine.m_lostTimer = 0;
        }
        if (lost) {
            m_engine.Log("connection lost");
            m_engine._Emit([](IRtcEngineEventHandler* handler) { handler->onConnectionLost(); });
        }
    });
}

void CEngineEvents::OnJoined(bool) {
    std::vector<uid_t> arrived;
    bool again;
    std::string channel;
    uid_t self;
    int elapsed;
    {
        std::lock_guard<std::mutex> guard(m_engine.m_lock);
        if (!m_engine.m_inChannel) {
            return;
        }
        again = m_engine.m_everUp;
        m_engine.m_everUp = true;
        m_engine.m_roomUp = true;
        if (m_engine.m_lostTimer != 0) {
            m_engine.m_loop->Cancel(m_engine.m_lostTimer);
            m_engine.m_lostTimer = 0;
        }
        for (const auto& [uid, member] : m_engine.m_members) {
            if (m_engine.m_reported.insert(uid).second) {
                arrived.push_back(uid);
            }
        }
        channel = m_engine.m_channel;
        self = m_engine.m_uid;
        elapsed = m_engine._Elapsed();
        m_engine._PublishStateLocked();
        m_engine._UpdateSubscriptionsLocked();
    }
    m_engine.Log(again ? "rejoined the channel" : "joined the channel");
    m_engine._Emit([again, channel, self, elapsed](IRtcEngineEventHandler* handler) {
        if (again) {
            handler->onRejoinChannelSuccess(channel.c_str(), self, elapsed);
        } else {
            handler->onJoinChannelSuccess(channel.c_str(), self, elapsed);
        }
    });
    for (uid_t uid : arrived) {
        m_engine._Emit([uid](IRtcEngineEventHandler* handler) { handler->onUserJoined(uid, 0); });
    }
}

void CEngineEvents::OnRefused(int reasonCode) {
    m_engine.Log("join refused by the network (%d)", reasonCode);
    {
        std::lock_guard<std::mutex> guard(m_engine.m_lock);
        if (m_engine.m_lostTimer != 0) {
            m_engine.m_loop->Cancel(m_engine.m_lostTimer);
            m_engine.m_lostTimer = 0;
        }
    }
    m_engine._Emit(
        [](IRtcEngineEventHandler* handler) { handler->onError(ERR_INVALID_TOKEN, "invalid token"); });
}

void CEngineEvents::OnInterrupted() {
    {
        std::lock_guard<std::mutex> guard(m_engine.m_lock);
        if (!m_engine.m_inChannel) {
            return;
        }
        m_engine.m_roomUp = false;
        ArmLostTimerLocked();
    }
    m_engine.Log("connection interrupted");
    m_engine._Emit([](IRtcEngineEventHandler* handler) { handler->onConnectionInterrupted(); });
}

void CEngineEvents::OnMemberJoined(const Member& member) {
    uid_t uid = 0;
    if (!ParseUid(member.account.account, uid)) {
        return;
    }
    bool report;
    {
        std::lock_guard<std::mutex> guard(m_engine.m_lock);
        if (!m_engine.m_inChannel) {
            return;
        }
        m_engine.m_members[uid] = member;
        report = m_engine.m_roomUp && m_engine.m_reported.insert(uid).second;
        m_engine._UpdateSubscriptionsLocked();
    }
    if (report) {
        m_engine._Emit([uid](IRtcEngineEventHandler* handler) { handler->onUserJoined(uid, 0); });
    }
}

void CEngineEvents::OnMemberUpdated(const Member& before, const Member& now) {
    uid_t uid = 0;
    if (!ParseUid(now.account.account, uid)) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_engine.m_lock);
        if (!m_engine.m_inChannel) {
            return;
        }
        m_engine.m_members[uid] = now;
        m_engine._UpdateSubscriptionsLocked();
    }
    auto attribute = [](const Member& member, const char* key) {
        auto found = member.attributes.find(key);
        return found != member.attributes.end() && found->second == "muted";
    };
    bool audio = attribute(now, "audio"), video = attribute(now, "video");
    if (audio != attribute(before, "audio")) {
        m_engine._Emit(
            [uid, audio](IRtcEngineEventHandler* handler) { handler->onUserMuteAudio(uid, audio); });
    }
    if (video != attribute(before, "video")) {
        m_engine._Emit(
            [uid, video](IRtcEngineEventHandler* handler) { handler->onUserMuteVideo(uid, video); });
    }
    bool enabled = now.tracks.count(kBig) != 0;
    if (enabled != (before.tracks.count(kBig) != 0)) {
        m_engine._Emit(
            [uid, enabled](IRtcEngineEventHandler* handler) { handler->onUserEnableVideo(uid, enabled); });
    }
}

void CEngineEvents::OnMemberLeft(const Member& member, bool dropped) {
    uid_t uid = 0;
    if (!ParseUid(member.account.account, uid)) {
        return;
    }
    bool report;
    {
        std::lock_guard<std::mutex> guard(m_engine.m_lock);
        m_engine.m_members.erase(uid);
        m_engine.m_firstDecoded.erase(uid);
        m_engine.m_firstRendered.erase(uid);
        report = m_engine.m_reported.erase(uid) != 0;
        m_engine._UpdateSubscriptionsLocked();
    }
    if (report) {
        USER_OFFLINE_REASON_TYPE reason = dropped ? USER_OFFLINE_DROPPED : USER_OFFLINE_QUIT;
        m_engine._Emit(
            [uid, reason](IRtcEngineEventHandler* handler) { handler->onUserOffline(uid, reason); });
    }
}

// Device changes: state 1 active, 8 unplugged; type 0 playback, 1 recording
// for audio, 3 capture for cameras.
void CEngineEvents::OnDevicesChanged(const std::vector<KesRtcNet::DeviceChange>& changes) {
    for (const KesRtcNet::DeviceChange& change : changes) {
        std::string id = change.id;
        int state = change.added ? 1 : 8;
        if (change.kind == KesRtcNet::EDeviceKind::kCamera) {
            m_engine._Emit([id, state](IRtcEngineEventHandler* handler) {
                handler->onVideoDeviceStateChanged(id.c_str(), 3, state);
            });
        } else {
            int type = change.kind == KesRtcNet::EDeviceKind::kMicrophone ? 1 : 0;
            m_engine._Emit([id, type, state](IRtcEngineEventHandler* handler) {
                handler->onAudioDeviceStateChanged(id.c_str(), type, state);
            });
        }
    }
}

int CEngineEvents::OnLevelTick() {
    int level = m_engine.MicrophoneLevel();
    std::lock_guard<std::mutex> guard(m_engine.m_lock);
    bool speaking = m_engine.m_inChannel && m_engine.m_audioEnabled && !m_engine.m_localAudioMuted &&
                    !m_engine.m_recordingMuted && m_engine.m_role == CLIENT_ROLE_BROADCASTER;
    return speaking ? level : -1;
}

uint64_t CEngineEvents::VolumeTick() {
    int level = m_engine.MicrophoneLevel();
    std::vector<AudioVolumeInfo> speakers;
    int interval;
    {
        std::lock_guard<std::mutex> guard(m_engine.m_lock);
        interval = m_engine.m_recordingTest ? m_engine.m_recordingTestInterval : m_engine.m_volumeInterval;
        bool report = interval > 0 && (m_engine.m_recordingTest || m_engine.m_inChannel);
        if (report) {
            bool localOn =
                m_engine.m_audioEnabled && !m_engine.m_localAudioMuted && !m_engine.m_recordingMuted;
            if (localOn && (m_engine.m_recordingTest || m_engine.m_roomUp)) {
                speakers.push_back({0, static_cast<unsigned int>(level)});
            }
            if (!m_engine.m_allRemoteAudioMuted) {
                std::map<std::string, int> heard = m_engine.m_participant->Levels(2 * kTickMs + 200);
                for (const auto& [uid, member] : m_engine.m_members) {
                    auto found = heard.find(member.userName);
                    if (found != heard.end() && found->second > 0) {
                        speakers.push_back({uid, static_cast<unsigned int>(found->second)});
                    }
                }
            }
        } else {
            interval = 0;
        }
    }
    if (interval > 0) {
        int total = 0;
        for (const AudioVolumeInfo& info : speakers) {
            total = std::max(total, static_cast<int>(info.volume));
        }
        m_engine._Emit([speakers, total](IRtcEngineEventHandler* handler) {
            handler->onAudioVolumeIndication(speakers.data(), static_cast<unsigned int>(speakers.size()),
                                             total);
        });
    }
    return interval > 0 ? interval : 50;
}

void CEngineEvents::OnQualityTick() {
    bool lastmile, inChannel;
    std::vector<uid_t> uids;
    {
        std::lock_guard<std::mutex> guard(m_engine.m_lock);
        lastmile = m_engine.m_lastmile;
        inChannel = m_engine.m_inChannel && m_engine.m_roomUp;
        for (const auto& [uid, member] : m_engine.m_members) {
            uids.push_back(uid);
        }
    }
    if (!lastmile && !inChannel) {
        return;
    }
    int quality = m_engine.m_participant->Quality();
    if (lastmile) {
        m_engine._Emit([quality](IRtcEngineEventHandler* handler) { handler->onLastmileQuality(quality); });
    }
    if (inChannel) {
        m_engine._Emit(
            [quality](IRtcEngineEventHandler* handler) { handler->onNetworkQuality(0, quality, quality); });
        for (uid_t uid : uids) {
            m_engine._Emit([uid, quality](IRtcEngineEventHandler* handler) {
                handler->onNetworkQuality(uid, quality, quality);
            });
        }
    }
}

void CEngineEvents::OnRemoteFrame(const std::string& stream, const KesRtcNet::DecodedFrame& frame) {
    m_engine.OnRemoteFrame(stream, frame);
}

void CEngineEvents::OnSourceFrame(const std::string& track, const std::string& frame) {
    m_engine.OnSourceFrame(track, frame);
}

void CEngineEvents::OnLocalFrame(const KesRtcNet::DecodedFrame& frame) {
    m_engine.OnLocalFrame(frame);
}

}  // namespace KesAgora
