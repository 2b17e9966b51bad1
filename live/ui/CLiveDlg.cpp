/*
 * Runs the live lesson window from construction to the end of the program's message loop. Setup
 * builds the view and the satellite windows first, then points the session, the role logic and the
 * signalling at this window; a ready signal then joins the channel. Media events arrive as window
 * messages carrying records, are dispatched to small handlers that pass them to the role logic or
 * the video grid, and are freed by the dispatcher afterwards. Failures set an exit code and then
 * go through one shared status window, which can block later statuses until the lesson closes.
 * Closing asks the user if needed, lets the session exit, destroys the window with its satellites
 * and finally tells the main client.
 */
#include "CLiveDlg.h"
#include "LiveAccess.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <limits>
#include <mutex>
#include <vector>

#include "CDefaultBrowser.h"
#include "CLogUpLoadLauncher.h"
#include "SLiveViewTipWnd.h"
#include "SystemHelper.h"
#include "CDeviceLogic.h"
#include "CExcitationAnimationList.h"
#include "CLiveDlgSignalMsgEventWrapper.h"
#include "CCommonTipGuideDlg.h"
#include "CEasyTips.h"
#include "CLiveControlDlg.h"
#include "CLiveLoadingDlg.h"
#include "CLiveTopDlg.h"
#include "CObsStateTip.h"
#include "CPlayAnimationDlg.h"
#include "CPropsTableDlg.h"
#include "CUpdateTaskExecutor.h"
#include "CTeacherExcitationIni.h"
#include "KesClock.h"
#include "LiveLayoutSize.h"
#include "SLiveVideoContainerWnd.h"
#include "SApplication.h"
#include "SMessageBox.h"
#include "SMessageLoop.h"
#include "VideoGridReports.h"

#include "CLoginLogic.h"
#include "CMediaEngineHolder.h"
#include "CSignalMsgMgr.h"
#include "CUILogic.h"
#include "InProcessMessages.h"
#include "Loglane.h"
#include "SControlCenter.h"
#include "StringHelper.h"
#include "UsAnimationInfo.h"
#include "ZegoStreamEvent.h"

// The constructor calls this before the window has a handle, so the discard procedures are in
// place before a record can be posted to it. The namespace qualifier in the first call matters:
// without it the member would call itself.
void CLiveDlg::RegisterInProcessMessages() {
    KESTRIN::RegisterInProcessMessages();  // the one list of both programs
    // Records posted to a live window that went before it took them are
    // freed all the same (the media engine's range frees its own).
    static std::once_flag once;
    // The registration is for the whole process, so a second live window does not repeat it.
    std::call_once(once, [] {
        for (UINT message : KESTRIN::LiveWindowRecordMessages::kMessages) {
            KesSetDiscardProc(message, message, &CLiveDlg::_DiscardRecord);
        }
        // What these two carry, a window object and an engine record, is not freed by
        // LiveWindowRecordMessages::Discard. _DiscardRecord has a branch of its own for each, and
        // a message added here needs one too.
        for (UINT message : {WM_LIVE_CLOSE_POPUP_WEB, WM_LIVE_MEDIA_EVENT}) {
            KesSetDiscardProc(message, message, &CLiveDlg::_DiscardRecord);
        }
    });
}

// Works without a live window object, because it may run after that object is gone. The shared
// record list is tried first, and only a message it does not take reaches the branches below.
// OnUnusedPageText uses the same route to free records it has no use for.
void CLiveDlg::_DiscardRecord(HWND /*window*/, UINT message, WPARAM wParam, LPARAM lParam) {
    if (KESTRIN::LiveWindowRecordMessages::Discard(message, wParam, lParam)) {
        return;
    }
    // The popup is owned by the message: its native window goes first, then the object, the same
    // order as in OnClosePopupWeb. A wParam that yields no window leaves nothing to free.
    if (message == WM_LIVE_CLOSE_POPUP_WEB) {
        if (SOUI::SHostWnd* popup = KESTRIN::ClosedWindow(wParam)) {
            if (popup->IsWindow()) {
                popup->DestroyWindow();
            }
            delete popup;
        }
    } else if (message == WM_LIVE_MEDIA_EVENT) {
        // The media engine's event records vary with the event: its own
        // free knows them.
        FreeZegoEventRecord(wParam, lParam);
    }
}

namespace {

// A string resource's text with one number or one text filled in.
std::wstring FormatResource(const wchar_t* name, int number) {
    // The resource may hold one integer conversion and no other, since exactly one int is passed
    // to swprintf.
    std::wstring format = SOUI::SApplication::ResolveText(name).c_str();
    // An int prints as at most 11 characters, as in -2147483648, so 32 extra places cover the
    // number and the terminator whatever the length of the format.
    std::vector<wchar_t> buffer(format.size() + 32);
    swprintf(buffer.data(), buffer.size(), format.c_str(), number);
    return buffer.data();
}

// Fills the text in by search and replace rather than by swprintf, so its length is not limited
// and a percent sign in it stays literal. Only the first %s is replaced; a resource without one
// comes back unchanged and the text is dropped.
std::wstring FormatResource(const wchar_t* name, const std::wstring& text) {
    std::wstring format = SOUI::SApplication::ResolveText(name).c_str();
    size_t at = format.find(L"%s");
    if (at != std::wstring::npos)
        format.replace(at, 2, text);
    return format;
}

}  // namespace

CLiveDlg::CLiveDlg() : SOUI::SHostWnd(L"LAYOUT:XML_LIVEWND") {
    RegisterInProcessMessages();
    if (SControlCenter* center = SControlCenter::GetInstance()) {
        Loglane::InfoLog("CLiveDlg::CLiveDlg() role logic %s",
                         center->GetUILogic() != nullptr ? "present" : "absent");
        // The role logic knows its live window from the start; it calls on
        // it only once there is a window (WM_DESTROY and the destructor take
        // it off again).
        if (CUILogic* logic = center->GetUILogic()) {
            logic->SetLiveWnd(this);
        }
    }
}

// The role logic is detached first, so that it cannot call into a window that is being taken
// apart.
CLiveDlg::~CLiveDlg() {
    _LeaveRoleLogic();
    // The download worker ends by itself; it is waited for, never left
    // running over a window that is gone.
    if (m_worker.joinable()) {
        // Destroying a std::thread that is still joinable ends the program through std::terminate,
        // so the join is needed even when the download has long finished.
        m_worker.join();
    }
    // The signalling callback window goes with the live window (a second
    // close, after the session's Exit, does nothing).
    if (SControlCenter* center = SControlCenter::GetInstance()) {
        if (CLoginLogic* login = center->GetLoginLogic()) {
            if (std::shared_ptr<CSignalMsgMgr> manager = login->GetSignalMsgMgr()) {
                manager->CloseCallBackWnd();
            }
        }
    }
    // DestroyWindow runs OnDestroy at once, and that still uses the gift queue, the satellites and
    // the plugins. The members must therefore be alive here, and the resets come after it.
    if (IsWindow()) {
        DestroyWindow();
    }
    // Satellites that outlived a window never destroyed (WM_DESTROY takes
    // them down otherwise), newest first.
    if (m_playAnimationWnd && m_playAnimationWnd->IsWindow()) {
        m_playAnimationWnd->DestroyWindow();
    }
    if (m_statusWnd && m_statusWnd->IsWindow()) {
        m_statusWnd->DestroyWindow();
    }
    // Resetting by hand fixes the order of release; left alone, the members would go in reverse
    // order of their declaration in the class.
    m_propsTable.reset();
    m_giftQueue.reset();
    m_playAnimationWnd.reset();
    m_signalWrapper.reset();
}

// The order of steps matters: the view exists before the session and the role logic learn the
// window handle, so the first notice already finds the children and satellites. Without a session
// or data center the window is still built, only the matching steps are left out.
BOOL CLiveDlg::OnInitDialog(HWND /*wndFocus*/, LPARAM /*lInitParam*/) {
    // The main client finds the live client's windows by class and title.
    std::wstring title =
        m_layoutLoaded ? Utf8ToUnicode(m_xmlLayout.child("SOUI").attribute("title").value()) : std::wstring();
    ::SetWindowTextW(m_hWnd, title.empty() ? L"KestrinLive" : title.c_str());

    _InitView();
    CDataCenter* data = LiveData();
    CLoginLogic* login = LiveSession();
    CExcitationAnimationList::GetInstance()->InitFolder();
    // Without a data center the lesson id is empty.
    CTeacherExcitationIni::GetInstance()->InitForLesson(data != nullptr ? data->GetLessonID() : L"");
    if (login != nullptr) {
        // The media engine's events come here from now on.
        login->SetMainHwnd(m_hWnd);
    }
    if (data != nullptr) {
        // And the session's notices.
        data->SetMainHwnd(m_hWnd);
    }
    if (CUILogic* logic = LiveRoleLogic()) {
        // Known since construction; now with the handle its notices go to.
        logic->SetLiveWnd(this);
    }
    if (login != nullptr) {
        // The window keeps its own reference to the wrapper, which the destructor gives up last.
        m_signalWrapper = std::make_shared<CLiveDlgSignalMsgEventWrapper>(this);
        login->SetSignalMsgEventHandler(m_signalWrapper);
        // Signalling events reach the user-interface thread through the
        // callback window, made here before any channel exists.
        if (std::shared_ptr<CSignalMsgMgr> manager = login->GetSignalMsgMgr()) {
            manager->OpenCallBackWnd();
        }
        // Requested only after the window handle, the event handler and the callback window are
        // set, so an answer cannot come before there is someone to receive it.
        login->RequestRefreshToken();
    }
    // From here on OnSizeMessage acts on sizes and passes them to the host.
    m_initialised = 1;
    // The work area's size came while the window was being set up, when a
    // size is not acted on: the video grid and the left panel take it now.
    Relayout();
    CLogUpLoadLauncher* uploader = CLogUpLoadLauncher::GetInstance();
    // Without a session the uploader gets mode 0.
    uploader->SetNotifyMode(login != nullptr ? login->GetIdentity() : 0);
    uploader->SetNotifyWnd(m_hWnd);
    _CreatePlayAnimationWnd();
    // Logged once the window can be found and closed from outside.
    Loglane::InfoLog("CLiveDlg::OnInitDialog()");
    return FALSE;
}

// Makes the window at most once. After a failed Create the pointer is reset, so a set pointer
// means that a window was made and a later call may try again; CreateControlWnd and CreateTopBar
// follow the same rule. This window has no owner, so Windows does not destroy it along with the
// live window and OnDestroy has to.
void CLiveDlg::_CreatePlayAnimationWnd() {
    if (m_playAnimationWnd) {
        return;
    }
    m_playAnimationWnd = std::make_unique<CPlayAnimationDlg>();
    if (m_playAnimationWnd->Create(nullptr, CW_USEDEFAULT, 0, 0, 0) == nullptr) {
        Loglane::ErrorLog("CLiveDlg: the play-animation window was not made");
        m_playAnimationWnd.reset();
        return;
    }
    // Windows sends WM_INITDIALOG only to real dialog boxes. These host windows get it by hand,
    // and because it is sent and not posted, their setup is finished before the next line runs.
    m_playAnimationWnd->SendMessage(WM_INITDIALOG);
    m_playAnimationWnd->CenterWindow(m_hWnd);
}

// Looks the children up once and keeps plain pointers to them. The host's tree owns them, a
// pointer stays null when the layout lacks the name, and OnDestroy clears them all, which is why
// the users test for null.
void CLiveDlg::_InitView() {
    // A loading status never blocks, even with closeOnOk set, so the next status can replace or
    // hide it.
    ShowLiveStatus(true, true, SOUI::SApplication::ResolveText(L"@string/liveStatus_enterClass").c_str(),
                   true, nullptr);
    m_videoGrid = FindChildByName2<KESTRIN::SLiveVideoContainerWnd>(L"videoContainer");
    m_leftPanel = FindChildByName(L"leftPanel");
    if (m_leftPanel != nullptr) {
        // Relayout changes the panel's position, the panel then reports its new size, and
        // OnLeftPanelSize turns that into the screen capture rectangle. The capture area thus
        // follows the layout without a call of its own.
        m_leftPanel->subscribeEvent(SOUI::EVT_SIZE, SOUI::Subscriber(&CLiveDlg::OnLeftPanelSize, this));
    }
    m_webContainer = FindChildByName(L"webcontainer");
    m_tipPanel = FindChildByName2<KESTRIN::SLiveViewTipWnd>(L"viewTipWnd");
    if (SOUI::SWindow* lessonName = FindChildByName(L"lessonName")) {
        SControlCenter* center = SControlCenter::GetInstance();
        if (center != nullptr && center->GetDataCenter() != nullptr) {
            lessonName->SetWindowText(center->GetDataCenter()->GetLessonName());
        }
    }
    // Kept before the branch below can overwrite the whole extended style. OnClose puts it back,
    // and only on systems before Vista, where it was replaced.
    m_savedExStyle = static_cast<LONG>(::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE));
    if (IsVistaOrLater()) {
        SetWindowAppUserModelID(m_hWnd, L"KestrinApp");
    } else {
        ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, WS_EX_TOOLWINDOW);
    }
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so clearing it takes away the
    // border along with the title bar.
    LONG_PTR style = ::GetWindowLongPtrW(m_hWnd, GWL_STYLE);
    ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_CAPTION));
    // The control window and the top bar must exist before SetWindowPosAll at the end of this
    // method, or they would miss their first placement.
    CreateControlWnd();
    InitTitleButtons();
    CreateTopBar();
    // The three windows take the whole work area and stay hidden until the
    // lesson is entered.
    RECT work = {0, 0, 0, 0};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // The size is a difference because the work area need not start at 0. With a 60 pixel taskbar
    // at the left of a 1920 pixel screen, left is 60 and right is 1920, which gives a width of
    // 1860.
    SetWindowPosAll(HWND_NOTOPMOST, work.left, work.top, work.right - work.left, work.bottom - work.top,
                    SWP_HIDEWINDOW);
}

// Binding comes last because CLiveControlDlg::Bind looks for videoContainer by name in both
// windows, so both trees must be loaded. When Create fails there is no control window for the
// whole lesson, and the places that use it test for that.
void CLiveDlg::CreateControlWnd() {
    if (m_controlWnd) {
        return;
    }
    m_controlWnd = std::make_unique<CLiveControlDlg>();
    if (m_controlWnd->Create(m_hWnd, CW_USEDEFAULT, 0, 0, 0) == nullptr) {
        Loglane::ErrorLog("CLiveDlg::CreateControlWnd() no control window");
        m_controlWnd.reset();
        return;
    }
    m_controlWnd->SendMessage(WM_INITDIALOG);
    // Binds back and pairs the two video grids.
    m_controlWnd->Bind(this);
}

// The practice and share buttons start hidden for everybody. Identity 1 is the teacher, who gets
// the recording button and the separator; anyone else, and a window without a session, takes the
// second half of the method.
void CLiveDlg::InitTitleButtons() {
    m_btnRecording = FindChildByName(L"btn_recording");
    m_btnPractice = FindChildByName(L"btn_practice");
    m_btnShareApp = FindChildByName(L"btn_shareApp");
    m_btnSeparator = FindChildByName(L"btnSeprate");
    if (m_btnShareApp != nullptr) {
        m_btnShareApp->SetVisible(FALSE);
    }
    if (m_btnPractice != nullptr) {
        m_btnPractice->SetVisible(FALSE);
    }
    CLoginLogic* login = LiveSession();
    // In the call below 1000 is the timer's id and 3000 its period in milliseconds, so the check
    // comes every 3 s.
    if (login != nullptr && login->GetIdentity() == 1) {
        // The teacher's recorder is watched all lesson long.
        ::SetTimer(m_hWnd, 1000, 3000, nullptr);
        if (m_btnRecording != nullptr)
            m_btnRecording->SetVisible(TRUE);
        if (m_btnSeparator != nullptr)
            m_btnSeparator->SetVisible(TRUE);
        return;
    }
    if (m_btnRecording != nullptr)
        m_btnRecording->SetVisible(FALSE);
    // The practice button is moved only here, where the recording button beside it is hidden.
    if (m_btnPractice != nullptr)
        m_btnPractice->SetAttribute(L"pos", L"]0dp,0dp");
    if (m_btnSeparator != nullptr)
        m_btnSeparator->SetVisible(FALSE);
}

// Only a teacher's window has a top bar. For everyone else m_topBar stays null, and positioning,
// showing and destroying skip it.
void CLiveDlg::CreateTopBar() {
    CLoginLogic* login = LiveSession();
    if (m_topBar || login == nullptr || login->GetIdentity() != 1) {
        return;
    }
    m_topBar = std::make_unique<CLiveTopDlg>();
    if (m_topBar->Create(m_hWnd, CW_USEDEFAULT, 0, 0, 0) == nullptr) {
        Loglane::ErrorLog("CLiveDlg::CreateTopBar() no top bar");
        m_topBar.reset();
        return;
    }
    m_topBar->SendMessage(WM_INITDIALOG);
    // The bar's buttons and the live window's pages select each other.
    m_topBar->BindPageContainer(static_cast<KESTRIN::SPluginPageContainer*>(this));
}

// Without a control center the reason is 0, which _CloseQuestion treats as an ordinary exit that
// the user has to confirm.
int CLiveDlg::_CloseReason() const {
    SControlCenter* center = SControlCenter::GetInstance();
    return center != nullptr ? center->GetCloseReason() : 0;
}

// Callers set the code before they show a status or post WM_CLOSE, so it is recorded by the time
// the closing starts. Without a control center it is dropped.
void CLiveDlg::_SetExitCode(int code) {
    if (SControlCenter* center = SControlCenter::GetInstance()) {
        center->SetExitCode(code);
    }
}

// The single way to show, change or hide the status window, which is made on the first call, even
// on one that hides. The object is kept after its window is destroyed, so a status window closed
// from outside is not made again.
void CLiveDlg::ShowLiveStatus(bool show, bool loading, const wchar_t* text, bool closeOnOk,
                              const wchar_t* buttonText) {
    if (!m_statusWnd) {
        m_statusWnd = std::make_unique<CLiveLoadingDlg>();
        if (m_statusWnd->Create(nullptr, CW_USEDEFAULT, 0, 0, 0) == nullptr) {
            Loglane::ErrorLog("CLiveDlg::ShowLiveStatus() no status window");
            m_statusWnd.reset();
            return;
        }
        m_statusWnd->SendMessage(WM_INITDIALOG);
        m_statusWnd->CenterWindow(m_hWnd);
        m_statusWnd->SetLiveWnd(m_hWnd);
    }
    // Closed from outside (a signal closes every top-level window): no status.
    if (!m_statusWnd->IsWindow()) {
        return;
    }
    // A status that ends the lesson stays until the user confirms it.
    if (m_statusWnd->IsBlocking()) {
        // This also turns away calls that only want to hide the status. OnClose therefore clears
        // the flag before it hides the window.
        return;
    }
    m_statusWnd->ShowWindow(show ? SW_SHOW : SW_HIDE);
    if (loading) {
        m_statusWnd->ShowLoading(text != nullptr ? text : L"");
    } else {
        // A missing text becomes an empty one, while a null buttonText is handed on as it is.
        m_statusWnd->ShowError(text != nullptr ? text : L"", closeOnOk ? 1 : 0, buttonText);
    }
    if (show) {
        ::SetWindowPos(m_statusWnd->m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
    }
    // Only a visible error that ends the lesson blocks. For example show true, loading false and
    // closeOnOk true gives a blocking status, while the reconnecting notice, with loading true,
    // can still be hidden by OnSignalReady.
    m_statusWnd->SetBlocking(show && !loading && closeOnOk);
}

// Only the live window takes insertAfter; the other two are placed in relation to the live
// window's own handle. The control window also follows through OnWindowPosChanging, but not when
// SWP_NOMOVE is set, and then this call alone carries the change to it.
void CLiveDlg::SetWindowPosAll(HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    ::SetWindowPos(m_hWnd, insertAfter, x, y, cx, cy, flags);
    if (m_controlWnd && m_controlWnd->IsWindow()) {
        ::SetWindowPos(m_controlWnd->m_hWnd, m_hWnd, x, y, cx, cy, flags);
    }
    if (m_topBar && m_topBar->IsWindow()) {
        m_topBar->FollowLiveWindow(m_hWnd, x, y, cx, cy, flags);
    }
}

// A satellite object outlives its native window, so the pointer alone does not show that there is
// a window to act on; hence both tests, here and elsewhere.
void CLiveDlg::ShowWindowAll(int showCommand) {
    ShowWindow(showCommand);
    if (m_controlWnd && m_controlWnd->IsWindow()) {
        m_controlWnd->ShowWindow(showCommand);
    }
    if (m_topBar && m_topBar->IsWindow()) {
        m_topBar->ShowWindow(showCommand);
    }
}

// Runs before the live window itself moves and takes the control window along, whoever caused the
// move. The message is marked as not handled so that the host still processes it, and the proposed
// position is only read.
LRESULT CLiveDlg::OnWindowPosChanging(UINT /*message*/, WPARAM /*wParam*/, LPARAM lParam) {
    SetMsgHandled(FALSE);
    const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
    // With SWP_NOMOVE set, x and y carry no meaning, and passing them on would send the control
    // window to a wrong place.
    if (pos != nullptr && m_controlWnd && m_controlWnd->IsWindow() && (pos->flags & SWP_NOMOVE) == 0) {
        ::SetWindowPos(m_controlWnd->m_hWnd, m_hWnd, pos->x, pos->y, pos->cx, pos->cy, pos->flags);
    }
    return 0;
}

// Hides the practice and control windows before the page container hides its current page.
// OnSizeMessage brings them back through RestoreHiddenPages; when OnClose calls this, they stay
// hidden until they are destroyed.
void CLiveDlg::HideCurrentPage() {
    if (m_practiceWnd && m_practiceWnd->IsWindow()) {
        HideRealWnd(m_practiceWnd->m_hWnd);
    }
    if (m_controlWnd && m_controlWnd->IsWindow()) {
        HideRealWnd(m_controlWnd->m_hWnd);
    }
    KESTRIN::SPluginPageContainer::HideCurrentPage();
}

// Takes over the popup named by wParam and deletes it here, in a message of the live window and
// not inside the popup's own handlers. If the live window is already gone, _DiscardRecord does the
// same.
LRESULT CLiveDlg::OnClosePopupWeb(UINT /*message*/, WPARAM wParam, LPARAM /*lParam*/) {
    SOUI::SHostWnd* popup = KESTRIN::ClosedWindow(wParam);
    if (popup == nullptr) {
        return 0;
    }
    if (popup->IsWindow()) {
        popup->DestroyWindow();
    }
    delete popup;
    return 0;
}

LRESULT CLiveDlg::OnSizeMessage(UINT /*message*/, WPARAM wParam, LPARAM /*lParam*/) {
    // Before the window is set up its children are not laid out at all.
    if (m_initialised == 0) {
        // Returning without SetMsgHandled(FALSE) keeps the message from the host, so nothing is
        // laid out for this size. OnInitDialog makes up for it by calling Relayout itself.
        return 0;
    }
    SetMsgHandled(FALSE);
    // A minimised window has an empty client area, and laying out for it would collapse the grid
    // and the left panel. SIZE_MAXHIDE only says that another window was maximised.
    if (wParam != SIZE_MINIMIZED && wParam != SIZE_MAXHIDE) {
        Loglane::InfoLog("CLiveDlg::OnSize");
        Relayout();
    }
    // Windows also reports SIZE_RESTORED for ordinary resizing, so this branch runs when nothing
    // was hidden too.
    if (wParam == SIZE_RESTORED) {
        // What minimising hid comes back.
        RestoreHiddenPages();
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
    return 0;
}

// The video grid decides how wide its column is, and the left panel and the class-start button are
// fitted to that width. Without a grid, before _InitView and after OnDestroy, nothing is laid out.
void CLiveDlg::Relayout() {
    if (m_videoGrid == nullptr) {
        return;
    }
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    // Laid out in no more than a screen takes, whatever size the window was
    // given.
    const SIZE size = KESTRIN::LayoutSizeOf(client);
    RECT rc = {0, 0, size.cx, size.cy};
    // Event 1 hands the grid the area to fill and returns the width of its column in pixels. The
    // rectangle is a local, so its address is good only during the call.
    int width = m_videoGrid->SendBinderEvent(1, reinterpret_cast<intptr_t>(&rc), nullptr);
    if (m_leftPanel != nullptr) {
        wchar_t pos[64];
        // Negative values count from the right and bottom edges. A width of 240 gives
        // "0,50dp,-240,-0": the panel starts 50 dp from the top and ends 240 pixels before the
        // right edge.
        swprintf(pos, 64, L"0,%ls,-%d,-0", L"50dp", width);
        m_leftPanel->SetAttribute(L"pos", pos);
    }
    if (m_controlWnd && m_controlWnd->IsWindow()) {
        m_controlWnd->UpdateClassStartButton(width);
    }
}

// Turns the left panel's place into the rectangle that is captured from the screen. Whenever the
// panel is no usable area the method returns early and the device logic keeps the rectangle it
// had.
bool CLiveDlg::OnLeftPanelSize(SOUI::EventArgs* /*args*/) {
    if (m_leftPanel == nullptr) {
        return true;
    }
    // The panel's rectangle is relative to the live window's client area. Only its top left corner
    // is converted to screen coordinates; the far edges are then worked out from the panel's size.
    SOUI::CRect rc = m_leftPanel->GetWindowRect();
    POINT topLeft = {rc.left, rc.top};
    ::ClientToScreen(m_hWnd, &topLeft);
    // Worked out wide: a window placed at the edge of the int range has a
    // panel whose far edges lie beyond it, and such a panel is no capture.
    int64_t left = topLeft.x;
    int64_t top = topLeft.y;
    // The operands are widened before the subtraction, so neither step can overflow. A panel 1000
    // wide at 2147483000 ends at 2147484000, which is above the LONG maximum of 2147483647 and is
    // turned away below.
    int64_t right = left + (static_cast<int64_t>(rc.right) - rc.left);
    int64_t bottom = top + (static_cast<int64_t>(rc.bottom) - rc.top);
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    // After the swaps the edges are in order, so the comparisons with left and top catch empty
    // panels. A negative edge occurs when the window reaches past the left or top of the primary
    // screen, and such a place is not captured either.
    if (left < 0 || top < 0 || right <= left || bottom <= top || right > std::numeric_limits<LONG>::max() ||
        bottom > std::numeric_limits<LONG>::max()) {
        return true;
    }
    RECT screen = {static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right),
                   static_cast<LONG>(bottom)};
    // Both edges now lie between 0 and the LONG maximum, so the difference fits an int.
    int width = screen.right - screen.left;
    int height = screen.bottom - screen.top;
    // The screen capture wants sizes that are multiples of 4.
    screen.right -= width % 4;
    // The top left corner stays and only the far edges move in. A panel of 1366 by 727 loses 2 and
    // 3 pixels and is captured as 1364 by 724.
    screen.bottom -= height % 4;
    Loglane::InfoLog("CLiveDlg::OnLeftPanelSize()->SetCaptureRect(%d,%d,%d,%d)",
                     static_cast<int>(screen.left), static_cast<int>(screen.top),
                     static_cast<int>(screen.right - screen.left),
                     static_cast<int>(screen.bottom - screen.top));
    SControlCenter* center = SControlCenter::GetInstance();
    if (center != nullptr && center->GetDeviceLogic() != nullptr) {
        center->GetDeviceLogic()->SetCaptureRect(screen);
    }
    return true;
}

LRESULT CLiveDlg::OnSysCommand(UINT /*message*/, WPARAM wParam, LPARAM /*lParam*/) {
    // Native windows over the live window would stay on the screen: they
    // are hidden until the window is restored. Minimising itself is left to
    // the host window.
    if (wParam == SC_MINIMIZE) {
        // The command arrives before the window is minimised, so the pages are hidden first.
        // OnSizeMessage shows them again.
        HideCurrentPage();
    }
    SetMsgHandled(FALSE);
    return 0;
}

LRESULT CLiveDlg::OnClassInfoError(UINT /*message*/, WPARAM wParam, LPARAM lParam) {
    // The session allocates the text with new[] and leaves it to us.
    KESTRIN::RecordPtr<WM_LIVE_CLASS_INFO_ERROR> text =
        KESTRIN::TakeRecord<WM_LIVE_CLASS_INFO_ERROR>(wParam, lParam);
    // Here wParam is the error code itself and lParam carries the text. The record pointer frees
    // the text on return, after the status window has been given it.
    int code = static_cast<int>(wParam);
    Loglane::InfoLog("CLiveDlg::onClassInfoError[%d][%s]\n", code,
                     UnicodeToUtf8(text ? text.get() : L"").c_str());
    // Code 401 gets exit code 2, the one an invalid token and OnWebExit also use; other errors get
    // 6.
    _SetExitCode(code == 401 ? 2 : 6);
    ShowLiveStatus(true, false, text ? text.get() : L"", true, nullptr);
    return 0;
}

// Takes the record before looking at the result, so the text is freed on success too, where it is
// not used. A wParam of 0 is success and starts the three requests the lesson still needs; any
// other value ends the lesson with a blocking status.
LRESULT CLiveDlg::OnClassInfoResult(UINT /*message*/, WPARAM wParam, LPARAM lParam) {
    KESTRIN::RecordPtr<WM_LIVE_CLASS_INFO_RESULT> text =
        KESTRIN::TakeRecord<WM_LIVE_CLASS_INFO_RESULT>(wParam, lParam);
    CLoginLogic* login = LiveSession();
    if (wParam == 0) {
        if (login != nullptr) {
            login->RequestLiveToken();
            login->RequestIncentiveItemList();
            login->RequestOssConfig();
        }
        return 0;
    }
    Loglane::InfoLog("CLiveDlg::onClassInfoError[%d][%s]\n", static_cast<int>(wParam),
                     UnicodeToUtf8(text ? text.get() : L"").c_str());
    _SetExitCode(6);
    ShowLiveStatus(true, false, text ? text.get() : L"", true, nullptr);
    return 0;
}

// Both texts are only read, never freed here, so they must stay valid until the handler returns.
// Without a role logic or a first text no box is shown.
LRESULT CLiveDlg::OnMessageBoxMsg(UINT /*message*/, WPARAM wParam, LPARAM lParam) {
    CUILogic* logic = LiveRoleLogic();
    if (logic != nullptr && wParam != 0) {
        logic->ShowMessageBox(reinterpret_cast<const wchar_t*>(wParam),
                              reinterpret_cast<const wchar_t*>(lParam), 0);
    }
    return 0;
}

// The page text is read from the record and converted to UTF-8 for the session; the converted
// string lives until SendPPT returns.
LRESULT CLiveDlg::OnPptPage(UINT /*message*/, WPARAM /*wParam*/, LPARAM lParam) {
    const auto* record = reinterpret_cast<const LivePptPageRecord*>(lParam);
    CLoginLogic* login = LiveSession();
    if (record != nullptr && login != nullptr) {
        login->SendPPT("goPage", UnicodeToUtf8(record->text).c_str());
    }
    return 0;
}

LRESULT CLiveDlg::OnOpenBrowser(UINT /*message*/, WPARAM wParam, LPARAM lParam) {
    KESTRIN::RecordPtr<WM_LIVE_OPEN_BROWSER> text = KESTRIN::TakeRecord<WM_LIVE_OPEN_BROWSER>(wParam, lParam);
    if (!text) {
        return 0;
    }
    std::wstring url = text.get();
    // Only web addresses go to the browser.
    if (url.rfind(L"http://", 0) == 0 || url.rfind(L"https://", 0) == 0) {
        CDefaultBrowser browser;
        browser.OpenUrl(url);
    } else {
        Loglane::ErrorLog("CLiveDlg::OnOpenBrowser() not a web address, ignored");
    }
    return 0;
}

// These messages have no effect on the live window, but their records still belong to the receiver
// and have to be freed.
LRESULT CLiveDlg::OnUnusedPageText(UINT message, WPARAM wParam, LPARAM lParam) {
    _DiscardRecord(m_hWnd, message, wParam, lParam);
    return 0;
}

// The close is posted, not called, so this handler returns before the window starts to go. Exit
// code 2 has no question in _CloseQuestion.
LRESULT CLiveDlg::OnWebExit(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    _SetExitCode(2);
    PostMessage(WM_CLOSE);
    return 0;
}

// A finished thread stays joinable until it is joined, and only the destructor does that, so the
// download starts at most once per window. The worker uses the animation list and nothing of this
// window.
LRESULT CLiveDlg::OnStartWorker(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    if (!m_worker.joinable()) {
        m_worker = std::thread([] { CExcitationAnimationList::GetInstance()->DownloadFiles(); });
    }
    return 0;
}

LRESULT CLiveDlg::OnUserJoinedMsg(UINT /*message*/, WPARAM wParam, LPARAM /*lParam*/) {
    if (CUILogic* logic = LiveRoleLogic()) {
        logic->OnUserJoined(static_cast<int>(wParam), false);
    }
    return 0;
}

// PBT_APMQUERYSUSPEND asks whether the computer may suspend, and the answer refuses it. Other
// power events get 0.
LRESULT CLiveDlg::OnPowerBroadcast(UINT /*message*/, WPARAM wParam, LPARAM /*lParam*/) {
    return wParam == PBT_APMQUERYSUSPEND ? BROADCAST_QUERY_DENY : 0;
}

// ---- media events

LRESULT CLiveDlg::OnMediaEvent(UINT message, WPARAM wParam, LPARAM lParam) {
    // The event number is the distance of the message from WM_MSGID(0), and wParam points to a
    // record whose type depends on it. Handlers may use the record only until they return, because
    // it is freed below the switch. A null record is not dispatched.
    if (wParam != 0) {
        switch (message - WM_MSGID(0)) {
            case EID_JOINCHANNEL_SUCCESS:
                OnEIDJoinChannelSuccess(reinterpret_cast<const _AGE_JOINCHANNEL_SUCCESS*>(wParam)->uid);
                break;
            case EID_REJOINCHANNEL_SUCCESS:
                OnEIDRejoinChannelSuccess(reinterpret_cast<const _AGE_JOINCHANNEL_SUCCESS*>(wParam)->uid);
                break;
            case EID_ERROR: {
                const auto* record = reinterpret_cast<const _AGE_ERROR*>(wParam);
                OnEIDError(record->err, record->msg);
                break;
            }
            case EID_USER_JOINED:
                OnEIDUserJoined(reinterpret_cast<const _AGE_USER_JOINED*>(wParam)->uid);
                break;
            case EID_USER_OFFLINE:
                OnEIDUserOffline(reinterpret_cast<const _AGE_USER_OFFLINE*>(wParam)->uid);
                break;
            case EID_FIRST_LOCAL_VIDEO_FRAME:
                OnFirstLocalVideoFrame();
                break;
            case EID_FIRST_REMOTE_VIDEO_DECODED:
                Loglane::InfoLog(
                    "CLiveDlg::OnFirstRemoteVideoDecoded(%d)",
                    static_cast<int>(reinterpret_cast<const _AGE_FIRST_REMOTE_VIDEO_DECODED*>(wParam)->uid));
                break;
            case EID_FIRST_REMOTE_VIDEO_FRAME:
                OnFirstRemoteVideoFrame(
                    reinterpret_cast<const _AGE_FIRST_REMOTE_VIDEO_DECODED*>(wParam)->uid);
                break;
            case EID_AUDIO_VOLUME_INDICATION:
                OnAudioColumIndication(*reinterpret_cast<const _AGE_AUDIO_VOLUME_INDICATION*>(wParam));
                break;
            case EID_NETWORK_QUALITY:
                OnNetWorkQuality(*reinterpret_cast<const _AGE_NETWORK_QUALITY*>(wParam));
                break;
            case EID_USER_MUTE_AUDIO: {
                const auto* record = reinterpret_cast<const _AGE_USER_MUTE_AUDIO*>(wParam);
                OnUserMuteAudio(record->uid, record->muted);
                break;
            }
            case EID_USER_MUTE_VIDEO: {
                // A video mute comes in the same record type as an audio mute; only the event
                // number tells them apart.
                const auto* record = reinterpret_cast<const _AGE_USER_MUTE_AUDIO*>(wParam);
                OnUserMuteVideo(record->uid, record->muted);
                break;
            }
            case EID_APICALL_EXECUTED:
                OnApiCallExecute(*reinterpret_cast<const _AGE_APICALL_EXECUTED*>(wParam));
                break;
            default:
                break;
        }
    }
    // Every record is freed here, handled or not.
    FreeAgoraEventRecord(message, wParam, lParam);
    return 0;
}

// The second engine's way into the same handlers as OnMediaEvent. Here wParam is the event type,
// while lParam is either the user id itself or a pointer to a record; only the pointer cases are
// tested for 0, and a new case has to know which of the two it gets.
LRESULT CLiveDlg::OnZegoMediaEvent(UINT /*message*/, WPARAM wParam, LPARAM lParam) {
    switch (wParam) {
        case ZEGO_EVENT_LOGIN:
            OnEIDJoinChannelSuccess(static_cast<uint32_t>(lParam));
            break;
        case ZEGO_EVENT_FIRST_LOCAL_FRAME:
            OnFirstLocalVideoFrame();
            break;
        case ZEGO_EVENT_USER_JOINED:
            OnEIDUserJoined(static_cast<uint32_t>(lParam));
            break;
        case ZEGO_EVENT_USER_OFFLINE:
            if (lParam != 0) {
                const auto* record = reinterpret_cast<const ZegoStreamEvent*>(lParam);
                // The engine holder drops the stream before the role logic hears that the user
                // left. The record is still needed for the user id on the next line and is freed
                // only after the switch.
                CMediaEngineHolder::GetInstance()->OnRemoteStreamRemoved(reinterpret_cast<void*>(lParam));
                // The user id travels as decimal text, so "1042" becomes 1042. Text that does not
                // start with a number gives 0.
                OnEIDUserOffline(static_cast<uint32_t>(strtoul(record->strUserId.c_str(), nullptr, 10)));
            }
            break;
        case ZEGO_EVENT_FIRST_REMOTE_FRAME:
            OnFirstRemoteVideoFrame(static_cast<uint32_t>(lParam));
            break;
        case ZEGO_EVENT_STREAM_UPDATED:
            if (lParam != 0) {
                CMediaEngineHolder::GetInstance()->OnRemoteStreamUpdated(reinterpret_cast<void*>(lParam));
            }
            break;
        case ZEGO_EVENT_RECONNECTED:
            OnEIDRejoinChannelSuccess(static_cast<uint32_t>(lParam));
            break;
        case ZEGO_EVENT_MUTE_AUDIO:
        case ZEGO_EVENT_MUTE_VIDEO:
            if (lParam != 0) {
                const auto* record = reinterpret_cast<const _AGE_USER_MUTE_AUDIO*>(lParam);
                if (wParam == ZEGO_EVENT_MUTE_AUDIO) {
                    OnUserMuteAudio(record->uid, record->muted);
                } else {
                    OnUserMuteVideo(record->uid, record->muted);
                }
            }
            break;
        case ZEGO_EVENT_NETWORK_QUALITY:
            if (lParam != 0)
                OnNetWorkQuality(*reinterpret_cast<const _AGE_NETWORK_QUALITY*>(lParam));
            break;
        case ZEGO_EVENT_AUDIO_VOLUME:
            if (lParam != 0)
                OnAudioColumIndication(*reinterpret_cast<const _AGE_AUDIO_VOLUME_INDICATION*>(lParam));
            break;
        default:
            break;
    }
    // Every record is freed by its type, acted on or not.
    FreeZegoEventRecord(wParam, lParam);
    return 0;
}

// Both engines end here once the channel is joined. The session is told first, then the role
// logic, and only then are the pages' tools opened.
void CLiveDlg::OnEIDJoinChannelSuccess(uint32_t uid) {
    SControlCenter* center = SControlCenter::GetInstance();
    CDataCenter* data = LiveData();
    if (data != nullptr && data->GetMediaEngineType() == 1) {
        if (SOUI::SWindow* lessonName = FindChildByName(L"lessonName")) {
            lessonName->SetWindowText(L"ZEGO");
        }
    }
    Loglane::InfoLog("CLiveDlg::OnEIDJoinChannelSuccess(%d)", static_cast<int>(uid));
    static std::atomic<bool> s_joinStep{false};
    // The exchange returns the previous value, so the step is logged by the first caller only:
    // once per process, not once per join.
    if (!s_joinStep.exchange(true))
        Loglane::InfoLog("Join step: media join");
    if (center != nullptr && center->GetLoginLogic() != nullptr) {
        center->GetLoginLogic()->OnChannelJoined(true, uid);
    }
    if (CUILogic* logic = LiveRoleLogic()) {
        logic->OnUserJoined(static_cast<int>(uid), true);
    }
    // Every page opens its tools now, and a default page loads without
    // waiting for its tab to be shown.
    OpenPlugins();
    Invalidate();
}

void CLiveDlg::OnEIDRejoinChannelSuccess(uint32_t uid) {
    Loglane::InfoLog("CLiveDlg::OnEIDRejoinChannelSuccess(%d)", static_cast<int>(uid));
    if (CUILogic* logic = LiveRoleLogic()) {
        logic->OnUserReEnter(static_cast<int>(uid));
    }
}

void CLiveDlg::OnEIDUserJoined(uint32_t uid) {
    Loglane::InfoLog("CLiveDlg::OnEIDUserJoined(%d)", static_cast<int>(uid));
    if (CUILogic* logic = LiveRoleLogic()) {
        logic->OnUserJoined(static_cast<int>(uid), true);
    }
}

void CLiveDlg::OnEIDUserOffline(uint32_t uid) {
    Loglane::InfoLog("CLiveDlg::OnEIDUserOffline(%d)", static_cast<int>(uid));
    if (CUILogic* logic = LiveRoleLogic()) {
        logic->OnUserLeave(static_cast<int>(uid));
    }
}

// Event 9 here is one of the grid's own numbers. It has nothing to do with the live window's event
// 9, which OnBinderMessage passes to OnBinderEvent.
void CLiveDlg::_RefreshTile(int uid) {
    if (m_videoGrid != nullptr) {
        m_videoGrid->SendBinderEvent(9, uid, nullptr);
    }
}

// Common end of the local and remote first-frame events. The flag is kept with the user, so the
// tile is refreshed once however often the event comes. It is set before the refresh, so the grid
// already finds it set when it updates the tile. An unknown user changes nothing.
void CLiveDlg::_OnFirstFrame(int uid) {
    CDataCenter* data = LiveData();
    CAgoraUser* user = data != nullptr ? data->FindUser(uid) : nullptr;
    if (user != nullptr && !user->IsFirstFrameShown()) {
        user->SetFirstFrameShown(true);
        Loglane::InfoLog("CLiveDlg::RefreshTile(%d)", uid);
        _RefreshTile(uid);
    }
}

// The event for the own camera names no user, so the id comes from the data center.
void CLiveDlg::OnFirstLocalVideoFrame() {
    Loglane::InfoLog("CLiveDlg::OnFirstLocalVideoFrame()");
    SControlCenter* center = SControlCenter::GetInstance();
    if (center != nullptr && center->GetDataCenter() != nullptr) {
        _OnFirstFrame(center->GetDataCenter()->GetUid());
    }
}

void CLiveDlg::OnFirstRemoteVideoFrame(uint32_t uid) {
    Loglane::InfoLog("CLiveDlg::OnFirstRemoteVideoFrame(%d)", static_cast<int>(uid));
    static std::atomic<bool> s_joinStep{false};
    if (!s_joinStep.exchange(true))
        Loglane::InfoLog("Join step: first remote frame");
    _OnFirstFrame(static_cast<int>(uid));
}

void CLiveDlg::OnUserMuteAudio(uint32_t uid, bool muted) {
    Loglane::InfoLog("CLiveDlg::OnUserMuteAudio(%d)", static_cast<int>(uid));
    if (CUILogic* logic = LiveRoleLogic()) {
        // The role logic is told whether the microphone is on, not whether it is muted, so the
        // flag is turned round: muted gives 0. The camera handler below does the same.
        logic->OnUserMicrophoneChanged(static_cast<int>(uid), muted ? 0 : 1);
    }
}

void CLiveDlg::OnUserMuteVideo(uint32_t uid, bool muted) {
    Loglane::InfoLog("CLiveDlg::OnUserMuteVideo(%d)", static_cast<int>(uid));
    if (CUILogic* logic = LiveRoleLogic()) {
        logic->OnUserCameraChanged(static_cast<int>(uid), muted ? 0 : 1);
    }
}

// Copies the speakers into the grid's own report type, so the grid does not depend on the engine's
// record. The report is a local passed by address, so the grid may use it only during the call;
// the network report works alike.
void CLiveDlg::OnAudioColumIndication(const _AGE_AUDIO_VOLUME_INDICATION& record) {
    if (m_videoGrid == nullptr) {
        return;
    }
    KESTRIN::VideoVolumeReport report;
    report.reserve(record.speakers.size());
    for (const auto& speaker : record.speakers) {
        report.push_back({static_cast<int>(speaker.uid), speaker.volume});
    }
    m_videoGrid->SendBinderEvent(2, reinterpret_cast<intptr_t>(&report), nullptr);
}

void CLiveDlg::OnNetWorkQuality(const _AGE_NETWORK_QUALITY& record) {
    if (m_videoGrid == nullptr) {
        return;
    }
    KESTRIN::VideoNetworkReport report{static_cast<int>(record.uid), record.txQuality, record.rxQuality};
    m_videoGrid->SendBinderEvent(3, reinterpret_cast<intptr_t>(&report), nullptr);
}

// Of the cases here only 109, the expired class, sets an exit code. The close reason is read after
// the switch, so that code is already recorded. With a reason of 0 closeOnOk is false, and the
// status does not block the ones after it.
void CLiveDlg::OnEIDError(int code, const std::string& message) {
    Loglane::InfoLog("CLiveDlg::OnEIDError(%d,%s)", code, message.c_str());
    std::wstring text;
    switch (code) {
        case 109:
            text = SOUI::SApplication::ResolveText(L"@string/msgbox_classExpired").c_str();
            _SetExitCode(7);
            break;
        case 1003:
            text = SOUI::SApplication::ResolveText(L"@string/msgbox_startCameraError").c_str();
            break;
        case 1502:
            text = SOUI::SApplication::ResolveText(L"@string/msgbox_cameraInUseError").c_str();
            break;
        default:
            text = FormatResource(L"@string/err_common_joinFailed", code);
            break;
    }
    ShowLiveStatus(true, false, text.c_str(), _CloseReason() >= 1, nullptr);
}

// ---- signalling events

std::wstring CLiveDlg::FormatSignalErrors(const std::map<int, SignalFailInfo>& errors) {
    // Builds a short list for the user and the log, in ascending order of the map's keys. An entry
    // with signal 0 and ecode 3, followed by one with signal 1 and ecode 5, gives "A[3],N[5]". No
    // errors give an empty text. An item needs at most 14 characters, so 32 are enough.
    std::wstring list;
    for (const auto& entry : errors) {
        wchar_t item[32];
        swprintf(item, 32, entry.second.signal == 0 ? L"A[%d]" : L"N[%d]", entry.second.ecode);
        if (!list.empty())
            list += L",";
        list += item;
    }
    return list;
}

// A ready signal means one of three things. If the channel is already joined, it is a reconnect:
// the status is hidden and the role logic re-enters the user. If a join is under way, there is
// nothing to do. Otherwise this is the first one, and it starts the join.
void CLiveDlg::OnSignalReady() {
    SControlCenter* center = SControlCenter::GetInstance();
    CLoginLogic* login = LiveSession();
    if (login == nullptr) {
        return;
    }
    if (login->IsChannelJoined()) {
        // The signalling came back after a loss.
        ShowLiveStatus(false, false, L"", true, nullptr);
        if (CUILogic* logic = center->GetUILogic()) {
            logic->OnUserReEnter(center->GetDataCenter() != nullptr ? center->GetDataCenter()->GetUid() : 0);
        }
        return;
    }
    if (login->IsJoining()) {
        return;
    }
    // A result of 0 leads into the class view at once; any other value is shown to the user with
    // its number and ends the lesson.
    int result = login->JoinChannel();
    if (result == 0) {
        EnterClassView();
        return;
    }
    _SetExitCode(9);
    ShowLiveStatus(true, false, FormatResource(L"@string/err_common_joinFailed", result).c_str(), true,
                   nullptr);
}

// Each failure sets its exit code before anything is shown or posted. Codes 2 and 3 have fixed
// texts, code 6 goes straight to closing, and code 1 and unknown codes show the list of single
// errors.
void CLiveDlg::OnSignalFailed(int code, std::map<int, SignalFailInfo> errors) {
    std::wstring list = FormatSignalErrors(errors);
    Loglane::InfoLog("CLiveDlg::OnSignalFailed(%d,%s)", code, UnicodeToUtf8(list).c_str());
    switch (code) {
        case 1:
            _SetExitCode(6);
            ShowLiveStatus(true, false, FormatResource(L"@string/err_common_signalLoginFailed", list).c_str(),
                           true, nullptr);
            break;
        case 2:
            _SetExitCode(2);
            ShowLiveStatus(true, false,
                           SOUI::SApplication::ResolveText(L"@string/err_common_tokenInvalid").c_str(), true,
                           nullptr);
            break;
        case 3:
            _SetExitCode(9);
            ShowLiveStatus(true, false,
                           SOUI::SApplication::ResolveText(L"@string/err_common_invalidUser").c_str(), true,
                           nullptr);
            break;
        case 6:
            // Logged in elsewhere: the close asks the user why; once only.
            if (m_kickedOut == 0) {
                _SetExitCode(10);
                PostMessage(WM_CLOSE);
            }
            // Stays set even when the user answers the question with Cancel, so a repeated code 6
            // does not ask again.
            m_kickedOut = 1;
            break;
        default:
            _SetExitCode(9);
            ShowLiveStatus(true, false, FormatResource(L"@string/err_common_signalLoginFailed", list).c_str(),
                           true, nullptr);
            break;
    }
}

// Shown as loading and therefore not blocking, so that OnSignalReady can take it away. A blocking
// error already on the screen stays instead.
void CLiveDlg::OnSignalReconnecting() {
    ShowLiveStatus(true, true, SOUI::SApplication::ResolveText(L"@string/err_common_reLogin").c_str(), true,
                   nullptr);
}

void CLiveDlg::OnReceiveMsg(std::string text, uint32_t senderUid) {
    if (CUILogic* logic = LiveRoleLogic()) {
        logic->OnReceiveMsg(text.c_str(), senderUid);
    }
}

// Codes other than 1 and 2 are ignored: no exit code and no status.
void CLiveDlg::OnSignalCreateFailed(int code) {
    const wchar_t* text = nullptr;
    if (code == 1) {
        _SetExitCode(6);
        text = L"no appid!";
    } else if (code == 2) {
        _SetExitCode(9);
        text = L"create signal failed!";
    } else {
        return;
    }
    ShowLiveStatus(true, false, text, true, nullptr);
}

// A null result means that the window closes without asking. Only an ordinary exit, 0, and a login
// elsewhere, 10, have a question.
const wchar_t* CLiveDlg::_CloseQuestion(int closeReason) {
    switch (closeReason) {
        case 0:
            return L"@string/msgbox_exitClass";
        case 10:
            return L"@string/err_common_callTickOut";
        default:
            return nullptr;
    }
}

// True lets the close go on: either there is nothing to ask or the user pressed OK. Any other
// answer, a failed box included, keeps the lesson open. The role logic is given resource names,
// while the plain message box needs the resolved texts.
bool CLiveDlg::_ConfirmClose(int closeReason) {
    const wchar_t* question = _CloseQuestion(closeReason);
    if (question == nullptr) {
        return true;
    }
    CUILogic* logic = LiveRoleLogic();
    Loglane::InfoLog("CLiveDlg::OnClose() asks %s", UnicodeToUtf8(question).c_str());
    int answer = 0;
    // A message box runs its own message loop, so another WM_CLOSE can reach OnClose before this
    // call returns. The flag makes it end there without a second question.
    m_asking = true;
    if (logic != nullptr) {
        answer = logic->ShowMessageBox(question, L"@string/tip_common_header", MB_OKCANCEL);
    } else {
        answer = SOUI::SMessageBox(m_hWnd, SOUI::SApplication::ResolveText(question).c_str(),
                                   SOUI::SApplication::ResolveText(L"@string/tip_common_header").c_str(),
                                   MB_OKCANCEL);
    }
    m_asking = false;
    Loglane::InfoLog("CLiveDlg::OnClose() answered %d", answer);
    return answer == IDOK;
}

void CLiveDlg::OnClose() {
    // One question at a time, and one leave: a WM_CLOSE that comes while
    // the user is asked, or after the window went, does nothing.
    if (m_asking || m_closing || !IsWindow()) {
        return;
    }
    Loglane::InfoLog("CLiveDlg::OnClose()");
    // Read once, before the session exits, so the main client is later told the same reason the
    // user was asked about.
    int closeReason = _CloseReason();
    if (!_ConfirmClose(closeReason)) {
        // The lesson goes on; nothing is told to the main client.
        return;
    }
    // Set only after the user agreed, so a declined question leaves the window able to close
    // later.
    m_closing = true;
    // A blocking status gives way: the lesson is closing.
    if (m_statusWnd && m_statusWnd->IsWindow()) {
        // Must come before the next call, because ShowLiveStatus returns early for a blocking
        // status and would leave it on the screen.
        m_statusWnd->SetBlocking(false);
    }
    ShowLiveStatus(false, false, L"", true, nullptr);
    HideCurrentPage();
    // Pages and tools get a moment to let go before the session leaves.
    KesClock::SleepMs(320);
    if (SControlCenter* center = SControlCenter::GetInstance()) {
        center->Exit();
    }
    KesClock::SleepMs(220);
    if (!IsVistaOrLater()) {
        ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, m_savedExStyle);
    }
    // OnDestroy runs inside this call, with its wait and the release of the media engine. The main
    // client is therefore told only after the devices are free, and whatever needs the window
    // handle has to happen before this line.
    DestroyWindow();
    NotifyMainClient(closeReason);
    // The window is gone: the host has nothing left to close.
}

// Finds the main client by exact window class and title. False means that no such window exists or
// that the message could not be queued.
bool CLiveDlg::NotifyMainClient(int closeReason) {
    HWND mainWnd = ::FindWindowW(L"SOUIHOST", L"KESTRIN_MAIN");
    if (mainWnd == nullptr) {
        Loglane::InfoLog("CLiveDlg::OnClose() no main client window, close reason %d", closeReason);
        return false;
    }
    // Posted, so the live client does not wait for the main client to handle it.
    BOOL posted = ::PostMessageW(mainWnd, WM_LIVE_QUIT_NOTIFY, static_cast<WPARAM>(closeReason), 0);
    Loglane::InfoLog("CLiveDlg::OnClose() close reason %d %s to the main client", closeReason,
                     posted ? "posted" : "not posted");
    return posted != FALSE;
}

// Lets go only if the role logic still points to this window, so a live window registered later is
// not cut off. The destructor may call this again after OnDestroy; it then finds nothing to do.
void CLiveDlg::_LeaveRoleLogic() {
    CUILogic* logic = LiveRoleLogic();
    if (logic != nullptr && logic->GetLiveWnd() == this) {
        logic->SetLiveWnd(nullptr);
    }
}

// Detaches the role logic first, then takes the satellites down, then the plugins, the child
// pointers, the signalling window and at last the media engine. Only native windows are destroyed
// here; the objects stay until the destructor, whose IsWindow tests then find nothing left.
void CLiveDlg::OnDestroy() {
    Loglane::InfoLog("CLiveDlg::OnDestroy()");
    _LeaveRoleLogic();
    if (m_tipGuide && m_tipGuide->IsWindow()) {
        m_tipGuide->DestroyWindow();
    }
    if (m_practiceWnd && m_practiceWnd->IsWindow()) {
        m_practiceWnd->DestroyWindow();
    }
    if (m_controlWnd && m_controlWnd->IsWindow()) {
        m_controlWnd->DestroyWindow();
    }
    if (m_topBar && m_topBar->IsWindow()) {
        m_topBar->DestroyWindow();
    }
    if (m_statusWnd && m_statusWnd->IsWindow()) {
        m_statusWnd->DestroyWindow();
    }
    // The queue stops before the play-animation window goes.
    if (m_giftQueue) {
        m_giftQueue->Stop();
    }
    if (m_playAnimationWnd && m_playAnimationWnd->IsWindow()) {
        m_playAnimationWnd->DestroyWindow();
    }
    ClosePlugins();
    // The host takes its tree down afterwards: nothing may reach into it.
    SetMsgHandled(FALSE);
    m_videoGrid = nullptr;
    m_leftPanel = nullptr;
    m_webContainer = nullptr;
    m_tipPanel = nullptr;
    m_btnRecording = nullptr;
    m_btnPractice = nullptr;
    m_btnShareApp = nullptr;
    m_btnSeparator = nullptr;
    CLoginLogic* login = LiveSession();
    if (login != nullptr) {
        if (std::shared_ptr<CSignalMsgMgr> manager = login->GetSignalMsgMgr()) {
            manager->CloseCallBackWnd();
        }
    }
    // The media engine lets its threads and devices go before it is
    // released; the lesson's user waits for it.
    Loglane::InfoLog("CLiveDlg::OnDestroy() releases the media engine in 30 s");
    KesClock::SleepMs(30000);
    if (login != nullptr) {
        login->UninitMediaEngine();
    }
    // The program's loop runs as long as its window: it ends now.
    SOUI::SApplication* app = SOUI::SApplication::getSingletonPtr();
    // Without a running loop the quit message would stay in the thread's queue and end the next
    // loop at its start, so it is posted only when there is one to end.
    if (app != nullptr && app->GetMsgLoop()->IsRunning()) {
        PostQuitMessage(0);
    }
}

LRESULT CLiveDlg::OnBinderMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // The events from 9 on are counted from WM_LIVE_BINDER_9, so their message ids must follow
    // each other: WM_LIVE_BINDER_11 lies 2 above it and gives 2 + 9 = 11. Event 8 is mapped on its
    // own and need not be next to them.
    int type = message == WM_LIVE_BINDER_8 ? 8 : static_cast<int>(message - WM_LIVE_BINDER_9) + 9;
    // The rewards notices' records go on to OnBinderEvent, which owns them
    // as the grid's calls do.
    void* data = nullptr;
    // Each record message has its own case because TakeRecord needs the message as a template
    // argument to know the record's type. Calling release() keeps the temporary pointer from
    // freeing the record before OnBinderEvent gets it.
    switch (message) {
        case WM_LIVE_BINDER_9:
            data = KESTRIN::TakeRecord<WM_LIVE_BINDER_9>(wParam, lParam).release();
            break;
        case WM_LIVE_BINDER_10:
            data = KESTRIN::TakeRecord<WM_LIVE_BINDER_10>(wParam, lParam).release();
            break;
        case WM_LIVE_BINDER_11:
            data = KESTRIN::TakeRecord<WM_LIVE_BINDER_11>(wParam, lParam).release();
            break;
        case WM_LIVE_BINDER_12:
            data = KESTRIN::TakeRecord<WM_LIVE_BINDER_12>(wParam, lParam).release();
            break;
        default:
            data = reinterpret_cast<void*>(lParam);  // a plain value, no record
            break;
    }
    OnBinderEvent(type, static_cast<intptr_t>(wParam), data);
    return 0;
}

LRESULT CLiveDlg::OnUpdateTip(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    if (CUILogic* logic = LiveRoleLogic()) {
        logic->UpdateLiveTip();
    }
    return 0;
}
