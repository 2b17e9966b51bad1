#include "afxcontrolbars.h"

#include "Loglane.h"

#include <atomic>

namespace {

std::atomic<const CRuntimeClass*> g_defaultManager{nullptr};

}  // namespace

IMPLEMENT_DYNCREATE(CMFCVisualManagerWindows, CMFCVisualManager)

void CMFCVisualManager::SetDefaultManager(const CRuntimeClass* pRTI) {
    g_defaultManager.store(pRTI);
    Loglane::InfoLog("CMFCVisualManager::SetDefaultManager(%s)",
                     pRTI != nullptr ? pRTI->m_lpszClassName : "");
}

const char* CMFCVisualManager::GetDefaultManagerName() {
    const CRuntimeClass* manager = g_defaultManager.load();
    return manager != nullptr ? manager->m_lpszClassName : "";
}
