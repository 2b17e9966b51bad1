// Microphones and speakers of the machine-facts file: selection, mute,
// volume and the two device tests.
#pragma once

#include "IAgoraRtcEngine.h"

namespace KesAgora {

class CRtcEngine;

class CAudioDeviceManager : public agora::rtc::IAudioDeviceManager {
public:
    explicit CAudioDeviceManager(CRtcEngine* engine) : m_engine(engine) {}
    agora::rtc::IAudioDeviceCollection* enumeratePlaybackDevices() override;
    agora::rtc::IAudioDeviceCollection* enumerateRecordingDevices() override;
    int setPlaybackDevice(const char deviceId[agora::rtc::MAX_DEVICE_ID_LENGTH]) override;
    int setRecordingDevice(const char deviceId[agora::rtc::MAX_DEVICE_ID_LENGTH]) override;
    int getPlaybackDevice(char deviceId[agora::rtc::MAX_DEVICE_ID_LENGTH]) override;
    int getRecordingDevice(char deviceId[agora::rtc::MAX_DEVICE_ID_LENGTH]) override;
    int startPlaybackDeviceTest(const char* testAudioFilePath) override;
    int stopPlaybackDeviceTest() override;
    int startRecordingDeviceTest(int indicationInterval) override;
    int stopRecordingDeviceTest() override;
    int setPlaybackDeviceMute(bool mute) override;
    int setRecordingDeviceMute(bool mute) override;
    int setPlaybackDeviceVolume(int volume) override;
    int getPlaybackDeviceVolume(int* volume) override;
    int setRecordingDeviceVolume(int volume) override;
    int getRecordingDeviceVolume(int* volume) override;
    void release() override { delete this; }

private:
    ~CAudioDeviceManager() override = default;
    CRtcEngine* m_engine;
};

}  // namespace KesAgora
