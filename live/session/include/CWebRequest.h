// The REST client of the live classroom: one operation per API path. Each
// builds its parameters (URL-encoded values, the common query last), the
// header text with the session's credentials and an empty response text,
// and posts them to the upload pool, whose first worker runs REST requests
// one at a time; the answer goes to the row's handler of CWebRequestUtil on
// that worker. Values are wide texts or integers; role is the session's
// identity for the common query and data the record it is read from.
#pragma once

#include <cstdint>
#include <string>

#include "CAnswerBuffers.h"
#include "RequestBase.h"

struct WebHandlerEntry;

class CWebRequest : public RequestBase {
public:
    CWebRequest();
    // Frees the response texts of requests that the pool dropped without a
    // word (CancelAll). The pool must be shut down first.
    ~CWebRequest() override;
    CWebRequest(const CWebRequest&) = delete;
    CWebRequest& operator=(const CWebRequest&) = delete;

    // "<contentTypeLine>||token:<token>||secret:<secret>||os:1||version:<version>".
    std::string BuildAuthHeader(const char* contentTypeLine);

    void Request_GetLiveToken(const wchar_t* lessonId, const wchar_t* uid, const wchar_t* lessonStartTime,
                              int role, const CDataBase* data);
    // uid: the user the members are asked for, handed back to the handler.
    void Request_GetClassMembers(const wchar_t* pkClass, const wchar_t* pkSyllabus, int uid, int role,
                                 const CDataBase* data);
    void Request_QuitClassRoom(const wchar_t* uid, const wchar_t* pkSyllabus, int role,
                               const CDataBase* data);
    void Request_TeacherOwnerClassConf(const wchar_t* pkSyllabus, const wchar_t* userId,
                                       const wchar_t* lessonStartTime, int role, const CDataBase* data);
    void Request_StudentOwnerClassConf(const wchar_t* pkSyllabus, const wchar_t* userId,
                                       const wchar_t* lessonStartTime, int role, const CDataBase* data);
    void Request_StudentConf(int role, const CDataBase* data);
    void Request_StartLesson(const wchar_t* lessonHourType, const wchar_t* pkClass, const wchar_t* pkStudents,
                             int role, const CDataBase* data);
    void Request_GetOssConfig(const wchar_t* lessonId, const wchar_t* uid, int role, const CDataBase* data);
    // The token refresh: a JSON body, no credentials, no common query.
    void Request_UserEncry(const wchar_t* refreshToken, const wchar_t* refreshSignature);
    void Request_GetIncentiveItemList(const wchar_t* lessonId, const wchar_t* uid, int role,
                                      const CDataBase* data);
    void Request_AddIncentiveRecord(const wchar_t* pkSyllabus, int teacherId, const wchar_t* studentIds,
                                    int incentiveId, int role, const CDataBase* data);
    // withUserKey: a student sends its user key as "pkUser", a teacher not.
    void Request_FindAllGiftByUser(bool withUserKey, const wchar_t* pkUser, const wchar_t* vtsHourId,
                                   int role, const CDataBase* data);
    void Request_FindAllSkin(bool withUserKey, const wchar_t* pkUser, int role, const CDataBase* data);
    void Request_ExcitingMyScore(const wchar_t* pkUser, int role, const CDataBase* data);
    void Request_SkinDataClientInit(const wchar_t* pkUser, int role, const CDataBase* data);
    void Request_GiftById(int giftId, int role, const CDataBase* data);
    void Request_SkinById(int skinId, int role, const CDataBase* data);
    void Request_MedalById(int medalId, int role, const CDataBase* data);
    void Request_AccountMedalInfoById(int accountMedalId, int role, const CDataBase* data);
    void Request_GiftBuyAndGive(const wchar_t* pkUser, int giftId, const wchar_t* vtsSyllabusId,
                                const wchar_t* vtsHourId, int role, const CDataBase* data);
    void Request_SkinBuyAndUse(const wchar_t* pkUser, int skinId, int role, const CDataBase* data);
    void Request_SkinUse(const wchar_t* pkUser, int skinId, int role, const CDataBase* data);
    void Request_ExcitingScoreReportUpload(const wchar_t* pkUser, const wchar_t* vtsSyllabusId, int role,
                                           const CDataBase* data);
    void Request_AccountMedalSendForLesson(const wchar_t* pkUser, const wchar_t* vtsHourId,
                                           const wchar_t* vtsLessonId, int role, const CDataBase* data);
    void Request_AccountMedalSendForGift(const wchar_t* pkUser, int accountGiftId, int role,
                                         const CDataBase* data);

    // Pool notices on the worker thread: user1 is the handler entry, user2
    // the response text, extra the row's user value.
    int OnDownloadNotify(int status, const wchar_t* url, const wchar_t* filePath, const char* data,
                         int64_t dataLength, int percent, intptr_t user1, intptr_t user2) override;
    int OnDownloadDiscard(const wchar_t* url, const wchar_t* filePath, intptr_t user1,
                          intptr_t user2) override;
    int OnUploadNotify(int status, const char* url, const char* path, const char* data, int64_t dataLength,
                       int reserved, intptr_t user1, intptr_t user2, intptr_t extra) override;
    int OnUploadDiscard(const char* url, const char* path, intptr_t user1, intptr_t user2) override;
    // The discard notice: frees the response text; no handler runs.
    void FreeResponseBuffer(intptr_t responseText);

    // The API address: setting "ApiScheme" (default "https") + "://" + the
    // environment's API host, and the scheme's port.
    static std::string GetApiUrl();
    static uint16_t GetApiPort();

private:
    void _Post(const char* path, const std::string& params, bool isPost, const WebHandlerEntry* handler,
               int userValue, bool queueAlways, const std::string& headerText);
    void _PostForm(const char* path, const std::string& params, bool isPost, const WebHandlerEntry* handler,
                   int userValue = 0, bool queueAlways = false);

    CAnswerBuffers m_answers;  // response texts of posted requests
};
