// Resource provider over a folder: its index "uires.idx" lists every
// resource as <TYPE><file name="..." path="..."/></TYPE>, paths relative to
// the folder. This stands in for the program's resource module.
#pragma once

#include <map>

#include "IResProvider.h"
#include "SStringW.h"
#include "TObjRefImpl.h"

namespace SOUI {

class SResProviderFiles : public TObjRefImpl<IResProvider> {
public:
    explicit SResProviderFiles(BUILTIN_RESTYPE kind = RES_FILE) : m_kind(kind) {}

    BOOL Init(WPARAM wParam, LPARAM lParam) override;
    BOOL HasResource(const wchar_t* pszType, const wchar_t* pszResName) override;
    BOOL GetRawBuffer(const wchar_t* pszType, const wchar_t* pszResName, std::string* out) override;

    const SStringW& GetFolder() const { return m_folder; }

    // The program's resource folder: $KES_RES_DIR when set, else "res" beside
    // the program or in the nearest folder above it that has one. Empty when
    // there is none.
    static SStringW DefaultResDir();

private:
    static SStringW _Key(const wchar_t* type, const wchar_t* name);
    BUILTIN_RESTYPE m_kind;
    SStringW m_folder;
    std::map<SStringW, SStringW> m_files;  // "type:name" (type lower-case) -> relative path
};

}  // namespace SOUI
