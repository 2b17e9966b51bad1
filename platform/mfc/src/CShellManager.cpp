#include "afxcontrolbars.h"

#include "Loglane.h"

#include <atomic>

namespace {

std::atomic<int> g_shellManagers{0};

}  // namespace

CShellManager::CShellManager() {
    ++g_shellManagers;
    Loglane::InfoLog("CShellManager::CShellManager()");
}

CShellManager::~CShellManager() {
    --g_shellManagers;
    Loglane::InfoLog("CShellManager::~CShellManager()");
}

int CShellManager::GetLiveCount() {
    return g_shellManagers.load();
}
