#include "CPluginItemData.h"

#include <cwchar>

namespace KESTRIN {

std::wstring CPluginItemData::FormatSize(int64_t bytes) {
    wchar_t text[64];
    if (bytes > 1073741824LL) {
        swprintf(text, 64, L"%.1fG", static_cast<double>(bytes) / 1073741824.0);
    } else if (bytes > 1048576LL) {
        swprintf(text, 64, L"%.1fM", static_cast<double>(bytes) / 1048576.0);
    } else if (bytes > 1024LL) {
        swprintf(text, 64, L"%.1fK", static_cast<double>(bytes) / 1024.0);
    } else {
        swprintf(text, 64, L"%lld", static_cast<long long>(bytes));
    }
    return text;
}

void CPluginItemData::SetDownloadProgress(int percent, int64_t doneBytes, int64_t totalBytes,
                                          const std::wstring& speed) {
    std::wstring sizeText;
    if (doneBytes > 0 && totalBytes > 0) {
        sizeText = FormatSize(doneBytes) + L" / " + FormatSize(totalBytes) + L"  " + speed + L"/s";
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_data.percent = percent;
    m_data.sizeText = sizeText;
    m_data.percentText = std::to_wstring(percent) + L"%";
}

CPluginItemData::Snapshot CPluginItemData::GetSnapshot() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_data;
}

void CPluginItemData::SetCaption(const std::wstring& text) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_data.caption = text;
}

void CPluginItemData::SetStatusText(const std::wstring& text) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_data.statusText = text;
}

void CPluginItemData::SetWarningText(const std::wstring& text) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_data.warningText = text;
}

void CPluginItemData::SetButton(const std::wstring& text, const std::wstring& skin,
                                const std::wstring& cssClass) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_data.buttonText = text;
    m_data.buttonSkin = skin;
    m_data.buttonClass = cssClass;
}

void CPluginItemData::SetButtonEnabled(int enabled) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_data.buttonEnabled = enabled;
}

void CPluginItemData::SetInstalledShown(int shown) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_data.installedShown = shown;
}

void CPluginItemData::SetTotalBytes(int64_t bytes) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_data.totalBytes = bytes;
}

void CPluginItemData::SetDoneBytes(int64_t bytes) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_data.doneBytes = bytes;
}

int64_t CPluginItemData::GetTotalBytes() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_data.totalBytes;
}

}  // namespace KESTRIN
