// The lesson's page and tool tabs: filled from the class configuration's
// page array (or, in the main client, from a link), walked by the live
// window, which has each description built into a page.
#pragma once

#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CPluginPageInfo.h"

struct cJSON;

class CPluginPageInfoMgr {
public:
    CPluginPageInfoMgr();
    virtual ~CPluginPageInfoMgr();
    CPluginPageInfoMgr(const CPluginPageInfoMgr&) = delete;
    CPluginPageInfoMgr& operator=(const CPluginPageInfoMgr&) = delete;

    // Reads the server's page array: every element that has all of
    // "appName", "isDefault", "name", "pCode", "showType", "url",
    // "outSiteUrl" and "webId" becomes a page whose order is its position
    // + 1 (skipped elements keep their positions). 0 for a missing array (or
    // a value that is not one), else 1.
    int ParsePageInfo(const cJSON* array);
    // Appends a copy; the first page of each positive code is also found by
    // that code.
    void AddPage(const CPluginPageInfo& info);
    // One default page from a link object ("linkUrl") and the tool codes:
    // both give kind 5, the link alone kind 1, the codes alone kind 3, with
    // the smallest code as the page's tool. 0 (nothing added) for a null
    // object or one with neither.
    int AddLinkPage(const cJSON* obj, const std::set<int>* codes);
    // The UTF-8 name of the index-th page that ParsePageInfo accepted; empty
    // past the end.
    std::string GetPageName(size_t index) const;
    std::list<CPluginPageInfo*>& GetPageList() { return m_pages; }
    // The first page added for a positive code, or null.
    const CPluginPageInfo* FindPageByCode(int code) const;
    // Deletes every description (the names stay).
    void Clear();

private:
    std::list<CPluginPageInfo*> m_pages;
    std::map<int, CPluginPageInfo*> m_codes;
    std::vector<std::string> m_names;
};
