#include "CAgoraAudInputManager.h"

#include "AgoraDeviceText.h"
#include "CAgoraEngine.h"

CAgoraAudInputManager::~CAgoraAudInputManager() {
    Close();
}

bool CAgoraAudInputManager::Create(agora::rtc::IRtcEngine* engine) {
    if (!m_manager.queryInterface(engine)) {
        return false;
    }
    // A second creation reads the devices again: the earlier list goes.
    if (m_collection != nullptr) {
        m_collection->release();
    }
    m_collection = m_manager->enumerateRecordingDevices();
    if (m_collection == nullptr) {
        m_manager.reset();
    }
    return m_collection != nullptr;
}

void CAgoraAudInputManager::Close() {
    SetRecordingTest(nullptr, false);
    if (m_collection != nullptr) {
        m_collection->release();
        m_collection = nullptr;
    }
    m_manager.reset();
}

int CAgoraAudInputManager::GetDeviceCount() {
    return m_collection != nullptr ? m_collection->getCount() : 0;
}

std::wstring CAgoraAudInputManager::GetCurDeviceId() {
    char id[agora::rtc::MAX_DEVICE_ID_LENGTH] = {0};
    if (!m_manager || m_manager->getRecordingDevice(id) != 0) {
        return std::wstring();
    }
    return DeviceText(id);
}

bool CAgoraAudInputManager::SetCurDevice(const wchar_t* id) {
    return m_manager && m_manager->setRecordingDevice(DeviceId(id).c_str()) == 0;
}

bool CAgoraAudInputManager::GetDevice(int index, std::wstring& name, std::wstring& id) {
    return ReadDevice(m_collection, GetDeviceCount(), index, name, id);
}

bool CAgoraAudInputManager::SetRecordingMute(bool mute) {
    return m_manager && m_manager->setRecordingDeviceMute(mute) == 0;
}

void CAgoraAudInputManager::SetRecordingTest(HWND window, bool on) {
    if (!m_manager) {
        return;
    }
    CAgoraEngine* engine = CAgoraEngine::GetInstance();
    if (on && !m_testing) {
        m_savedWnd = engine->GetNotifyWnd();
        engine->SetNotifyWnd(window);
        engine->EnableAudioVolumeIndication(1000, 10);
        m_manager->startRecordingDeviceTest(1000);
    } else if (!on && m_testing) {
        engine->SetNotifyWnd(m_savedWnd);
        m_manager->stopRecordingDeviceTest();
    }
    m_testing = on;
}
