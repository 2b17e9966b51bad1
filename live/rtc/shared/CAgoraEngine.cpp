#include "CAgoraEngine.h"

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "CAGEngineEventHandler.h"
#include <windows.h>
#include "KesWideText.h"

using namespace agora::rtc;

namespace {

std::mutex g_engineLock;
IRtcEngine* g_engine = nullptr;
CAgoraEngine* g_wrapper = nullptr;

std::string Utf8(const wchar_t* text) {
    return text != nullptr ? KesWin32::WideToUtf8(text) : std::string();
}

Rectangle ToSdk(const RECT& rect) {
    return Rectangle(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

}  // namespace

IRtcEngine* CAgoraEngine::GetRtcEngine() {
    std::lock_guard<std::mutex> guard(g_engineLock);
    if (g_engine == nullptr) {
        g_engine = createAgoraRtcEngine();
    }
    return g_engine;
}

void CAgoraEngine::ReleaseEngine() {
    IRtcEngine* engine;
    {
        std::lock_guard<std::mutex> guard(g_engineLock);
        engine = g_engine;
        g_engine = nullptr;
    }
    if (engine != nullptr) {
        engine->release(true);
    }
}

CAgoraEngine* CAgoraEngine::GetInstance(const wchar_t* appId) {
    {
        std::lock_guard<std::mutex> guard(g_engineLock);
        if (g_wrapper == nullptr) {
            g_wrapper = new CAgoraEngine();
        }
    }
    IRtcEngine* engine = GetRtcEngine();
    if (appId == nullptr || engine == nullptr) {
        return g_wrapper;
    }
    std::string id = Utf8(appId);
    RtcEngineContext context;
    context.eventHandler = &GetAgoraEventHandler();
    context.appId = id.c_str();
    engine->initialize(context);
    g_wrapper->SetLogFile(nullptr);
    return g_wrapper;
}

bool CAgoraEngine::SetLogFile(const wchar_t* path) {
    IRtcEngine* engine = GetRtcEngine();
    if (engine == nullptr) {
        return false;
    }
    std::string file;
    if (path != nullptr && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) {
        file = Utf8(path);
    } else {
        // "AgoraSDK.log" beside the program.
        std::filesystem::path program(KesWin32::GetProgramPath());
        file = (program.parent_path() / "AgoraSDK.log").string();
        if (FILE* created = fopen(file.c_str(), "a")) {
            fclose(created);
        }
    }
    return RtcEngineParameters(*engine).setLogFile(file.c_str()) == 0;
}

bool CAgoraEngine::SetClientRole(int role) {
    IRtcEngine* engine = GetRtcEngine();
    return engine != nullptr && engine->setClientRole(static_cast<CLIENT_ROLE_TYPE>(role)) == 0;
}

bool CAgoraEngine::EnableVideo(bool enable) {
    IRtcEngine* engine = GetRtcEngine();
    if (engine == nullptr) {
        return true;
    }
    return (enable ? engine->enableVideo() : engine->disableVideo()) == 0;
}

bool CAgoraEngine::EnableAudio(bool enable) {
    IRtcEngine* engine = GetRtcEngine();
    return engine != nullptr && (enable ? engine->enableAudio() : engine->disableAudio()) == 0;
}

void CAgoraEngine::SetNotifyWnd(HWND wnd) {
    GetAgoraEventHandler().SetNotifyWnd(wnd);
}

HWND CAgoraEngine::GetNotifyWnd() const {
    return GetAgoraEventHandler().GetNotifyWnd();
}

int CAgoraEngine::JoinChannel(const wchar_t* channel, uint32_t uid, const char* token) {
    IRtcEngine* engine = GetRtcEngine();
    if (engine == nullptr) {
        return -ERR_NOT_INITIALIZED;
    }
    // The whole name: a name cut short would be another channel.
    std::string name = Utf8(channel);
    return engine->joinChannel(token, name.c_str(),
                               "{\"owner\":true,\"width\":640,\"height\":480,\"bitrate\":500}", uid);
}

bool CAgoraEngine::LeaveChannel() {
    IRtcEngine* engine = GetRtcEngine();
    if (engine == nullptr) {
        return true;
    }
    engine->stopPreview();
    return engine->leaveChannel() == 0;
}

bool CAgoraEngine::MuteLocalAudio(bool mute) {
    IRtcEngine* engine = GetRtcEngine();
    return engine != nullptr && RtcEngineParameters(*engine).muteLocalAudioStream(mute) == 0;
}

bool CAgoraEngine::MuteLocalVideo(bool mute) {
    IRtcEngine* engine = GetRtcEngine();
    return engine != nullptr && RtcEngineParameters(*engine).muteLocalVideoStream(mute) == 0;
}

bool CAgoraEngine::EnableLocalVideo(bool enable) {
    IRtcEngine* engine = GetRtcEngine();
    return engine == nullptr || engine->enableLocalVideo(enable) == 0;
}

bool CAgoraEngine::MuteRemoteVideo(uint32_t uid, bool mute) {
    IRtcEngine* engine = GetRtcEngine();
    return engine != nullptr && RtcEngineParameters(*engine).muteRemoteVideoStream(uid, mute) == 0;
}

bool CAgoraEngine::MuteAllRemoteAudio(bool mute) {
    IRtcEngine* engine = GetRtcEngine();
    return engine != nullptr && RtcEngineParameters(*engine).muteAllRemoteAudioStreams(mute) == 0;
}

bool CAgoraEngine::MuteAllRemoteVideo(bool mute) {
    IRtcEngine* engine = GetRtcEngine();
    return engine != nullptr && RtcEngineParameters(*engine).muteAllRemoteVideoStreams(mute) == 0;
}

int CAgoraEngine::EnableLoopbackRecording(bool enable, const wchar_t* deviceName) {
    IRtcEngine* engine = GetRtcEngine();
    if (engine == nullptr) {
        return -ERR_NOT_INITIALIZED;
    }
    std::string name = Utf8(deviceName);
    return RtcEngineParameters(*engine).enableLoopbackRecording(
        enable, deviceName != nullptr ? name.c_str() : nullptr);
}

bool CAgoraEngine::StartAudioMixing(const wchar_t* path, bool loopback, bool replace, int cycle) {
    IRtcEngine* engine = GetRtcEngine();
    std::string file = Utf8(path);
    return engine != nullptr &&
           RtcEngineParameters(*engine).startAudioMixing(file.c_str(), loopback, replace, cycle) == 0;
}

int CAgoraEngine::SetRemoteVideoStream(uint32_t uid, int type) {
    IRtcEngine* engine = GetRtcEngine();
    return engine != nullptr
               ? engine->setRemoteVideoStreamType(uid, static_cast<REMOTE_VIDEO_STREAM_TYPE>(type))
               : -ERR_NOT_INITIALIZED;
}

int CAgoraEngine::SetRemoteDefaultVideoStreamType(int type) {
    IRtcEngine* engine = GetRtcEngine();
    return engine != nullptr
               ? engine->setRemoteDefaultVideoStreamType(static_cast<REMOTE_VIDEO_STREAM_TYPE>(type))
               : -ERR_NOT_INITIALIZED;
}

int CAgoraEngine::EnableDualStreamMode(bool enable) {
    IRtcEngine* engine = GetRtcEngine();
    return engine != nullptr ? engine->enableDualStreamMode(enable) : -ERR_NOT_INITIALIZED;
}

int CAgoraEngine::SetLowStreamParameters(int preset) {
    int width, height, frameRate, bitRate = 140;
    if (preset == 10) {
        width = 320, height = 180, frameRate = 20;
    } else if (preset == 30) {
        width = 640, height = 360, frameRate = 15;
    } else {
        return 0;
    }
    IRtcEngine* engine = GetRtcEngine();
    if (engine == nullptr) {
        return -ERR_NOT_INITIALIZED;
    }
    char text[160];
    snprintf(text, sizeof(text),
             "{\"che.video.lowBitRateStreamParameter\":{\"width\":%d,\"height\":%d,\"frameRate\":%d,"
             "\"bitRate\":%d}}",
             width, height, frameRate, bitRate);
    return AParameter(*engine)->setParameters(text);
}

int CAgoraEngine::EnableAudioVolumeIndication(int interval, int smooth) {
    IRtcEngine* engine = GetRtcEngine();
    return engine != nullptr ? engine->enableAudioVolumeIndication(interval, smooth) : -ERR_NOT_INITIALIZED;
}

bool CAgoraEngine::SetRenderType(int type) {
    IRtcEngine* engine = GetRtcEngine();
    return engine != nullptr && AParameter(*engine)->setInt("che.video.renderer.type", type) == 0;
}

bool CAgoraEngine::SetVideoCaptureType(int type) {
    IRtcEngine* engine = GetRtcEngine();
    return engine != nullptr && AParameter(*engine)->setInt("che.video.videoCaptureType", type) == 0;
}

bool CAgoraEngine::SetupLocalPreview(HWND view, bool on) {
    IRtcEngine* engine = GetRtcEngine();
    if (engine == nullptr) {
        return false;
    }
    if (!on) {
        return engine->stopPreview() == 0;
    }
    engine->setupLocalVideo(VideoCanvas(view, RENDER_MODE_HIDDEN, 0));
    return engine->startPreview() == 0;
}

bool CAgoraEngine::EnableScreenCapture(HWND window, int frameRate, const RECT* region, bool enable,
                                       bool byScreenRegion, int bitrate, int width, int height) {
    IRtcEngine* engine = GetRtcEngine();
    if (engine == nullptr) {
        return false;
    }
    int rc;
    if (!enable) {
        rc = engine->stopScreenCapture();
    } else {
        Rectangle capture;
        if (region != nullptr) {
            capture = ToSdk(*region);
        }
        ScreenCaptureParameters params;
        params.dimensions.width = width;
        params.dimensions.height = height;
        params.frameRate = frameRate;
        params.bitrate = bitrate;
        params.captureMouseCursor = true;
        rc = byScreenRegion ? engine->startScreenCaptureByScreenRect(capture, Rectangle(), params)
                            : engine->startScreenCaptureByWindowId(window, capture, params);
    }
    if (rc == 0) {
        m_screenCapturing = enable;
    }
    return rc == 0;
}

bool CAgoraEngine::EnableLastmileTest(bool enable) {
    IRtcEngine* engine = GetRtcEngine();
    return engine != nullptr && (enable ? engine->enableLastmileTest() : engine->disableLastmileTest()) == 0;
}

bool CAgoraEngine::EnableAudioRecording(bool enable, const wchar_t* path) {
    IRtcEngine* engine = GetRtcEngine();
    if (engine == nullptr) {
        return false;
    }
    if (!enable) {
        return RtcEngineParameters(*engine).stopAudioRecording() == 0;
    }
    std::string file = Utf8(path);
    return RtcEngineParameters(*engine).startAudioRecording(file.c_str(), 2) == 0;
}
