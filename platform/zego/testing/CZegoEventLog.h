// The SDK's callbacks for tests: every callback as a line ("init 0",
// "login 0 3", "stream 2001 7 s1 camera", "first s1", "camera s1 1", ...),
// on whatever SDK thread it comes, with bounded waits for a line.
#pragma once

#include <string>
#include <vector>

#include "CEventLines.h"

#include "ZegoLiveRoom.h"

class CZegoEventLog : public ZEGO::LIVEROOM::IRoomCallback,
                      public ZEGO::LIVEROOM::ILivePublisherCallback,
                      public ZEGO::LIVEROOM::ILivePlayerCallback,
                      public ZEGO::AV::IZegoDeviceStateCallback,
                      public ZEGO::SOUNDLEVEL::IZegoSoundLevelCallback,
                      public kestest::CEventLines {
public:
    void Register() {
        ZEGO::LIVEROOM::SetLivePublisherCallback(this);
        ZEGO::LIVEROOM::SetLivePlayerCallback(this);
        ZEGO::LIVEROOM::SetRoomCallback(this);
        ZEGO::LIVEROOM::SetDeviceStateCallback(this);
        ZEGO::SOUNDLEVEL::SetSoundLevelCallback(this);
    }

    void OnInitSDK(int error) override { Add("init " + std::to_string(error)); }
    void OnLoginRoom(int error, const char*, const ZEGO::LIVEROOM::ZegoStreamInfo* streams,
                     unsigned int count) override {
        for (unsigned int i = 0; i < count; ++i) {
            Add(std::string("listed ") + streams[i].szUserId + " " + streams[i].szStreamId + " " +
                streams[i].szExtraInfo);
        }
        Add("login " + std::to_string(error) + " " + std::to_string(count));
    }
    void OnReconnect(int error, const char*) override { Add("reconnect " + std::to_string(error)); }
    void OnTempBroken(int, const char*) override { Add("broken"); }
    void OnStreamUpdated(ZEGO::LIVEROOM::ZegoStreamUpdateType type,
                         const ZEGO::LIVEROOM::ZegoStreamInfo* streams, unsigned int count,
                         const char*) override {
        for (unsigned int i = 0; i < count; ++i) {
            Add("stream " + std::to_string(type) + " " + streams[i].szUserId + " " + streams[i].szStreamId +
                " " + streams[i].szExtraInfo);
        }
    }
    void OnPublishQualityUpdate(const char* stream, int, double, double) override {
        Add(std::string("publishQuality ") + stream);
    }
    void OnCaptureVideoFirstFrame() override { Add("firstLocal"); }
    void OnPlayQualityUpdate(const char* stream, int, double, double kbps) override {
        Add(std::string("playQuality ") + stream + (kbps > 0.0 ? " data" : " none"));
    }
    void OnRemoteCameraStatusUpdate(const char* stream, int status, int) override {
        Add(std::string("camera ") + stream + " " + std::to_string(status));
    }
    void OnRemoteMicStatusUpdate(const char* stream, int status, int) override {
        Add(std::string("mic ") + stream + " " + std::to_string(status));
    }
    void OnRenderRemoteVideoFirstFrame(const char* stream) override { Add(std::string("first ") + stream); }
    void OnAudioDeviceStateChanged(ZEGO::AV::AudioDeviceType type, const char* id, int state) override {
        Add("audioDevice " + std::to_string(type) + " " + id + " " + std::to_string(state));
    }
    void OnVideoDeviceStateChanged(const char* id, int state) override {
        Add(std::string("videoDevice ") + id + " " + std::to_string(state));
    }
    void OnSoundLevelUpdate(ZEGO::SOUNDLEVEL::ZegoSoundLevelInfo* levels, unsigned int count) override {
        std::string line = "levels";
        for (unsigned int i = 0; i < count; ++i) {
            line += std::string(" ") + levels[i].szStreamID + "=" +
                    std::to_string(static_cast<int>(levels[i].soundLevel));
        }
        Add(line);
    }
    void OnCaptureSoundLevelUpdate(ZEGO::SOUNDLEVEL::ZegoSoundLevelInfo* level) override {
        Add("captureLevel " + std::to_string(static_cast<int>(level->soundLevel)));
    }
};
