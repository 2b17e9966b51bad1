// The process-wide wrapper of the ZEGO live-room SDK: initialises it, logs
// into the room, previews and publishes the camera, plays remote streams,
// selects devices, hands the screen share to the screen-capture object and
// keeps the table of the remote users' streams (guarded by its lock; an
// event a table operation posts is posted while the lock is held).
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "CZegoCallBack.h"
#include "CZegoRoomInfo.h"
#include "ZegoUserStreams.h"

class CZegoScreenCapture;

class CZegoEngine {
public:
    static CZegoEngine* GetInstance();

    void Init();
    void CreateScreenCapture();
    void InitSdk();
    bool UnInitSdk();
    bool LoginRoom();
    bool LogoutRoom();
    void StartPreview(HWND view);
    bool StopPreview();
    void PublishCamera(const std::string& title, const std::string& streamId);
    void Publish(const std::string& title, const std::string& streamId, int width, int height, int bitrate);
    bool StopPublishing();
    bool MuteVideoPublish(bool mute);
    bool EnableMic(bool enable);
    bool EnableLoopback(bool enable);
    bool EnableCamera(bool enable);
    bool SetMicrophone(const std::string& deviceId);
    bool SetSpeaker(const std::string& deviceId);
    bool SetCamera(const std::string& deviceId);
    void SetMicMute(bool mute, const std::string& deviceId);
    void SetSpeakerMute(bool mute, const std::string& deviceId);
    void StartPlay(const std::string& streamId, HWND view);
    bool StopPlay(const std::string& streamId);
    bool UpdatePlayView(HWND view, const std::string& streamId);
    bool SetPlayViewMode(const std::string& streamId);
    void SetNotifyWnd(HWND window);
    int32_t StartScreenShare(HWND window, int32_t frameRate, const RECT* region, bool enable,
                             bool byScreenRegion, int32_t bitrate, int32_t width, int32_t height);
    bool StopScreenShare();
    int32_t IsScreenSharing();

    // The stream table.
    void OnStreamAdded(std::string streamId, std::string userId, std::string userName, std::string roomId,
                       std::string extra);
    void OnStreamDeleted(std::string streamId, std::string userId, std::string userName, std::string roomId,
                         std::string extra);
    void AddUserStream(const std::string& userId, const std::string& streamId, const std::string& extra);
    void SetUserView(const std::string& userId, HWND view);
    std::string GetPlayStream(const std::string& userId);
    void SetPlayStream(const std::string& userId, const std::string& streamId);
    void RemoveUser(const std::string& userId);
    void PostUserStreams(WPARAM type, const std::string& userId);
    std::string FindUserByStream(const std::string& streamId, HWND& view);
    void EnableRemoteVideo(uint32_t userId, bool enable);
    ZegoUserStreams GetUserStreams(const std::string& userId);

    CZegoCallBack& CallBack() { return m_callBack; }

private:
    CZegoEngine() = default;
    ~CZegoEngine();
    CZegoEngine(const CZegoEngine&) = delete;
    CZegoEngine& operator=(const CZegoEngine&) = delete;

    CZegoCallBack m_callBack;
    CZegoScreenCapture* m_screenCapture = nullptr;
    CZegoRoomInfo m_roomInfo;
    std::map<std::string, ZegoUserStreams> m_streams;
    std::mutex m_streamLock;
};
