// The MFC subset as a dialog program uses it: a dialog made from the
// program's template, run modally while messages of its own, of other
// threads and timers reach the handlers of its message map; the
// framework's close (SC_CLOSE -> WM_CLOSE -> IDCANCEL) and copy-data
// answer; commands that reach the application; and the framework's start.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "PrivateBus.h"
#include "WindowThread.h"
#include "afxcontrolbars.h"
#include "afxdialogex.h"

namespace {

constexpr UINT kProbeTemplate = 300;
constexpr UINT kProbeIcon = 310;
constexpr UINT WM_PROBE_STEP = WM_USER + 700;

const AFX_DLGITEMTEMPLATE kProbeItems[] = {
    {L"Static", L"第一行 text", 1001, SS_LEFT | WS_VISIBLE, 7, 7, 120, 8},
};
const AFX_DLGTEMPLATE kTemplates[] = {
    {kProbeTemplate, DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_APPWINDOW, 0, 0, 200, 80,
     L"Probe", L"MS Shell Dlg", 9, kProbeItems, 1},
};
const UINT kIcons[] = {kProbeIcon};
const AfxResourceRegistrar g_resources(kTemplates, 1, kIcons, 1);

// The application object of this test program; each test gives it the
// start it needs.
class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp(L"MfcTest") {}
    std::function<BOOL(CTestApp&)> start;
    int helpCommands = 0;

    BOOL InitInstance() override {
        CWinApp::InitInstance();
        return start ? start(*this) : FALSE;
    }
    using CWinApp::SetRegistryKey;

protected:
    afx_msg void OnTestHelp() { ++helpCommands; }
    DECLARE_MESSAGE_MAP()
};

// clang-format off
BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
    ON_COMMAND(ID_HELP, &CTestApp::OnTestHelp)
END_MESSAGE_MAP()
// clang-format on

CTestApp theApp;

// A dialog that runs a script from OnInitDialog and records what its
// handlers saw.
class CProbeDlg : public CDialogEx {
public:
    CProbeDlg() : CDialogEx(kProbeTemplate) {}

    std::function<void(CProbeDlg&)> init;
    std::function<void(CProbeDlg&, WPARAM)> step;
    std::vector<std::string> events;
    HWND copySender = nullptr;
    std::wstring copyText;

    using CWnd::Default;

protected:
    BOOL OnInitDialog() override {
        CDialogEx::OnInitDialog();
        events.push_back("init");
        if (init) {
            init(*this);
        }
        return TRUE;
    }
    afx_msg LRESULT OnStep(WPARAM wParam, LPARAM) {
        events.push_back("step " + std::to_string(wParam));
        if (step) {
            step(*this, wParam);
        }
        return 41;
    }
    afx_msg void OnTimer(UINT_PTR nIDEvent) {
        events.push_back("timer " + std::to_string(nIDEvent));
        KillTimer(nIDEvent);
        SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        CDialogEx::OnTimer(nIDEvent);
    }
    afx_msg BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct) {
        events.push_back("copy " + std::to_string(pCopyDataStruct->dwData));
        copySender = pWnd != nullptr ? pWnd->GetSafeHwnd() : nullptr;
        copyText.assign(static_cast<const wchar_t*>(pCopyDataStruct->lpData),
                        pCopyDataStruct->cbData / sizeof(wchar_t));
        return CDialogEx::OnCopyData(pWnd, pCopyDataStruct);
    }
    afx_msg void OnClose() {
        events.push_back("close");
        CDialogEx::OnClose();
    }
    DECLARE_MESSAGE_MAP()
};

// clang-format off
BEGIN_MESSAGE_MAP(CProbeDlg, CDialogEx)
    ON_MESSAGE(WM_PROBE_STEP, &CProbeDlg::OnStep)
    ON_WM_TIMER()
    ON_WM_COPYDATA()
    ON_WM_CLOSE()
END_MESSAGE_MAP()
// clang-format on

std::wstring ChildText(HWND parent) {
    std::wstring text;
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM param) -> BOOL {
            wchar_t buffer[64] = {};
            GetWindowTextW(child, buffer, 64);
            *reinterpret_cast<std::wstring*>(param) = buffer;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&text));
    return text;
}

class MfcTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { kestest::UsePrivateBus(); }
    void TearDown() override { theApp.start = nullptr; }
};

TEST_F(MfcTest, ModalDialogHandlesItsMapUntilTheSystemCloseEndsIt) {
    // Another thread's window names the sender of a copy-data message.
    CWindowThread other([](HWND, UINT, WPARAM, LPARAM) { return std::nullopt; }, L"other");
    std::thread sender;
    LRESULT copyAnswer = -1, stepAnswer = -1;
    CProbeDlg dlg;
    HWND made = nullptr;
    dlg.init = [&](CProbeDlg& self) {
        made = self.GetSafeHwnd();
        sender = std::thread([&, hWnd = self.GetSafeHwnd()] {
            std::wstring text = L"频道 7";
            COPYDATASTRUCT data{5, static_cast<DWORD>(text.size() * sizeof(wchar_t)), &text[0]};
            copyAnswer = SendMessageW(hWnd, WM_COPYDATA, reinterpret_cast<WPARAM>(other.Window()),
                                      reinterpret_cast<LPARAM>(&data));
            stepAnswer = SendMessageW(hWnd, WM_PROBE_STEP, 1, 0);
        });
    };
    dlg.step = [](CProbeDlg& self, WPARAM) { self.SetTimer(500, 10); };

    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    sender.join();

    EXPECT_EQ(dlg.events, (std::vector<std::string>{"init", "copy 5", "step 1", "timer 500", "close"}));
    EXPECT_EQ(copyAnswer, 0);  // the framework's answer to WM_COPYDATA
    EXPECT_EQ(stepAnswer, 41);
    EXPECT_EQ(dlg.copySender, other.Window());
    EXPECT_EQ(dlg.copyText, L"频道 7");
    EXPECT_FALSE(IsWindow(made));
    EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
}

TEST_F(MfcTest, DialogIsMadeFromItsTemplateAndTakesTheWindowOperations) {
    CProbeDlg dlg;
    dlg.init = [](CProbeDlg& self) {
        EXPECT_EQ(self.GetWindowText(), L"Probe");
        EXPECT_EQ(ChildText(self.GetSafeHwnd()), L"第一行 text");
        EXPECT_NE(self.GetExStyle() & WS_EX_APPWINDOW, 0u);

        EXPECT_TRUE(self.ModifyStyleEx(WS_EX_APPWINDOW, WS_EX_TOOLWINDOW));
        EXPECT_FALSE(self.ModifyStyleEx(WS_EX_APPWINDOW, WS_EX_TOOLWINDOW));
        EXPECT_EQ(self.GetExStyle() & (WS_EX_APPWINDOW | WS_EX_TOOLWINDOW),
                  static_cast<DWORD>(WS_EX_TOOLWINDOW));
        self.MoveWindow(0, 0, 0, 0);
        CRect rect;
        self.GetWindowRect(&rect);
        EXPECT_EQ(rect.left, 0);
        EXPECT_EQ(rect.Width(), 0);
        EXPECT_EQ(rect.Height(), 0);

        HICON icon = AfxGetApp()->LoadIcon(kProbeIcon);
        EXPECT_NE(icon, nullptr);
        EXPECT_EQ(AfxGetApp()->LoadIcon(kProbeIcon), icon);
        EXPECT_EQ(AfxGetApp()->LoadIcon(kProbeIcon + 1), nullptr);
        EXPECT_EQ(self.SetIcon(icon, TRUE), nullptr);
        self.SetIcon(icon, FALSE);
        EXPECT_EQ(self.GetIcon(TRUE), icon);
        EXPECT_EQ(self.GetIcon(FALSE), icon);
        EXPECT_FALSE(self.IsIconic());
        EXPECT_EQ(CWnd::FromHandle(self.GetSafeHwnd()), &self);
        // Ended before the loop ever runs.
        self.EndDialog(IDOK);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.events, (std::vector<std::string>{"init"}));

    CDialogEx missing(kProbeTemplate + 99);
    EXPECT_EQ(missing.DoModal(), -1);
}

TEST_F(MfcTest, QuitDuringTheDialogEndsItAndReachesTheLoopOutside) {
    CProbeDlg dlg;
    dlg.init = [](CProbeDlg&) { PostQuitMessage(3); };
    EXPECT_EQ(dlg.DoModal(), -1);
    MSG msg;
    ASSERT_EQ(KesGetMessageTimeout(&msg, 0), KES_LOOP_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(MfcTest, FrameworkStartRunsTheApplicationAndEndsWithItsResult) {
    ASSERT_EQ(AfxGetApp(), &theApp);
    EXPECT_STREQ(theApp.m_pszAppName, L"MfcTest");

    // InitInstance refuses: ExitInstance's value, 0, and the dialog that was
    // the main window is gone with its object. Its help command reached the
    // application.
    int helpBefore = theApp.helpCommands;
    theApp.start = [](CTestApp& app) {
        CShellManager* shellManager = new CShellManager;
        EXPECT_EQ(CShellManager::GetLiveCount(), 1);
        CMFCVisualManager::SetDefaultManager(RUNTIME_CLASS(CMFCVisualManagerWindows));
        app.SetRegistryKey(L"应用程序");
        CProbeDlg dlg;
        app.m_pMainWnd = &dlg;
        dlg.init = [](CProbeDlg& self) {
            EXPECT_EQ(AfxGetMainWnd(), &self);
            self.SendMessage(WM_COMMAND, ID_HELP, 0);
            self.PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        };
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        delete shellManager;
        return FALSE;
    };
    wchar_t line[] = L"";
    EXPECT_EQ(AfxWinMain(nullptr, nullptr, line, SW_SHOWNORMAL), 0);
    EXPECT_EQ(theApp.helpCommands, helpBefore + 1);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_EQ(CShellManager::GetLiveCount(), 0);
    EXPECT_STREQ(CMFCVisualManager::GetDefaultManagerName(), "CMFCVisualManagerWindows");
    EXPECT_STREQ(theApp.m_pszRegistryKey, L"应用程序");
    EXPECT_STREQ(theApp.m_pszProfileName, L"MfcTest");

    // InitInstance goes on: the framework's loop runs until WM_QUIT, whose
    // code ends the program.
    theApp.start = [](CTestApp&) {
        PostQuitMessage(7);
        return TRUE;
    };
    EXPECT_EQ(AfxWinMain(nullptr, nullptr, line, SW_SHOWNORMAL), 7);
}

}  // namespace
