#include "CAgoraPlayoutManager.h"

#include <filesystem>

#include "AgoraDeviceText.h"
#include <windows.h>

CAgoraPlayoutManager::~CAgoraPlayoutManager() {
    Close();
}

bool CAgoraPlayoutManager::Create(agora::rtc::IRtcEngine* engine) {
    if (!m_manager.queryInterface(engine)) {
        return false;
    }
    // A second creation reads the devices again: the earlier list goes.
    if (m_collection != nullptr) {
        m_collection->release();
    }
    m_collection = m_manager->enumeratePlaybackDevices();
    if (m_collection == nullptr) {
        m_manager.reset();
    }
    return m_collection != nullptr;
}

void CAgoraPlayoutManager::Close() {
    if (m_collection != nullptr) {
        m_collection->release();
        m_collection = nullptr;
    }
    m_manager.reset();
}

int CAgoraPlayoutManager::GetDeviceCount() {
    return m_collection != nullptr ? m_collection->getCount() : 0;
}

std::wstring CAgoraPlayoutManager::GetCurDeviceId() {
    char id[agora::rtc::MAX_DEVICE_ID_LENGTH] = {0};
    if (!m_manager || m_manager->getPlaybackDevice(id) != 0) {
        return std::wstring();
    }
    return DeviceText(id);
}

bool CAgoraPlayoutManager::SetCurDevice(const wchar_t* id) {
    return m_manager && m_manager->setPlaybackDevice(DeviceId(id).c_str()) == 0;
}

bool CAgoraPlayoutManager::GetDevice(int index, std::wstring& name, std::wstring& id) {
    return ReadDevice(m_collection, GetDeviceCount(), index, name, id);
}

bool CAgoraPlayoutManager::SetPlaybackMute(bool mute) {
    return m_manager && m_manager->setPlaybackDeviceMute(mute) == 0;
}

void CAgoraPlayoutManager::TestPlayback(bool on, const char* file) {
    if (!m_manager || on == m_testing) {
        return;
    }
    if (on) {
        if (file == nullptr) {
            return;
        }
        m_manager->startPlaybackDeviceTest(file);
    } else {
        m_manager->stopPlaybackDeviceTest();
    }
    m_testing = on;
}

void CAgoraPlayoutManager::PlayCheckSound(bool on) {
    if (!m_manager) {
        return;
    }
    if (on) {
        std::filesystem::path program(KesWin32::GetProgramPath());
        std::string file = (program.parent_path() / "DeviceCheck" / "mysoul.mp3").string();
        m_manager->startPlaybackDeviceTest(file.c_str());
    } else {
        m_manager->stopPlaybackDeviceTest();
    }
}
