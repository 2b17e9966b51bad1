/*
 * Runs the client's main window: it hosts the home page, starts the live and homework programs and
 * leads through the start-up steps. Work arrives as window messages; page notifications are sent
 * with borrowed text, while step records are heap objects that the receiving handler frees. The
 * update, instruction and device steps report their end through 1092, and OnStepDone picks what
 * follows; bits 1, 2 and 4 of the data center's step flags gate the plug-in check. Closing runs
 * through Quit, _DoQuit and OnDestroy in that order, and the log-out flag becomes the exit code of
 * the message loop.
 */
#include "CMainDlg.h"

#include <cJSON.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>

#include "CAboutDlg.h"
#include "CConfigIni.h"
#include "CDataCenter.h"
#include "CDefaultBrowser.h"
#include "CDeviceCheckDlg.h"
#include "CDeviceCheckDlgTea.h"
#include "CDeviceGuideDlg.h"
#include "CLaunchParams.h"
#include "CLogUpLoadDlg.h"
#include "CLoginLogic.h"
#include "CNewUpdateDlg.h"
#include "CPluginGuideDlg.h"
#include "CPluginInstallDlg.h"
#include "CPluginManagerEx.h"
#include "CPluginPageInfoMgr.h"
#include "CPopupCodingWnd.h"
#include "CRecordHelper.h"
#include "CStartupSteps.h"
#include "CSystemSettingDlg.h"
#include "CUILanguage.h"
#include "CUILogic.h"
#include "CWebRequest.h"
#include "CefWnd.h"
#include "CefWndEvents.h"
#include "ClientProcess.h"
#include "EnvConfig.h"
#include "InProcessMessages.h"
#include "KesClock.h"
#include "KesWideText.h"
#include "Loglane.h"
#include "PluginHeader.h"
#include "PopupWebWnd.h"
#include "SAnimateImgWnd.h"
#include "SApplication.h"
#include "SControlCenter.h"
#include "SMessageBox.h"
#include "SRealWnd.h"
#include "SystemHelper.h"
#include "UpdateWndEx.h"
#include "UrlLogMask.h"

namespace {

// A page call's text is refused above this size or nesting: the page is
// outside input and its texts are small.
const size_t kMaxPageText = 64 * 1024;

// May be null, so the helpers below turn a missing center into a null pointer, 0 or false, and
// their callers test for that instead of testing the center.
SControlCenter* Center() {
    return SControlCenter::GetInstance();
}

CUILogic* UILogic() {
    SControlCenter* center = Center();
    return center != nullptr ? center->GetUILogic() : nullptr;
}

CDataCenter* Data() {
    SControlCenter* center = Center();
    return center != nullptr ? center->GetDataCenter() : nullptr;
}

CLoginLogic* Login() {
    SControlCenter* center = Center();
    return center != nullptr ? center->GetLoginLogic() : nullptr;
}

// The shared pointer keeps the configuration alive for the caller while it is in use. Null means
// there is no login logic or it has no configuration.
std::shared_ptr<CConfigIni> Config() {
    CLoginLogic* login = Login();
    return login != nullptr ? login->GetConfig() : nullptr;
}

// 0 is a student, 1 a teacher and 2 an assistant. Without login logic the answer is 0 too, so the
// student branches apply.
int Role() {
    CLoginLogic* login = Login();
    return login != nullptr ? login->GetRole() : 0;
}

bool DeviceChecked() {
    std::shared_ptr<CConfigIni> config = Config();
    return config != nullptr && config->GetDeviceChecked();
}

int LangId() {
    return CUILanguage::GetInstance()->GetLangId();
}

std::wstring Resolve(const wchar_t* text) {
    return SOUI::SApplication::ResolveText(text).c_str();
}

// The resource text has to hold one conversion that fits a long. The 32 spare characters make room
// for the digits; when formatting fails, the raw text is returned so that the user still sees a
// message.
std::wstring FormatInt(const wchar_t* name, long value) {
    std::wstring format = Resolve(name);
    std::wstring text(format.size() + 32, L'\0');
    int written = swprintf(&text[0], text.size(), format.c_str(), value);
    text.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return written > 0 ? text : format;
}

// Takes resource names, not finished text, although FormatInt results are passed through it as
// well. Returns the button pressed, such as IDOK.
int Ask(HWND owner, const wchar_t* text, UINT type) {
    return SOUI::SMessageBox(owner, Resolve(text).c_str(), Resolve(L"@string/tip_common_header").c_str(),
                             type);
}

// Counts levels, with a plain value as 1: {"a":[1]} gives 3, for the object, the array and the
// number. A null item also gives 1.
int Depth(const cJSON* item) {
    int deepest = 0;
    for (const cJSON* child = item != nullptr ? item->child : nullptr; child != nullptr;
         child = child->next) {
        int depth = Depth(child);
        deepest = depth > deepest ? depth : deepest;
    }
    return deepest + 1;
}

// Frees the whole tree, so the handlers can return early without cleaning up. Item pointers taken
// from the tree are valid only as long as its JsonPtr lives.
struct JsonDeleter {
    void operator()(cJSON* json) const { cJSON_Delete(json); }
};
using JsonPtr = std::unique_ptr<cJSON, JsonDeleter>;

// The page's text as a JSON object; null (logged) for anything else.
JsonPtr ParsePageText(const char* handler, const wchar_t* text) {
    if (text == nullptr) {
        Loglane::ErrorLog("%s: no text", handler);
        return nullptr;
    }
    std::string utf8 = KesWin32::WideToUtf8(text);
    // Measured in UTF-8 bytes, not characters, and ahead of logging and parsing: a text above
    // 65536 bytes goes neither into the log nor into the parser.
    if (utf8.size() > kMaxPageText) {
        Loglane::ErrorLog("%s: text of %zu bytes refused", handler, utf8.size());
        return nullptr;
    }
    Loglane::InfoLog("%s:%s", handler, utf8.c_str());
    JsonPtr json(cJSON_Parse(utf8.c_str()));
    // The null test has to stand first, since the other two look into the tree. Sixteen levels
    // still pass; seventeen are refused.
    if (json == nullptr || !cJSON_IsObject(json.get()) || Depth(json.get()) > 16) {
        Loglane::ErrorLog("%s: the text is not a JSON object, dropped", handler);
        return nullptr;
    }
    return json;
}

// A number may come as a JSON number or as a decimal string.
int IntOf(const cJSON* json, const char* key) {
    // Both 12 and "12" give 12, and "12ab" gives 12 as well because atoi stops at the first other
    // character. A missing key, an empty string or another type gives 0, so callers cannot tell
    // these from a real 0.
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(json, key);
    if (cJSON_IsString(item) && item->valuestring != nullptr && item->valuestring[0] != '\0') {
        return std::atoi(item->valuestring);
    }
    if (cJSON_IsNumber(item)) {
        return item->valueint;
    }
    return 0;
}

// Unlike IntOf this converts nothing: a number under the key gives an empty text, just as a
// missing key does.
std::wstring TextOf(const cJSON* json, const char* key) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(json, key);
    if (cJSON_IsString(item) && item->valuestring != nullptr) {
        return KesWin32::Utf8ToWide(item->valuestring);
    }
    return std::wstring();
}

// The records that travel with the step messages; the receiver frees them.
struct StepPair {
    // The meaning depends on the message: for 1084 it says whether to show the device guide, for
    // 1085 whether the plug-in guide follows the install dialog.
    int first = 0;
    // With 1084 it says whether the plug-in step follows the device check; the handler of 1085
    // does not read it.
    int second = 0;
};
// The outcome of a device check on its way from OnDeviceCheck to OnStepDone as the lParam of 1092.
struct StepBytes {
    unsigned char continueAfter = 0;
    unsigned char passed = 0;
};

// Records posted to the main window that it never took (it went first) are
// freed all the same: the page's texts by their one record type, the step
// records by theirs.
void DiscardRecord(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The types deleted here must match what the senders allocate and what the handlers take over.
    // Whoever changes the record of 1084, 1085 or 1092 has to change all three places.
    switch (message) {
        case 1084:
            delete reinterpret_cast<StepPair*>(wParam);
            break;
        case 1085:
            delete reinterpret_cast<StepPair*>(wParam);
            delete reinterpret_cast<std::set<int>*>(lParam);
            break;
        case 1092:
            // Only steps 2 and 3 carry a record.
            if (wParam == 2 || wParam == 3) {
                delete reinterpret_cast<StepBytes*>(lParam);
            }
            break;
        default:
            // Reached by the page texts: 1064, 1080, 1081, 1206 and 1247 of the list registered in
            // the constructor.
            KESTRIN::DiscardTypedRecord(window, message, wParam, lParam);
            break;
    }
}

}  // namespace

CMainDlg::CMainDlg() : SOUI::SHostWnd(L"LAYOUT:XML_MAINWND"), m_recorder(new CRecordHelper()) {
    // Many of its messages carry texts and records of this process by
    // address: another process (the window is found by its title) must not
    // reach them. The program registers the list at start-up too.
    KESTRIN::RegisterInProcessMessages();
    // The registration goes by message number and not by window, so one run per process also
    // serves a main window that is made later.
    static std::once_flag discards;
    std::call_once(discards, [] {
        for (UINT message : {1064u, 1080u, 1081u, 1084u, 1085u, 1092u, 1206u, 1247u}) {
            KesSetDiscardProc(message, message, &DiscardRecord);
        }
    });
    if (CUILogic* logic = UILogic()) {
        logic->SetMainWnd(this);
    }
}

CMainDlg::~CMainDlg() {
    if (CUILogic* logic = UILogic()) {
        // Another main window may have registered itself meanwhile; its entry must not be wiped by
        // the end of this one.
        if (logic->GetMainWnd() == this) {
            logic->SetMainWnd(nullptr);
        }
    }
}

BOOL CMainDlg::OnInitDialog(HWND /*wndFocus*/, LPARAM /*lInitParam*/) {
    Loglane::InfoLog("CMainDlg::OnInitDialog");
    // The mask clears the bits 0x00C00000, which are WS_CAPTION, and keeps the other low style
    // bits: the layout draws its own caption.
    SetWindowLongPtrW(m_hWnd, GWL_STYLE, GetWindowLongPtrW(m_hWnd, GWL_STYLE) & 0xFF3FFFFF);
    // Runs before the page exists. An update dialog may open in here with a message loop of its
    // own, so handlers can be called while m_webPage is still null and m_initialised still 0.
    StartSteps();
    SetWindowAppUserModelID(m_hWnd, L"KestrinApp");
    _InitWebPage();
    m_menu.LoadMenu(L"SMENU:menu_main_usersetting");

    RECT work{};
    RECT own{};
    if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0) && ::GetWindowRect(m_hWnd, &own)) {
        int workWidth = work.right - work.left;
        int workHeight = work.bottom - work.top;
        int width = own.right - own.left;
        int height = own.bottom - own.top;
        // A teacher's window grows to at least the work area, any other only shrinks to fit it. On
        // a work area 1920 wide, a window of 1200 becomes 1920 for a teacher and stays 1200 for a
        // student, while one of 2000 becomes 1920 for the student. The position is not changed.
        if (Role() == 1) {
            width = width > workWidth ? width : workWidth;
            height = height > workHeight ? height : workHeight;
        } else {
            width = width < workWidth ? width : workWidth;
            height = height < workHeight ? height : workHeight;
        }
        SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    }
    if (Role() == 1) {
        if (SOUI::SWindow* name = FindChildByName2<SOUI::SWindow>(L"txt_appname")) {
            name->SetVisible(FALSE);
        }
        if (SOUI::SWindow* caption = FindChildByName2<SOUI::SWindow>(L"cap_app")) {
            caption->SetAttribute(L"pos", L"1dp,1dp,-1dp,@45dp");
        }
        // Takes away about, plug-ins, test lesson and log upload; a teacher keeps log-out,
        // settings and the device check. The lists here and below overlap, so DeleteMenu can be
        // asked for an id that is already gone.
        for (int id : {1, 3, 4, 6}) {
            m_menu.DeleteMenu(id);
        }
    } else if (SOUI::SWindow* logo = FindChildByName2<SOUI::SWindow>(L"img_homepagelogo_t")) {
        logo->SetVisible(FALSE);
    }
    CDataCenter* data = Data();
    // Item 4 is the test lesson.
    if (data != nullptr && data->GetIfVtsUser() == 0) {
        m_menu.DeleteMenu(4);
    }
    // 2052 is the Windows language id of Simplified Chinese. In other languages only log-out (2)
    // and settings (5) remain, and CheckDeviceStep skips the device check by the same test.
    if (LangId() != 2052) {
        for (int id : {1, 3, 4, 6, 7}) {
            m_menu.DeleteMenu(id);
        }
    }
    // From here on OnSize may touch the caption buttons; size messages that came earlier were only
    // passed on.
    m_initialised = 1;
    UpdateUpdateFlag();
    _StartRecorder();
    if (CLoginLogic* login = Login()) {
        login->RequestOssConfig();
    }
    return 0;
}

void CMainDlg::_InitWebPage() {
    SOUI::SWindow* container = FindChildByName2<SOUI::SWindow>(L"webcontainer");
    if (container == nullptr) {
        return;
    }
    SOUI::SWindow* made =
        container->CreateChildren(L"<realwnd pos=\"1dp,1dp,-1dp,-1dp\" wndclass=\"cefWebPage\" />");
    auto* real = SOUI::sobj_cast<SOUI::SRealWnd>(made);
    m_webPage = real != nullptr ? static_cast<KESTRIN::CefWnd*>(real->GetData()) : nullptr;
    // Without a page the window goes on working: the methods that use m_webPage test it first.
    if (m_webPage == nullptr) {
        Loglane::ErrorLog("CMainDlg::InitWebPage: no page window");
        return;
    }
    m_webPage->SetNotifyWnd(m_hWnd);
    m_webPage->SetShowLoading(true);
    // The slots capture this window, and the names are matched exactly: a notification with any
    // other name is dropped without a log entry. SendMessage returns after the handler is done,
    // which is what keeps the local copy of the text valid.
    m_webPage->GetEventSet()->subscribeEvent(
        KESTRIN::EVT_WEBVIEW_NOTIFY, SOUI::SlotFunctor([this](SOUI::EventArgs* e) {
            auto* notify = SOUI::sobj_cast<KESTRIN::EventWebViewNotify>(e);
            if (notify == nullptr) {
                return true;
            }
            // Sent: the text lives during the call.
            std::wstring data = notify->data.c_str();
            std::wstring name = notify->name.c_str();
            LPARAM text = reinterpret_cast<LPARAM>(data.c_str());
            if (name == L"CallLiveClient") {
                SendMessage(1076, 0, text);
            } else if (name == L"startHomeWork") {
                SendMessage(1222, 0, text);
            } else if (name == L"openLesson") {
                SendMessage(1077, 0, text);
            }
            return true;
        }));
    m_webPage->GetEventSet()->subscribeEvent(
        KESTRIN::EVT_WEBLOAD_END, SOUI::SlotFunctor([this](SOUI::EventArgs*) {
            // Ends what OnBtnRefresh started; until then further presses on refresh are ignored.
            if (auto* animation = FindChildByName2<SOUI::SAnimateImgWnd>(L"aniRefresh")) {
                animation->Stop();
            }
            return false;
        }));
    m_webPage->GetEventSet()->subscribeEvent(
        KESTRIN::EVT_TRAN_URL, SOUI::SlotFunctor([this](SOUI::EventArgs* e) { return OnWebTranUrl(e); }));
    // Comes after the subscriptions so that the events of the first load are not missed.
    _LoadHomePage();
}

void CMainDlg::_LoadHomePage() {
    CDataCenter* data = Data();
    if (m_webPage == nullptr || data == nullptr) {
        return;
    }
    std::wstring url = data->GetHomeUrl();
    // Joined with "&", so the home address must already carry a query. The page learns from it
    // whether the device check is done.
    url += DeviceChecked() ? L"&nLocalStep3=1" : L"&nLocalStep3=0";
    int role = Role();
    // For teachers and assistants the address is built anew, which also discards the flag added
    // above.
    if (role != 0) {
        // The teacher's page reads the token from its address.
        url = g_EnvConfig.strMobileBaseUrl + L"/desktop/schlist.html?t=" + data->GetToken() + L"&roleType=" +
              std::to_wstring(role);
    }
    if (!CDefaultBrowser::IsOpenableUrl(url)) {
        Loglane::ErrorLog("CMainDlg::LoadHomePage: the home address is not http or https, not loaded");
        return;
    }
    m_webPage->LoadUrl(SOUI::SStringW(url.c_str()));
}

void CMainDlg::OnClose() {
    // Ends without logging out: the saved automatic login is left alone. When a live window is
    // visible, Quit tells the user and this window stays open.
    Quit(0, true);
}

void CMainDlg::OnDestroy() {
    // Pop-ups still open go with the window.
    std::vector<SOUI::SHostWnd*> popups;
    // The list is emptied before the first pop-up is destroyed. If a destroyed pop-up still
    // reports its closing, OnClosePopup finds nothing in the list and does not delete it a second
    // time.
    popups.swap(m_popups);
    for (SOUI::SHostWnd* popup : popups) {
        if (popup->IsWindow()) {
            popup->DestroyWindow();
        }
        delete popup;
    }
    // The message loop ends with 1 after a log-out and 0 after a plain close, so Quit has to set
    // the flag before the window is destroyed.
    PostQuitMessage(m_logoutFlag);
    // Leaves the message unhandled so that the rest of the message map and the base class still
    // get it.
    SetMsgHandled(FALSE);
}

void CMainDlg::OnSize(UINT nType, SOUI::CSize /*size*/) {
    // Stands first because each return below must leave the message to the base class as well.
    SetMsgHandled(FALSE);
    if (m_initialised == 0) {
        return;
    }
    SOUI::SWindow* max = FindChildByName2<SOUI::SWindow>(L"btn_max");
    SOUI::SWindow* restore = FindChildByName2<SOUI::SWindow>(L"btn_restore");
    if (max == nullptr || restore == nullptr) {
        return;
    }
    // Exactly one of the two buttons is shown: restore while maximised, maximise otherwise.
    // Minimising matches neither branch and leaves padding and buttons as they were.
    if (nType == SIZE_MAXIMIZED) {
        GetRoot()->SetAttribute(L"padding", L"5,5,5,5");
        restore->SetVisible(TRUE, TRUE);
        max->SetVisible(FALSE, TRUE);
    } else if (nType == SIZE_RESTORED) {
        GetRoot()->SetAttribute(L"padding", L"0,0,0,0");
        restore->SetVisible(FALSE, TRUE);
        max->SetVisible(TRUE, TRUE);
    }
}

void CMainDlg::OnBtnMin() {
    // The three caption buttons go through WM_SYSCOMMAND, so the system changes the window state
    // and the resulting WM_SIZE lets OnSize swap the buttons.
    SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

void CMainDlg::OnBtnMax() {
    SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
}

void CMainDlg::OnBtnRestore() {
    SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
}

void CMainDlg::OnBtnRefresh() {
    auto* animation = FindChildByName2<SOUI::SAnimateImgWnd>(L"aniRefresh");
    if (animation != nullptr) {
        // A press while the page still reloads is not repeated.
        if (animation->IsPlaying()) {
            return;
        }
        // Started before the reload, since the end of loading is what stops it.
        animation->Start();
    }
    Loglane::InfoLog("CMainDlg::OnBtnRefresh: reload");
    if (m_webPage != nullptr) {
        m_webPage->Reload();
    }
}

void CMainDlg::ShowSettingMenu() {
    SOUI::SWindow* button = FindChildByName2<SOUI::SWindow>(L"btn_main_settings");
    if (button == nullptr) {
        return;
    }
    SOUI::CRect rect = button->GetWindowRect();
    POINT corner = {rect.left, rect.bottom};
    ::ClientToScreen(m_hWnd, &corner);
    // The role and language may have removed an item from the menu, so a missing item or flag is
    // passed over.
    auto badge = [this](int id, bool shown) {
        SOUI::SWindow* item = m_menu.GetMenuItem(id);
        SOUI::SWindow* flag =
            item != nullptr ? item->FindChildByName2<SOUI::SWindow>(L"updateFlag") : nullptr;
        if (flag != nullptr) {
            flag->SetVisible(shown ? TRUE : FALSE);
        }
    };
    CDataCenter* data = Data();
    SControlCenter* center = Center();
    CPluginManagerEx* plugins = center != nullptr ? center->GetPluginManager() : nullptr;
    // The marks mean: a version update is waiting (1), plug-ins need attention (3), the device
    // check has not been done (7).
    badge(1, data != nullptr && data->GetVersionCheck().count > 0);
    badge(3, plugins != nullptr && plugins->CheckPlugins(true, 0, false) != 0);
    badge(7, !DeviceChecked());
    if (Role() == 1) {
        m_menu.DeleteMenu(4);
    }
    // Moves the menu left by 48 units at the window's scale: 48 pixels at 100 and 72 at 150.
    m_menu.TrackPopupMenu(corner.x - 48 * GetScale() / 100, corner.y, m_hWnd);
    UpdateUpdateFlag();
}

bool CMainDlg::UpdateUpdateFlag() {
    CDataCenter* data = Data();
    bool pending = data != nullptr && data->GetVersionCheck().count > 0;
    // The plug-ins are checked only when no version update is pending, since one reason is enough
    // to show the flag.
    if (!pending) {
        SControlCenter* center = Center();
        CPluginManagerEx* plugins = center != nullptr ? center->GetPluginManager() : nullptr;
        pending = plugins != nullptr && plugins->CheckPlugins(true, 0, false) != 0;
    }
    if (SOUI::SWindow* flag = FindChildByName2<SOUI::SWindow>(L"updateFlag")) {
        flag->SetVisible(pending ? TRUE : FALSE, TRUE);
    }
    return pending;
}

LRESULT CMainDlg::OnCommandMsg(UINT /*uMsg*/, WPARAM wParam, LPARAM /*lParam*/) {
    // A menu choice has 0 in the high word; accelerators and most control notifications do not and
    // are ignored.
    if (HIWORD(wParam) != 0) {
        return 0;
    }
    OnMenuCommand(LOWORD(wParam));
    return 0;
}

// Ids are those of the settings menu, whose items OnInitDialog has thinned out by role and
// language. The dialogs are modal, so a command returns after its dialog has closed.
void CMainDlg::OnMenuCommand(int id) {
    switch (id) {
        case 1: {
            CAboutDlg about;
            // The dialog result 1 asks for the update. The start-up steps do not go on afterwards,
            // because false is passed.
            if (about.DoModal(m_hWnd) == 1) {
                RunUpdate(false);
            }
            break;
        }
        case 2:
            if (Ask(nullptr, L"@string/main_tip_exit", MB_OKCANCEL) == IDOK) {
                // Log-out differs from closing by the 1: it switches automatic login off and makes
                // the message loop end with 1.
                Quit(1, true);
            }
            break;
        case 3:
            // OnInstallPlugins takes over the pair and frees it. The null lParam means that no
            // particular plug-ins are asked for.
            SendMessage(1085, reinterpret_cast<WPARAM>(new StepPair{0, 0}), 0);
            break;
        case 4:
            EnterTestLesson();
            break;
        case 5: {
            CSystemSettingDlg settings;
            // The restart question comes up only when the settings were accepted and a changed
            // setting needs it; otherwise nothing more happens.
            if (settings.DoModal(m_hWnd) == 1 && settings.NeedRestart() != 0 &&
                Ask(nullptr, L"@string/systemSetting_tip_restart", MB_OKCANCEL) == IDOK) {
                _Restart();
            }
            break;
        }
        case 6: {
            CLogUpLoadDlg upload;
            upload.DoModal(nullptr);
            break;
        }
        case 7:
            StartDeviceCheck();
            break;
        default:
            Loglane::InfoLog("CMainDlg::OnCommand: id %d not handled", id);
            break;
    }
}

LRESULT CMainDlg::OnMouseWheelMsg(UINT /*uMsg*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    return 0;
}

LRESULT CMainDlg::OnShowMessage(UINT /*uMsg*/, WPARAM wParam, LPARAM lParam) {
    // Both pointers are borrowed from the sender, so this message has to be sent and not posted.
    // Null counts as empty text.
    const wchar_t* text = reinterpret_cast<const wchar_t*>(wParam);
    const wchar_t* caption = reinterpret_cast<const wchar_t*>(lParam);
    SOUI::SMessageBox(nullptr, text != nullptr ? text : L"", caption != nullptr ? caption : L"", MB_OK);
    return 0;
}

LRESULT CMainDlg::OnWebErrorMsg(UINT /*uMsg*/, WPARAM wParam, LPARAM lParam) {
    // Takes ownership of the posted text, which is therefore freed on each return below.
    KESTRIN::RecordPtr<1064> text = KESTRIN::TakeRecord<1064>(wParam, lParam);
    Loglane::InfoLog("CMainDlg::OnWebErrorMsg");
    if (text == nullptr) {
        return 0;
    }
    JsonPtr json = ParsePageText("CMainDlg::OnWebErrorMsg", text->c_str());
    std::shared_ptr<CConfigIni> config = Config();
    // Only an error of type 1 matters, and only while compatible mode is off. Once the mode is
    // set, further errors of the page do not bring the question up again.
    if (json == nullptr || IntOf(json.get(), "type") != 1 || config == nullptr ||
        config->GetWebglCompatible()) {
        return 0;
    }
    Loglane::InfoLog("CMainDlg::OnWebErrorMsg set webgl compatible!!!");
    config->SetWebglCompatible(true);
    // Login() cannot be null here, because the configuration was obtained through it. Saving comes
    // before the question, so the setting lasts even when the user declines the restart.
    Login()->SaveConfig();
    if (Ask(nullptr, L"@string/msgbox_notifyError", MB_OKCANCEL) == IDOK) {
        _Restart();
    }
    return 0;
}

LRESULT CMainDlg::OnClosePopup(UINT /*uMsg*/, WPARAM wParam, LPARAM /*lParam*/) {
    // The pointer is only compared until it is found in the list; a stale one must not be
    // followed.
    SOUI::SHostWnd* popup = KESTRIN::ClosedWindow(wParam);
    auto found = std::find(m_popups.begin(), m_popups.end(), popup);
    if (found == m_popups.end()) {
        // Told twice, or about a window this one never opened.
        Loglane::ErrorLog("CMainDlg::OnClosePopup: not an open pop-up of this window, dropped");
        return 0;
    }
    // Removed before it is destroyed, so that a second report during the destruction is dropped by
    // the search above.
    m_popups.erase(found);
    if (popup->IsWindow()) {
        popup->DestroyWindow();
    }
    delete popup;
    ShowWindow(SW_RESTORE);
    return 0;
}

LRESULT CMainDlg::OnCallLiveClientMsg(UINT /*uMsg*/, WPARAM /*wParam*/, LPARAM lParam) {
    OnCallLiveClient(reinterpret_cast<const wchar_t*>(lParam));
    return 0;
}

LRESULT CMainDlg::OnOpenLessonMsg(UINT /*uMsg*/, WPARAM /*wParam*/, LPARAM lParam) {
    OnOpenLesson(reinterpret_cast<const wchar_t*>(lParam));
    return 0;
}

LRESULT CMainDlg::OnStartHomeWorkMsg(UINT /*uMsg*/, WPARAM /*wParam*/, LPARAM lParam) {
    OnStartHomeWork(reinterpret_cast<const wchar_t*>(lParam));
    return 0;
}

// Type 2 goes to the homework client with the course data stored in the data center; any other
// type enters a live lesson by its id. Both ways a failed check ends the call, and the user has to
// start again from the page.
void CMainDlg::OnCallLiveClient(const wchar_t* text) {
    JsonPtr json = ParsePageText("CMainDlg::OnCallLiveClient", text);
    CDataCenter* data = Data();
    if (json == nullptr || data == nullptr) {
        return;
    }
    if (IntOf(json.get(), "type") == 2) {
        // Stored before the plug-in check, so it changes even when that check refuses the course.
        data->SetClassType(IntOf(json.get(), "courseType"));
        if (!CheckPluginSupport(IntOf(json.get(), "pCode"))) {
            return;
        }
        data->SetPlanId(IntOf(json.get(), "classPlanId"));
        data->SetCourseName(TextOf(json.get(), "courseName"));
        // Decides which window title FindClientWindow looks for, so it has to be set before
        // CommonEnterRoom.
        data->SetHomeworkMode(false);
        CommonEnterRoom(false);
        return;
    }
    // False means that a device check was requested or the instruction is not finished yet; the
    // lesson is not entered later by itself, as the second argument is 0.
    if (!CheckDeviceStep(1, 0, true)) {
        return;
    }
    data->SetLsStartTime(TextOf(json.get(), "lessonStartTime").c_str());
    CommonEnterRoom(TextOf(json.get(), "lessonId"), TextOf(json.get(), "lessonName"),
                    TextOf(json.get(), "ideMode"));
}

void CMainDlg::OnStartHomeWork(const wchar_t* text) {
    JsonPtr json = ParsePageText("CMainDlg::OnStartHomeWork", text);
    CDataCenter* data = Data();
    if (json == nullptr || data == nullptr) {
        return;
    }
    const cJSON* page = json.get();
    // The homework client gets its data through these fields. Keys missing from the text overwrite
    // older values with 0 or an empty text, so nothing of the previous homework remains in them.
    data->SetHomeworkMode(true);
    data->SetPlanId(IntOf(page, "id"));
    data->SetUrlPath(TextOf(page, "urlPath"));
    data->SetCourseTitle(TextOf(page, "title"));
    data->SetCourseName(TextOf(page, "courseName"));
    data->SetUserReward(IntOf(page, "userReward"));
    data->SetUserName(TextOf(page, "userName"));
    data->SetClassType(IntOf(page, "type"));
    data->SetSex(IntOf(page, "sex"));
    data->SetSavePath(TextOf(page, "savePath"));
    data->SetMaterial(TextOf(page, "material"));
    CommonEnterRoom(true);
}

void CMainDlg::OnOpenLesson(const wchar_t* text) {
    JsonPtr json = ParsePageText("CMainDlg::OnOpenLesson", text);
    CDataCenter* data = Data();
    if (json == nullptr || data == nullptr) {
        return;
    }
    CPluginPageInfoMgr pages;
    std::unique_ptr<std::set<int>> codes;
    // Two sources for the plug-in codes: the page list of the lesson when it can be read,
    // otherwise the table of the IDE mode with one page made from the link.
    if (_ParseLessonPages(cJSON_GetObjectItemCaseSensitive(json.get(), "intoLessonurls"), pages)) {
        codes.reset(new std::set<int>());
        for (const CPluginPageInfo* page : pages.GetPageList()) {
            // A page without a plug-in has no positive code. If that holds for all pages, the set
            // stays empty and the lesson is refused below.
            if (page->pCode > 0) {
                codes->insert(page->pCode);
            }
        }
    } else {
        // A failed parse may leave some pages behind; they must not mix with the link page.
        pages.Clear();
        codes = data->FindIdeModePlugins(TextOf(json.get(), "ideMode"));
        pages.AddLinkPage(json.get(), codes.get());
    }
    if (codes == nullptr || codes->empty()) {
        Ask(m_hWnd, L"@string/msgbox_lessonPluginMapError", MB_OK);
        return;
    }
    // 0 means that a plug-in is unknown or missing, or that the start-up steps are not finished.
    // The check itself has informed the user or posted the install request where one applies.
    if (CheckLessonPlugins(std::wstring(), codes.get(), 0, 0) == 0) {
        return;
    }
    auto* coding = new CPopupCodingWnd();
    coding->SetTitle(KesWin32::Utf8ToWide(pages.GetPageName(0)));
    coding->SetPageInfoMgr(&pages);
    coding->SetOwnerWnd(m_hWnd);
    if (coding->Create(m_hWnd, WS_POPUP, 0, 0, 0, 0, 0) == nullptr) {
        Loglane::ErrorLog("CMainDlg::OnOpenLesson: the coding window could not be made");
        delete coding;
        return;
    }
    // From here on this window owns the pop-up and deletes it in OnClosePopup or OnDestroy. It is
    // listed before its start-up runs, so that a closing reported during it is recognised.
    m_popups.push_back(coding);
    // The window builds its pages now, while the list exists.
    coding->SendMessage(WM_INITDIALOG, 0, 0);
    // The page list is a local variable, so the longer-lived window must not keep its address.
    coding->SetPageInfoMgr(nullptr);
    coding->ShowWindow(SW_SHOW);
}

bool CMainDlg::_ParseLessonPages(const cJSON* lessonUrls, CPluginPageInfoMgr& pages) {
    if (lessonUrls == nullptr) {
        return false;
    }
    // One page description, or a list of them as the class configuration has.
    if (cJSON_IsArray(lessonUrls)) {
        // Success takes both a result other than 0 and at least one page.
        return pages.ParsePageInfo(lessonUrls) != 0 && !pages.GetPageList().empty();
    }
    if (!cJSON_IsObject(lessonUrls)) {
        return false;
    }
    JsonPtr list(cJSON_CreateArray());
    // Wraps a single object in a list: {"pCode":3} becomes [{"pCode":3}]. It must be a copy,
    // because both the list and the caller's tree free their items, and a shared one would be
    // freed twice.
    cJSON_AddItemToArray(list.get(), cJSON_Duplicate(lessonUrls, 1));
    return pages.ParsePageInfo(list.get()) != 0 && !pages.GetPageList().empty();
}

// Ends client processes that have no usable window and returns whether none is left.
// FindClientProcess only looks with false and ends processes with true.
bool CMainDlg::_EndHiddenClients(const char* logLine) {
    if (!FindClientProcess(false)) {
        return true;
    }
    Loglane::InfoLog("%s", logLine);
    // At most three rounds with a pause of 50 ms each, so the window is blocked for about 150 ms
    // of waiting at worst.
    for (int attempt = 0; attempt < 3 && FindClientProcess(false); ++attempt) {
        FindClientProcess(true);
        KesClock::SleepMs(50);
    }
    return !FindClientProcess(false);
}

void CMainDlg::CommonEnterRoom(const std::wstring& lessonId, const std::wstring& lessonName,
                               const std::wstring& ideMode) {
    Loglane::InfoLog("CMainDlg::CommonEnterRoom begin");
    if (lessonId.empty()) {
        Loglane::InfoLog("CMainDlg::CommonEnterRoom end: null lesson id");
        return;
    }
    // An empty mode skips the plug-in check altogether. With a mode, 0 ends the call before any
    // running client is touched.
    if (!ideMode.empty() && CheckLessonPlugins(ideMode, nullptr, 0, 0) == 0) {
        Loglane::InfoLog("CMainDlg::CommonEnterRoom end");
        return;
    }
    if (FindClientProcess(false)) {
        // A visible client is brought to the front and no second one is started. A process without
        // a visible window is ended, since the user could not reach it.
        if (FindClientWindow(false, 1, true)) {
            Loglane::InfoLog("CMainDlg::CommonEnterRoom end");
            return;
        }
        _EndHiddenClients("CMainDlg::CommonEnterRoom error: live exists, but window null, try to kill it!");
    }
    // Searched again because ending the old process can fail; in that case nothing is started and
    // only the log shows it.
    if (!FindClientProcess(false)) {
        DWORD error = 0;
        if (!Login()->EnterClassRoom(lessonId, lessonName, ideMode, &error)) {
            SOUI::SMessageBox(
                nullptr, FormatInt(L"@string/err_common_callLiveFailed", static_cast<long>(error)).c_str(),
                Resolve(L"@string/tip_common_header").c_str(), MB_OK);
        }
    }
    Loglane::InfoLog("CMainDlg::CommonEnterRoom end");
}

void CMainDlg::CommonEnterRoom(bool homework) {
    Loglane::InfoLog("CMainDlg::CommonEnterRoom begin");
    if (FindClientProcess(false)) {
        // Kind 2 picks the title by the homework mode in the data center and not by the parameter,
        // so the caller has to store the mode first. The parameter only chooses the error text.
        if (FindClientWindow(false, 2, true)) {
            Loglane::InfoLog("CMainDlg::CommonEnterRoom end");
            return;
        }
        _EndHiddenClients(
            "CMainDlg::CommonEnterRoom_LC error: live exists, but window null, try to kill it!");
    }
    if (!FindClientProcess(false)) {
        DWORD error = 0;
        if (!Login()->EnterHomework(&error)) {
            const wchar_t* name =
                homework ? L"@string/err_common_callHomeworkFailed" : L"@string/err_common_callLiveFailed";
            SOUI::SMessageBox(nullptr, FormatInt(name, static_cast<long>(error)).c_str(),
                              Resolve(L"@string/tip_common_header").c_str(), MB_OK);
        }
    }
    Loglane::InfoLog("CMainDlg::CommonEnterRoom end");
}

void CMainDlg::EnterTestLesson() {
    CDataCenter* data = Data();
    if (data != nullptr) {
        // The empty IDE mode skips the plug-in check. Without a test lesson id the call returns at
        // once.
        CommonEnterRoom(data->GetTestLessonId(), data->GetTestLessonName(), std::wstring());
    }
}

// True only for a visible top-level window; a hidden one counts as absent, which is how the
// callers recognise a process left without a window.
bool CMainDlg::FindClientWindow(bool tellUser, int kind, bool raise) {
    const wchar_t* title = L"live";
    if (kind == 2) {
        CDataCenter* data = Data();
        title = data != nullptr && data->GetHomeworkMode() ? L"TARVO_HOMEWORK" : L"TARVO_LIVE";
    }
    HWND window = FindWindowW(L"SOUIHOST", title);
    if (window == nullptr || !IsWindowVisible(window)) {
        return false;
    }
    if (tellUser) {
        Ask(m_hWnd, L"@string/main_tip_openliveexist", MB_OK);
    }
    // Restored first, as a minimised window would otherwise stay minimised when brought to the
    // front.
    if (raise) {
        ::ShowWindow(window, SW_RESTORE);
        SetForegroundWindow(window);
    }
    return true;
}

// Returns 1 when the lesson may go on and 0 when it may not. With neither mode nor codes it asks
// for the general plug-in state, otherwise it checks the given codes or those of the mode. Apart
// from the message box for an unknown code it does not wait for the user: installing is requested
// by posting 1085.
int CMainDlg::CheckLessonPlugins(const std::wstring& ideMode, const std::set<int>* codes, int showGuide,
                                 int extra) {
    int result = 0;
    CDataCenter* data = Data();
    SControlCenter* center = Center();
    CPluginManagerEx* plugins = center != nullptr ? center->GetPluginManager() : nullptr;
    std::unique_ptr<std::set<int>> tableCodes;
    // Such users need no plug-ins, so neither the step flags nor the codes are looked at.
    if (data == nullptr || data->GetIfVtsUser() == 0) {
        // 7 is 1 + 2 + 4: OnEndInstruction sets the first two, the device step the third. With
        // flags of 3 the device step is still open and the answer is 0.
        result = 1;
    } else if ((data->GetStepFlags() & 7) != 7) {
        result = 0;
    } else if (ideMode.empty() && codes == nullptr) {
        if (plugins != nullptr && plugins->CheckPlugins(false, 0, false) != 0) {
            // The pair now belongs to the message: OnInstallPlugins frees it, or DiscardRecord if
            // the window goes first.
            PostMessage(1085, reinterpret_cast<WPARAM>(new StepPair{showGuide, extra}), 0);
            result = 0;
        } else {
            result = 1;
        }
    } else {
        if (codes == nullptr) {
            // tableCodes keeps the set alive while codes points into it. Both may be null for an
            // unknown mode, which then passes as needing no plug-ins.
            tableCodes = data->FindIdeModePlugins(ideMode);
            codes = tableCodes.get();
        }
        result = 1;
        if (codes != nullptr && !codes->empty()) {
            std::unique_ptr<std::set<int>> missing(new std::set<int>());
            // Example: for the codes 3 and 5 with only 3 installed, 5 is collected, an install of
            // 5 is posted and the result is 0.
            for (int code : *codes) {
                PluginHeader* plugin = plugins != nullptr ? plugins->GetPlugin(code) : nullptr;
                if (plugin == nullptr) {
                    Ask(m_hWnd, FormatInt(L"@string/msgbox_pluginNotSupport", code).c_str(), MB_OK);
                    // An unknown code cannot be installed, so the codes collected so far are
                    // dropped and no install is offered.
                    missing.reset();
                    result = 0;
                    break;
                }
                if (!plugin->IsInstalled()) {
                    missing->insert(code);
                }
            }
            if (missing != nullptr && !missing->empty()) {
                // release() hands the set to the message; the receiver deletes it together with
                // the pair.
                PostMessage(1085, reinterpret_cast<WPARAM>(new StepPair{showGuide, extra}),
                            reinterpret_cast<LPARAM>(missing.release()));
                result = 0;
            }
        }
    }
    // Set on each call in both directions, so a later lesson with a missing plug-in makes the step
    // undone again.
    CStartupSteps::GetInstance()->SetStepDone(3, result != 0);
    return result;
}

// The check for a single course: code 0 means that no plug-in is needed. An unknown plug-in gives
// a message, one not installed an install request, and both return false without touching the
// start-up steps.
bool CMainDlg::CheckPluginSupport(int pCode) {
    if (pCode == 0) {
        return true;
    }
    SControlCenter* center = Center();
    CPluginManagerEx* plugins = center != nullptr ? center->GetPluginManager() : nullptr;
    PluginHeader* plugin = plugins != nullptr ? plugins->GetPlugin(pCode) : nullptr;
    if (plugin == nullptr) {
        Ask(m_hWnd, FormatInt(L"@string/msgbox_pluginNotSupport", pCode).c_str(), MB_OK);
        return false;
    }
    if (!plugin->IsInstalled()) {
        PostMessage(1085, reinterpret_cast<WPARAM>(new StepPair{0, 0}),
                    reinterpret_cast<LPARAM>(new std::set<int>{pCode}));
        return false;
    }
    return true;
}

LRESULT CMainDlg::OnInstallPlugins(UINT /*uMsg*/, WPARAM wParam, LPARAM lParam) {
    // Both records are owned before the first return, so a dropped request frees them too.
    std::unique_ptr<StepPair> record(reinterpret_cast<StepPair*>(wParam));
    std::unique_ptr<std::set<int>> codes(reinterpret_cast<std::set<int>*>(lParam));
    // The modal dialogs below keep dispatching messages, so another 1085 can arrive in the middle.
    // The mark stays set until the guide has closed as well.
    if (m_installRunning != 0) {
        Loglane::InfoLog("CMainDlg::OnInstallPlugins: the install dialog is open, dropped");
        return 0;
    }
    SControlCenter* center = Center();
    if (center == nullptr || center->GetPluginManager() == nullptr) {
        return 0;
    }
    m_installRunning = 1;
    {
        CPluginInstallDlg dialog(center->GetPluginManager());
        // Without a set the dialog gets no list and decides for itself what to offer.
        if (codes != nullptr) {
            dialog.SetPluginList(codes.get());
        }
        // The plug-ins of the IDE modes planned for the coming days come
        // first in the list.
        std::set<int> ideCodes;
        if (CDataCenter* data = Data()) {
            data->GetIdeModePluginCodes(ideCodes);
        }
        dialog.SetIdeModePluginCodes(ideCodes);
        // The set is gone before the dialog runs, so the dialog must not keep the pointer given to
        // SetPluginList.
        codes.reset();
        dialog.DoModal(m_hWnd);
    }
    if (record != nullptr && record->first != 0) {
        CPluginGuideDlg guide;
        guide.DoModal(m_hWnd);
    }
    m_installRunning = 0;
    UpdateUpdateFlag();
    return 0;
}

LRESULT CMainDlg::OnCheckPlugins(UINT /*uMsg*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    // The result is not needed: a missing plug-in makes the check post 1085 itself, and the step
    // is marked there.
    CheckLessonPlugins(std::wstring(), nullptr, 0, 0);
    return 0;
}

LRESULT CMainDlg::OnTranUrl(UINT /*uMsg*/, WPARAM wParam, LPARAM lParam) {
    KESTRIN::RecordPtr<1080> record = KESTRIN::TakeRecord<1080>(wParam, lParam);
    if (record == nullptr) {
        return 0;
    }
    std::wstring url = record.get();
    Loglane::InfoLog("CMainDlg::OnTranUrl:%s", KESTRIN::MaskUrlForLog(KesWin32::WideToUtf8(url)).c_str());
    // Other schemes, such as file paths, end here, before any window or program gets the address.
    if (!CDefaultBrowser::IsOpenableUrl(url)) {
        Loglane::ErrorLog("CMainDlg::OnTranUrl: not an http or https address, dropped");
        return 0;
    }
    int role = Role();
    // A student sees the page in a pop-up of this program, a teacher in the default browser. For
    // an assistant nothing is opened.
    if (role == 0) {
        _OpenPopupPage(url);
    } else if (role == 1) {
        CDefaultBrowser().OpenUrl(url);
    }
    return 0;
}

void CMainDlg::_OpenPopupPage(const std::wstring& url) {
    auto* popup = new PopupWebWnd();
    popup->SetUrl(url);
    popup->SetOwnerWnd(m_hWnd);
    if (popup->Create(m_hWnd, WS_POPUP, 0, 0, 0, 0, 0) == nullptr) {
        Loglane::ErrorLog("CMainDlg::OpenPopupPage: the pop-up could not be made");
        // Not in m_popups yet, so it has to be deleted here.
        delete popup;
        return;
    }
    // Listed before the start-up message for the same reason as the coding window in OnOpenLesson.
    m_popups.push_back(popup);
    popup->SendMessage(WM_INITDIALOG, 0, 0);
    popup->ShowWindow(SW_SHOW);
}

LRESULT CMainDlg::OnOpenBrowser(UINT /*uMsg*/, WPARAM wParam, LPARAM lParam) {
    KESTRIN::RecordPtr<1081> record = KESTRIN::TakeRecord<1081>(wParam, lParam);
    if (record == nullptr) {
        return 0;
    }
    std::wstring url = record.get();
    Loglane::InfoLog("CMainDlg::OnOpenBrowser:%s", KESTRIN::MaskUrlForLog(KesWin32::WideToUtf8(url)).c_str());
    // Opens for each role, unlike OnTranUrl; an address that is not openable is dropped after it
    // was logged.
    if (CDefaultBrowser::IsOpenableUrl(url)) {
        CDefaultBrowser().OpenUrl(url);
    }
    return 0;
}

bool CMainDlg::OnWebTranUrl(SOUI::EventArgs* e) {
    auto* event = SOUI::sobj_cast<KESTRIN::EventTranUrl>(e);
    if (event == nullptr) {
        return true;
    }
    std::wstring url = event->url.c_str();
    Loglane::InfoLog("CMainDlg::OnWebTranUrl:%s", KESTRIN::MaskUrlForLog(KesWin32::WideToUtf8(url)).c_str());
    // Only a teacher's page sends its user out to the default browser.
    if (Role() == 1) {
        CDefaultBrowser().OpenUrl(url);
    }
    return true;
}

LRESULT CMainDlg::OnUnusedPageText(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // A pop-up page's award ("NotifyExcitation") and the schedule page's
    // homework answer ("saveHomeworkResponse") have no use here: their texts
    // are freed.
    if (uMsg == 1206) {
        // The returned owner is not kept, so the text is freed at the end of this statement.
        KESTRIN::TakeRecord<1206>(wParam, lParam);
    } else {
        KESTRIN::TakeRecord<1247>(wParam, lParam);
    }
    Loglane::InfoLog("CMainDlg: page text of message %u not used, freed", uMsg);
    return 0;
}

LRESULT CMainDlg::OnLiveQuit(UINT /*uMsg*/, WPARAM wParam, LPARAM /*lParam*/) {
    int code = static_cast<int>(wParam);
    Loglane::InfoLog("CMainDlg::OnLiveQuit[%d]\n", code);
    // This window comes back to the front for each code, even for those that need no further step.
    ShowWindow(SW_RESTORE);
    SetForegroundWindow(m_hWnd);
    CLoginLogic* login = Login();
    if (login == nullptr) {
        return 0;
    }
    // Stored before the code is acted on, since logging out ends this window and the value has to
    // outlast it.
    login->SetQuitCode(code);
    switch (code) {
        case 1:
        case 2:
            Logout(false);
            break;
        case 5:
            // The client reports a broken connection with 5; the lesson is entered again only if
            // the user agrees.
            if (Ask(m_hWnd, L"@string/msgbox_netOutage", MB_OKCANCEL) == IDOK) {
                _ReEnterLesson();
            }
            break;
        case 8:
            if (std::shared_ptr<CConfigIni> config = Config()) {
                // Read from the file again first, so that the next start works with the current
                // settings and not with those held in memory.
                config->ReloadFile();
            }
            _ReEnterLesson();
            break;
        default:
            break;
    }
    return 0;
}

void CMainDlg::_ReEnterLesson() {
    // A client still shutting down would be found by CommonEnterRoom and raised or ended. The wait
    // blocks this window for half a second.
    KesClock::SleepMs(500);
    CDataCenter* data = Data();
    if (data != nullptr) {
        // Uses the lesson fields that the session data kept from the last entry; without a lesson
        // id nothing is started.
        CommonEnterRoom(data->GetLessonIdText(), data->GetLessonNameText(), data->GetIdeMode());
    }
}

LRESULT CMainDlg::OnTokenFailed(UINT /*uMsg*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    Loglane::InfoLog("CMainDlg::OnTokenFailed\n");
    if (CLoginLogic* login = Login()) {
        // The same code as a live client that reports 2, so both ways lead to the same log-out.
        login->SetQuitCode(2);
    }
    Logout(false);
    return 0;
}

// Returns false, with nothing changed, when a check was asked for and a live window is visible.
// After true the window is already destroyed, and callers should use no window of this object any
// more.
bool CMainDlg::Quit(int logOut, bool checkLive) {
    if (checkLive && FindClientWindow(true, 1, true)) {
        return false;
    }
    if (logOut == 1) {
        m_logoutFlag = 1;
        CLaunchParams::GetInstance()->SetLinkPending(false);
        if (CDataCenter* data = Data()) {
            // Must precede _DoQuit, which saves the login data: otherwise the next start would log
            // in by itself again.
            data->SetAutoLogin(false);
        }
    } else {
        m_logoutFlag = 0;
    }
    _DoQuit(logOut);
    return true;
}

void CMainDlg::_StartRecorder() {
    // Recording is for teachers only. A recorder that already runs is restarted, otherwise its
    // process is started.
    if (Role() != 1) {
        return;
    }
    if (m_recorder->IsObsRunning()) {
        m_recorder->RestartWitnRecording(std::wstring());
    } else {
        m_recorder->CallObsProcess(std::wstring());
    }
}

void CMainDlg::_StopRecorder() {
    if (m_recorder->IsObsRunning()) {
        m_recorder->CallObsExit();
    }
}

// The order matters: the log-out request and the saving still need the session, the client
// processes are ended next, and destroying the window comes last because OnDestroy posts the quit
// message.
void CMainDlg::_DoQuit(int quitType) {
    _StopRecorder();
    CLoginLogic* login = Login();
    SControlCenter* center = Center();
    if (login != nullptr && center != nullptr) {
        if (std::shared_ptr<CConfigIni> config = login->GetConfig()) {
            // Clears the mark that CheckFirstLogin reads; SaveConfig below writes it to the file.
            config->SetFirstLogin(false);
        }
        center->GetWebRequest()->Logout(quitType, login->GetRole(), center->GetDataCenter());
        // A login from a launch link is not the user's saved one and must not replace it.
        if (!login->IsLinkLogin()) {
            login->SaveLoginInfo();
        }
        login->SaveConfig();
    }
    FindClientProcess(true);
    DestroyWindow();
}

void CMainDlg::_Restart() {
    // 0 leaves automatic login alone. If a live window is open, the user is told and no new
    // process is started.
    if (!Quit(0, true)) {
        return;
    }
    // The program's own path whole, however long.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        // The function returns the buffer size when the path did not fit, so only a smaller value
        // means a whole path. The buffer grows from 260 to 520, 1040 and so on.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    // The quotes keep a path with spaces together as one argument.
    std::wstring line = L"\"" + path + L"\" restart";
    if (StartProcess(line.c_str(), nullptr, true, false, nullptr)) {
        Loglane::InfoLog("CMainDlg::_Restart success");
    } else {
        Loglane::InfoLog("CMainDlg::_Restart failed");
    }
}

// Start-up steps.

void CMainDlg::StartSteps() {
    // Resets the steps before any of them is asked for. Step 0 is the update, 1 the instruction, 2
    // the device check and 3 the plug-ins.
    CStartupSteps::GetInstance()->InitSteps();
    if (!CStartupSteps::GetInstance()->IsStepDone(0)) {
        // The rest waits for the update: its end arrives as 1092 with 0, and OnStepDone goes on
        // from there.
        CheckUpdate(true);
        return;
    }
    CheckFirstLogin();
    ContinueSteps();
}

void CMainDlg::CheckFirstLogin() {
    std::shared_ptr<CConfigIni> config = Config();
    // When the device check is still needed, CheckDeviceStep posts it and returns false. The 1
    // passed as second argument then makes OnStepDone run the plug-in step afterwards.
    if (config != nullptr && config->GetFirstLogin() && CheckDeviceStep(0, 1, false)) {
        CheckPluginsStep(1, false);
    }
}

void CMainDlg::ContinueSteps() {
    if (!CheckDeviceStep(1, 0, false)) {
        return;
    }
    CheckPluginsStep(1, false);
    // 1205 enters the lesson of the launch link. It is posted, so the current call finishes first.
    if (CLaunchParams::GetInstance()->AllStepsDone()) {
        PostMessage(1205, 0, 0);
    }
}

void CMainDlg::CheckUpdate(bool continueSteps) {
    CDataCenter* data = Data();
    VersionCheckInfo version = data != nullptr ? data->GetVersionCheck() : VersionCheckInfo();
    if (version.count <= 0) {
        return;
    }
    // Kind 1 leaves the choice to the user; declining counts as the end of step 0 and the start
    // goes on. Kind 2 leaves none: the update runs and the window is closed whatever the dialog
    // returned.
    if (version.kind == 1) {
        CNewUpdateDlg dialog;
        if (dialog.DoModal(m_hWnd) == 1) {
            RunUpdate(continueSteps);
        } else {
            PostMessage(1092, 0, 0);
        }
    } else if (version.kind == 2) {
        RunUpdate(false);
        PostMessage(WM_CLOSE, 0, 0);
    }
    UpdateUpdateFlag();
}

void CMainDlg::RunUpdate(bool continueSteps) {
    UpdateWndEx dialog;
    // The dialog result 2 lets the start go on without the update, but only if the caller was in
    // the middle of the steps. An update begun from the menu must not set them off again.
    if (dialog.DoModal(m_hWnd) == 2 && continueSteps) {
        SendMessage(1092, 0, 0);
    }
}

LRESULT CMainDlg::OnCheckUpdateMsg(UINT /*uMsg*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    CheckUpdate(false);
    return 0;
}

LRESULT CMainDlg::OnEndInstructionMsg(UINT /*uMsg*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    // Posted rather than called, so the page's call returns before dialogs open.
    PostMessage(1092, 1, 0);
    return 0;
}

void CMainDlg::OnEndInstruction() {
    Loglane::InfoLog("CMainDlg::OnEndInstruction\n");
    if (CDataCenter* data = Data()) {
        // 3 sets the bits 1 and 2 together, without which CheckDeviceStep refuses to do anything.
        data->SetStepFlags(data->GetStepFlags() | 3);
    }
    // The result is not used. If a check was posted, bit 4 may still be missing and the plug-in
    // check below answers 0; the second argument brings it back after the device check.
    CheckDeviceStep(0, 1, false);
    CheckPluginsStep(1, false);
}

// True means the device step is settled and the caller may go on. False means either that the
// instruction is not finished, with no dialog, or that a device check has been posted and its
// result will come as 1092.
bool CMainDlg::CheckDeviceStep(int showGuide, int continueAfter, bool skipAllowed) {
    CDataCenter* data = Data();
    if (data == nullptr) {
        return false;
    }
    if (LangId() != 2052) {
        // No device check exists for other languages, so its bit is set at once; the plug-in check
        // would otherwise stay blocked.
        data->SetStepFlags(data->GetStepFlags() | 4);
        return true;
    }
    if ((data->GetStepFlags() & 3) != 3) {
        return false;
    }
    // A check done earlier is enough. The data center's guide mark counts only where the caller
    // allows skipping, as entering a lesson does.
    if ((skipAllowed && data->GetGuideStep3() != 0) || DeviceChecked()) {
        AfterDeviceCheck(false);
        return true;
    }
    // The lParam 1 marks a check requested by a step, in contrast to the 0 of the menu.
    PostMessage(1084, reinterpret_cast<WPARAM>(new StepPair{showGuide, continueAfter}), 1);
    return false;
}

void CMainDlg::AfterDeviceCheck(bool passed) {
    CDataCenter* data = Data();
    SControlCenter* center = Center();
    if (data == nullptr || center == nullptr) {
        return;
    }
    // Reported for students only, and either the first time, while bit 4 is missing, or after a
    // check just passed. This has to come before the bit is set below, or the first report would
    // be lost.
    if (DeviceChecked() && Role() == 0 && ((data->GetStepFlags() & 4) == 0 || passed)) {
        center->GetWebRequest()->CompleteDeviceTest(data->GetUserKeyText().c_str(), Role(), data);
    }
    // Bit 4 is added only on top of 1 and 2, so a device check from the menu cannot get ahead of
    // the instruction.
    if ((data->GetStepFlags() & 3) == 3) {
        data->SetStepFlags(data->GetStepFlags() | 4);
    }
}

void CMainDlg::StartDeviceCheck() {
    // Started from the menu: no guide before it, no plug-in step after it.
    SendMessage(1084, reinterpret_cast<WPARAM>(new StepPair{0, 0}), 0);
}

LRESULT CMainDlg::OnDeviceCheck(UINT /*uMsg*/, WPARAM wParam, LPARAM lParam) {
    std::unique_ptr<StepPair> record(reinterpret_cast<StepPair*>(wParam));
    Loglane::InfoLog("CMainDlg::OnDeviceCheck");
    // The dialogs dispatch messages while they are open, so a second request can get here; its
    // record is freed by the owner above.
    if (m_deviceCheckRunning != 0) {
        Loglane::InfoLog("CMainDlg::OnDeviceCheck: the device check is open, dropped");
        return 0;
    }
    m_deviceCheckRunning = 1;
    int showGuide = record != nullptr ? record->first : 0;
    int continueAfter = record != nullptr ? record->second : 0;
    record.reset();
    if (Role() != 0) {
        showGuide = 0;
    }
    int result = 1;
    // A guide left with anything but 1 skips the check itself. The step is still reported below,
    // with passed as 0, so the chain does not stop without an answer.
    if (showGuide != 0) {
        CDeviceGuideDlg guide;
        result = guide.DoModal(m_hWnd);
    }
    bool passed = false;
    if (result == 1) {
        if (Role() != 0) {
            CDeviceCheckDlgTea dialog;
            passed = dialog.DoModal(m_hWnd) == 1;
        } else {
            CDeviceCheckDlg dialog;
            passed = dialog.DoModal(m_hWnd) == 1;
        }
        UpdateUpdateFlag();
    }
    m_deviceCheckRunning = 0;
    CDataCenter* data = Data();
    // Step 3 of message 1092 is a second form of the device result and not the plug-in step: it
    // leads on to the link lesson. It takes both a request from a step and the guide mark in the
    // data center.
    int step = data != nullptr && data->GetGuideStep3() != 0 && lParam != 0 ? 3 : 2;
    // The record is freed by OnStepDone, or by DiscardRecord if the window is gone first.
    PostMessage(1092, step,
                reinterpret_cast<LPARAM>(new StepBytes{static_cast<unsigned char>(continueAfter != 0 ? 1 : 0),
                                                       static_cast<unsigned char>(passed ? 1 : 0)}));
    return 0;
}

void CMainDlg::CheckPluginsStep(int run, bool enterAfter) {
    if (run == 0) {
        return;
    }
    // A pending link brings its own lesson, whose plug-ins are checked by its IDE mode on entry,
    // so the general check is passed over and its step counts as done.
    if (CLaunchParams::GetInstance()->IsLinkPending()) {
        CStartupSteps::GetInstance()->SetStepDone(3, true);
        return;
    }
    // The 1 asks for the plug-in guide after an install. The link lesson is requested only when
    // nothing is missing and the caller wants it.
    if (CheckLessonPlugins(std::wstring(), nullptr, 1, run) != 0 && enterAfter) {
        PostMessage(1205, 0, 0);
    }
}

LRESULT CMainDlg::OnStepDone(UINT /*uMsg*/, WPARAM wParam, LPARAM lParam) {
    int step = static_cast<int>(wParam);
    // Only steps 2 and 3 carry a record.
    std::unique_ptr<StepBytes> record(step == 2 || step == 3 ? reinterpret_cast<StepBytes*>(lParam)
                                                             : nullptr);
    CStartupSteps* steps = CStartupSteps::GetInstance();
    switch (step) {
        case 0:
            steps->SetStepDone(0, true);
            // After the update only a first login continues from here; CheckFirstLogin does
            // nothing for others.
            CheckFirstLogin();
            break;
        case 1:
            steps->SetStepDone(1, true);
            OnEndInstruction();
            break;
        case 2:
            // Taken from the saved configuration, not from the record: a check that was cancelled
            // now but passed earlier still counts as done.
            steps->SetStepDone(2, DeviceChecked());
            if (record != nullptr) {
                AfterDeviceCheck(record->passed != 0);
                // Only a request that asked for it goes on to the plug-ins; a check from the menu
                // ends here.
                if (record->continueAfter != 0) {
                    CheckPluginsStep(record->continueAfter, false);
                }
            }
            break;
        case 3:
            if (record != nullptr) {
                AfterDeviceCheck(record->passed != 0);
                if (record->continueAfter != 0) {
                    // Here true lets the plug-in step request the link lesson itself. Without a
                    // plug-in step the lesson is requested directly.
                    CheckPluginsStep(record->continueAfter, true);
                } else {
                    PostMessage(1205, 0, 0);
                }
            }
            break;
        default:
            Loglane::InfoLog("CMainDlg::OnStepDone: unknown step %d", step);
            break;
    }
    return 0;
}

LRESULT CMainDlg::OnEnterLinkLesson(UINT /*uMsg*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    CLaunchParams* launch = CLaunchParams::GetInstance();
    std::wstring ideMode = launch->GetIdeMode();
    if (CDataCenter* data = Data()) {
        data->SetLsStartTime(launch->GetLessonStartTime().c_str());
    }
    // The start time is stored first because the live client is started within this call.
    CommonEnterRoom(launch->GetLessionId(), launch->GetLessionName(), ideMode);
    // Comes last, since the calls above still read the link's values.
    launch->ClearLinkLesson();
    return 0;
}
