// The texts that name a log upload and the start of the log uploader
// "LogCarrier.exe" beside the client. One per process. The REST client sets
// the log parameter, user key and prefix from a transfer worker while the
// user-interface thread reads them, so every field is read and written under
// one lock and the getters return copies.
#pragma once

#include <windows.h>

#include <ctime>
#include <mutex>
#include <string>

class CLogUpLoadLauncher {
public:
    static CLogUpLoadLauncher* GetInstance();

    void SetLogParam(const std::wstring& logParam);
    std::wstring GetLogParam();
    void SetUserKey(const std::wstring& userKey);
    std::wstring GetUserKey();
    void SetUserName(const std::wstring& userName);
    std::wstring GetUserName();
    void SetNotifyMode(int mode);
    int GetNotifyMode();
    void SetNotifyWnd(HWND window);
    HWND GetNotifyWnd();
    void SetLogPrefix(const std::wstring& logPrefix);
    std::wstring GetLogPrefix();
    void SetUserSecret(const std::wstring& userSecret);
    std::wstring GetUserSecret();

    // The main client's login signature: lower-case MD5 text of the user
    // secret (UTF-8) followed by md5(first + md5(md5(second))).
    void MakeLoginSignature(const std::string& first, const std::string& second);
    std::string GetLoginSignature();

    // Starts the uploader with "LogName|<log name>LogParam|<log param>"; name
    // is empty for the teacher's own upload and the teacher's key for a
    // student's. Returns at once; a missing uploader does nothing.
    void StartLogUpLoad(const std::wstring& name);

    // The log name for `name` at the local time `now`: the prefix, the name,
    // the user name and the user key, each kept to safe file-name
    // characters, and "%04d_%02d_%02d_%02d_%02d_%02d".
    std::wstring MakeLogName(const std::wstring& name, const std::tm& now);

private:
    CLogUpLoadLauncher();

    std::mutex m_lock;
    std::wstring m_logParam;
    std::wstring m_userKey;
    std::wstring m_userName;
    int m_notifyMode;
    HWND m_notifyWnd;
    std::wstring m_logPrefix;
    std::wstring m_userSecret;
    std::string m_loginSignature;
};
