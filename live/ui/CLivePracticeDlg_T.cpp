/*
 * Lets the teacher view, edit and publish an exercise in one window with two tab pages. SwitchMode
 * is the one way between the pages and guards unsaved changes with a question. Publish sends the
 * text, returns to the view page and stores the result in the data center, from which the view is
 * then refilled. The flags m_editing and m_changed decide when a question is needed and when the
 * publish button may be enabled.
 */
#include "CLivePracticeDlg_T.h"
#include "LiveAccess.h"

#include "CLoginLogic.h"
#include "CUILogic.h"
#include "Loglane.h"
#include "SApplication.h"
#include "SControlCenter.h"
#include "SMessageBox.h"
#include "SRichEdit.h"
#include "STabCtrl.h"
#include "StringHelper.h"

#include <ctime>

namespace {

const UINT_PTR kPublishTipTimer = 1011;
const UINT kPublishTipMs = 2000;
const DWORD kEnChange = 768;

int AskOrOk(const wchar_t* text, int type) {
    CUILogic* role = LiveRoleLogic();
    // Without a role logic there is nobody to ask, so the answer is 1, the value of IDOK, and the
    // caller goes on as if confirmed.
    return role != nullptr ? role->ShowMessageBox(text, L"@string/tip_common_header", type) : 1;
}

std::wstring PublishTimeNow() {
    std::wstring format = SOUI::SApplication::ResolveText(L"@string/practice_format_publishDate").c_str();
    if (format.empty()) {
        format = L"%H:%M";
    }
    std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    wchar_t buffer[128] = {};
    // wcsftime returns 0 when the result and its terminator do not fit the 128 characters; the
    // buffer is then unspecified and must not be used.
    return wcsftime(buffer, 128, format.c_str(), &local) > 0 ? std::wstring(buffer) : std::wstring();
}

}  // namespace

CLivePracticeDlg_T::CLivePracticeDlg_T() : SOUI::SHostWnd(L"LAYOUT:XML_PRACTICEWND_T") {}

int CLivePracticeDlg_T::OnCreate(LPCREATESTRUCTW) {
    SetMsgHandled(FALSE);
    return 0;
}

BOOL CLivePracticeDlg_T::OnInitDialog(HWND, LPARAM) {
    m_publish = FindChildByName(L"btn_publish");
    m_publishTip = FindChildByName(L"publishTip");
    m_viewContent = FindChildByName(L"txtViewContent");
    m_editView = FindChildByName(L"ctrlEditView");
    if (m_editView != nullptr) {
        // The pages change only through SwitchMode.
        m_editView->subscribeEvent(SOUI::EVT_TAB_SELCHANGED, [](SOUI::EventArgs*) -> bool { return true; });
    }
    // Asks nothing here, since editing has not begun; it only brings the controls to their
    // starting state.
    SwitchMode(false, true);
    m_initialised = 1;
    return 0;
}

void CLivePracticeDlg_T::Show(bool show, bool notice) {
    if (show && notice) {
        return;  // the teacher needs no notice of the own exercise
    }
    CUILogic* role = LiveRoleLogic();
    if (show) {
        // Switched off before the window appears and back on only after it is hidden, so the two
        // calls must stay paired.
        if (role != nullptr)
            role->SetActive(false);
        CenterWindow(::GetParent(m_hWnd));
        _RefreshView();
        ShowWindow(SW_SHOW);
    } else {
        ShowWindow(SW_HIDE);
        if (role != nullptr)
            role->SetActive(true);
    }
}

int CLivePracticeDlg_T::SwitchMode(bool edit, bool ask) {
    if (ask && m_editing != 0 && m_changed != 0) {
        if (AskOrOk(L"@string/practice_tip_editClose", MB_OKCANCEL) != 1) {
            // 0 means the user chose to stay and nothing was changed; 1 means the switch was made.
            return 0;
        }
    }
    _ShowPublishTip(false);
    if (m_publish != nullptr) {
        // Disabled on each switch. Only a real edit enables it again, through OnEditNotify, so
        // unchanged text cannot be published.
        m_publish->EnableWindow(FALSE, TRUE);
    }
    if (auto* tab = SOUI::sobj_cast<SOUI::STabCtrl>(m_editView)) {
        tab->SetCurSel(edit ? 1 : 0);
    }
    if (edit) {
        if (SOUI::SWindow* editBox = FindChildByName(L"txtEditContent")) {
            editBox->SetAttribute(L"maxBuf", L"2000");
            editBox->SetWindowText(m_viewContent != nullptr ? m_viewContent->GetWindowText().c_str() : L"");
            // The whole text selected, with the caret at its start.
            if (auto* richEdit = SOUI::sobj_cast<SOUI::SRichEdit>(editBox)) {
                richEdit->SetSel(static_cast<long>(richEdit->GetWindowText().GetLength()), 0);
            }
            editBox->SetFocus();
        }
    }
    // Set after the text is loaded, so that a change notice raised by the loading does not count
    // as an edit when coming from the view page. Clearing m_changed last covers a reload while
    // already editing.
    m_editing = edit ? 1 : 0;
    m_changed = 0;
    return 1;
}

void CLivePracticeDlg_T::OnEditNotify(SOUI::EventArgs* pEvt) {
    auto* evt = SOUI::sobj_cast<SOUI::EventRENotify>(pEvt);
    if (evt == nullptr || evt->iNotify != kEnChange || m_initialised == 0 || m_editing == 0) {
        return;
    }
    m_changed = 1;
    SOUI::SWindow* editBox = FindChildByName(L"txtEditContent");
    if (m_publish != nullptr) {
        m_publish->EnableWindow(editBox != nullptr && !editBox->GetWindowText().IsEmpty() ? TRUE : FALSE,
                                TRUE);
    }
}

void CLivePracticeDlg_T::Publish() {
    SOUI::SWindow* editBox = FindChildByName(L"txtEditContent");
    m_text = editBox != nullptr ? editBox->GetWindowText().c_str() : L"";
    m_publishTime = PublishTimeNow();
    std::string utf8 = UnicodeToUtf8(m_text);
    // The limit is on UTF-8 bytes, and one character can take up to four of them, so it can be
    // checked only after conversion. Returning here leaves the editor open with its text.
    if (utf8.size() > kMaxBytes) {
        AskOrOk(L"@string/practice_tip_maxLimit", MB_OK);
        return;
    }
    CDataCenter* data = LiveData();
    // The next number after the stored one: 4 gives 5, and without a data center the first is 1.
    m_publishedId = (data != nullptr ? data->GetPracticeId() : 0) + 1;
    CLoginLogic* login = LiveSession();
    if (login != nullptr) {
        login->SendPractice(utf8.c_str(), m_publishedId, 0, false);
    }
    Loglane::InfoLog("CLivePracticeDlg_T::Publish %d, %zu bytes", m_publishedId, utf8.size());
    // No question, because the changes have just been sent. It also hides the publish tip, so the
    // tip has to be shown after this call.
    SwitchMode(false, false);
    if (data != nullptr) {
        data->SetPracticeId(m_publishedId);
        data->SetPracticeTime(m_publishTime.c_str());
        data->SetPracticeContent(m_text.c_str());
    }
    // Reads the data center rather than m_text, so it must follow the three setters above.
    _RefreshView();
    _ShowPublishTip(true);
    if (login != nullptr) {
        login->SaveTempData();
    }
}

void CLivePracticeDlg_T::_RefreshView() {
    CDataCenter* data = LiveData();
    std::wstring text = data != nullptr ? data->GetPracticeContent() : L"";
    std::wstring time = data != nullptr ? data->GetPracticeTime() : L"";
    if (m_viewContent != nullptr) {
        m_viewContent->EnableWindow(text.empty() ? FALSE : TRUE);
        m_viewContent->SetWindowText(text.c_str());
    }
    if (SOUI::SWindow* cue = FindChildByName(L"cueText")) {
        cue->SetVisible(text.empty() ? TRUE : FALSE);
    }
    if (SOUI::SWindow* published = FindChildByName(L"publishTime")) {
        published->SetWindowText(time.c_str());
    }
}

void CLivePracticeDlg_T::_ShowPublishTip(bool show) {
    // The old timer goes first, so a tip shown again gets its full two seconds and is not cut off
    // by the earlier run.
    if (m_tipTimer != 0) {
        KillTimer(m_tipTimer);
        m_tipTimer = 0;
    }
    if (m_publishTip != nullptr) {
        m_publishTip->SetVisible(show ? TRUE : FALSE, TRUE);
    }
    if (show) {
        m_tipTimer = SetTimer(kPublishTipTimer, kPublishTipMs) != 0 ? kPublishTipTimer : 0;
    }
}

void CLivePracticeDlg_T::OnTimer(UINT_PTR idEvent) {
    if (idEvent == kPublishTipTimer) {
        _ShowPublishTip(false);
        return;
    }
    // Timers with other ids are left to the base class.
    SetMsgHandled(FALSE);
}

void CLivePracticeDlg_T::OnBtnClose() {
    // If the user declines to drop the changes, the window stays open in edit mode.
    if (SwitchMode(false, true) == 1) {
        Show(false, false);
    }
}

void CLivePracticeDlg_T::OnBtnEdit() {
    SwitchMode(true, true);
}

LRESULT CLivePracticeDlg_T::OnDoubleClick(UINT, WPARAM, LPARAM lParam) {
    // The coordinates are signed 16-bit values; without the cast a negative one would become a
    // large positive number.
    POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    if (m_viewContent != nullptr && m_editing == 0 && m_viewContent->IsVisible(TRUE) &&
        m_viewContent->GetWindowRect().PtInRect(point)) {
        SwitchMode(true, true);
    }
    // Passed on in either case, so a double click that opens the editor still gets its normal
    // handling.
    SetMsgHandled(FALSE);
    return 0;
}

LRESULT CLivePracticeDlg_T::OnKeyDown(UINT, WPARAM wParam, LPARAM) {
    if (wParam == VK_ESCAPE) {
        // Escape leaves edit mode, after the question if there are changes, but does not close the
        // window.
        SwitchMode(false, true);
        return 0;
    }
    SetMsgHandled(FALSE);
    return 0;
}
