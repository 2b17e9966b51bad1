// The tiles of the props shop: the gifts (mode 0) or the ornaments (mode 1)
// of the rewards model, with name, price, state and picture. Missing pictures
// are fetched through the picture cache; a picture that arrived makes the
// shop draw its tiles again (message 1208).
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <set>

#include "IBitmap.h"
#include "SAdapterBase.h"
#include "SCriticalSection.h"

class CExcitationDataManager;
class CPropImageUpdater;

class CPropsTileAdapter : public SOUI::SAdapterBase {
public:
    CPropsTileAdapter(int mode, CExcitationDataManager* model);
    ~CPropsTileAdapter() override;

    void SetMode(int mode) { m_nMode = mode; }
    int GetMode() const { return m_nMode; }
    void SetHwnd(HWND hWnd);

    int getCount() override;
    void getView(int position, SOUI::SWindow* pItem, pugi::xml_node xmlTemplate) override;
    void NotifyDataChanged() { notifyDataSetChanged(); }

    // From a download worker: the tile's picture request ended.
    void OnImageReady(int position, bool success = true);
    bool IsPending(int position);

private:
    int m_nMode;
    CExcitationDataManager* m_pModel;
    std::map<int, std::shared_ptr<CPropImageUpdater>> m_callbacks;
    std::map<int, SOUI::IBitmap*> m_bitmaps;
    HWND m_hWnd = nullptr;
    SOUI::SCriticalSection m_lock;
    std::set<int> m_pending;
};
