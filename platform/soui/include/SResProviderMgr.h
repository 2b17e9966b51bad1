// The application's resource providers; the most recently added one is asked
// first.
#pragma once

#include <map>
#include <mutex>
#include <vector>

#include <pugixml.hpp>

#include "IResProvider.h"
#include "SAutoRefPtr.h"
#include "SStringW.h"

namespace SOUI {

class SResProviderMgr {
public:
    ~SResProviderMgr();
    // Keeps a reference. pszUidef names the initialisation document of the
    // provider ("uidef:xml_init"); its strings become the string table.
    void AddResProvider(IResProvider* pResProvider, const wchar_t* pszUidef = L"uidef:xml_init");
    void RemoveResProvider(IResProvider* pResProvider);
    void RemoveAll();

    BOOL HasResource(const wchar_t* pszType, const wchar_t* pszResName);
    BOOL GetRawBuffer(const wchar_t* pszType, const wchar_t* pszResName, std::string* out);
    // Parses the resource as XML; false (logged) when missing or malformed.
    BOOL LoadXml(pugi::xml_document& doc, const wchar_t* pszType, const wchar_t* pszResName);

    // The string table entry of "name", or false when there is none.
    bool GetString(const SStringW& name, SStringW* out);

private:
    void _LoadStrings(IResProvider* provider);

    std::recursive_mutex m_lock;
    std::vector<IResProvider*> m_providers;
    std::map<SStringW, SStringW> m_strings;
};

}  // namespace SOUI
