#include "CAgoraCameraManager.h"

#include "AgoraDeviceText.h"
#include "CAgoraEngine.h"

CAgoraCameraManager::~CAgoraCameraManager() {
    Close();
}

bool CAgoraCameraManager::Create(agora::rtc::IRtcEngine* engine) {
    if (!m_manager.queryInterface(engine)) {
        return false;
    }
    // A second creation reads the devices again: the earlier list goes.
    if (m_collection != nullptr) {
        m_collection->release();
    }
    m_collection = m_manager->enumerateVideoDevices();
    if (m_collection == nullptr) {
        m_manager.reset();
    }
    return m_collection != nullptr;
}

void CAgoraCameraManager::Close() {
    SetCameraTest(nullptr, false);
    if (m_collection != nullptr) {
        m_collection->release();
        m_collection = nullptr;
    }
    m_manager.reset();
}

int CAgoraCameraManager::GetDeviceCount() {
    return m_collection != nullptr ? m_collection->getCount() : 0;
}

std::wstring CAgoraCameraManager::GetCurDeviceId() {
    char id[agora::rtc::MAX_DEVICE_ID_LENGTH] = {0};
    if (!m_manager || m_manager->getDevice(id) != 0) {
        return std::wstring();
    }
    return DeviceText(id);
}

bool CAgoraCameraManager::SetCurDevice(const wchar_t* id) {
    return m_manager && m_manager->setDevice(DeviceId(id).c_str()) == 0;
}

bool CAgoraCameraManager::GetDevice(int index, std::wstring& name, std::wstring& id) {
    return ReadDevice(m_collection, GetDeviceCount(), index, name, id);
}

void CAgoraCameraManager::SetCameraTest(HWND view, bool on) {
    if (!m_manager) {
        return;
    }
    if (on && !m_testing) {
        CAgoraEngine::GetInstance()->SetupLocalPreview(view, true);
    } else if (!on && m_testing) {
        CAgoraEngine::GetInstance()->SetupLocalPreview(nullptr, false);
    }
    m_testing = on;
}
