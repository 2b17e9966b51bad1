// The process-wide wrapper of the media SDK's engine: creates and
// initialises it with the application id and the process's event handler,
// and offers one operation per SDK feature that the live client, the main
// client's device check and the extra-channel helper use. Texts are wide
// here and UTF-8 at the SDK, passed whole (no fixed buffers).
#pragma once

#include <windows.h>

#include <string>

#include "IAgoraRtcEngine.h"

class CAgoraEngine {
public:
    // The wrapper, made on first use with the SDK engine. With an
    // application id the engine is (re)initialised with it and the
    // default log file.
    static CAgoraEngine* GetInstance(const wchar_t* appId = nullptr);
    // The SDK engine, made on first need, not initialised here.
    static agora::rtc::IRtcEngine* GetRtcEngine();
    // Releases the SDK engine (its threads are joined). Used at exit.
    static void ReleaseEngine();

    bool SetLogFile(const wchar_t* path = nullptr);
    bool SetClientRole(int role);
    bool EnableVideo(bool enable);
    bool EnableAudio(bool enable);
    void SetNotifyWnd(HWND wnd);
    HWND GetNotifyWnd() const;

    int JoinChannel(const wchar_t* channel, uint32_t uid, const char* token);
    bool LeaveChannel();

    bool MuteLocalAudio(bool mute);
    bool MuteLocalVideo(bool mute);
    bool EnableLocalVideo(bool enable);
    bool MuteRemoteVideo(uint32_t uid, bool mute);
    bool MuteAllRemoteAudio(bool mute);
    bool MuteAllRemoteVideo(bool mute);
    int EnableLoopbackRecording(bool enable, const wchar_t* deviceName = nullptr);
    bool StartAudioMixing(const wchar_t* path, bool loopback, bool replace, int cycle);
    int SetRemoteVideoStream(uint32_t uid, int type);
    int SetRemoteDefaultVideoStreamType(int type);
    int EnableDualStreamMode(bool enable);
    int SetLowStreamParameters(int preset);
    int EnableAudioVolumeIndication(int interval, int smooth);
    bool SetRenderType(int type);
    bool SetVideoCaptureType(int type);

    bool SetupLocalPreview(HWND view, bool on);
    bool IsScreenCapturing() const { return m_screenCapturing; }
    bool EnableScreenCapture(HWND window, int frameRate, const RECT* region, bool enable, bool byScreenRegion,
                             int bitrate, int width, int height);
    bool EnableLastmileTest(bool enable);
    bool EnableAudioRecording(bool enable, const wchar_t* path);

private:
    CAgoraEngine() = default;

    bool m_screenCapturing = false;
};
