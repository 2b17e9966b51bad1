// The live window's pages, display types and binder events, and the
// operations the role logic calls on it.
#include "CLiveDlg.h"
#include "LiveAccess.h"

#include <cjson/cJSON.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "CAgoraUser.h"
#include "CCommonTipGuideDlg.h"
#include "CExcitationAnimationDlg.h"
#include "CExcitationDlg.h"
#include "CLiveControlDlg.h"
#include "LiveLayoutSize.h"
#include "CLivePracticeDlg_S.h"
#include "CLivePracticeDlg_T.h"
#include "CLoginLogic.h"
#include "CPlayAnimationDlg.h"
#include "CPlayGiftAnimationTask.h"
#include "CPropsTableDlg.h"
#include "CUILogic.h"
#include "CUpdateTaskExecutor.h"
#include "ILivePracticeWnd.h"
#include "Loglane.h"
#include "SCefPluginWrap.h"
#include "SControlCenter.h"
#include "SLivePluginContainerWnd.h"
#include "SLiveVideoContainerWnd.h"
#include "SLiveViewTipWnd.h"
#include "SRealWnd.h"
#include "StringHelper.h"
#include "UsAnimationInfo.h"

namespace {

// The text as a JSON value read and written again, or empty when it is not
// exactly one JSON value. Nothing of the text reaches a page script but what
// the writer made of it, so a text cannot close the call and add code.
std::string RewriteJson(const std::string& text) {
    // The length counts the terminating null because the last argument makes the parser demand it
    // right after the value. Text such as {"a":1} x therefore fails at the x instead of being cut
    // short there.
    cJSON* value = cJSON_ParseWithLengthOpts(text.c_str(), text.size() + 1, nullptr, 1);
    if (value == nullptr) {
        return std::string();
    }
    char* printed = cJSON_PrintUnformatted(value);
    cJSON_Delete(value);
    if (printed == nullptr) {
        return std::string();
    }
    // Copied first, because the printed buffer belongs to cJSON's allocator and has to go back
    // through cJSON_free.
    std::string json = printed;
    cJSON_free(printed);
    // Line and paragraph separators are legal in JSON strings but end a
    // line in older script engines: written as escapes they mean the same.
    for (const char* separator : {"\xE2\x80\xA8", "\xE2\x80\xA9"}) {
        for (size_t at = json.find(separator); at != std::string::npos; at = json.find(separator, at)) {
            // The two UTF-8 sequences differ only in their third byte, which picks the escape.
            // Three bytes become six plain characters, so the next search from the same position
            // cannot match this spot again and the loop ends.
            json.replace(at, 3, separator[2] == '\xA8' ? "\\u2028" : "\\u2029");
        }
    }
    return json;
}

}  // namespace

// ---- pages

KESTRIN::SLiveViewTipWnd* CLiveDlg::_TipPanel() {
    // A failed lookup is not remembered, so the next call searches again. Callers must accept
    // null.
    if (m_tipPanel == nullptr) {
        m_tipPanel = FindChildByName2<KESTRIN::SLiveViewTipWnd>(L"viewTipWnd");
    }
    return m_tipPanel;
}

// Null while the control window has not been made or its handle is already gone; callers that need
// a parent then fall back to the live window.
HWND CLiveDlg::_ControlHwnd() const {
    return m_controlWnd && m_controlWnd->IsWindow() ? m_controlWnd->m_hWnd : nullptr;
}

// Routes a browser window's notices to this dialog. Plug-in pages subscribe to notices alone,
// while the built-in pages also report the end of loading. A page without a browser window is
// passed over.
void CLiveDlg::_SubscribePageNotices(SOUI::SWindow* cefWnd, bool loadEnd) {
    if (cefWnd == nullptr) {
        return;
    }
    cefWnd->GetEventSet()->subscribeEvent(KESTRIN::EVT_WEBVIEW_NOTIFY,
                                          SOUI::Subscriber(&CLiveDlg::OnPageNotify, this));
    if (loadEnd) {
        cefWnd->GetEventSet()->subscribeEvent(KESTRIN::EVT_WEBLOAD_END,
                                              SOUI::Subscriber(&CLiveDlg::OnPageLoadEnd, this));
    }
}

void CLiveDlg::EnterClassView() {
    ShowWindowAll(SW_SHOW);
    ShowLiveStatus(false, false, L"", true, nullptr);
    if (!m_pagesBuilt) {
        // The plug-ins go first because BuildBuiltinPages fills only the ids that have no page
        // yet. In the reverse order page 2 would already be taken by a plain web page.
        BuildPluginContainer();
        BuildBuiltinPages();
        m_pagesBuilt = true;
    }
}

void CLiveDlg::BuildPluginContainer() {
    CDataCenter* data = LiveData();
    if (data == nullptr || m_webContainer == nullptr) {
        return;
    }
    std::list<CPluginPageInfo*>& descriptions = data->GetPluginPageInfoMgr()->GetPageList();
    if (descriptions.empty()) {
        // Page 2 becomes a built-in web page without an address.
        return;
    }
    // Page creation receives this area in screen coordinates, while the layout gives it relative
    // to the live window.
    RECT screen = KESTRIN::ScreenRectOf(m_hWnd, m_webContainer->GetWindowRect());

    auto* container = SOUI::sobj_cast<KESTRIN::SLivePluginContainerWnd>(
        m_webContainer->CreateChildren(L"<pluginContainer pos=\"0, 0, -0, -0\" />"));
    if (container == nullptr) {
        Loglane::ErrorLog("CLiveDlg::BuildPluginContainer() the plug-in container was not made");
        return;
    }
    // The control window may not exist yet; the pages then re-own nothing.
    container->SetHostWnd(_ControlHwnd());

    std::vector<std::pair<std::wstring, int>> tabs;
    for (CPluginPageInfo* info : descriptions) {
        if (info == nullptr) {
            continue;
        }
        info->openNow = 1;
        // The tab list stays empty until a page has really been made. If the first description
        // yields no page, the second is marked as default too, so the first page that exists
        // carries the mark.
        if (tabs.empty()) {
            info->isDefault = 1;
        }
        KESTRIN::CPluginTabPage* page = container->CreatePage(*info, &screen, 0);
        if (page == nullptr) {
            Loglane::InfoLog("CLiveDlg::BuildPluginContainer() no page for order %d", info->order);
            continue;
        }
        // Only web plug-ins have a browser window to listen to; other kinds of page skip this
        // block and still get their tab.
        if (auto* web = dynamic_cast<KESTRIN::SCefPluginWrap*>(page)) {
            _SubscribePageNotices(web->GetCefWnd(), false);
            if (web->GetCefWnd() != nullptr) {
                web->GetCefWnd()->SetNotifyWnd(m_hWnd);
            }
        }
        // Reached only for pages that were made, so no strip button can stand for a missing page.
        tabs.emplace_back(info->name, info->order);
    }
    if (KESTRIN::SLiveViewTipWnd* tipPanel = _TipPanel()) {
        // A single page needs no button to choose it, yet the strip is bound to the container in
        // either case.
        if (tabs.size() > 1) {
            for (const auto& tab : tabs) {
                tipPanel->AddStripButton(tab.second, tab.first.c_str());
            }
        }
        tipPanel->BindStripToPages(container);
    }
    // Takes id 2, the display type for which SetDisplayType shows the strip, and keeps
    // BuildBuiltinPages from making its own page 2.
    AddPage(2, container, 0, 0);
    Loglane::InfoLog("CLiveDlg::BuildPluginContainer() %d pages", static_cast<int>(tabs.size()));
}

void CLiveDlg::BuildBuiltinPages() {
    CDataCenter* data = LiveData();
    if (m_webContainer != nullptr) {
        // Each id is handled on its own: one that already has a page is skipped, and a failed
        // browser window costs that page alone.
        for (int id = 0; id <= 2; ++id) {
            if (FindPage(id) != nullptr) {
                continue;
            }
            auto* real = SOUI::sobj_cast<SOUI::SRealWnd>(
                m_webContainer->CreateChildren(L"<realwnd pos=\"0, 0, -0, -0\" wndclass=\"cefWebPage\" />"));
            auto* cefWnd = real != nullptr ? static_cast<KESTRIN::CefWnd*>(real->GetData()) : nullptr;
            if (cefWnd == nullptr) {
                Loglane::ErrorLog("CLiveDlg::BuildBuiltinPages() no browser window for page %d", id);
                if (real != nullptr) {
                    // The host element was already added to the container, so it is removed again
                    // when there is no browser window to fill it.
                    m_webContainer->DestroyChild(real);
                }
                continue;
            }
            std::wstring url;
            if (data != nullptr && id == 0) {
                url = data->GetPptUrl();
            } else if (data != nullptr && id == 1) {
                url = data->GetWhiteboardUrl();
            }
            auto* page = new KESTRIN::SCefPluginWrap(cefWnd, real, url, id == 0 ? 1 : 0, 0);
            _SubscribePageNotices(cefWnd, true);
            AddPage(id, page, id == 0 ? 1 : 0, id == 0 ? 1 : 0);
        }
    }
    // Runs even when the container is missing, so the role logic is still told that type 0 is the
    // starting state.
    SetDisplayType(0);
}

// Switches the visible page and everything that follows from it: the tab strip, the capture
// window, the type kept by the role logic and the controls on the video tiles. ShareView also
// passes -1, which matches none of the page ids 0 to 2.
void CLiveDlg::SetDisplayType(int type) {
    if (KESTRIN::SLiveViewTipWnd* tipPanel = _TipPanel()) {
        tipPanel->ShowStrip(type == 2);
    }
    // Capture moves to the page's window only after a successful selection. Otherwise the current
    // page could still be the old one, and capture stays where it was.
    if (SelectItem(type) != 0) {
        KESTRIN::CPluginTabPage* page = GetCurrentPage();
        SControlCenter* center = SControlCenter::GetInstance();
        if (page != nullptr && center != nullptr && center->GetDeviceLogic() != nullptr) {
            center->GetDeviceLogic()->SetCaptureWnd(page->GetHwnd());
        }
    }
    // Told whether or not a page was selected. ShareView later asks the role logic for this value
    // to find its way back.
    if (CUILogic* logic = LiveRoleLogic()) {
        logic->SetDisplayType(type);
    }
    RefreshTileControls(0);
}

void CLiveDlg::RefreshTileControls(int uid) {
    if (m_videoGrid != nullptr) {
        m_videoGrid->SendBinderEvent(8, uid, nullptr);
    }
}

void CLiveDlg::RefreshTile(int uid) {
    if (m_videoGrid != nullptr) {
        m_videoGrid->SendBinderEvent(9, uid, nullptr);
    }
}

// The exercise and control windows have handles of their own, so they are switched together with
// the live window and its pages. The exercise window may be absent or already destroyed.
void CLiveDlg::Enable(bool enable) {
    KESTRIN::SPluginPageContainer::Enable(enable);
    if (m_practiceWnd && m_practiceWnd->IsWindow()) {
        EnableWnd(m_practiceWnd->m_hWnd, enable);
    }
    EnableWnd(_ControlHwnd(), enable);
    EnableWnd(m_hWnd, enable);
}

// ---- operations for the role logic

void CLiveDlg::_RunPageScript(int id, const char* function, const wchar_t* arg) {
    std::string text = UnicodeToUtf8(arg != nullptr ? arg : L"");
    std::string method = function;
    // Only the log sees this capital letter: controlPage is logged as ControlPage, while the
    // script below keeps the original name. The cast matters because toupper is undefined for
    // negative char values.
    method[0] = static_cast<char>(toupper(static_cast<unsigned char>(method[0])));
    Loglane::InfoLog("CLiveDlg::%s(%s)", method.c_str(), text.c_str());
    std::string json = RewriteJson(text);
    if (json.empty()) {
        Loglane::ErrorLog("CLiveDlg::%s() the argument is not JSON, nothing run", method.c_str());
        return;
    }
    // With controlPage and the text { "page": 3 } the script becomes controlPage({"page":3}). The
    // argument is the rewritten JSON, never the text as received.
    std::wstring script = Utf8ToUnicode(std::string(function) + "(" + json + ")");
    SendPageCommand(id, script.c_str());
}

// Goes to page 0, which loads the address from GetPptUrl, while Paint goes to page 1, which loads
// the one from GetWhiteboardUrl.
void CLiveDlg::ControlPage(const wchar_t* arg) {
    _RunPageScript(0, "controlPage", arg);
}

void CLiveDlg::Paint(const wchar_t* arg) {
    _RunPageScript(1, "paint", arg);
}

void CLiveDlg::UpdateShutPanel() {
    CDataCenter* data = LiveData();
    CAgoraUser* self = data != nullptr ? data->FindUser(data->GetUid()) : nullptr;
    if (self == nullptr) {
        return;
    }
    // Both scripts are fixed text with no outside input, so they go straight to SendPageCommand
    // without the JSON rewrite. Any nonzero brush state counts as 1.
    const wchar_t* script = self->GetBrushState() != 0 ? L"shutPanel(1)" : L"shutPanel(0)";
    SendPageCommand(1, script);
    SendPageCommand(0, script);
}

// Makes the exercise window on the first call, even a hiding one, and keeps it. m_practiceWnd owns
// the object and m_practice is the interface of that same object, so the two must be set and
// cleared together.
void CLiveDlg::ShowPracticeWnd(bool show, bool flag) {
    if (!m_practiceWnd) {
        CLoginLogic* login = LiveSession();
        HWND parent = _ControlHwnd() != nullptr ? _ControlHwnd() : m_hWnd;
        // Identity 1 gets the editor; anyone else, including a missing session, gets the viewer.
        // The choice is made once, since later calls reuse the window.
        if (login != nullptr && login->GetIdentity() == 1) {
            auto* editor = new CLivePracticeDlg_T();
            m_practiceWnd.reset(editor);
            m_practice = editor;
        } else {
            auto* viewer = new CLivePracticeDlg_S();
            // Stays all zero when the button cannot be found. The position is taken only here, so
            // the viewer keeps it for its whole life.
            RECT anchor = {0, 0, 0, 0};
            SOUI::SWindow* button =
                m_btnPractice != nullptr ? m_btnPractice : FindChildByName(L"btn_practice");
            if (button != nullptr) {
                anchor = KESTRIN::ScreenRectOf(m_hWnd, button->GetWindowRect());
            }
            viewer->SetAnchorRect(anchor);
            m_practiceWnd.reset(viewer);
            m_practice = viewer;
        }
        if (m_practiceWnd->Create(parent, CW_USEDEFAULT, 0, 0, 0) == nullptr) {
            Loglane::ErrorLog("CLiveDlg::ShowPracticeWnd() the exercise window was not made");
            // Cleared before the owner lets go, so no pointer to a deleted window is left, and the
            // next call starts over.
            m_practice = nullptr;
            m_practiceWnd.reset();
            return;
        }
        // The dialog finds its child controls in its handler for this message. SendMessage returns
        // only after that handler has run, so Show below can already use them.
        m_practiceWnd->SendMessage(WM_INITDIALOG);
    }
    m_practice->Show(show, flag);
}

void CLiveDlg::GetVideoTileScreenPos(int uid, POINT* out) {
    if (m_videoGrid != nullptr) {
        // The grid gets the address of this method's own parameter, which is valid only during the
        // call. Without a grid, out is left unchanged.
        m_videoGrid->QueryBinder(1, &uid, out);
    }
}

void CLiveDlg::ShowCommonTipGuide(bool show, const POINT& point, int kind, const wchar_t* text,
                                  int autoHide) {
    // A hiding call makes the window too if it does not exist yet; ShareView hides the guide
    // without knowing whether one was ever shown.
    if (!m_tipGuide) {
        m_tipGuide = std::make_unique<CCommonTipGuideDlg>();
        HWND parent = _ControlHwnd() != nullptr ? _ControlHwnd() : m_hWnd;
        if (m_tipGuide->Create(parent, CW_USEDEFAULT, 0, 0, 0) == nullptr) {
            Loglane::ErrorLog("CLiveDlg::ShowCommonTipGuide() the tip guide was not made");
            m_tipGuide.reset();
            return;
        }
        m_tipGuide->SendMessage(WM_INITDIALOG);
    }
    if (show) {
        m_tipGuide->ShowAt(point, kind, text != nullptr ? text : L"", autoHide != 0);
    } else {
        m_tipGuide->Hide();
    }
}

HWND CLiveDlg::GetOwnerHwnd() {
    // Visibility is tested for this window alone, because closing the exercise only hides it and a
    // hidden window must not own a dialog.
    if (m_practiceWnd && m_practiceWnd->IsWindow() && ::IsWindowVisible(m_practiceWnd->m_hWnd)) {
        return m_practiceWnd->m_hWnd;
    }
    if (m_controlWnd && m_controlWnd->IsWindow()) {
        return m_controlWnd->m_hWnd;
    }
    return m_hWnd;
}

void CLiveDlg::ShowViewTip(int kind, const wchar_t* text, const wchar_t* userName, int flags) {
    SOUI::SWindow* practice = m_btnPractice != nullptr ? m_btnPractice : FindChildByName(L"btn_practice");
    SOUI::SWindow* shareApp = m_btnShareApp != nullptr ? m_btnShareApp : FindChildByName(L"btn_shareApp");
    SOUI::SWindow* separator = m_btnSeparator != nullptr ? m_btnSeparator : FindChildByName(L"btnSeprate");
    // Bit 2 stands for the exercise button and bit 4 for the sharing button; the separator shows
    // if either does. Flags of 4 give sharing and separator, flags of 1 hide all three. The tip
    // panel receives the full value.
    if (practice != nullptr) {
        practice->SetVisible((flags & 2) != 0, TRUE);
    }
    if (shareApp != nullptr) {
        shareApp->SetVisible((flags & 4) != 0, TRUE);
    }
    if (separator != nullptr) {
        separator->SetVisible((flags & 6) != 0, TRUE);
    }
    if (KESTRIN::SLiveViewTipWnd* tipPanel = _TipPanel()) {
        tipPanel->ShowTip(kind, text, userName, flags);
    }
}

void CLiveDlg::OnBtnPractice() {
    if (CUILogic* logic = LiveRoleLogic()) {
        logic->OnNormalCommand(8, 0, 0);
    }
}

// ---- binder events

int CLiveDlg::OnBinderEvent(int type, intptr_t arg, void* data) {
    // The records of 9 to 12 are this window's on every path, grid or not.
    std::unique_ptr<UsAnimationInfo> animation(type >= 9 && type <= 11 ? static_cast<UsAnimationInfo*>(data)
                                                                       : nullptr);
    // A void pointer cannot be deleted by itself, so the event type decides which record type
    // takes ownership.
    std::unique_ptr<UsBlocksInfo> blocks(type == 12 ? static_cast<UsBlocksInfo*>(data) : nullptr);
    // The grid numbers the reward events its own way.
    auto toGrid = [this](int gridType, intptr_t gridArg, void* gridData) {
        // Without a grid the event is dropped, but the records above are still freed when the
        // method returns.
        if (m_videoGrid != nullptr) {
            m_videoGrid->SendBinderEvent(gridType, gridArg, gridData);
        }
    };
    switch (type) {
        case 0:
            SetDisplayType(static_cast<int>(arg));
            break;
        case 1:
            ReloadPage();
            break;
        case 2:
            ShareView(static_cast<int>(arg), data);
            break;
        case 3:
            if (arg == 1) {
                UpdateRecordButton();
            } else if (arg == 2) {
                UpdateShareAppButton();
            } else {
                // Here data is a user id packed into the pointer, not an address, and must not be
                // dereferenced.
                RefreshTileControls(static_cast<int>(reinterpret_cast<intptr_t>(data)));
            }
            break;
        case 4:
            RefreshTile(static_cast<int>(arg));
            break;
        case 5:
            toGrid(4, arg, nullptr);
            break;
        case 6: {
            CExcitationDlg dialog;
            // Set before DoModal, which returns only when the dialog has closed.
            dialog.SetStudentUid(static_cast<int>(arg));
            dialog.DoModal(nullptr);
            break;
        }
        case 7: {
            CExcitationAnimationDlg dialog;
            dialog.DoModal(nullptr);
            break;
        }
        case 8:
            ToggleProps();
            break;
        case 9:
            // Ownership moves to PlayGiftAnimation. Types 10 to 12 only lend their record to the
            // grid, and it is freed as soon as this method returns.
            PlayGiftAnimation(animation.release());
            break;
        case 10:
            toGrid(10, arg, animation.get());
            break;
        case 11:
            toGrid(11, arg, animation.get());
            break;
        case 12:
            toGrid(14, arg, blocks.get());
            break;
        case 13:
            // The numbers are shifted: 13 here is the grid's 12, while 14 here is its 13. The
            // grid's 14 is already taken by the blocks of type 12.
            toGrid(12, arg, nullptr);
            break;
        case 14:
            toGrid(13, arg, nullptr);
            break;
        case 15:
            toGrid(15, arg, nullptr);
            break;
        default:
            Loglane::InfoLog("CLiveDlg::OnBinderEvent() unknown type %d ignored", type);
            break;
    }
    return 0;
}

void CLiveDlg::ShareView(int kind, void* users) {
    switch (kind) {
        case 0: {
            CUILogic* logic = LiveRoleLogic();
            // Must be read before the next call, which makes the role logic store -1 as its
            // current type.
            m_savedDisplayType = logic != nullptr ? logic->GetDisplayType() : 0;
            SetDisplayType(-1);
            if (m_videoGrid != nullptr) {
                // The pointer travels as the integer argument, and the data slot stays null.
                m_videoGrid->SendBinderEvent(6, reinterpret_cast<intptr_t>(users), nullptr);
            }
            break;
        }
        case 1:
            // Undoes case 0 in reverse: the grid leaves its sharing state first, then the saved
            // page comes back.
            if (m_videoGrid != nullptr) {
                m_videoGrid->SendBinderEvent(7, 0, nullptr);
            }
            SetDisplayType(m_savedDisplayType);
            break;
        case 2:
            ShowCommonTipGuide(false, POINT{0, 0}, 0, nullptr, 0);
            if (m_videoGrid != nullptr) {
                m_videoGrid->SendBinderEvent(5, reinterpret_cast<intptr_t>(users), nullptr);
            }
            break;
        default:
            break;
    }
}

// DoModal runs its own message loop, so a second toggle can arrive here while the first call is
// still inside it. A filled m_propsTable is the sign of that.
void CLiveDlg::ToggleProps() {
    if (m_propsTable) {
        // A second toggle while the modal table is up closes it.
        if (m_propsTable->IsWindow()) {
            Loglane::InfoLog("CLiveDlg::ToggleProps() close");
            // Brought up first so that it takes its end as the active window.
            ::SetForegroundWindow(m_propsTable->m_hWnd);
            m_propsTable->Close();
        }
        // Also taken when the object exists but has no window, as while it is opening or ending,
        // so a second table is never made beside the first.
        return;
    }
    m_propsTable = std::make_shared<CPropsTableDlg>();
    if (m_leftPanel != nullptr) {
        RECT anchor = KESTRIN::ScreenRectOf(m_hWnd, m_leftPanel->GetWindowRect());
        m_propsTable->SetAnchorRect(anchor.left, anchor.top, anchor.right, anchor.bottom);
    }
    Loglane::InfoLog("CLiveDlg::ToggleProps() open");
    // Held through the run: the table may be closed from inside it.
    std::shared_ptr<CPropsTableDlg> table = m_propsTable;
    table->DoModal(m_hWnd);
    // Emptied only after the modal run has ended; from then on a toggle opens a new table.
    m_propsTable.reset();
    Loglane::InfoLog("CLiveDlg::ToggleProps() closed");
}

void CLiveDlg::PlayGiftAnimation(UsAnimationInfo* record) {
    // Takes the record over at once, so it is freed on the early return as well. A null record is
    // accepted and queues a task without information.
    std::unique_ptr<UsAnimationInfo> owned(record);
    _CreatePlayAnimationWnd();
    if (!m_playAnimationWnd) {
        return;
    }
    m_playAnimationWnd->ShowWindow(SW_SHOW);
    if (!m_giftQueue) {
        m_giftQueue = std::make_shared<CUpdateTaskExecutor>();
    }
    // The task gets a plain pointer to the animation window, so that window has to outlive the
    // tasks still queued.
    auto task = std::make_shared<CPlayGiftAnimationTask>(m_playAnimationWnd.get());
    // The callback and the record are set before AddTask, so the queue receives a task that is
    // ready to run.
    task->SetCompletedCallBack(m_giftQueue.get());
    if (owned) {
        task->SetInfo(*owned);
    }
    m_giftQueue->AddTask(task);
    ::SetWindowPos(m_playAnimationWnd->m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
}
