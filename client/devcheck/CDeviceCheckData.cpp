#include "CDeviceCheckData.h"

#include <filesystem>
#include <vector>

CDeviceCheckData* CDeviceCheckData::GetInstance() {
    static CDeviceCheckData instance;
    return &instance;
}

void CDeviceCheckData::ResetFaceCheck() {
    m_faceCheckDone = false;
    m_facePassed = false;
}

bool CDeviceCheckData::IsNetworkProbeDone() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_networkProbeDone;
}

void CDeviceCheckData::SetNetworkProbeDone(bool value) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_networkProbeDone = value;
}

void CDeviceCheckData::AddNetworkSample(int quality) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (quality <= 0) {
        ++m_unknownSamples;
    } else if (quality <= 2) {
        ++m_goodSamples;
    } else if (quality == 3) {
        ++m_fairSamples;
    } else if (quality == 4) {
        ++m_poorSamples;
    } else {
        ++m_badSamples;
    }
    ++m_sampleCount;
}

void CDeviceCheckData::ResetNetworkSamples() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_goodSamples = m_fairSamples = m_poorSamples = m_badSamples = m_unknownSamples = 0;
    m_sampleCount = 0;
    m_networkProbeDone = false;
}

int CDeviceCheckData::GetSampleCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_sampleCount;
}

int CDeviceCheckData::GetNetworkGrade() const {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_sampleCount == 0) {
        return 0;
    }
    int64_t usable = static_cast<int64_t>(m_goodSamples) + m_fairSamples + m_poorSamples;
    int64_t score = usable * 100 / m_sampleCount;
    if (score >= 70) {
        return 1;
    }
    if (score >= 40) {
        return 2;
    }
    return score > 0 ? 4 : 5;
}

std::wstring CDeviceCheckData::GetDeviceCheckDir() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_deviceCheckDir.empty()) {
        std::vector<wchar_t> buffer(4096, L'\0');
        DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        std::filesystem::path program(std::wstring(buffer.data(), length));
        m_deviceCheckDir = (program.parent_path() / L"DeviceCheck" / L"").wstring();
    }
    return m_deviceCheckDir;
}

void CDeviceCheckData::SetNotifyWnd(HWND window) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_notifyWnd = window;
}

HWND CDeviceCheckData::GetNotifyWnd() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_notifyWnd;
}

void CDeviceCheckData::SetFaceConfig(const std::string& text) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_faceConfig = text;
}

std::string CDeviceCheckData::GetFaceConfig() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_faceConfig;
}

void CDeviceCheckData::SetSpeechConfig(const std::string& text) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_speechConfig = text;
}

std::string CDeviceCheckData::GetSpeechConfig() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_speechConfig;
}

void CDeviceCheckData::ResetForTesting() {
    ResetFaceCheck();
    ResetNetworkSamples();
    std::lock_guard<std::mutex> guard(m_lock);
    m_deviceCheckDir.clear();
    m_notifyWnd = nullptr;
    m_faceConfig.clear();
    m_speechConfig.clear();
}

void CDeviceCheckData::SetDeviceCheckDirForTesting(const std::wstring& folder) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_deviceCheckDir = folder;
}
