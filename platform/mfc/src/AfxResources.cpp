#include "AfxResources.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

struct IconResource {
    UINT id;
};

struct ResourceTable {
    std::mutex lock;
    std::map<UINT, const AFX_DLGTEMPLATE*> templates;
    std::map<UINT, std::unique_ptr<IconResource>> icons;
};

ResourceTable& Table() {
    static ResourceTable* table = new ResourceTable();
    return *table;
}

}  // namespace

void AfxAddDialogTemplates(const AFX_DLGTEMPLATE* pTemplates, int nCount) {
    ResourceTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    for (int i = 0; pTemplates != nullptr && i < nCount; ++i) {
        table.templates[pTemplates[i].nID] = &pTemplates[i];
    }
}

void AfxAddIconResources(const UINT* pIDs, int nCount) {
    ResourceTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    for (int i = 0; pIDs != nullptr && i < nCount; ++i) {
        std::unique_ptr<IconResource>& icon = table.icons[pIDs[i]];
        if (!icon) {
            icon = std::make_unique<IconResource>(IconResource{pIDs[i]});
        }
    }
}

const AFX_DLGTEMPLATE* AfxFindDialogTemplate(UINT nID) {
    ResourceTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.templates.find(nID);
    return found != table.templates.end() ? found->second : nullptr;
}

HICON AfxLoadIconResource(UINT nID) {
    ResourceTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.icons.find(nID);
    return found != table.icons.end() ? reinterpret_cast<HICON>(found->second.get()) : nullptr;
}
