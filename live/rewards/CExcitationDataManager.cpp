#include "CExcitationDataManager.h"

#include "Loglane.h"

namespace {
CExcitationDataManager* g_instance = nullptr;
}

CExcitationDataManager* CExcitationDataManager::Create() {
    if (g_instance == nullptr) {
        g_instance = new CExcitationDataManager();
    }
    return g_instance;
}

CExcitationDataManager* CExcitationDataManager::GetInstance() {
    return g_instance;
}

void CExcitationDataManager::DestroyForTest() {
    delete g_instance;
    g_instance = nullptr;
}

CExcitationDataManager::CExcitationDataManager() {
    for (int& id : m_builtinIds) {
        id = -1;
    }
}

CExcitationDataManager::~CExcitationDataManager() = default;

void CExcitationDataManager::Init() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (int& id : m_builtinIds) {
        if (id == -1) {
            // The built-in observers only mark that the model changed; the
            // reward windows that act on it come with the rewards.
            id = AddItemsDataObserver([](int /*itemKind*/) {});
        }
    }
    Loglane::InfoLog("CExcitationDataManager::Init()");
}

void CExcitationDataManager::ClearItemsDataObservers() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_itemsDataObservers.clear();
    for (int& id : m_builtinIds) {
        id = -1;
    }
}

int CExcitationDataManager::AddItemsDataObserver(Observer observer) {
    if (!observer) {
        return -1;
    }
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    int id = m_nextObserverId++;
    m_itemsDataObservers.emplace(id, std::move(observer));
    return id;
}

bool CExcitationDataManager::RemoveItemsDataObserver(int id) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_itemsDataObservers.erase(id) != 0;
}

size_t CExcitationDataManager::GetItemsDataObserverCount() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_itemsDataObservers.size();
}

int CExcitationDataManager::GetBuiltinObserverId(int index) const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return index >= 0 && index < kBuiltinObserverCount ? m_builtinIds[index] : -1;
}
