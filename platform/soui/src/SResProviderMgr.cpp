/*
 * Searches several resource providers as if they were one, and keeps a table of named strings
 * gathered from them. AddResProvider takes a reference and merges the provider's string table into
 * m_strings at once. Lookups walk the providers from the newest to the oldest, so a later one
 * overrides an earlier one resource by resource. m_lock guards both the list and the table.
 */
#include "SResProviderMgr.h"

#include <algorithm>

#include "Loglane.h"

namespace SOUI {

SResProviderMgr::~SResProviderMgr() {
    RemoveAll();
}

void SResProviderMgr::AddResProvider(IResProvider* pResProvider, const wchar_t* /*pszUidef*/) {
    if (!pResProvider) {
        Loglane::ErrorLog("SResProviderMgr::AddResProvider: no provider");
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The list owns one reference per entry, given back in RemoveResProvider or RemoveAll.
    pResProvider->AddRef();
    m_providers.push_back(pResProvider);
    _LoadStrings(pResProvider);
}

void SResProviderMgr::RemoveResProvider(IResProvider* pResProvider) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Only the first match is erased, so a provider added twice stays listed once. An unknown
    // pointer is left alone and not released.
    auto it = std::find(m_providers.begin(), m_providers.end(), pResProvider);
    if (it != m_providers.end()) {
        m_providers.erase(it);
        pResProvider->Release();
    }
}

void SResProviderMgr::RemoveAll() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (IResProvider* p : m_providers) {
        p->Release();
    }
    m_providers.clear();
    m_strings.clear();
}

BOOL SResProviderMgr::HasResource(const wchar_t* pszType, const wchar_t* pszResName) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Reverse order matches GetRawBuffer, so both settle on the same provider.
    for (auto it = m_providers.rbegin(); it != m_providers.rend(); ++it) {
        if ((*it)->HasResource(pszType, pszResName)) {
            return TRUE;
        }
    }
    return FALSE;
}

BOOL SResProviderMgr::GetRawBuffer(const wchar_t* pszType, const wchar_t* pszResName, std::string* out) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (auto it = m_providers.rbegin(); it != m_providers.rend(); ++it) {
        if ((*it)->HasResource(pszType, pszResName)) {
            // The newest provider that lists the resource decides the result. If its read fails,
            // older providers are not tried.
            return (*it)->GetRawBuffer(pszType, pszResName, out);
        }
    }
    return FALSE;
}

BOOL SResProviderMgr::LoadXml(pugi::xml_document& doc, const wchar_t* pszType, const wchar_t* pszResName) {
    std::string buf;
    if (!GetRawBuffer(pszType, pszResName, &buf)) {
        Loglane::ErrorLog("SResProviderMgr: resource %s:%s not found",
                          S_CW2A(pszType ? pszType : L"").c_str(),
                          S_CW2A(pszResName ? pszResName : L"").c_str());
        return FALSE;
    }
    pugi::xml_parse_result res = doc.load_buffer(buf.data(), buf.size());
    if (!res) {
        Loglane::ErrorLog("SResProviderMgr: resource %s:%s is malformed (%s at %d)", S_CW2A(pszType).c_str(),
                          S_CW2A(pszResName).c_str(), res.description(), static_cast<int>(res.offset));
        // pugixml keeps the part of a tree it parsed before an error; the reset ensures the caller
        // gets an empty document instead.
        doc.reset();
        return FALSE;
    }
    return TRUE;
}

void SResProviderMgr::_LoadStrings(IResProvider* provider) {
    std::string buf;
    // A provider without a values:string resource is normal and adds nothing, with no log entry.
    if (!provider->HasResource(L"values", L"string") || !provider->GetRawBuffer(L"values", L"string", &buf)) {
        return;
    }
    pugi::xml_document doc;
    if (!doc.load_buffer(buf.data(), buf.size())) {
        Loglane::ErrorLog("SResProviderMgr: the string table is malformed");
        return;
    }
    for (pugi::xml_node s : doc.document_element().children()) {
        // Comments and other non-element nodes are passed over. The element's name is the key, so
        // a string from a later provider replaces one of the same name.
        if (s.type() == pugi::node_element) {
            m_strings[S_CA2W(s.name())] = S_CA2W(s.attribute("value").value());
        }
    }
}

bool SResProviderMgr::GetString(const SStringW& name, SStringW* out) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto it = m_strings.find(name);
    // *out is left untouched when the name is unknown.
    if (it == m_strings.end()) {
        return false;
    }
    *out = it->second;
    return true;
}

}  // namespace SOUI
