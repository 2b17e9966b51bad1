#include "CLogUpLoadLauncher.h"

#include "FileHelper.h"
#include "Loglane.h"
#include "SafeFileName.h"
#include "StringHelper.h"

#include <algorithm>
#include <cctype>
#include <cwchar>
#include <filesystem>
#include <vector>

namespace {

std::string LowerMd5(const std::string& text) {
    std::string digest = GetStringMD5(text);
    std::transform(digest.begin(), digest.end(), digest.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return digest;
}

std::wstring ClientFolder() {
    wchar_t path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH - 1);
    std::wstring folder(path, std::min<DWORD>(length, MAX_PATH - 1));
    size_t cut = folder.find_last_of(L"\\/");
    return cut == std::wstring::npos ? std::wstring() : folder.substr(0, cut);
}

}  // namespace

CLogUpLoadLauncher* CLogUpLoadLauncher::GetInstance() {
    // Lives until the process ends.
    static CLogUpLoadLauncher* instance = new CLogUpLoadLauncher();
    return instance;
}

CLogUpLoadLauncher::CLogUpLoadLauncher() : m_notifyMode(0), m_notifyWnd(nullptr) {}

void CLogUpLoadLauncher::SetLogParam(const std::wstring& logParam) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_logParam = logParam;
}

std::wstring CLogUpLoadLauncher::GetLogParam() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_logParam;
}

void CLogUpLoadLauncher::SetUserKey(const std::wstring& userKey) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_userKey = userKey;
}

std::wstring CLogUpLoadLauncher::GetUserKey() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_userKey;
}

void CLogUpLoadLauncher::SetUserName(const std::wstring& userName) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_userName = userName;
}

std::wstring CLogUpLoadLauncher::GetUserName() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_userName;
}

void CLogUpLoadLauncher::SetNotifyMode(int mode) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_notifyMode = mode;
}

int CLogUpLoadLauncher::GetNotifyMode() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_notifyMode;
}

void CLogUpLoadLauncher::SetNotifyWnd(HWND window) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_notifyWnd = window;
}

HWND CLogUpLoadLauncher::GetNotifyWnd() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_notifyWnd;
}

void CLogUpLoadLauncher::SetLogPrefix(const std::wstring& logPrefix) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_logPrefix = logPrefix;
}

std::wstring CLogUpLoadLauncher::GetLogPrefix() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_logPrefix;
}

void CLogUpLoadLauncher::SetUserSecret(const std::wstring& userSecret) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_userSecret = userSecret;
}

std::wstring CLogUpLoadLauncher::GetUserSecret() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_userSecret;
}

void CLogUpLoadLauncher::MakeLoginSignature(const std::string& first, const std::string& second) {
    std::string secret = UnicodeToUtf8(GetUserSecret());
    std::string d1 = LowerMd5(second);
    std::string d2 = LowerMd5(d1);
    std::string d3 = LowerMd5(first + d2);
    std::string signature = LowerMd5(secret + d3);
    std::lock_guard<std::mutex> guard(m_lock);
    m_loginSignature = signature;
}

std::string CLogUpLoadLauncher::GetLoginSignature() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_loginSignature;
}

std::wstring CLogUpLoadLauncher::MakeLogName(const std::wstring& name, const std::tm& now) {
    std::wstring prefix = MakeSafeFileName(GetLogPrefix());
    std::wstring userName = MakeSafeFileName(GetUserName());
    std::wstring userKey = MakeSafeFileName(GetUserKey());
    std::wstring safeName = MakeSafeFileName(name);
    wchar_t stamp[64] = {};
    swprintf(stamp, sizeof(stamp) / sizeof(stamp[0]), L"%04d_%02d_%02d_%02d_%02d_%02d", now.tm_year + 1900,
             now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
    std::wstring logName = prefix.empty() ? std::wstring() : prefix + L"_";
    std::wstring userPart = userName.empty() ? std::wstring() : userName + L"_";
    if (!name.empty()) {
        logName += safeName + L"_" + userPart + userKey + L"_" + stamp;
    } else {
        logName += userKey + L"_" + userPart + stamp;
    }
    return logName;
}

void CLogUpLoadLauncher::StartLogUpLoad(const std::wstring& name) {
    std::filesystem::path program = std::filesystem::path(ClientFolder()) / L"LogCarrier" / L"LogCarrier.exe";
    std::time_t seconds = std::time(nullptr);
    std::tm now{};
    localtime_r(&seconds, &now);
    std::wstring commandLine = L"LogName|" + MakeLogName(name, now) + L"LogParam|" + GetLogParam();
    // The uploader's Windows name has a file name of its own on this platform.
    if (!FileExists(KesWin32::MapFileName(program.wstring()))) {
        Loglane::InfoLog("CLogUpLoadLauncher::StartLogUpLoad: no uploader beside the client");
        return;
    }
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.wstring().c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
        Loglane::InfoLog("CLogUpLoadLauncher::StartLogUpLoad: the uploader did not start [%d]",
                         static_cast<int>(GetLastError()));
        return;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}
