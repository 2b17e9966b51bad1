#include "CPluginInstallDlg.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <vector>

#include "CCodeBlockInstaller.h"
#include "CInstallHelper.h"
#include "CPluginManagerEx.h"
#include "CRobotInstaller.h"
#include "HttpRequest.h"
#include "KesClock.h"
#include "KesWideText.h"
#include "Loglane.h"
#include "MD5.h"
#include "PluginHeader.h"
#include "PluginInstallState.h"
#include "SApplication.h"
#include "SListView.h"
#include "SMessageBox.h"
#include "SPluginItemWnd.h"
#include "SevenZipExtractor.h"

namespace {

const UINT_PTR kRefreshTimer = 1001;
const UINT kRefreshPeriodMs = 300;
const int kMaxRunning = 3;
const uint64_t kInstallerFirstWaitMs = 1000;
const uint64_t kInstallerPollMs = 100;
const int kCompilerCode = 6;

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) {
        c = static_cast<wchar_t>(std::towlower(c));
    }
    return text;
}

bool IsWebAddress(const std::wstring& url) {
    std::wstring lower = Lower(url);
    return lower.compare(0, 7, L"http://") == 0 || lower.compare(0, 8, L"https://") == 0;
}

int DownloadProgress(int64_t total, int64_t now, const char* speed, void* userData) {
    auto* helper = static_cast<KESTRIN::CInstallHelper*>(userData);
    int percent = total > 0 ? static_cast<int>(now * 100 / total) : 0;
    helper->SetDownloadProgress(percent, now, total, KesWin32::Utf8ToWide(speed != nullptr ? speed : ""));
    return helper->IsRunning() ? 0 : 1;
}

}  // namespace

CPluginInstallDlg::CPluginInstallDlg(CPluginManagerEx* manager)
    : SOUI::SHostDialog(L"LAYOUT:XML_PLUGININSTALL"), m_pManager(manager) {
    if (m_pManager != nullptr) {
        m_pManager->SetInstaller(this);
    }
}

int CPluginInstallDlg::CRowAdapter::getCount() {
    return static_cast<int>(m_pDialog->GetHelpers().size());
}

void CPluginInstallDlg::CRowAdapter::getView(int position, SOUI::SWindow* pItem, pugi::xml_node xmlTemplate) {
    if (pItem == nullptr) {
        return;
    }
    if (pItem->GetChildrenCount() == 0) {
        pItem->CreateChildren(xmlTemplate);
    }
    std::vector<IInstallHelper*> helpers = m_pDialog->GetHelpers();
    if (position < 0 || position >= static_cast<int>(helpers.size())) {
        return;
    }
    auto* row = pItem->FindChildByName2<KESTRIN::SPluginItemWnd>(L"loadingWnd");
    auto* data = dynamic_cast<KESTRIN::CPluginItemData*>(helpers[position]);
    if (row != nullptr && data != nullptr) {
        row->SetItemData(data);
        row->Refresh();
    }
}

CPluginInstallDlg::~CPluginInstallDlg() {
    // The registration goes with the dialog: a later install request must
    // not reach a queue that is gone.
    if (m_pManager != nullptr) {
        m_pManager->ClearInstaller(this);
    }
    CancelAll();
    JoinInstallThreads();
    {
        std::lock_guard<std::mutex> guard(m_helpersLock);
        for (IInstallHelper* helper : m_helpers) {
            delete helper;
        }
        m_helpers.clear();
    }
    if (m_pAdapter != nullptr) {
        m_pAdapter->Release();
    }
}

void CPluginInstallDlg::SetPluginList(const std::set<int>* codes) {
    if (codes != nullptr) {
        m_codes = *codes;
    }
}

void CPluginInstallDlg::SetIdeModePluginCodes(const std::set<int>& codes) {
    m_ideCodes = codes;
}

std::vector<IInstallHelper*> CPluginInstallDlg::GetHelpers() {
    std::lock_guard<std::mutex> guard(m_helpersLock);
    return m_helpers;
}

void CPluginInstallDlg::LoadHelpers() {
    std::list<PluginHeader*> plugins;
    if (m_pManager != nullptr) {
        m_pManager->GetPluginList(plugins);
    }
    std::vector<IInstallHelper*> first;
    for (PluginHeader* plugin : plugins) {
        int code = plugin->GetPluginCode();
        if ((!m_codes.empty() && m_codes.count(code) == 0) || code == kCompilerCode) {
            continue;
        }
        IInstallHelper* helper = nullptr;
        if (CreateInstallHelper(plugin, &helper)) {
            first.push_back(helper);
        }
    }
    // The plug-ins of the coming IDE modes first; in each group the ones
    // still to install before the installed ones.
    std::vector<IInstallHelper*> second;
    if (!m_ideCodes.empty() && first.size() >= 2) {
        auto split = std::stable_partition(first.begin(), first.end(), [this](IInstallHelper* helper) {
            return m_ideCodes.count(helper->GetPluginCode()) != 0;
        });
        second.assign(split, first.end());
        first.erase(split, first.end());
    }
    auto readyLast = [](IInstallHelper* helper) { return !helper->IsReady(); };
    std::stable_partition(first.begin(), first.end(), readyLast);
    std::stable_partition(second.begin(), second.end(), readyLast);
    first.insert(first.end(), second.begin(), second.end());
    std::lock_guard<std::mutex> guard(m_helpersLock);
    m_helpers.insert(m_helpers.end(), first.begin(), first.end());
}

BOOL CPluginInstallDlg::OnInitDialog(HWND /*hFocus*/, LPARAM /*lParam*/) {
    LoadHelpers();
    if (auto* list = FindChildByName2<SOUI::SListView>(L"lsviewDownLoad")) {
        if (m_pAdapter == nullptr) {
            m_pAdapter = new CRowAdapter(this);
        }
        list->SetAdapter(m_pAdapter);
        list->SetFocus();
    }
    return 0;
}

bool CPluginInstallDlg::CreateInstallHelper(PluginHeader* plugin, IInstallHelper** helper) {
    if (helper == nullptr) {
        return false;
    }
    int code = plugin != nullptr ? plugin->GetPluginCode() : 0;
    if (code == 1) {
        *helper = new CCodeBlockInstaller(plugin, m_pManager);
    } else if (code == 3) {
        *helper = new CRobotInstaller(plugin, m_pManager);
    } else {
        *helper = new KESTRIN::CInstallHelper(plugin, m_pManager);
    }
    return true;
}

bool CPluginInstallDlg::ReleaseInstallHelper(IInstallHelper* helper) {
    if (helper == nullptr) {
        return false;
    }
    if (dynamic_cast<KESTRIN::CInstallHelper*>(helper) == nullptr) {
        return true;
    }
    delete helper;
    return true;
}

IInstallHelper* CPluginInstallDlg::FindInstallHelper(PluginHeader* plugin) {
    if (plugin == nullptr) {
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(m_helpersLock);
    for (IInstallHelper* helper : m_helpers) {
        if (helper->GetPluginCode() == plugin->GetPluginCode()) {
            return helper;
        }
    }
    return nullptr;
}

void CPluginInstallDlg::_StartTimer() {
    if (m_nTimer.load() != 0) {
        return;
    }
    m_nTimer = kRefreshTimer;
    if (IsWindow()) {
        SetTimer(kRefreshTimer, kRefreshPeriodMs);
    }
}

void CPluginInstallDlg::_StopTimer() {
    if (IsWindow()) {
        KillTimer(kRefreshTimer);
    }
    m_nTimer = 0;
}

void CPluginInstallDlg::EndPluginDialog(int code) {
    m_nEndCode = code;
    if (IsWindow()) {
        EndDialog(code);
    }
}

bool CPluginInstallDlg::StartInstall(IInstallHelper* helper) {
    ReportState(helper, PLUGIN_INSTALL_ACCEPTED);
    if (CountHelpers(true) > kMaxRunning - 1) {
        ReportState(helper, PLUGIN_INSTALL_WAITING);
        return false;
    }
    auto* installHelper = dynamic_cast<KESTRIN::CInstallHelper*>(helper);
    if (installHelper == nullptr) {
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(m_threadsLock);
        m_threads.emplace_back([this, installHelper] { _InstallRun(installHelper); });
    }
    _StartTimer();
    return true;
}

void CPluginInstallDlg::OnTimer(UINT_PTR timerId) {
    if (timerId != kRefreshTimer) {
        SetMsgHandled(FALSE);
        return;
    }
    if (CountAll() == 0) {
        _StopTimer();
        if (m_bClosing.load()) {
            JoinInstallThreads();
            EndPluginDialog(IDCANCEL);
        }
    } else if (m_bClosing.load()) {
        CancelAll();
    } else if (CountHelpers(false) > 0) {
        StartNextWaiting();
    }
    if (m_pAdapter != nullptr) {
        m_pAdapter->notifyDataSetChanged();
    }
}

void CPluginInstallDlg::OnBtnClose() {
    if (CountHelpers(true) > 0) {
        int answer = SOUI::SMessageBox(
            m_hWnd, SOUI::SApplication::ResolveText(L"@string/plginstall_tip_cancel").c_str(),
            SOUI::SApplication::ResolveText(L"@string/tip_common_header").c_str(), MB_OKCANCEL);
        if (answer != IDOK) {
            return;
        }
    }
    _Close();
}

void CPluginInstallDlg::_Close() {
    m_bClosing = true;
    if (m_nTimer.load() == 0) {
        JoinInstallThreads();
        EndPluginDialog(IDCANCEL);
    }
}

void CPluginInstallDlg::OnDestroy() {
    CancelAll();
    JoinInstallThreads();
    std::vector<IInstallHelper*> helpers;
    {
        std::lock_guard<std::mutex> guard(m_helpersLock);
        helpers.swap(m_helpers);
    }
    for (IInstallHelper* helper : helpers) {
        ReleaseInstallHelper(helper);
    }
    SetMsgHandled(FALSE);
}

void CPluginInstallDlg::JoinInstallThreads() {
    for (;;) {
        std::list<std::thread> threads;
        {
            std::lock_guard<std::mutex> guard(m_threadsLock);
            threads.swap(m_threads);
        }
        if (threads.empty()) {
            return;
        }
        for (std::thread& thread : threads) {
            if (thread.joinable()) {
                thread.join();
            }
        }
    }
}

void CPluginInstallDlg::_InstallRun(KESTRIN::CInstallHelper* helper) {
    PluginHeader* plugin = helper->GetPlugin();
    std::wstring path = GetPluginPackagePath(plugin);
    bool ok = DownLoadPlugin(helper, path);
    BeginInstall(helper);
    if (ok) {
        ok = BackUpPlugin(helper);
        if (ok) {
            ok = InstallPlugin(helper, path);
            if (!ok) {
                RecoverPlugin(helper);
            }
        }
    }
    if (!path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        DeleteFileW(path.c_str());
    }
    ClearBackUp(helper);
    EndInstall(helper, ok);
}

bool CPluginInstallDlg::DownLoadPlugin(KESTRIN::CInstallHelper* helper, const std::wstring& packagePath) {
    Loglane::InfoLog("CPluginInstallDlg::DownLoadPlugin begin\n");
    PluginHeader* plugin = helper->GetPlugin();
    if (plugin == nullptr) {
        return false;
    }
    ReportState(helper, PLUGIN_INSTALL_DOWNLOADING);
    CPluginServerInfo info = plugin->GetServerInfo();
    int code = -1;
    if (IsWebAddress(info.downloadUrl)) {
        code =
            CurlDownloadFile(KesWin32::WideToUtf8(info.downloadUrl), packagePath, helper, DownloadProgress);
    } else {
        Loglane::ErrorLog("CPluginInstallDlg::DownLoadPlugin not a web address");
    }
    if (code != 0 || GetFileAttributesW(packagePath.c_str()) == INVALID_FILE_ATTRIBUTES) {
        Loglane::InfoLog("CPluginInstallDlg::DownLoadPlugin download failed,code[%d]", code);
        // A cancelled download is no failure: the run ends as cancelled.
        if (helper->IsRunning()) {
            ReportState(helper, PLUGIN_INSTALL_FAILED);
        }
        return false;
    }
    Loglane::InfoLog("CPluginInstallDlg::DownLoadPlugin succeed!\n");
    ReportState(helper, PLUGIN_INSTALL_DOWNLOADED);
    // Nothing downloaded is installed without its digest.
    if (info.fileMd5.empty()) {
        Loglane::ErrorLog("CPluginInstallDlg::DownLoadPlugin no md5, refused\n");
        return false;
    }
    std::wstring digest;
    MD5::GetFileMD5(packagePath, digest);
    if (Lower(digest) != Lower(info.fileMd5)) {
        Loglane::InfoLog("CPluginInstallDlg::DownLoadPlugin md5 error!\n");
        return false;
    }
    return true;
}

void CPluginInstallDlg::BeginInstall(KESTRIN::CInstallHelper* helper) {
    ReportState(helper, PLUGIN_INSTALL_WAITING);
    {
        std::unique_lock<std::mutex> lock(m_gateLock);
        if (m_bGateMade) {
            m_gateOpened.wait(lock, [this] { return m_bGateOpen; });
        } else {
            m_bGateMade = true;
        }
    }
    ReportState(helper, PLUGIN_INSTALL_INSTALLING);
}

void CPluginInstallDlg::EndInstall(KESTRIN::CInstallHelper* helper, bool ok) {
    {
        std::lock_guard<std::mutex> lock(m_gateLock);
        m_bGateOpen = true;
    }
    m_gateOpened.notify_all();
    if (helper->IsRunning()) {
        ReportState(helper, ok ? PLUGIN_INSTALL_SUCCEEDED : PLUGIN_INSTALL_FAILED);
    } else {
        ReportState(helper, PLUGIN_INSTALL_CANCELLED);
    }
}

bool CPluginInstallDlg::BackUpPlugin(KESTRIN::CInstallHelper* helper) {
    Loglane::InfoLog("CPluginInstallDlg::BackUpPlugin begin!\n");
    if (helper->BackUp()) {
        return true;
    }
    Loglane::InfoLog("CPluginInstallDlg::BackUpPlugin failed!\n");
    ReportState(helper, PLUGIN_INSTALL_FAILED);
    return false;
}

bool CPluginInstallDlg::RecoverPlugin(KESTRIN::CInstallHelper* helper) {
    Loglane::InfoLog("CPluginInstallDlg::RecoverPlugin begin!\n");
    if (helper->Recover()) {
        return true;
    }
    Loglane::InfoLog("CPluginInstallDlg::RecoverPlugin failed!\n");
    ReportState(helper, PLUGIN_INSTALL_FAILED);
    return false;
}

bool CPluginInstallDlg::ClearBackUp(KESTRIN::CInstallHelper* helper) {
    Loglane::InfoLog("CPluginInstallDlg::ClearBackUp!\n");
    return helper->ClearBackUp();
}

bool CPluginInstallDlg::InstallPlugin(KESTRIN::CInstallHelper* helper, const std::wstring& packagePath) {
    Loglane::InfoLog("CPluginInstallDlg::InstallPlugin begin\n");
    bool handled = false;
    int custom = helper->CustomInstall(packagePath, handled);
    if (handled) {
        return custom == PLUGIN_INSTALL_SUCCEEDED;
    }
    PluginHeader* plugin = helper->GetPlugin();
    int fileType = plugin->GetServerInfo().fileType;
    if (fileType == 1) {
        std::wstring commandLine = plugin->MakeInstallCmdLine(packagePath.c_str());
        if (!RunProcess(commandLine, nullptr, true, true, nullptr)) {
            Loglane::InfoLog("CPluginInstallDlg::InstallPlugin open install file failed\n");
            return false;
        }
        // Installers may hand over to another process and exit: the run
        // waits for the tool to be there, or for a cancel.
        plugin->SetInstallFlag(1);
        KesClock::SleepMs(kInstallerFirstWaitMs);
        while (helper->IsRunning() && !plugin->IsInstalled()) {
            KesClock::SleepMs(kInstallerPollMs);
        }
        plugin->SetInstallFlag(0);
        if (!helper->IsRunning() && !plugin->IsInstalled()) {
            Loglane::InfoLog("install file canceled!\n");
            return false;
        }
    } else if (fileType == 2 || fileType == 3) {
        std::wstring folder = plugin->GetInstallFolder();
        // A tool whose folder is not known (nothing found on the machine)
        // has nowhere to unpack: an empty or relative folder would put the
        // package at the root of the file system or wherever the client runs.
        if (folder.empty() || !std::filesystem::path(KesWin32::WideToUtf8(folder)).is_absolute()) {
            Loglane::ErrorLog("CPluginInstallDlg::InstallPlugin no install folder for plug-in %d\n",
                              plugin->GetPluginCode());
            return false;
        }
        SevenZip::SevenZipExtractor extractor;
        extractor.SetArchivePath(packagePath);
        extractor.SetCompressionLevel(1);
        Loglane::InfoLog("intall path[%s]\n", KesWin32::WideToUtf8(folder).c_str());
        int result = extractor.ExtractArchive(folder, helper, nullptr);
        if (result != 0) {
            Loglane::InfoLog("CPluginInstallDlg::InstallPlugin decompress 7z to dir failed, code[%d]\n",
                             result);
            return false;
        }
    } else {
        // A package of no known type installs nothing: it must not count as
        // installed.
        Loglane::InfoLog("CPluginInstallDlg::InstallPlugin unknown package type %d\n", fileType);
        return false;
    }
    Loglane::InfoLog("install file success!\n");
    return true;
}

bool CPluginInstallDlg::RunProcess(const std::wstring& commandLine, PROCESS_INFORMATION* information,
                                   bool showWindow, bool closeHandles, const wchar_t* workingFolder) {
    if (commandLine.empty()) {
        return false;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    if (!showWindow) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
    }
    std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
    writable.push_back(L'\0');
    PROCESS_INFORMATION local{};
    PROCESS_INFORMATION* target = information != nullptr ? information : &local;
    BOOL started = CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  workingFolder, &startup, target);
    if (started && (closeHandles || information == nullptr)) {
        CloseHandle(target->hProcess);
        CloseHandle(target->hThread);
        target->hProcess = nullptr;
        target->hThread = nullptr;
    }
    return started != FALSE;
}
