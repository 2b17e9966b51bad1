// The reward resource cache. So far only the path of the program's own
// packaged pictures.
#pragma once

#include <string>

class CResourcesCacheManager {
public:
    static CResourcesCacheManager& GetInstance();
    // The program's resources folder, then "Images", then the file name.
    std::wstring GetResourceImagePath(const std::wstring& strFileName) const;

private:
    CResourcesCacheManager() = default;
};
