/*
 * Builds paths to the packaged pictures; the parts are only joined, so a returned path need not
 * name an existing file.
 */
#include "CResourcesCacheManager.h"

#include <filesystem>

#include "CAppPaths.h"

CResourcesCacheManager& CResourcesCacheManager::GetInstance() {
    static CResourcesCacheManager instance;
    return instance;
}

std::wstring CResourcesCacheManager::GetResourceImagePath(const std::wstring& strFileName) const {
    return (std::filesystem::path(CAppPaths::GetInstance().GetResourcesDir()) / L"Images" / strFileName).wstring();
}
