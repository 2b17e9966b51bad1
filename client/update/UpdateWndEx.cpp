#include "UpdateWndEx.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <system_error>

#include "CAppPaths.h"
#include "CConfigIni.h"
#include "CDataCenter.h"
#include "CLoginLogic.h"
#include "EnvConfig.h"
#include "HttpRequest.h"
#include "KesWideText.h"
#include "Loglane.h"
#include "MD5.h"
#include "SApplication.h"
#include "SControlCenter.h"
#include "SMessageBox.h"
#include "SProgress.h"
#include "ShellApi.h"

namespace fs = std::filesystem;

namespace {

const wchar_t kInstallerName[] = L"kestrin_client_mainupdate.exe";

std::wstring Text(const wchar_t* name) {
    return SOUI::SApplication::ResolveText(name).c_str();
}

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) {
        c = static_cast<wchar_t>(std::towlower(c));
    }
    return text;
}

bool IsWebUrl(const std::wstring& url) {
    std::wstring lower = Lower(url);
    return lower.compare(0, 7, L"http://") == 0 || lower.compare(0, 8, L"https://") == 0;
}

// The host of an absolute URL, lower-cased, without user, port or path.
std::string HostOf(const std::string& url) {
    size_t start = url.find("://");
    if (start == std::string::npos) {
        return std::string();
    }
    start += 3;
    size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t at = authority.rfind('@');
    if (at != std::string::npos) {
        authority = authority.substr(at + 1);
    }
    std::string host;
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        host = authority.substr(0, close == std::string::npos ? std::string::npos : close + 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return host;
}

bool FileExists(const std::wstring& path) {
    std::error_code error;
    return fs::exists(fs::path(KesWin32::WideToUtf8(path)), error);
}

}  // namespace

UpdateWndEx::UpdateWndEx() : SOUI::SHostDialog(L"LAYOUT:xml_progress") {}

UpdateWndEx::~UpdateWndEx() {
    _StopWorker();
}

std::wstring UpdateWndEx::GetInstallerPath() {
    // Without a download folder of this user's own there is no path, and the
    // download fails: never a bare name in whatever the current folder is.
    std::wstring folder = CAppPaths::GetInstance().GetDownloadDir();
    return folder.empty() ? std::wstring() : folder + kInstallerName;
}

BOOL UpdateWndEx::OnInitDialog(HWND /*hFocus*/, LPARAM /*lParam*/) {
    m_pProgress = FindChildByName2<SOUI::SProgress>(L"dwnprogress");
    if (m_pProgress != nullptr) {
        m_pProgress->SetRange(0, 100);
    }
    m_pRecvPercent = FindChildByName(L"recvpercent");
    m_pDesInfo = FindChildByName(L"desInfo");
    SetDownloadProgress(0, 0, 0, std::wstring());

    if (SControlCenter* center = SControlCenter::GetInstance()) {
        m_offer = center->GetDataCenter()->GetVersionCheck();
        m_nRole = center->GetLoginLogic()->GetRole();
    }
    m_strApiBaseUrl = g_EnvConfig.strApiBaseUrl;
    m_nRunning = 1;
    m_worker = std::thread(&UpdateWndEx::UpdateThread, this);
    SetTimer(kRefreshTimer, kRefreshPeriodMs);
    return TRUE;
}

void UpdateWndEx::UpdateThread() {
    _DeleteLastInstaller();
    std::wstring path = GetInstallerPath();
    if (DownLoadFile(path)) {
        InstallFile(path);
    }
    m_nRunning = 0;
}

void UpdateWndEx::_DeleteLastInstaller() {
    SControlCenter* center = SControlCenter::GetInstance();
    std::shared_ptr<CConfigIni> config = center != nullptr ? center->GetLoginLogic()->GetConfig() : nullptr;
    if (!config) {
        return;
    }
    std::wstring last = config->GetLastUpdateFile();
    if (last.empty()) {
        return;
    }
    // The key is in a file that every copy of the client reads: it may name
    // any file of the user. Only the one installer an update writes, in the
    // download folder itself, is ours to delete.
    std::error_code error;
    fs::path file(KesWin32::WideToUtf8(last));
    fs::path folder(KesWin32::WideToUtf8(CAppPaths::GetInstance().GetDownloadDir()));
    fs::file_status status = fs::symlink_status(file, error);
    if (error || !fs::is_regular_file(status) || !file.is_absolute()) {
        if (!error) {
            Loglane::InfoLog("UpdateWndEx::UpdateThread last installer is no regular file, kept\n");
        }
        return;
    }
    fs::path parent = fs::weakly_canonical(file.lexically_normal().parent_path(), error);
    fs::path downloads = fs::canonical(folder, error);
    if (error || parent != downloads) {
        Loglane::InfoLog("UpdateWndEx::UpdateThread last installer outside the download folder, kept\n");
        return;
    }
    fs::remove(file, error);
}

bool UpdateWndEx::DownLoadFile(const std::wstring& path) {
    Loglane::InfoLog("UpdateWndEx::DownLoadFile begin\n");
    if (!IsWebUrl(m_offer.url)) {
        Loglane::InfoLog("UpdateWndEx::DownLoadFile download failed\n");
        return false;
    }
    CurlDownloadControl control;
    control.cancel = &m_bCancel;
    control.webOnly = true;
    int result = CurlDownloadFileEx(KesWin32::WideToUtf8(m_offer.url), path, this,
                                    &UpdateWndEx::OnDownloadProgress, control);
    if (!FileExists(path)) {
        Loglane::InfoLog("UpdateWndEx::DownLoadFile download failed\n");
        return false;
    }
    if (result == 42) {
        Loglane::InfoLog("UpdateWndEx::DownLoadFile user canceled\n");
        return false;
    }
    Loglane::InfoLog("UpdateWndEx::DownLoadFile end\n");
    m_strEffectiveUrl = control.effectiveUrl;
    m_bVerifiedTls = control.verifiedTls;
    return result == 0;
}

int UpdateWndEx::OnDownloadProgress(int64_t total, int64_t done, const char* speed, void* dialog) {
    UpdateWndEx* self = static_cast<UpdateWndEx*>(dialog);
    int percent =
        total > 0 ? static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * 100.0) : 0;
    self->SetDownloadProgress(percent, done, total, KesWin32::Utf8ToWide(speed != nullptr ? speed : ""));
    return self->IsCancelled() ? 1 : 0;
}

bool UpdateWndEx::_CameFromApiHostOverTls() const {
    std::string apiHost = HostOf(m_strApiBaseUrl);
    return m_bVerifiedTls && !apiHost.empty() && HostOf(m_strEffectiveUrl) == apiHost;
}

bool UpdateWndEx::InstallFile(const std::wstring& path) {
    Loglane::InfoLog("UpdateWndEx::InstallFile begin\n");
    std::wstring digest;
    MD5::GetFileMD5(path, digest);
    digest = Lower(digest);
    std::wstring expected = Lower(m_offer.MD5);

    // A digest that is given must match, whoever logs in. Only a teacher's
    // offer may come without one, and then only from our own API host over
    // verified https.
    bool accepted = false;
    if (!expected.empty()) {
        accepted = !digest.empty() && digest == expected;
    } else if (m_nRole != 0 && _CameFromApiHostOverTls()) {
        accepted = true;
    }

    if (accepted) {
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOCLOSEPROCESS;
        info.lpFile = path.c_str();
        info.lpParameters = L"";
        info.lpDirectory = L"";
        info.nShow = SW_SHOWNORMAL;
        if (ShellExecuteExW(&info)) {
            // The installer runs on its own: nobody waits on it.
            if (info.hProcess != nullptr) {
                CloseHandle(info.hProcess);
            }
            SControlCenter* center = SControlCenter::GetInstance();
            CLoginLogic* login = center != nullptr ? center->GetLoginLogic() : nullptr;
            if (login != nullptr && login->GetConfig()) {
                login->GetConfig()->SetLastUpdateFile(path);
                login->SaveConfig();
            }
            return true;
        }
        Loglane::InfoLog("UpdateWndEx::InstallFile failed file can't open\n");
    } else {
        if (expected.empty()) {
            Loglane::InfoLog("UpdateWndEx::InstallFile failed no md5\n");
        } else {
            Loglane::InfoLog("UpdateWndEx::InstallFile failed md5 not match\n");
        }
        std::error_code error;
        fs::remove(fs::path(KesWin32::WideToUtf8(path)), error);
    }
    m_bFailed = true;
    return false;
}

void UpdateWndEx::OnTimer(UINT_PTR timerId) {
    if (timerId != kRefreshTimer) {
        SetMsgHandled(FALSE);
        return;
    }
    if (m_nRunning.load() == 0) {
        KillTimer(kRefreshTimer);
        if (m_worker.joinable()) {
            m_worker.join();
        }
        if (m_bFailed.exchange(false)) {
            SOUI::SMessageBox(nullptr, Text(L"@string/update_error_failed").c_str(),
                              Text(L"@string/tip_common_header").c_str(), MB_OK);
        }
        EndDialog(2);
    }
    RefreshProgress();
}

void UpdateWndEx::RefreshProgress() {
    Snapshot data = GetSnapshot();
    if (m_pProgress != nullptr) {
        m_pProgress->SetValue(data.percent);
    }
    if (m_pDesInfo != nullptr) {
        m_pDesInfo->SetWindowText(data.sizeText.c_str());
    }
    if (m_pRecvPercent != nullptr) {
        m_pRecvPercent->SetWindowText(data.percentText.c_str());
    }
}

void UpdateWndEx::OnCancel() {
    const wchar_t* question = nullptr;
    if (m_offer.kind == 1) {
        question = L"@string/msgbox_cancelUpdate_tip";
    } else if (m_offer.kind == 2) {
        question = L"@string/msgbox_cancelUpdate_force";
    }
    if (question != nullptr &&
        SOUI::SMessageBox(m_hWnd, Text(question).c_str(), Text(L"@string/tip_common_header").c_str(),
                          MB_OKCANCEL) != IDOK) {
        return;
    }
    if (m_pDesInfo != nullptr) {
        m_pDesInfo->SetWindowText(Text(L"@string/update_tip_cancel").c_str());
    }
    m_bCancel = true;
}

void UpdateWndEx::OnClose() {
    _StopWorker();
    KillTimer(kRefreshTimer);
    EndDialog(2);
}

void UpdateWndEx::OnDestroy() {
    _StopWorker();
    SetMsgHandled(FALSE);
}

void UpdateWndEx::_StopWorker() {
    m_bCancel = true;
    if (m_worker.joinable()) {
        m_worker.join();
    }
}
