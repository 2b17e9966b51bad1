#include "CCaptureSelectDlg.h"

#include "CAdapterCaptureList.h"
#include "CWindowEnumerator.h"
#include "Loglane.h"
#include "SListView.h"

std::atomic<int> CCaptureSelectDlg::s_openPickers{0};

CCaptureSelectDlg::CCaptureSelectDlg() : SOUI::SHostDialog(L"LAYOUT:XML_CAPTURESELECTWND") {}

CCaptureSelectDlg::~CCaptureSelectDlg() {
    _StopWorker();
}

void CCaptureSelectDlg::_StopWorker() {
    m_open = false;
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

void CCaptureSelectDlg::_SetBusy(bool busy) {
    if (SOUI::SWindow* ok = FindChildByName(L"btn_selectOk")) {
        ok->EnableWindow(busy ? FALSE : TRUE, TRUE);
    }
    if (SOUI::SWindow* loading = FindChildByName(L"gifLoading")) {
        loading->SetVisible(busy ? TRUE : FALSE, TRUE);
    }
}

int CCaptureSelectDlg::OnCreate(LPCREATESTRUCTW) {
    SetMsgHandled(FALSE);
    return 0;
}

BOOL CCaptureSelectDlg::OnInitDialog(HWND, LPARAM) {
    _SetBusy(true);
    _StopWorker();  // a second WM_INITDIALOG starts one listing, not two
    m_open = true;
    ++s_openPickers;
    HWND dialog = m_hWnd;
    std::atomic<bool>* open = &m_open;
    m_worker = std::thread([dialog, open] {
        CWindowEnumerator::GetInstance()->Refresh();
        if (open->load()) {
            PostMessageW(dialog, WM_CAPTURE_LIST_READY, 0, 0);
        }
    });
    SetMsgHandled(FALSE);
    return 0;
}

void CCaptureSelectDlg::OnDestroy() {
    if (m_open.load()) {
        --s_openPickers;
    }
    _StopWorker();
    SetMsgHandled(FALSE);
}

LRESULT CCaptureSelectDlg::OnListReady(UINT, WPARAM, LPARAM) {
    _SetBusy(false);
    auto* list = FindChildByName2<SOUI::SListView>(L"lsCaptureItem");
    if (list == nullptr) {
        return 0;
    }
    CAdapterCaptureList* adapter = new CAdapterCaptureList(CWindowEnumerator::GetInstance()->GetWindowList());
    list->SetAdapter(adapter);
    list->subscribeEvent(SOUI::EVT_LV_SELCHANGING,
                         SOUI::Subscriber(&CAdapterCaptureList::OnSelChanging, adapter));
    list->subscribeEvent(SOUI::EVT_LV_SELCHANGED,
                         SOUI::Subscriber(&CAdapterCaptureList::OnSelChanged, adapter));
    adapter->Release();
    list->SetFocus();
    return 0;
}

void CCaptureSelectDlg::OnClose() {
    EndDialog(2);
}

void CCaptureSelectDlg::OnSelectOk() {
    auto* list = FindChildByName2<SOUI::SListView>(L"lsCaptureItem");
    auto* adapter = list != nullptr ? dynamic_cast<CAdapterCaptureList*>(list->GetAdapter()) : nullptr;
    CWindowItem item;
    if (adapter != nullptr && adapter->GetSelectedItem(&item)) {
        m_selected = item.hWnd;
    }
    Loglane::InfoLog("CCaptureSelectDlg::OnSelectOk %p", static_cast<void*>(m_selected));
    EndDialog(1);
}
