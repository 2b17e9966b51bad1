// The engine-neutral media interface of the live client. Engine events do
// not come back through it: each engine posts window messages to the
// window given by SetNotifyWnd.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

// A declaration is enough, since the interface only passes a reference to a shared pointer of it.
class CConfigIni;

// All methods are pure virtual, so a method added here must be implemented by each engine class
// before that class can be created.
class CMediaItem {
public:
    virtual void InitEngine() = 0;
    virtual void UninitEngine() = 0;
    virtual int32_t JoinChannel(const std::wstring& channel, uint32_t uid, const std::string& token) = 0;
    virtual void ConfigVideoStream(int32_t uid) = 0;
    virtual int32_t PlayAudioFile(const std::wstring& filePath, bool loopback, bool replace,
                                  int32_t cycle) = 0;
    // The holder's method of the same name returns void, so this result does not reach the
    // holder's callers.
    virtual bool EnableLocalAudio(bool enable) = 0;
    virtual bool EnableLocalVideo(bool enable) = 0;
    virtual void EnableRemoteVideo(uint32_t uid, bool enable) = 0;
    virtual int32_t EnableLoopbackRecording(bool enable) = 0;
    virtual int32_t MuteLocalVideo(bool mute) = 0;
    virtual int32_t IsScreenSharing() = 0;
    virtual bool StopScreenShare() = 0;
    virtual int32_t StartScreenShare(HWND window, int32_t frameRate, const RECT* region, bool enable,
                                     bool byScreenRegion, int32_t bitrate, int32_t width, int32_t height) = 0;
    virtual void SetNotifyWnd(HWND window) = 0;
    virtual bool LeaveChannel() = 0;
    // The pointer comes by non-const reference, so an implementation is able to replace the
    // caller's own pointer.
    virtual void ApplyDeviceConfig(std::shared_ptr<CConfigIni>& config) = 0;
    virtual void SetupLocalVideo(uint32_t uid, HWND view) = 0;
    virtual void SetupRemoteVideo(uint32_t uid, HWND view) = 0;
    virtual void SetRemoteVideoStreamType(uint32_t uid, bool big) = 0;
    // The untyped pointer hides the record's type from the compiler: caller and engine must agree
    // on it.
    virtual void OnRemoteStreamUpdated(void* streamRecord) = 0;
    virtual void OnRemoteStreamRemoved(void* userStreamRecord) = 0;

protected:
    // Protected and not virtual: deleting through a CMediaItem pointer does not compile, so
    // whoever owns an engine must hold it by its concrete type.
    ~CMediaItem() = default;
};
