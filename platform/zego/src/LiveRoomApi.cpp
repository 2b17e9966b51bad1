// The SDK's free functions: each is recorded in the SDK's log (no secret
// goes there) and handed to the one SDK object.
#include <cstring>

#include "CLiveRoomSdk.h"

using KesZego::CLiveRoomSdk;

namespace {

// Used only for log arguments, because passing null to a %s conversion is undefined behaviour. The
// SDK itself still gets the caller's raw pointer, so it can tell null from an empty string.
const char* Safe(const char* text) {
    return text != nullptr ? text : "";
}

// Fetched anew at each use, so this file keeps no pointer to the object. A wrapper makes two
// separate calls on it, one to log and one to act. With two calling threads, the order of the log
// lines therefore need not match the order in which the calls took effect.
CLiveRoomSdk& Sdk() {
    return CLiveRoomSdk::Instance();
}

}  // namespace

namespace ZEGO {
namespace LIVEROOM {

// The order is reversed here: the directory is handed over first, so that the log line is written
// with the new setting already in place. The result is held across the log call and then returned.
bool SetLogDir(const char* logDir, const char* logFileName) {
    bool result = Sdk().SetLogDir(logDir, logFileName);
    Sdk().Log("SetLogDir(%s)", Safe(logDir));
    return result;
}

void SetUseTestEnv(bool useTestEnv) {
    Sdk().Log("SetUseTestEnv(%d)", useTestEnv ? 1 : 0);
    Sdk().SetUseTestEnv(useTestEnv);
}

bool SetConfig(const char* config) {
    Sdk().Log("SetConfig(%s)", Safe(config));
    return Sdk().SetConfig(config);
}

// The sign is passed on as a pointer and a length, not as text, so the length must match the bytes
// behind the pointer.
bool InitSDK(unsigned int appId, const unsigned char* appSign, int signLength) {
    // The sign is a credential: only its length is logged.
    Sdk().Log("InitSDK(%u, %d bytes)", appId, signLength);
    return Sdk().InitSDK(appId, appSign, signLength);
}

bool UnInitSDK() {
    Sdk().Log("UnInitSDK()");
    return Sdk().UnInitSDK();
}

bool SetUser(const char* userId, const char* userName) {
    Sdk().Log("SetUser(%s, %s)", Safe(userId), Safe(userName));
    return Sdk().SetUser(userId, userName);
}

// The log tells only whether a callback was given, not its address. The SDK object holds callbacks
// as raw pointers, so a registered object stays owned by the caller and must live as long as it
// can be called. Null is passed on like any other value. The same goes for the other callback
// setters below.
bool SetLivePublisherCallback(ILivePublisherCallback* callback) {
    Sdk().Log("SetLivePublisherCallback(%s)", callback != nullptr ? "set" : "none");
    return Sdk().SetPublisherCallback(callback);
}

bool SetLivePlayerCallback(ILivePlayerCallback* callback) {
    Sdk().Log("SetLivePlayerCallback(%s)", callback != nullptr ? "set" : "none");
    return Sdk().SetPlayerCallback(callback);
}

bool SetRoomCallback(IRoomCallback* callback) {
    Sdk().Log("SetRoomCallback(%s)", callback != nullptr ? "set" : "none");
    return Sdk().SetRoomCallback(callback);
}

bool SetDeviceStateCallback(AV::IZegoDeviceStateCallback* callback) {
    Sdk().Log("SetDeviceStateCallback(%s)", callback != nullptr ? "set" : "none");
    return Sdk().SetDeviceCallback(callback);
}

bool LoginRoom(const char* roomId, int role, const char* roomName) {
    Sdk().Log("LoginRoom(%s, %d, %s)", Safe(roomId), role, Safe(roomName));
    return Sdk().LoginRoom(roomId, role, roomName);
}

bool LogoutRoom() {
    Sdk().Log("LogoutRoom()");
    return Sdk().LogoutRoom();
}

bool SetPreviewView(void* view, AV::PublishChannelIndex index) {
    Sdk().Log("SetPreviewView(%p, %d)", view, index);
    return Sdk().SetPreviewView(view, index);
}

// The SDK's setter returns nothing, so the range check and the result are made here. Mode 3, or an
// index that is neither the main nor the auxiliary channel, is logged, returns false and leaves
// the SDK untouched.
bool SetPreviewViewMode(int mode, AV::PublishChannelIndex index) {
    Sdk().Log("SetPreviewViewMode(%d, %d)", mode, index);
    if (mode < 0 || mode > 2 || (index != AV::PUBLISH_CHN_MAIN && index != AV::PUBLISH_CHN_AUX)) {
        return false;
    }
    Sdk().SetPreviewViewMode(mode, index);
    return true;
}

// Start and stop share one SDK setter and differ only in the flag, so both go through the same
// channel handling.
bool StartPreview(AV::PublishChannelIndex index) {
    Sdk().Log("StartPreview(%d)", index);
    return Sdk().SetPreview(true, index);
}

bool StopPreview(AV::PublishChannelIndex index) {
    Sdk().Log("StopPreview(%d)", index);
    return Sdk().SetPreview(false, index);
}

// The three kinds of video setting share SetVideoFormat, and each wrapper fills its own slots and
// passes zero in the rest. A bitrate of 600000 becomes (index, 600000, 0, 0, 0, 0, 0). Zero is
// thus the filler for a slot not being set, so a zero or negative bitrate is refused before the
// call.
bool SetVideoBitrate(int bitrate, AV::PublishChannelIndex index) {
    Sdk().Log("SetVideoBitrate(%d, %d)", bitrate, index);
    return bitrate > 0 && Sdk().SetVideoFormat(index, bitrate, 0, 0, 0, 0, 0);
}

bool SetVideoFPS(int fps, AV::PublishChannelIndex index) {
    Sdk().Log("SetVideoFPS(%d, %d)", fps, index);
    return fps > 0 && Sdk().SetVideoFormat(index, 0, fps, 0, 0, 0, 0);
}

// Both sides must be positive, or the call returns false without reaching the SDK. Capture size
// goes in the fourth and fifth arguments: 1280 by 720 becomes (index, 0, 0, 1280, 720, 0, 0).
bool SetVideoCaptureResolution(int width, int height, AV::PublishChannelIndex index) {
    Sdk().Log("SetVideoCaptureResolution(%d, %d, %d)", width, height, index);
    return width > 0 && height > 0 && Sdk().SetVideoFormat(index, 0, 0, width, height, 0, 0);
}

// Encode size takes the last two arguments, after the capture size. Swapping the pairs would still
// compile, since all of them are int.
bool SetVideoEncodeResolution(int width, int height, AV::PublishChannelIndex index) {
    Sdk().Log("SetVideoEncodeResolution(%d, %d, %d)", width, height, index);
    return width > 0 && height > 0 && Sdk().SetVideoFormat(index, 0, 0, 0, 0, width, height);
}

// The title, flag and params go no further than the log. The stream id and the channel alone
// decide what is published.
bool StartPublishing2(const char* title, const char* streamId, int flag, const char* params,
                      AV::PublishChannelIndex index) {
    Sdk().Log("StartPublishing2(%s, %s, %d, %s, %d)", Safe(title), Safe(streamId), flag, Safe(params), index);
    return Sdk().StartPublishing(streamId, index);
}

// The channel picks what to stop, and no stream id is needed. The flag and message are only
// logged.
bool StopPublishing(int flag, const char* msg, AV::PublishChannelIndex index) {
    Sdk().Log("StopPublishing(%d, %s, %d)", flag, Safe(msg), index);
    return Sdk().StopPublishing(index);
}

bool SetPublishStreamExtraInfo(const char* extraInfo, AV::PublishChannelIndex index) {
    Sdk().Log("SetPublishStreamExtraInfo(%s, %d)", Safe(extraInfo), index);
    return Sdk().SetExtraInfo(extraInfo, index);
}

bool MuteVideoPublish(bool mute, AV::PublishChannelIndex index) {
    Sdk().Log("MuteVideoPublish(%d, %d)", mute ? 1 : 0, index);
    return Sdk().MuteVideoPublish(mute, index);
}

bool EnableMic(bool enable) {
    Sdk().Log("EnableMic(%d)", enable ? 1 : 0);
    return Sdk().EnableMic(enable);
}

bool EnableLoopback(bool enable) {
    Sdk().Log("EnableLoopback(%d)", enable ? 1 : 0);
    return Sdk().EnableLoopback(enable);
}

bool EnableCamera(bool enable, AV::PublishChannelIndex index) {
    Sdk().Log("EnableCamera(%d, %d)", enable ? 1 : 0, index);
    return Sdk().EnableCamera(enable, index);
}

bool EnableMixSystemPlayout(bool enable) {
    Sdk().Log("EnableMixSystemPlayout(%d)", enable ? 1 : 0);
    return Sdk().EnableMixSystemPlayout(enable);
}

bool SetAudioDevice(AV::AudioDeviceType type, const char* deviceId) {
    Sdk().Log("SetAudioDevice(%d, %s)", type, Safe(deviceId));
    return Sdk().SetAudioDevice(type, deviceId);
}

bool SetVideoDevice(const char* deviceId, AV::PublishChannelIndex index) {
    Sdk().Log("SetVideoDevice(%s, %d)", Safe(deviceId), index);
    return Sdk().SetVideoDevice(deviceId, index);
}

// Microphone and speaker muting share one SDK call, and the device type passed here tells them
// apart. There is no result, so a caller cannot learn from it whether the device id was accepted.
void SetMicDeviceMute(const char* deviceId, bool mute) {
    Sdk().Log("SetMicDeviceMute(%s, %d)", Safe(deviceId), mute ? 1 : 0);
    Sdk().SetDeviceMute(AV::AudioDevice_Input, deviceId, mute);
}

void SetSpeakerDeviceMute(const char* deviceId, bool mute) {
    Sdk().Log("SetSpeakerDeviceMute(%s, %d)", Safe(deviceId), mute ? 1 : 0);
    Sdk().SetDeviceMute(AV::AudioDevice_Output, deviceId, mute);
}

// Types other than input and output are refused here, because the SDK call takes a plain int kind
// that also covers cameras. The query changes no setting and is not logged.
bool GetDefaultAudioDeviceId(AV::AudioDeviceType type, char* deviceId, unsigned int* length) {
    return (type == AV::AudioDevice_Input || type == AV::AudioDevice_Output) &&
           Sdk().GetDefaultDeviceId(type, deviceId, length);
}

bool GetDefaultVideoDeviceId(char* deviceId, unsigned int* length) {
    // The 2 is the camera's kind in the numbering that this call shares with the audio device
    // types.
    return Sdk().GetDefaultDeviceId(2, deviceId, length);
}

bool StartPlayingStream(const char* streamId, void* view, const char* params) {
    Sdk().Log("StartPlayingStream(%s, %p, %s)", Safe(streamId), view, Safe(params));
    return Sdk().StartPlaying(streamId, view);
}

// The view comes before the stream id here, the other way round from StartPlayingStream.
bool UpdatePlayView(void* view, const char* streamId) {
    Sdk().Log("UpdatePlayView(%p, %s)", view, Safe(streamId));
    return Sdk().UpdatePlayView(view, streamId);
}

bool StopPlayingStream(const char* streamId) {
    Sdk().Log("StopPlayingStream(%s)", Safe(streamId));
    return Sdk().StopPlaying(streamId);
}

bool SetViewMode(int mode, const char* streamId) {
    Sdk().Log("SetViewMode(%d, %s)", mode, Safe(streamId));
    return Sdk().SetViewMode(mode, streamId);
}

}  // namespace LIVEROOM

namespace SOUNDLEVEL {

bool SetSoundLevelCallback(IZegoSoundLevelCallback* callback) {
    Sdk().Log("SetSoundLevelCallback(%s)", callback != nullptr ? "set" : "none");
    return Sdk().SetSoundLevelCallback(callback);
}

// Monitoring is switched separately from registering the callback, so either can be changed
// without touching the other.
bool StartSoundLevelMonitor() {
    Sdk().Log("StartSoundLevelMonitor()");
    return Sdk().SetSoundLevelMonitor(true);
}

bool StopSoundLevelMonitor() {
    Sdk().Log("StopSoundLevelMonitor()");
    return Sdk().SetSoundLevelMonitor(false);
}

}  // namespace SOUNDLEVEL

namespace VCAP {

bool SetVideoCaptureFactory(AVE::VideoCaptureFactory* factory, AV::PublishChannelIndex index) {
    Sdk().Log("SetVideoCaptureFactory(%s, %d)", factory != nullptr ? "set" : "none", index);
    return Sdk().SetCaptureFactory(factory, index);
}

}  // namespace VCAP

}  // namespace ZEGO

void zego_external_audio_device_set_audio_src_for_auxiliary_publish_channel(int source) {
    Sdk().Log("SetAuxAudioSource(%d)", source);
}
