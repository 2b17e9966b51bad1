#include "CLoginDlg.h"

#include <algorithm>
#include <cwctype>
#include <memory>
#include <mutex>

#include "CConfigIni.h"
#include "CDataCenter.h"
#include "CLaunchParams.h"
#include "CLogUpLoadLauncher.h"
#include "CLoginLogic.h"
#include "CUILogic.h"
#include "EnvConfig.h"
#include "KesWideText.h"
#include "Loglane.h"
#include "PopupWebWnd3.h"
#include "SApplication.h"
#include "SCheckBox.h"
#include "SControlCenter.h"
#include "SEventCtxMenu.h"
#include "SMessageBox.h"
#include "SRichEdit.h"
#include "STabCtrl.h"
#include "StringHelper.h"

namespace {

const wchar_t kMaskedPassword[] = L"***********";
const wchar_t kResetPath[] = L"/#/resetPw";

SControlCenter* Center() {
    return SControlCenter::GetInstance();
}

CUILogic* UILogic() {
    SControlCenter* center = Center();
    return center != nullptr ? center->GetUILogic() : nullptr;
}

CLoginLogic* LoginLogic() {
    SControlCenter* center = Center();
    return center != nullptr ? center->GetLoginLogic() : nullptr;
}

CDataCenter* DataCenter() {
    SControlCenter* center = Center();
    return center != nullptr ? center->GetDataCenter() : nullptr;
}

std::wstring Trim(const std::wstring& text) {
    size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos) {
        return std::wstring();
    }
    size_t last = text.find_last_not_of(L' ');
    return text.substr(first, last - first + 1);
}

std::wstring Resolve(const wchar_t* text) {
    return SOUI::SApplication::ResolveText(text).c_str();
}

// The reset page's notices (1064, 1206) carry a heap text: one still
// queued when the window goes is freed by the queue.
void DiscardPageText(HWND /*window*/, UINT message, WPARAM wParam, LPARAM lParam) {
    KESTRIN::RecordMessageList<1064, 1206>::Discard(message, wParam, lParam);
}

}  // namespace

CLoginDlg::CLoginDlg() : SOUI::SHostWnd(L"LAYOUT:XML_LOGIN") {
    static std::once_flag discards;
    std::call_once(discards, [] {
        for (UINT message : {1064u, 1206u}) {
            KesSetDiscardProc(message, message, &DiscardPageText);
        }
    });
    if (CUILogic* logic = UILogic()) {
        logic->SetLoginWnd(this);
    }
}

CLoginDlg::~CLoginDlg() {
    _DeleteResetPages();
    if (CUILogic* logic = UILogic()) {
        if (logic->GetLoginWnd() == this) {
            logic->SetLoginWnd(nullptr);
        }
    }
}

BOOL CLoginDlg::OnInitDialog(HWND /*wndFocus*/, LPARAM /*lInitParam*/) {
    Loglane::InfoLog("CLoginDlg::OnInitDialog");
    m_editAccount = FindChildByName2<SOUI::SRichEdit>(L"editAccount");
    m_editPass = FindChildByName2<SOUI::SRichEdit>(L"editPass");
    m_chkSavePwd = FindChildByName2<SOUI::SCheckBox>(L"chk_SavePwd");
    m_resetLink = FindChildByName(L"lin_reset_pass");
    if (m_editAccount != nullptr) {
        m_editAccount->SSendMessage(EM_SETEVENTMASK, 0, ENM_CHANGE);
        m_editAccount->SetAttribute(L"cueText", L"@string/login_edit_hint_account");
    }
    if (m_editPass != nullptr) {
        m_editPass->SSendMessage(EM_SETEVENTMASK, 0, ENM_CHANGE);
    }
    if (SOUI::SWindow* title = FindChildByName(L"textClientName")) {
        title->SetWindowText(Resolve(L"@string/login_title_student").c_str());
    }
    if (m_resetLink != nullptr) {
        m_resetLink->SetVisible(TRUE);
    }

    CLoginLogic* logic = LoginLogic();
    if (logic != nullptr) {
        logic->SetRole(0);
    }
    if (SOUI::SWindow* online = FindChildByName(L"btn_switch_online")) {
        online->SetWindowText(IsOnlineEnv() ? L"这是线上环境" : L"这是测试环境");
        online->SetVisible(FALSE);
    }
    if (SOUI::SWindow* role = FindChildByName(L"btn_switch_role")) {
        role->SetVisible(FALSE);
    }

    CLaunchParams* link = CLaunchParams::GetInstance();
    if (link != nullptr && link->IsLinkPending()) {
        if (!link->GetToken().empty()) {
            _LinkLogin();
        } else {
            Loglane::InfoLog("CLoginDlg: link without a token, waiting for the user");
        }
    } else {
        // A window without a pending link logs in as the user says: a link
        // login of an earlier window does not carry over.
        if (logic != nullptr) {
            logic->SetLinkLogin(false);
        }
        FillSavedLogin();
    }
    if (logic != nullptr && logic->GetQuitCode() > 0) {
        PostMessage(1091, 0, 0);
    }
    m_initialised = 1;
    return TRUE;
}

void CLoginDlg::_LinkLogin() {
    CLaunchParams* link = CLaunchParams::GetInstance();
    CLoginLogic* logic = LoginLogic();
    CDataCenter* data = DataCenter();
    if (link == nullptr || logic == nullptr || data == nullptr) {
        return;
    }
    Loglane::InfoLog("CLoginDlg: link login, kind %d", link->GetLinkKind());
    data->SetToken(link->GetToken());
    data->SetSecret(link->GetSecret());
    data->SetRefreshToken(link->GetRefreshToken());
    data->SetRefreshSecret(link->GetRefreshSecret());
    CLogUpLoadLauncher::GetInstance()->SetUserSecret(link->GetAppSecret());
    LoginRequest request;
    request.role = link->GetLinkKind();
    request.autologin = 1;
    request.savepwd = 0;
    request.token = link->GetToken();
    logic->SetRole(link->GetLinkKind());
    logic->SetLoginRequest(request);
    m_linkAttempt = true;
    logic->SetLinkLogin(true);
    logic->StartLogin(m_hWnd, true);
}

void CLoginDlg::FillSavedLogin() {
    CLoginLogic* logic = LoginLogic();
    if (logic == nullptr) {
        return;
    }
    CLoginRecord* first = logic->GetLoginInfo()->GetAt(0);
    if (first == nullptr || first->loginidentity != logic->GetRole()) {
        return;
    }
    CLoginRecord record = *first;
    // For students the two options go together.
    record.autologin = record.savepwd;
    ShowLogin(record);
    if (logic->GetAttemptCount() == 0 && record.autologin && record.savepwd) {
        Loglane::InfoLog("CLoginDlg: saved password, logging in at once");
        logic->RequestUserSecret();
        _ShowPage(1);
    }
}

void CLoginDlg::ShowLogin(const CLoginRecord& record) {
    if (m_editAccount != nullptr) {
        m_editAccount->SetWindowText(record.useraccount.c_str());
    }
    if (!record.pwd.empty() && record.savepwd) {
        m_rememberedPwd = record.pwd;
        if (m_editPass != nullptr) {
            m_editPass->SetWindowText(kMaskedPassword);
        }
    } else if (m_editPass != nullptr) {
        m_editPass->SetWindowText(L"");
    }
    m_autoLogin = record.savepwd ? 1 : record.autologin;
    if (m_chkSavePwd != nullptr) {
        m_chkSavePwd->SetCheck(record.savepwd ? TRUE : FALSE);
    }
}

std::wstring CLoginDlg::_AccountText() const {
    return m_editAccount != nullptr ? Trim(m_editAccount->GetWindowText().c_str()) : std::wstring();
}

void CLoginDlg::OnLogin() {
    // From here on the attempt is the user's own, not the link's.
    m_linkAttempt = false;
    _HideErrors();
    std::wstring account = _AccountText();
    if (account.empty()) {
        ShowError(1, Resolve(L"@string/login_err_empty_account").c_str());
        return;
    }
    if (CLoginLogic* logic = LoginLogic()) {
        logic->RequestUserSecret();
    }
    _ShowPage(1);
}

LRESULT CLoginDlg::OnSecretReady(UINT /*uMsg*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    std::wstring account = _AccountText();
    std::wstring password =
        !m_rememberedPwd.empty()
            ? m_rememberedPwd
            : (m_editPass != nullptr ? std::wstring(m_editPass->GetWindowText().c_str()) : std::wstring());
    m_rememberedPwd.clear();
    CLogUpLoadLauncher::GetInstance()->MakeLoginSignature(UnicodeToUtf8(account), UnicodeToUtf8(password));
    CLoginLogic* logic = LoginLogic();
    DoLogin(logic != nullptr ? logic->GetRole() : 0, account, password, m_autoLogin,
            m_chkSavePwd != nullptr && m_chkSavePwd->IsChecked() ? 1 : 0, nullptr);
    return 0;
}

void CLoginDlg::DoLogin(int role, const std::wstring& account, const std::wstring& password, int autoLogin,
                        int savePwd, const wchar_t* token) {
    LoginRequest request;
    request.account = account;
    request.password = password;
    request.role = role;
    request.autologin = autoLogin != 0 ? 1 : 0;
    request.savepwd = savePwd != 0 ? 1 : 0;
    request.token = token != nullptr ? token : L"";
    if (password.empty()) {
        ShowError(2, Resolve(L"@string/login_err_empty_pwd").c_str());
        _ShowPage(0);
        return;
    }
    CLoginLogic* logic = LoginLogic();
    if (logic == nullptr) {
        return;
    }
    logic->SetLoginRequest(request);
    logic->StartLogin(m_hWnd, autoLogin != 0 && savePwd != 0 && !request.token.empty());
}

LRESULT CLoginDlg::OnLoginSucceeded(UINT /*uMsg*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    Loglane::InfoLog("CLoginDlg::OnLoginSucceeded");
    m_loginResult = 0;
    if (CLoginLogic* logic = LoginLogic()) {
        logic->CheckVersion();
        logic->NotifyLoginWndReady();
    }
    return 0;
}

LRESULT CLoginDlg::OnReady(UINT /*uMsg*/, WPARAM wParam, LPARAM /*lParam*/) {
    m_ready.insert(wParam);
    if (m_ready.size() >= 2) {
        Loglane::InfoLog("CLoginDlg: login and version check done, closing");
        _CloseAnimated();
    }
    return 0;
}

LRESULT CLoginDlg::OnLoginFailed(UINT /*uMsg*/, WPARAM wParam, LPARAM lParam) {
    ShowError(static_cast<int>(static_cast<intptr_t>(wParam)), reinterpret_cast<const wchar_t*>(lParam));
    _ShowPage(0);
    return 0;
}

void CLoginDlg::ShowError(int code, const wchar_t* text) {
    if (code == 0 || text == nullptr || *text == L'\0') {
        m_autoLogin = 0;
        return;
    }
    Loglane::InfoLog("CLoginDlg::ShowError(%d)", code);
    SOUI::SWindow* shown = FindChildByName(code > 0 ? L"errorWnd1" : L"errorWnd2");
    SOUI::SWindow* hidden = FindChildByName(code > 0 ? L"errorWnd2" : L"errorWnd1");
    if (shown != nullptr) {
        shown->SetVisible(TRUE);
    }
    if (hidden != nullptr) {
        hidden->SetVisible(FALSE);
    }
    if (SOUI::SWindow* message = FindChildByName(code > 0 ? L"errorMsg1" : L"errorMsg2")) {
        message->SetWindowText(text);
    }
    // A link's login failing says nothing about the saved logins: the
    // window's own note holds even when the logic has let go of the link.
    CLoginLogic* logic = LoginLogic();
    if (logic == nullptr || m_linkAttempt || logic->IsLinkLogin()) {
        return;
    }
    if (code != 101) {
        logic->ForgetLogin(code == 1 ? std::wstring()
                                     : (m_editAccount != nullptr
                                            ? std::wstring(m_editAccount->GetWindowText().c_str())
                                            : std::wstring()));
    }
}

LRESULT CLoginDlg::OnQuitCodeNotice(UINT /*uMsg*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    CLoginLogic* logic = LoginLogic();
    int code = logic != nullptr ? logic->GetQuitCode() : 0;
    if (code != 1 && code != 2) {
        return 0;
    }
    int answer = SOUI::SMessageBox(m_hWnd, Resolve(L"@string/login_err_exit_beforecd").c_str(),
                                   Resolve(L"@string/tip_common_header").c_str(), MB_OKCANCEL);
    if (answer == IDOK) {
        OnLogin();
    }
    return 0;
}

LRESULT CLoginDlg::OnKeyDown(UINT /*uMsg*/, WPARAM wParam, LPARAM /*lParam*/) {
    if (wParam == VK_RETURN) {
        OnLogin();
    }
    // The key goes on to the host's own handling.
    SetMsgHandled(FALSE);
    return 0;
}

void CLoginDlg::OnSavePwdClick() {
    m_autoLogin = m_chkSavePwd != nullptr && m_chkSavePwd->IsChecked() ? 1 : 0;
}

void CLoginDlg::OnAccountNotify(SOUI::EventArgs* pEvt) {
    auto* evt = SOUI::sobj_cast<SOUI::EventRENotify>(pEvt);
    if (!m_initialised || evt == nullptr || evt->iNotify != EN_CHANGE) {
        return;
    }
    if (m_editPass != nullptr) {
        m_editPass->SetWindowText(L"");
    }
    m_rememberedPwd.clear();
    m_autoLogin = 0;
    if (m_chkSavePwd != nullptr) {
        m_chkSavePwd->SetCheck(FALSE);
    }
}

void CLoginDlg::OnPassNotify(SOUI::EventArgs* pEvt) {
    auto* evt = SOUI::sobj_cast<SOUI::EventRENotify>(pEvt);
    if (!m_initialised || evt == nullptr || evt->iNotify != EN_CHANGE) {
        return;
    }
    m_rememberedPwd.clear();
}

void CLoginDlg::OnPassMenu(SOUI::EventArgs* pEvt) {
    // No copy or paste menu on the password box.
    if (auto* evt = SOUI::sobj_cast<SOUI::EventCtxMenu>(pEvt)) {
        evt->bCancel = TRUE;
    }
}

void CLoginDlg::OnResetPassword() {
    if (_AccountText().empty()) {
        return;
    }
    std::wstring url = g_EnvConfig.strMobileBaseUrl + kResetPath;
    Loglane::InfoLog("CLoginDlg: opening the password-reset page");
    auto* page = new PopupWebWnd3();
    page->SetUrl(url);
    page->SetOwner(m_hWnd);
    page->Create(m_hWnd, WS_POPUP, 0, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);
    m_resetPages.insert(page);
    page->SendMessage(WM_INITDIALOG, 0, 0);
    page->ShowWindow(SW_SHOW);
}

LRESULT CLoginDlg::OnResetPageClosed(UINT /*uMsg*/, WPARAM wParam, LPARAM /*lParam*/) {
    SOUI::SHostWnd* closed = KESTRIN::ClosedWindow(wParam);
    Loglane::InfoLog("CLoginDlg: password-reset page closed");
    // Only a page this window opened and still holds is deleted.
    auto held = std::find_if(m_resetPages.begin(), m_resetPages.end(),
                             [closed](PopupWebWnd3* page) { return page == closed; });
    if (closed != nullptr && held != m_resetPages.end()) {
        PopupWebWnd3* page = *held;
        m_resetPages.erase(held);
        if (page->IsWindow()) {
            page->DestroyWindow();
        }
        delete page;
    }
    return 0;
}

void CLoginDlg::_DeleteResetPages() {
    for (PopupWebWnd3* page : m_resetPages) {
        Loglane::InfoLog("CLoginDlg: password-reset page still open, closed with the window");
        if (page->IsWindow()) {
            page->DestroyWindow();
        }
        delete page;
    }
    m_resetPages.clear();
}

LRESULT CLoginDlg::OnPageText(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // The page's error and reward notices are not shown here; their texts
    // are freed so that none is lost.
    std::unique_ptr<std::wstring> text =
        uMsg == 1064 ? KESTRIN::TakeRecord<1064>(wParam, lParam) : KESTRIN::TakeRecord<1206>(wParam, lParam);
    Loglane::InfoLog("CLoginDlg: page notice %u (%zu characters) not shown", uMsg,
                     text != nullptr ? text->size() : 0);
    return 0;
}

void CLoginDlg::OnBtnClose() {
    m_loginResult = -1;
    _CloseAnimated();
}

void CLoginDlg::OnBtnMin() {
    SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

void CLoginDlg::OnSwitchOnline() {
    bool online = !IsOnlineEnv();
    InitEnvConfig(online);
    if (SOUI::SWindow* button = FindChildByName(L"btn_switch_online")) {
        button->SetWindowText(online ? L"这是线上环境" : L"这是测试环境");
    }
    if (CLoginLogic* logic = LoginLogic()) {
        logic->SetOnlineFlag(online);
        logic->SaveConfig();
    }
}

void CLoginDlg::OnSwitchRole() {
    CLoginLogic* logic = LoginLogic();
    if (logic != nullptr) {
        logic->SetTeacherRole(true);
        logic->SaveConfig();
    }
    PostMessage(WM_QUIT, 0, 0);
    wchar_t path[MAX_PATH] = {0};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(path) + L"\" restart";
    std::vector<wchar_t> writable(line.begin(), line.end());
    writable.push_back(L'\0');
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    if (CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &info)) {
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
    }
}

void CLoginDlg::_ShowPage(int page) {
    if (auto* tab = FindChildByName2<SOUI::STabCtrl>(L"loginCenter")) {
        tab->SetCurSel(page);
    }
}

void CLoginDlg::_HideErrors() {
    for (const wchar_t* name : {L"errorWnd1", L"errorWnd2"}) {
        if (SOUI::SWindow* area = FindChildByName(name)) {
            area->SetVisible(FALSE);
        }
    }
}

void CLoginDlg::OnClose() {
    Loglane::InfoLog("CLoginDlg::OnClose(result %d)", m_loginResult);
    AnimateHostWindow(200, AW_HIDE | AW_CENTER);
    DestroyWindow();
}

void CLoginDlg::_CloseAnimated() {
    OnClose();
}

void CLoginDlg::OnDestroy() {
    // Reset pages still open go with the window.
    _DeleteResetPages();
    // The window loop reads the result after its message loop has ended.
    PostQuitMessage(m_loginResult);
    SetMsgHandled(FALSE);
}
