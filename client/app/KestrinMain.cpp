#include "KestrinMain.h"

#include <cstdlib>
#include <cwchar>
#include <pugixml.hpp>

#include "CLaunchParams.h"
#include "CLoginDlg.h"
#include "CMainDlg.h"
#include "CSouiRealWndHandler.h"
#include "CUILanguage.h"
#include "CefProcess.h"
#include "ClientProcess.h"
#include "EnvConfig.h"
#include "IBrowserProcessHost.h"
#include "InProcessMessages.h"
#include "KesWideText.h"
#include "Loglane.h"
#include "NamedXmlID.h"
#include "RegisterUIClasses.h"
#include "SApplication.h"
#include "SComMgr.h"
#include "SControlCenter.h"
#include "SMessageBox.h"
#include "SMsgLoopFactory.h"
#include "SRicheditMenuDef.h"
#include "STranslator.h"
#include "StartupSwitches.h"
#include "SystemHelper.h"

const wchar_t kKestrinMutexName[] = L"{6429BC62-71F8-4325-B169-CDB9235CB8E4}";

namespace {

HANDLE g_hInstanceMutex = nullptr;

class CKestrinBrowserProcessHost : public KESTRIN::IBrowserProcessHost {
public:
    int GetUILanguageId() override { return CUILanguage::GetInstance()->GetLangId(); }
    bool IsLogicalScreenLargerThan(int64_t pixels) override { return ::IsLogicalScreenLargerThan(pixels); }
    double GetFitScaleFactor(int64_t pixels) override { return ::GetFitScaleFactor(pixels); }
    bool IsWebglCompatible() override { return ::IsWebglCompatible(); }
};

// The check passes for a browser sub-process at once; otherwise when the
// mutex is new and no other "Kestrin.exe" runs.
bool IsFirstInstance(bool cefProcess) {
    if (cefProcess) {
        return true;
    }
    g_hInstanceMutex = CreateMutexW(nullptr, TRUE, kKestrinMutexName);
    if (g_hInstanceMutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
        ReleaseMutex(g_hInstanceMutex);
        CloseHandle(g_hInstanceMutex);
        g_hInstanceMutex = nullptr;
        return false;
    }
    return !CLaunchParams::GetInstance()->IsOtherMainClientRunning(L"Kestrin.exe");
}

// A second start without a link hands nothing over: it raises the running
// login or main window and leaves.
[[noreturn]] void GiveWayToRunningInstance() {
    HWND window = FindWindowW(L"SOUIHOST", L"KESTRINLOGIN");
    if (!IsWindow(window)) {
        window = FindWindowW(L"SOUIHOST", L"KESTRIN_MAIN");
    }
    bool raised = false;
    if (window != nullptr) {
        ShowWindow(window, SW_RESTORE);
        raised = SetForegroundWindow(window) != FALSE;
    }
    if (raised) {
        Loglane::InfoLog("main: another Kestrin runs; its window raised to the foreground, leaving");
    } else {
        Loglane::InfoLog("main: another Kestrin runs; no window of it could be raised, leaving");
    }
    std::exit(0);
}

// Every language but Chinese gets the "lang_cn" table.
void InstallTranslation(SOUI::SApplication* app, SOUI::ITranslatorMgr* translator) {
    if (translator == nullptr || CUILanguage::GetInstance()->GetLangId() == 2052) {
        return;
    }
    pugi::xml_document table;
    SOUI::SAutoRefPtr<SOUI::ITranslator> language;
    if (!app->LoadXmlDocument(table, L"lang_cn", L"translator") ||
        !translator->CreateTranslator(reinterpret_cast<SOUI::ITranslator**>(&language)) || !language ||
        !language->Load(table.child("language"))) {
        Loglane::ErrorLog("main: the translation \"lang_cn\" cannot be read");
        return;
    }
    translator->InstallTranslator(language);
    // The application applies the language to every window's texts.
    app->SetTranslator(translator);
    Loglane::InfoLog("main: translation %s installed",
                     KesWin32::WideToUtf8(language->Name().c_str()).c_str());
}

int RunWindowLoop(SOUI::SApplication* app) {
    int loopResult = 0;
    for (;;) {
        InitEnvConfig(1);
        int loginResult = -1;
        {
            CLoginDlg loginDlg;
            // Owned by the window that is active now (none at the first
            // start), and centred on it.
            HWND owner = ::GetActiveWindow();
            loginDlg.Create(owner, 0, 0, 0, 0);
            loginDlg.SendMessage(WM_INITDIALOG, 0, 0);
            loginDlg.CenterWindow(owner);
            loginDlg.AnimateHostWindow(200, AW_CENTER);
            loopResult = app->Run(loginDlg.m_hWnd);
            loginResult = loginDlg.GetLoginResult();
            if (loginDlg.IsWindow()) {
                loginDlg.DestroyWindow();
            }
        }
        Loglane::InfoLog("main: login window closed with %d", loginResult);
        if (loginResult != 0) {
            break;
        }
        int logoutFlag = 0;
        {
            CMainDlg mainDlg;
            mainDlg.Create(nullptr, 0, 0, 0, 0);
            mainDlg.SendMessage(WM_INITDIALOG, 0, 0);
            mainDlg.CenterWindow();
            mainDlg.ShowWindow(SW_SHOWNORMAL);
            loopResult = app->Run(mainDlg.m_hWnd);
            logoutFlag = mainDlg.GetLogoutFlag();
            if (mainDlg.IsWindow()) {
                mainDlg.DestroyWindow();
            }
        }
        if (logoutFlag != 1) {
            break;
        }
    }
    return loopResult;
}

}  // namespace

bool HasRestartSwitch(const std::wstring& commandLine) {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(commandLine.c_str(), &count);
    bool found = false;
    for (int i = 1; arguments != nullptr && i < count; ++i) {
        if (std::wcscmp(arguments[i], L"restart") == 0) {
            found = true;
        }
    }
    LocalFree(arguments);
    return found;
}

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE /*hPrevInstance*/, LPWSTR /*lpCmdLine*/,
                    int /*nShowCmd*/) {
    const std::wstring commandLine = GetCommandLineW();
    if (!commandLine.empty()) {
        Loglane::InfoLog("%s", KesWin32::WideToUtf8(MaskCommandLineForLog(commandLine)).c_str());
    }
    if (StopAllClients()) {
        Loglane::InfoLog("main: --stop, the client programs ended");
        return 0;
    }
    CUILanguage::GetInstance()->Init();
    InitCrashReport();

    const bool cefProcess = HasCefProcessType(commandLine.c_str());
    if (HasRestartSwitch(commandLine)) {
        Sleep(1000);
        Loglane::InfoLog("Kestrin Restart!");
    } else {
        CLaunchParams* launch = CLaunchParams::GetInstance();
        if (!cefProcess) {
            launch->ParseCommandLine();
        }
        if (!IsFirstInstance(cefProcess)) {
            if (!launch->IsLinkPending()) {
                GiveWayToRunningInstance();
            }
            Loglane::InfoLog("main: a lesson link replaces the running Kestrin");
            launch->KillManagedProcesses();
            Loglane::InfoLog("main: the running Kestrin ended; this one goes on after 1000 ms");
            Sleep(1000);
        }
    }

    SetProcessDpiAwarenessWrapper();
    if (!cefProcess) {
        SControlCenter::Create();
    }
    static CKestrinBrowserProcessHost browserHost;
    KESTRIN::SetBrowserProcessHost(&browserHost);
    if (!InitCef()) {
        return 0;
    }
    if (SControlCenter::GetInstance() == nullptr) {
        Loglane::ErrorLog("main: \"--type=\" on the command line but no browser sub-process, nothing to run");
        return 0;
    }
    // The messages whose parameters are addresses or heap records of this
    // process: no other process may send them.
    KESTRIN::RegisterInProcessMessages();
    OleInitialize(nullptr);

    int loopResult = 0;
    {
        SOUI::SComMgr comMgr(L"imgdecoder-png");
        std::wstring folder = GetProgramFolder();
        if (folder.empty() || !SetCurrentDirectoryW(folder.c_str())) {
            Loglane::ErrorLog("main: cannot make the program's folder the current folder");
        }
        SOUI::SAutoRefPtr<SOUI::IRenderFactory> renderFactory;
        SOUI::SAutoRefPtr<SOUI::IImgDecoderFactory> imgDecoderFactory;
        comMgr.CreateRender_Skia(reinterpret_cast<SOUI::IObjRef**>(&renderFactory));
        comMgr.CreateImgDecoder(reinterpret_cast<SOUI::IObjRef**>(&imgDecoderFactory));
        SOUI::SAutoRefPtr<SOUI::ITranslatorMgr> translator;
        comMgr.CreateTranslator(reinterpret_cast<SOUI::IObjRef**>(&translator));
        if (renderFactory && imgDecoderFactory) {
            renderFactory->SetImgDecoderFactory(imgDecoderFactory);
        }
        SOUI::SApplication* theApp =
            new SOUI::SApplication(renderFactory, hInstance, L"SOUIHOST", SOUI::SObjectDefaultRegister());
        int scale = GetNormalizedUIScale();
        theApp->SetDefaultScale(scale);
        Loglane::InfoLog("******** kestrin-UI-scale-factor value:%d ********", scale);
        RegisterUIClasses(theApp);

        HMODULE sysResource = LoadLibraryW(L"soui-sys-resource.dll");
        if (sysResource != nullptr) {
            SOUI::SAutoRefPtr<SOUI::IResProvider> sysProvider;
            SOUI::CreateResProvider(SOUI::RES_PE, reinterpret_cast<SOUI::IObjRef**>(&sysProvider));
            if (sysProvider && sysProvider->Init(reinterpret_cast<WPARAM>(sysResource), 0)) {
                theApp->LoadSystemNamedResource(sysProvider);
            }
            FreeLibrary(sysResource);
        }
        SOUI::SAutoRefPtr<SOUI::IResProvider> resProvider;
        HMODULE resModule = LoadLibraryW(L"KesRes.dll");
        if (resModule != nullptr) {
            SOUI::CreateResProvider(SOUI::RES_PE, reinterpret_cast<SOUI::IObjRef**>(&resProvider));
            if (resProvider && resProvider->Init(reinterpret_cast<WPARAM>(resModule), 0)) {
                theApp->InitXmlNamedID(namedXmlID, kNamedXmlIDCount, TRUE);
                theApp->GetResProviderMgr()->AddResProvider(resProvider, L"uidef:xml_init");
            }
        }
        InstallTranslation(theApp, translator);
        pugi::xml_document boxDoc;
        if (theApp->LoadXmlDocument(boxDoc, L"XML_MESSAGEBOX", L"LAYOUT")) {
            SOUI::SetMsgTemplate(boxDoc.child("SOUI"));
        }
        pugi::xml_document menuDoc;
        if (theApp->LoadXmlDocument(menuDoc, L"menu_editmenu", L"SMENU")) {
            SOUI::SRicheditMenuDef::getSingleton().SetMenuXml(menuDoc.child("editmenu"));
        }
        SOUI::CSouiRealWndHandler* realWndHandler = new SOUI::CSouiRealWndHandler();
        theApp->SetRealWndHandler(realWndHandler);
        realWndHandler->Release();
        KESTRIN::SMsgLoopFactory* msgLoopFactory = new KESTRIN::SMsgLoopFactory();
        theApp->SetMsgLoopFactory(msgLoopFactory);
        msgLoopFactory->Release();

        BOOL dragFullWindows = TRUE;
        SystemParametersInfoW(SPI_GETDRAGFULLWINDOWS, 0, &dragFullWindows, 0);
        SystemParametersInfoW(SPI_SETDRAGFULLWINDOWS, 0, nullptr, SPIF_UPDATEINIFILE);

        loopResult = RunWindowLoop(theApp);

        SystemParametersInfoW(SPI_SETDRAGFULLWINDOWS, dragFullWindows, nullptr, SPIF_UPDATEINIFILE);
        ShutdownCef();
        if (SControlCenter* center = SControlCenter::GetInstance()) {
            center->Exit();
        }
        SControlCenter::Destroy();
        delete theApp;
    }
    OleUninitialize();
    if (g_hInstanceMutex != nullptr) {
        ReleaseMutex(g_hInstanceMutex);
        CloseHandle(g_hInstanceMutex);
        g_hInstanceMutex = nullptr;
    }
    Loglane::InfoLog("main::leave(%d)", loopResult);
    return loopResult;
}
