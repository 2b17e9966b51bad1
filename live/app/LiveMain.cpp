#include "LiveMain.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <pugixml.hpp>

#include "AgoraEventMessages.h"
#include "CExcitationDataManager.h"
#include "CLiveDlg.h"
#include "CSouiRealWndHandler.h"
#include "CUILanguage.h"
#include "CefProcess.h"
#include "EnvConfig.h"
#include "IBrowserProcessHost.h"
#include "InProcessMessages.h"
#include "LiveMessages.h"
#include "Loglane.h"
#include "NamedXmlID.h"
#include "RegisterLiveUiClasses.h"
#include "SApplication.h"
#include "SComMgr.h"
#include "SControlCenter.h"
#include "SMessageBox.h"
#include "SMsgLoopFactory.h"
#include "SNotifyCenter.h"
#include "SRicheditMenuDef.h"
#include "StringHelper.h"
#include "SystemHelper.h"

namespace {

// Ends a lesson process whose start-up cannot go on: the composition root's
// worker threads are stopped first, then the process ends with the code.
[[noreturn]] void StopStartup(int exitCode) {
    // Destroying the composition root also gives back the power settings
    // that its device logic took (the live window's reset never comes).
    SControlCenter::Destroy();
    Loglane::ErrorLog("main::leave (start-up stopped, exit code %d)", exitCode);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exitCode));
    std::_Exit(exitCode);
}

// What the browser's start-up reads of this program.
class CLiveBrowserProcessHost : public KESTRIN::IBrowserProcessHost {
public:
    int GetUILanguageId() override { return CUILanguage::GetInstance()->GetLangId(); }
    bool IsLogicalScreenLargerThan(int64_t pixels) override { return ::IsLogicalScreenLargerThan(pixels); }
    double GetFitScaleFactor(int64_t pixels) override { return ::GetFitScaleFactor(pixels); }
    bool IsWebglCompatible() override { return ::IsWebglCompatible(); }
};

}  // namespace

bool HasLessonStartFlag(const wchar_t* cmdLine) {
    return cmdLine != nullptr && wcsstr(cmdLine, L"mainstartup") != nullptr;
}

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE /*hPrevInstance*/, LPWSTR lpCmdLine, int /*nShowCmd*/) {
    InitCrashReport();
    CUILanguage::GetInstance()->Init();
    if (lpCmdLine != nullptr) {
        // The whole line, with its credentials masked.
        Loglane::InfoLog("%s", UnicodeToUtf8(MaskCommandLineForLog(lpCmdLine)).c_str());
    }

    std::wstring lessonCopy = lpCmdLine != nullptr ? lpCmdLine : L"";
    std::wstring cefCopy = lessonCopy;
    bool isLessonStart = HasLessonStartFlag(lessonCopy.c_str());
    bool isCefProcess = HasCefProcessType(cefCopy.c_str());
    if (isLessonStart && !isCefProcess)
        Loglane::InfoLog("Join step: start");
    if (!isLessonStart && !isCefProcess) {
        exit(0);
    }

    SetProcessDpiAwarenessWrapper();

    if (!isCefProcess) {
        SControlCenter::Create(lpCmdLine);
    }
    static CLiveBrowserProcessHost browserHost;
    KESTRIN::SetBrowserProcessHost(&browserHost);
    if (!InitCef()) {
        return 0;
    }
    if (SControlCenter::GetInstance() == nullptr) {
        // A browser switch that the browser did not take as its own: there
        // is no lesson to run in this process.
        Loglane::ErrorLog("main: \"--type=\" on the command line but no browser sub-process, nothing to run");
        return 0;
    }

    Loglane::InfoLog("main::enter");
    // The messages that the media and signalling threads, the REST worker,
    // the rewards model and the pages post to the live window carry heap
    // records: only this process may send them, so that no other process can
    // have a pointer of its choosing freed here.
    static_assert(kAgoraEventFirst == KESTRIN::kMediaEventMessageFirst &&
                      kAgoraEventLast == KESTRIN::kMediaEventMessageLast,
                  "the media engine's events are in the in-process list");
    KESTRIN::RegisterInProcessMessages();
    InitEnvConfig(SControlCenter::GetInstance()->GetDataCenter()->GetOnlineFlag());
    OleInitialize(nullptr);

    SOUI::SComMgr comMgr(L"imgdecoder-png");
    // The render and decoder libraries are found relative to the program's
    // folder.
    std::wstring folder = GetProgramFolder();
    if (folder.empty() || !SetCurrentDirectoryW(folder.c_str())) {
        Loglane::ErrorLog("main: cannot make the program's folder the current folder (error %u)",
                          static_cast<unsigned>(GetLastError()));
    }

    SOUI::SAutoRefPtr<SOUI::IRenderFactory> renderFactory;
    SOUI::SAutoRefPtr<SOUI::IImgDecoderFactory> imgDecoderFactory;
    BOOL renderMade = comMgr.CreateRender_Skia(reinterpret_cast<SOUI::IObjRef**>(&renderFactory));
    BOOL decoderMade = comMgr.CreateImgDecoder(reinterpret_cast<SOUI::IObjRef**>(&imgDecoderFactory));
    if (!renderMade || !decoderMade || !renderFactory || !imgDecoderFactory) {
        Loglane::ErrorLog(
            "main: cannot create the render factory (\"render-skia.dll\") or the image decoder (\"%s\")",
            UnicodeToUtf8(comMgr.GetImgDecoderName().c_str()).c_str());
        StopStartup(KESLIVE_EXIT_NO_RENDER);
    }
    renderFactory->SetImgDecoderFactory(imgDecoderFactory);

    SOUI::SApplication* theApp =
        new SOUI::SApplication(renderFactory, hInstance, L"SOUIHOST", SOUI::SObjectDefaultRegister());
    int scale = GetNormalizedUIScale();
    theApp->SetDefaultScale(scale);
    Loglane::InfoLog("******** kestrinlive-UI-scale-factor value:%d ********", scale);
    RegisterLiveUiClasses(theApp);

    HMODULE sysResource = LoadLibraryW(L"soui-sys-resource.dll");
    if (sysResource != nullptr) {
        SOUI::SAutoRefPtr<SOUI::IResProvider> sysProvider;
        SOUI::CreateResProvider(SOUI::RES_PE, reinterpret_cast<SOUI::IObjRef**>(&sysProvider));
        if (sysProvider && sysProvider->Init(reinterpret_cast<WPARAM>(sysResource), 0)) {
            theApp->LoadSystemNamedResource(sysProvider);
        }
        FreeLibrary(sysResource);
    }

    // The program's resources: without them no window has a layout, so the
    // start stops here rather than running a lesson nobody can see.
    SOUI::SAutoRefPtr<SOUI::IResProvider> resProvider;
    HMODULE resModule = LoadLibraryW(L"KesRes.dll");
    if (resModule != nullptr) {
        SOUI::CreateResProvider(SOUI::RES_PE, reinterpret_cast<SOUI::IObjRef**>(&resProvider));
        if (resProvider && !resProvider->Init(reinterpret_cast<WPARAM>(resModule), 0)) {
            resProvider = nullptr;
        }
    }
    if (!resProvider) {
        Loglane::ErrorLog("main: cannot load the resource library \"KesRes.dll\"%s",
                          resModule != nullptr ? " (its resources cannot be read)" : "");
        delete theApp;
        StopStartup(KESLIVE_EXIT_NO_RESOURCES);
    }

    theApp->InitXmlNamedID(namedXmlID, kNamedXmlIDCount, TRUE);
    theApp->GetResProviderMgr()->AddResProvider(resProvider, L"uidef:xml_init");

    pugi::xml_document xmlDoc;
    if (theApp->LoadXmlDocument(xmlDoc, L"XML_MESSAGEBOX", L"LAYOUT")) {
        SOUI::SetMsgTemplate(xmlDoc.child("SOUI"));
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

    SOUI::SNotifyCenter* notifyCenter = new SOUI::SNotifyCenter();

    CExcitationDataManager::Create();
    CExcitationDataManager::GetInstance()->Init();

    int loopResult = 0;
    {
        CLiveDlg liveDlg;
        liveDlg.Create(GetDesktopWindow(), 0, 0, 0, 0);
        liveDlg.SendMessage(WM_INITDIALOG, 0, 0);
        loopResult = theApp->Run(liveDlg.m_hWnd);
        (void)loopResult;

        CExcitationDataManager::GetInstance()->ClearItemsDataObservers();
    }
    delete notifyCenter;
    SControlCenter::Destroy();
    delete theApp;
    Loglane::InfoLog("main::leave");
    TerminateProcess(GetCurrentProcess(), KESLIVE_EXIT_NORMAL);
    return KESLIVE_EXIT_NORMAL;
}
