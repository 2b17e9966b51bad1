#include "CAudioDeviceManager.h"

#include "CDeviceCollection.h"
#include "CRtcEngine.h"

namespace KesAgora {

namespace {
constexpr int kMicrophone = 1;
constexpr int kSpeaker = 2;
}  // namespace

agora::rtc::IAudioDeviceCollection* CAudioDeviceManager::enumeratePlaybackDevices() {
    return new CDeviceCollection(m_engine, kSpeaker, m_engine->Devices().speakers);
}

agora::rtc::IAudioDeviceCollection* CAudioDeviceManager::enumerateRecordingDevices() {
    return new CDeviceCollection(m_engine, kMicrophone, m_engine->Devices().microphones);
}

int CAudioDeviceManager::setPlaybackDevice(const char deviceId[agora::rtc::MAX_DEVICE_ID_LENGTH]) {
    return deviceId != nullptr ? m_engine->SelectDevice(kSpeaker, deviceId)
                               : -agora::rtc::ERR_INVALID_ARGUMENT;
}

int CAudioDeviceManager::setRecordingDevice(const char deviceId[agora::rtc::MAX_DEVICE_ID_LENGTH]) {
    return deviceId != nullptr ? m_engine->SelectDevice(kMicrophone, deviceId)
                               : -agora::rtc::ERR_INVALID_ARGUMENT;
}

int CAudioDeviceManager::getPlaybackDevice(char deviceId[agora::rtc::MAX_DEVICE_ID_LENGTH]) {
    if (deviceId == nullptr) {
        return -agora::rtc::ERR_INVALID_ARGUMENT;
    }
    CopyDeviceText(m_engine->SelectedDevice(kSpeaker), deviceId);
    return 0;
}

int CAudioDeviceManager::getRecordingDevice(char deviceId[agora::rtc::MAX_DEVICE_ID_LENGTH]) {
    if (deviceId == nullptr) {
        return -agora::rtc::ERR_INVALID_ARGUMENT;
    }
    CopyDeviceText(m_engine->SelectedDevice(kMicrophone), deviceId);
    return 0;
}

int CAudioDeviceManager::startPlaybackDeviceTest(const char* testAudioFilePath) {
    return testAudioFilePath != nullptr ? m_engine->SetPlaybackTest(true, testAudioFilePath)
                                        : -agora::rtc::ERR_INVALID_ARGUMENT;
}

int CAudioDeviceManager::stopPlaybackDeviceTest() {
    return m_engine->SetPlaybackTest(false, std::string());
}

int CAudioDeviceManager::startRecordingDeviceTest(int indicationInterval) {
    return m_engine->SetRecordingTest(true, indicationInterval);
}

int CAudioDeviceManager::stopRecordingDeviceTest() {
    return m_engine->SetRecordingTest(false, 0);
}

int CAudioDeviceManager::setPlaybackDeviceMute(bool mute) {
    return m_engine->SetDeviceMute(kSpeaker, mute);
}

int CAudioDeviceManager::setRecordingDeviceMute(bool mute) {
    return m_engine->SetDeviceMute(kMicrophone, mute);
}

int CAudioDeviceManager::setPlaybackDeviceVolume(int volume) {
    return m_engine->SetDeviceVolume(kSpeaker, volume);
}

int CAudioDeviceManager::getPlaybackDeviceVolume(int* volume) {
    return m_engine->GetDeviceVolume(kSpeaker, volume);
}

int CAudioDeviceManager::setRecordingDeviceVolume(int volume) {
    return m_engine->SetDeviceVolume(kMicrophone, volume);
}

int CAudioDeviceManager::getRecordingDeviceVolume(int* volume) {
    return m_engine->GetDeviceVolume(kMicrophone, volume);
}

}  // namespace KesAgora
