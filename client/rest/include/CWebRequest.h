// The main client's REST client: one operation per API path that the main
// client uses. Each builds its path, header text and body, and posts them to
// the upload pool's REST worker (kind 8, one retry, duplicates dropped) with
// an empty response buffer; the pool's notices fill the buffer, and the
// finished answer goes to the operation's parser on that worker.
#pragma once

#include <cstdint>
#include <string>

#include "CAnswerBuffers.h"
#include "RequestBase.h"

class CDataBase;
struct WebParserEntry;

class CWebRequest : public RequestBase {
public:
    CWebRequest();
    // Frees the buffers of requests the pool dropped without a word. The
    // pool must be shut down first.
    ~CWebRequest() override;
    CWebRequest(const CWebRequest&) = delete;
    CWebRequest& operator=(const CWebRequest&) = delete;

    // "<contentTypeLine>||token:<token>||secret:<secret>||os:1||version:<version>".
    static std::string BuildAuthHeader(const char* contentTypeLine);
    // "Content-Type:application/json;charset=UTF-8", then "||" and `extra`
    // when it is not empty.
    static std::string BuildTeacherHeader(const std::string& extra);

    // The API address: setting "ApiScheme" (default "https"), "://" and the
    // environment's API host; the scheme's port. The base URL of the
    // teacher paths follows the same scheme (EnvConfig).
    static std::string GetApiUrl();
    static uint16_t GetApiPort();

    void RequestUserSecret();
    void Request_Login(const wchar_t* phone);
    void Request_TokenLogin(const wchar_t* token, const wchar_t* secret);
    void Request_AutoLogin(int role, const CDataBase* data);
    void Request_TeacherLogin(const wchar_t* phone, const wchar_t* pass);
    void Request_TeacherValidateLogin(const char* token);
    void Request_VersionUpdate(const wchar_t* loginName, int role, const CDataBase* data);
    void Request_TeacherCheckVersion(const char* version, const char* token);
    void Request_GetOssConfig(const wchar_t* uid, int role, const CDataBase* data);
    void Request_GetSpeechRecConfig(const wchar_t* uid, int role, const CDataBase* data);
    void Request_GetFaceRecConfig(const wchar_t* uid, int role, const CDataBase* data);
    void Request_DeviceCheckReport(const wchar_t* uid, const char* report, int role, const CDataBase* data);
    void CompleteDeviceTest(const wchar_t* uid, int role, const CDataBase* data);
    void Logout(int quitType, int role, const CDataBase* data);

    // Pool notices on its worker: user1 the parser entry, user2 the buffer.
    int OnUploadNotify(int status, const char* url, const char* path, const char* data, int64_t dataLength,
                       int reserved, intptr_t user1, intptr_t user2, intptr_t extra) override;
    int OnUploadDiscard(const char* url, const char* path, intptr_t user1, intptr_t user2) override;
    int OnDownloadNotify(int status, const wchar_t* url, const wchar_t* filePath, const char* data,
                         int64_t dataLength, int percent, intptr_t user1, intptr_t user2) override;
    int OnDownloadDiscard(const wchar_t* url, const wchar_t* filePath, intptr_t user1,
                          intptr_t user2) override;

    // The answer parsers; they keep no state and run on the pool's worker.
    static void OnLoginResponse(int status, const char* host, const char* path, const std::string& body);
    static void OnTeacherLoginResponse(int status, const char* host, const char* path,
                                       const std::string& body);
    static void OnUserSecretResponse(int status, const char* host, const char* path, const std::string& body);
    static void OnVersionUpdateResponse(int status, const char* host, const char* path,
                                        const std::string& body);
    static void OnTeacherVersionResponse(int status, const char* host, const char* path,
                                         const std::string& body);
    static void OnOssConfigResponse(int status, const char* host, const char* path, const std::string& body);
    static void OnSpeechConfigResponse(int status, const char* host, const char* path,
                                       const std::string& body);
    static void OnFaceConfigResponse(int status, const char* host, const char* path, const std::string& body);
    static void OnDeviceCheckReportResponse(int status, const char* host, const char* path,
                                            const std::string& body);
    static void OnIgnoredResponse(int status, const char* host, const char* path, const std::string& body);

    // The ideMode tables of a "loginCheckMap" and the needed flags of the
    // listed plug-ins; nothing without a map.
    static void ParseIdeModes(const struct cJSON* loginCheckMap);
    // Lists the compiler IDE (code 6) and marks it needed.
    static void EnsureCompilerPlugin();
    // 1 "exe", 2 "zip", 3 "7z" (any case), 0 for anything else.
    static int ParsePluginFileType(const std::string& text);
    // Tests: answer buffers of requests not reported yet.
    size_t GetPendingAnswersForTesting() { return m_answers.Count(); }

private:
    // useBase: the teacher paths on the API base URL. A header value that
    // could end a line or start another is never sent: the parser gets
    // status 4 at once instead.
    void _Post(bool useBase, const std::string& path, const std::string& headerText, const std::string& body,
               const WebParserEntry* entry);

    CAnswerBuffers m_answers;  // buffers of posted requests
};
