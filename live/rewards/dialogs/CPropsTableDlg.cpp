#include "CPropsTableDlg.h"

#include "CDataCenter.h"
#include "CExcitationDataManager.h"
#include "CRequestTaskManager.h"
#include "CRequestTasks.h"
#include "Loglane.h"
#include "SAutoLock.h"
#include "LiveAccess.h"
#include "SControlCenter.h"

using namespace SOUI;

namespace {

void Show(SWindow* w, bool visible) {
    if (w) {
        w->SetVisible(visible ? TRUE : FALSE, TRUE);
    }
}

}  // namespace

CPropsTableDlg::CPropsTableDlg()
    : SHostDialog(L"LAYOUT:XML_PROPS_TABLE"),
      m_pModel(CExcitationDataManager::GetInstance()),
      m_pObserver(std::make_shared<PropsTableUpdateHelper>()) {}

CPropsTableDlg::~CPropsTableDlg() {
    m_pObserver->SetHwnd(nullptr);
    if (m_pModel != nullptr && m_nObserverId != -1) {
        m_pModel->UnregisterItemsDataObserver(m_nObserverId);
    }
    if (m_pAdapter) {
        m_pAdapter->SetHwnd(nullptr);
        m_pAdapter->Release();
        m_pAdapter = nullptr;
    }
}

void CPropsTableDlg::SetAnchorRect(int left, int top, int right, int bottom) {
    m_rcAnchor = {left, top, right, bottom};
}

void CPropsTableDlg::SetUpdating(bool updating) {
    SAutoLock guard(m_lock);
    m_bUpdating = updating;
}

bool CPropsTableDlg::IsUpdating() {
    SAutoLock guard(m_lock);
    return m_bUpdating;
}

void CPropsTableDlg::Close() {
    m_pObserver->SetHwnd(nullptr);
    if (m_pModel != nullptr && m_nObserverId != -1) {
        m_pModel->UnregisterItemsDataObserver(m_nObserverId);
        m_nObserverId = -1;
    }
    EndDialog(0);
}

BOOL CPropsTableDlg::OnInitDialog(HWND, LPARAM) {
    RECT rc = {};
    GetWindowRect(&rc);
    int width = rc.right - rc.left;
    int right = m_rcAnchor.right - 20 * GetScale() / 100;
    if (right < 1) {
        right = rc.right;
    }
    int left = right - width;
    if (left < 1) {
        left = rc.left;
    }
    SetWindowPos(nullptr, left, rc.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);

    m_pObserver->SetHwnd(m_hWnd);
    if (m_pModel != nullptr) {
        m_nObserverId = m_pModel->RegisterItemsDataObserver(m_pObserver);
        m_pModel->Request_GiftList();
        m_pModel->Request_OrnamentList();
        m_pModel->Request_MyScore();
    }
    if (!m_pHelpImage) {
        m_pHelpImage = FindChildByName2<SImageWnd>(L"img_getting_blocks_help");
        if (m_pHelpImage) {
            m_pHelpImage->subscribeEvent(EVT_MOUSE_HOVER, Subscriber(&CPropsTableDlg::OnHelpHover, this));
            m_pHelpImage->subscribeEvent(EVT_MOUSE_LEAVE, Subscriber(&CPropsTableDlg::OnHelpLeave, this));
        }
    }
    PostMessage(UM_PROPS_UPDATE_UI);
    if (!m_pTileView) {
        m_pTileView = FindChildByName2<STileView>(L"items_tileview");
        if (m_pTileView) {
            m_pTileView->subscribeEvent(EVT_LV_SELCHANGED,
                                        Subscriber(&CPropsTableDlg::OnTileSelChanged, this));
            m_pTileView->SSendMessage(UM_SETSCALE, static_cast<WPARAM>(GetScale()));
            m_pTileView->ShowScrollBar(SB_VERT, FALSE);
            m_pTileView->EnableScrollBar(SB_VERT, FALSE);
        }
    }
    if (m_pTileView) {
        m_pTileView->SetFocus();
    }
    return TRUE;
}

void CPropsTableDlg::OnDlgDestroy() {
    m_pObserver->SetHwnd(nullptr);
    if (m_pAdapter) {
        m_pAdapter->SetHwnd(nullptr);
    }
    if (m_pHelpTips && m_pHelpTips->IsWindow()) {
        m_pHelpTips->DestroyWindow();
    }
    SetMsgHandled(FALSE);
}

void CPropsTableDlg::_ChooseMode(int mode) {
    if (mode != m_nMode) {
        m_nMode = mode;
        if (m_pAdapter) {
            m_pAdapter->SetMode(mode);
        }
        PostMessage(UM_PROPS_UPDATE_UI);
    }
    if (m_pTileView) {
        m_pTileView->SetFocus();
    }
}

void CPropsTableDlg::_RefreshAdapter() {
    if (m_pAdapter) {
        m_pAdapter->SetHwnd(m_hWnd);
        m_pAdapter->SetMode(m_nMode);
    } else {
        m_pAdapter = new CPropsTileAdapter(m_nMode, m_pModel);
        m_pAdapter->SetHwnd(m_hWnd);
    }
    if (m_pTileView && m_pTileView->GetAdapter() == nullptr) {
        m_pTileView->SetAdapter(m_pAdapter);
    }
    m_pAdapter->NotifyDataChanged();
}

LRESULT CPropsTableDlg::OnImageReady(UINT, WPARAM, LPARAM) {
    if (m_pAdapter) {
        m_pAdapter->NotifyDataChanged();
    }
    return 0;
}

LRESULT CPropsTableDlg::OnUpdateUI(UINT uMsg, WPARAM, LPARAM) {
    if (IsUpdating()) {
        return 0;
    }
    SetUpdating(true);
    Loglane::InfoLog("CPropsTableDlg::OnUpdateUI(uMsg=%d) -> StartTickcount=%d", static_cast<int>(uMsg),
                     static_cast<int>(GetTickCount()));
    bool gifts = m_nMode == 0;
    Show(FindChildByName(L"wnd_title_props"), gifts);
    Show(FindChildByName(L"text_send_prop"), gifts);
    Show(FindChildByName(L"text_use_ornament"), !gifts);
    Show(FindChildByName(L"wnd_title_ornaments"), !gifts);
    auto set = [this](const wchar_t* name, const wchar_t* attr, const wchar_t* value) {
        if (SWindow* w = FindChildByName(name)) {
            w->SetAttribute(attr, value);
        }
    };
    set(L"btn_select_props_hrline", L"colorLine",
        gifts ? L"@color/horizline_color_basic" : L"@color/horizline_color_transparent");
    set(L"btn_select_ornaments_hrline", L"colorLine",
        gifts ? L"@color/horizline_color_transparent" : L"@color/horizline_color_basic");
    set(L"btn_select_props_text", L"class",
        gifts ? L"basic_color_text_font_16" : L"normal_color_text_font_16");
    set(L"btn_select_ornaments_text", L"class",
        gifts ? L"normal_color_text_font_16" : L"basic_color_text_font_16");
    for (const wchar_t* name : {L"btn_select_props", L"btn_select_ornaments"}) {
        if (SWindow* w = FindChildByName(name)) {
            w->Invalidate();
        }
    }
    _RefreshAdapter();
    SStringW text;
    if (gifts && m_pModel != nullptr) {
        if (SWindow* left = FindChildByName(L"text_leftGiftsCount")) {
            int count = m_pModel->GetLeftGiftCount();
            text.Format(L"%d/%d", count, m_pModel->GetGiftMaxNum());
            left->SetWindowText(text.c_str());
            left->SetAttribute(L"class", count > 0 ? L"basic_color_text_font_14" : L"red_color_text_font_14");
        }
    }
    if (SWindow* balance = FindChildByName(L"text_balance_value")) {
        text.Format(L"x%.f", m_pModel != nullptr ? m_pModel->GetRemainCount() : 0.0);
        balance->SetWindowText(text.c_str());
    }
    _UpdateOkAndWarnings();
    Loglane::InfoLog("CPropsTableDlg::OnUpdateUI(uMsg=%d) -> EndTickcount=%d", static_cast<int>(uMsg),
                     static_cast<int>(GetTickCount()));
    SetUpdating(false);
    return 0;
}

bool CPropsTableDlg::_IsValidSelection(int sel) const {
    if (m_pModel == nullptr || sel < 0) {
        return false;
    }
    size_t count = m_nMode == 0 ? m_pModel->GetGiftCount() : m_pModel->GetOrnamentCount();
    return static_cast<size_t>(sel) < count;
}

void CPropsTableDlg::_UpdateOkAndWarnings() {
    int sel = m_pTileView ? m_pTileView->GetSel() : -1;
    bool valid = _IsValidSelection(sel);
    bool affordable = true;
    bool isUsing = false;
    if (valid) {
        double balance = m_pModel->GetRemainCount();
        if (m_nMode == 0) {
            std::shared_ptr<GiftItemModel> gift = m_pModel->GetGiftItemAt(sel);
            affordable = gift && balance >= gift->GetInfo().price;
        } else {
            std::shared_ptr<OrnamentItemModel> ornament = m_pModel->GetOrnamentItemAt(sel);
            if (ornament) {
                isUsing = ornament->IsUsing();
                affordable = ornament->IsGot() || isUsing || balance >= ornament->GetInfo().price;
            } else {
                affordable = false;
            }
        }
    }
    bool giftsLeft = m_pModel != nullptr && m_pModel->GetLeftGiftCount() > 0;
    bool enabled = m_nMode == 0 ? (valid && giftsLeft && affordable) : (valid && !isUsing && affordable);
    if (SWindow* ok = FindChildByName(L"btn_ok_props")) {
        ok->EnableWindow(enabled ? TRUE : FALSE, TRUE);
    }
    Show(FindChildByName(L"text_balance_insufficient"), !affordable);
    Show(FindChildByName(L"text_notenough_giftcount"), m_nMode == 0 && affordable && !giftsLeft);
}

bool CPropsTableDlg::OnTileSelChanged(EventArgs*) {
    _UpdateOkAndWarnings();
    return true;
}

void CPropsTableDlg::OnOk() {
    int sel = m_pTileView ? m_pTileView->GetSel() : -1;
    std::shared_ptr<CRequestPurchaseBase> task;
    if (_IsValidSelection(sel)) {
        CDataCenter* data = LiveData();
        int uid = data != nullptr ? data->GetUid() : 0;
        if (m_nMode == 0) {
            if (std::shared_ptr<GiftItemModel> gift = m_pModel->GetGiftItemAt(sel)) {
                task = std::make_shared<CRequestGetAndGiveGiftTask>(
                    gift->GetId(), uid, data != nullptr ? data->GetTeacherUid() : 0);
            }
        } else if (std::shared_ptr<OrnamentItemModel> ornament = m_pModel->GetOrnamentItemAt(sel)) {
            if (ornament->IsGot()) {
                task = std::make_shared<CRequestUseOrnamentTask>(ornament->GetId(), uid);
            } else {
                task = std::make_shared<CRequestGetAndUseOrnamentTask>(ornament->GetId(), uid);
            }
        }
    }
    // Without a valid selection nothing is bought; the shop closes anyway.
    if (task) {
        CRequestTaskManager::GetInstance().AddTask(task);
        task->Start(task);
    }
    Close();
}

bool CPropsTableDlg::OnHelpHover(EventArgs*) {
    if (!m_pHelpTips) {
        m_pHelpTips.reset(new CGettingBlocksHelpTips());
        m_pHelpTips->Create(nullptr, WS_POPUP | WS_CHILD, 0, 0, 0, 0, 0);
    }
    if (m_pHelpTips && m_pHelpTips->IsWindow() && m_pHelpImage) {
        RECT window = {};
        GetWindowRect(&window);
        CRect image = m_pHelpImage->GetWindowRect();
        m_pHelpTips->ShowAt(window.left + image.left, window.top + image.top, window.left + image.right,
                            window.top + image.bottom);
    }
    return true;
}

bool CPropsTableDlg::OnHelpLeave(EventArgs*) {
    if (m_pHelpTips && m_pHelpTips->IsWindow()) {
        m_pHelpTips->Hide();
    }
    return true;
}
