// An event handler for tests: every event as a line ("join 7", "userJoined
// 8", "offline 8 1", "error 110", ...), on whatever SDK thread it comes,
// with bounded waits for a line.
#pragma once

#include <string>
#include <vector>

#include "CEventLines.h"

#include "IAgoraRtcEngine.h"

class CAgoraEventLog : public agora::rtc::IRtcEngineEventHandler, public kestest::CEventLines {
public:
    void onError(int err, const char*) override { Add("error " + std::to_string(err)); }
    void onJoinChannelSuccess(const char* channel, agora::rtc::uid_t uid, int) override {
        Add("join " + std::to_string(uid));
        m_channel = channel;
    }
    void onRejoinChannelSuccess(const char*, agora::rtc::uid_t uid, int) override {
        Add("rejoin " + std::to_string(uid));
    }
    void onLeaveChannel(const agora::rtc::RtcStats&) override { Add("leave"); }
    void onUserJoined(agora::rtc::uid_t uid, int) override { Add("userJoined " + std::to_string(uid)); }
    void onUserOffline(agora::rtc::uid_t uid, agora::rtc::USER_OFFLINE_REASON_TYPE reason) override {
        Add("offline " + std::to_string(uid) + " " + std::to_string(reason));
    }
    void onConnectionInterrupted() override { Add("interrupted"); }
    void onConnectionLost() override { Add("lost"); }
    void onLastmileQuality(int quality) override { Add("lastmile " + std::to_string(quality)); }
    void onNetworkQuality(agora::rtc::uid_t uid, int tx, int) override {
        Add("quality " + std::to_string(uid) + " " + std::to_string(tx));
    }
    void onAudioVolumeIndication(const agora::rtc::AudioVolumeInfo* speakers, unsigned int count,
                                 int) override {
        std::string line = "volume";
        for (unsigned int i = 0; i < count; ++i) {
            line += " " + std::to_string(speakers[i].uid);
        }
        Add(line);
        for (unsigned int i = 0; i < count; ++i) {
            Add("level " + std::to_string(speakers[i].uid) + " " + std::to_string(speakers[i].volume));
        }
    }
    void onFirstLocalVideoFrame(int width, int height, int) override {
        Add("firstLocal " + std::to_string(width) + "x" + std::to_string(height));
    }
    void onFirstRemoteVideoDecoded(agora::rtc::uid_t uid, int width, int height, int) override {
        Add("firstDecoded " + std::to_string(uid) + " " + std::to_string(width) + "x" +
            std::to_string(height));
    }
    void onFirstRemoteVideoFrame(agora::rtc::uid_t uid, int width, int height, int) override {
        Add("firstFrame " + std::to_string(uid) + " " + std::to_string(width) + "x" + std::to_string(height));
    }
    void onUserMuteAudio(agora::rtc::uid_t uid, bool muted) override {
        Add("muteAudio " + std::to_string(uid) + " " + std::to_string(muted));
    }
    void onUserMuteVideo(agora::rtc::uid_t uid, bool muted) override {
        Add("muteVideo " + std::to_string(uid) + " " + std::to_string(muted));
    }

    void onVideoDeviceStateChanged(const char* id, int type, int state) override {
        Add("videoDevice " + std::string(id) + " " + std::to_string(type) + " " + std::to_string(state));
    }
    void onAudioDeviceStateChanged(const char* id, int type, int state) override {
        Add("audioDevice " + std::string(id) + " " + std::to_string(type) + " " + std::to_string(state));
    }

private:
    std::string m_channel;
};
