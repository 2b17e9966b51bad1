#include "CPropImageUpdater.h"

#include "CPropsTileAdapter.h"

void CPropImageUpdater::OnFileDownloadCompleted(bool success, const std::string& url, const std::wstring&) {
    if (url != m_strPictureUrl) {
        return;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_pAdapter != nullptr) {
        m_pAdapter->OnImageReady(m_nPosition, success);
    }
}

void CPropImageUpdater::Detach() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_pAdapter = nullptr;
}
