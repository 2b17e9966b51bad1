// The props shop: a student spends the lesson's blocks on gifts for the
// teacher (mode 0) or on ornaments to wear (mode 1). The tiles follow the
// rewards model through an observer; the purchase goes to a request task.
#pragma once

#include <memory>

#include "CGettingBlocksHelpTips.h"
#include "CPropsTileAdapter.h"
#include "PropsTableUpdateHelper.h"
#include "SCriticalSection.h"
#include "SHostDialog.h"
#include "SImageWnd.h"
#include "STileView.h"

class CExcitationDataManager;

class CPropsTableDlg : public SOUI::SHostDialog {
public:
    CPropsTableDlg();
    ~CPropsTableDlg() override;

    void SetAnchorRect(int left, int top, int right, int bottom);
    // Unregisters the observer and ends the dialog.
    void Close();
    int GetMode() const { return m_nMode; }

    // Virtual pair around m_bUpdating, which starts false.
    virtual void SetUpdating(bool updating);
    virtual bool IsUpdating();

protected:
    BOOL OnInitDialog(HWND hWnd, LPARAM lParam);
    void OnDlgDestroy();
    LRESULT OnImageReady(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnUpdateUI(UINT uMsg, WPARAM wParam, LPARAM lParam);
    void OnOk();
    // Ends the dialog with result 0 and, unlike Close, does not unregister the observer here. The
    // cancel button arrives here, while btn_table_close goes to Close.
    void OnCancel() { EndDialog(0); }
    // Both mode buttons share _ChooseMode and differ only in the number passed, 0 for gifts and 1
    // for ornaments, the same values the tile adapter uses.
    void OnSelectProps() { _ChooseMode(0); }
    void OnSelectOrnaments() { _ChooseMode(1); }
    bool OnTileSelChanged(SOUI::EventArgs* pEvt);
    bool OnHelpHover(SOUI::EventArgs* pEvt);
    bool OnHelpLeave(SOUI::EventArgs* pEvt);

    // Buttons are matched by their layout names, so renaming one in the layout silently
    // disconnects its handler. Events without a match here go on to SHostDialog.
    EVENT_MAP_BEGIN()
    EVENT_NAME_COMMAND(L"btn_ok_props", OnOk)
    EVENT_NAME_COMMAND(L"btn_table_close", Close)
    EVENT_NAME_COMMAND(L"btn_cancel_props", OnCancel)
    EVENT_NAME_COMMAND(L"btn_select_props", OnSelectProps)
    EVENT_NAME_COMMAND(L"btn_select_ornaments", OnSelectOrnaments)
    CHAIN_EVENT_MAP(SOUI::SHostDialog)
    EVENT_MAP_END()

    BEGIN_MSG_MAP_EX(CPropsTableDlg)
    MSG_WM_INITDIALOG(OnInitDialog)
    MSG_WM_DESTROY(OnDlgDestroy)
    MESSAGE_HANDLER_EX(UM_PROPS_IMAGE_READY, OnImageReady)
    MESSAGE_HANDLER_EX(UM_PROPS_UPDATE_UI, OnUpdateUI)
    CHAIN_MSG_MAP(SOUI::SHostDialog)
    END_MSG_MAP()

private:
    void _ChooseMode(int mode);
    void _RefreshAdapter();
    void _UpdateOkAndWarnings();
    bool _IsValidSelection(int sel) const;

    // Gifts are the mode until _ChooseMode is asked for another.
    int m_nMode = 0;
    CPropsTileAdapter* m_pAdapter = nullptr;
    SOUI::STileView* m_pTileView = nullptr;
    CExcitationDataManager* m_pModel = nullptr;
    SOUI::SImageWnd* m_pHelpImage = nullptr;
    std::unique_ptr<CGettingBlocksHelpTips> m_pHelpTips;
    RECT m_rcAnchor = {0, 0, 0, 0};
    // The observer registry also holds its entries strongly, so releasing this pointer alone does
    // not end a registration; the entry has to be removed as well.
    std::shared_ptr<PropsTableUpdateHelper> m_pObserver;
    // Stays -1 until a registration id is stored.
    int m_nObserverId = -1;
    SOUI::SCriticalSection m_lock;
    bool m_bUpdating = false;
};
