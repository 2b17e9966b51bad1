/*
 * Builds the lesson's REST requests, hands them to the upload pool and passes each finished answer
 * on to its handler in CWebRequestUtil. A Request_ method joins its arguments into one parameter
 * string and calls _PostForm, which adds the account header and goes on to _Post;
 * Request_UserEncry calls _Post itself with a JSON body. _Post reserves an answer text in
 * m_answers and sends its handle along with the handler entry and a user value. The pool gives
 * these back to OnUploadNotify, which collects the pieces and takes the text out for one dispatch.
 * The download callbacks follow the same pattern.
 */
#include "CWebRequest.h"
#include "LiveAccess.h"

#include <cJSON.h>

#include <memory>

#include "CAppSettings.h"
#include "CDataCenter.h"
#include "CWebRequestUtil.h"
#include "EnvConfig.h"
#include "Loglane.h"
#include "SControlCenter.h"
#include "StringHelper.h"

namespace {

// Every REST request runs on the upload pool's first worker, one at a time.
const uint16_t kRestKind = 8;
const int8_t kRestRetries = 1;
// Fits the key=value pairs that _PostForm sends; the one JSON request passes its own content type
// line to _Post instead.
const char kFormContentType[] = "Content-Type: application/x-www-form-urlencoded;";

// A pointer to a member function does not fit an intptr_t, so each handler is wrapped in a
// constant entry and the entry's address travels with the request. The entries have static
// storage, so that address still holds however late the answer comes.
#define KES_HANDLER(name) const WebHandlerEntry k##name = {&CWebRequestUtil::name}
KES_HANDLER(OnGetLiveToken);
KES_HANDLER(OnGetClassMembers);
KES_HANDLER(OnQuitClassRoom);
KES_HANDLER(OnTeacherOwnerClassConf);
KES_HANDLER(OnStudentOwnerClassConf);
KES_HANDLER(OnStudentConf);
KES_HANDLER(OnStartLesson);
KES_HANDLER(OnGetOssConfig);
KES_HANDLER(OnUserEncry);
KES_HANDLER(OnGetIncentiveItemList);
KES_HANDLER(OnAddIncentiveRecord);
KES_HANDLER(OnFindAllGiftByUser);
KES_HANDLER(OnFindAllSkin);
KES_HANDLER(OnExcitingMyScore);
KES_HANDLER(OnSkinDataClientInit);
KES_HANDLER(OnGiftById);
KES_HANDLER(OnSkinById);
KES_HANDLER(OnMedalById);
KES_HANDLER(OnAccountMedalInfoById);
KES_HANDLER(OnGiftBuyAndGive);
KES_HANDLER(OnSkinBuyAndUse);
KES_HANDLER(OnSkinUse);
KES_HANDLER(OnExcitingScoreReportUpload);
KES_HANDLER(OnAccountMedalSendForLesson);
KES_HANDLER(OnAccountMedalSendForGift);
#undef KES_HANDLER

// URL-encodes one value. Values go through this before they are joined, since a raw "&" or "="
// inside a value would otherwise split the parameter string in the wrong place.
std::string E(const wchar_t* text) {
    return RequestBase::UrlEncodeW(text);
}

// Decimal digits and a minus sign need no URL encoding, so numbers skip E.
std::string D(int value) {
    return std::to_string(value);
}

}  // namespace

CWebRequest::CWebRequest() = default;

CWebRequest::~CWebRequest() = default;

// Gives scheme and host without port or path; _Post passes those separately. With no ApiScheme
// setting the scheme is https.
std::string CWebRequest::GetApiUrl() {
    std::string scheme = CAppSettings::GetText("ApiScheme");
    if (scheme.empty()) {
        scheme = "https";
    }
    return scheme + "://" + g_EnvConfig.strApiHost;
}

// Must agree with the scheme GetApiUrl chooses: "http" gives port 80, while "https" and an empty
// setting, which GetApiUrl turns into https, both give 443. The comparison is exact, so "HTTP"
// would also give 443.
uint16_t CWebRequest::GetApiPort() {
    return CAppSettings::GetText("ApiScheme") == "http" ? 80 : 443;
}

// Joins the header lines with "||" as the separator, for example "<content
// type>||token:T||secret:S||os:1||version:V". A token or secret that held "||" itself would add a
// line, which is why OnUserEncry checks both before it stores them. The values are read afresh for
// each request, so a renewed token counts from the next request on.
std::string CWebRequest::BuildAuthHeader(const char* contentTypeLine) {
    CDataCenter* data = LiveData();
    // The token is kept in the data center's extra value, where OnUserEncry writes it. Without a
    // data center the three values are sent empty and the request still goes out.
    std::string token = data != nullptr ? UnicodeToUtf8(data->GetExtraValue()) : std::string();
    std::string secret = data != nullptr ? UnicodeToUtf8(data->GetSecret()) : std::string();
    std::string version = data != nullptr ? UnicodeToUtf8(data->GetFileVersion()) : std::string();
    return std::string(contentTypeLine != nullptr ? contentTypeLine : "") + "||token:" + token +
           "||secret:" + secret + "||os:1||version:" + version;
}

// The single way out for all requests. Without an upload service it logs and returns before an
// answer text is made, so nothing is left pending, but the handler is not called either: a caller
// that waits for the answer gets none.
void CWebRequest::_Post(const char* path, const std::string& params, bool isPost,
                        const WebHandlerEntry* handler, int userValue, bool queueAlways,
                        const std::string& headerText) {
    SControlCenter* center = SControlCenter::GetInstance();
    NSNET::IUploader* uploader = center != nullptr ? center->GetUploader() : nullptr;
    if (uploader == nullptr) {
        Loglane::ErrorLog("CWebRequest::_Post() no upload service, path:%s", path);
        return;
    }
    // A GET carries its parameters in the path, so its params must begin with "?": "/student/conf"
    // and "?a=1" become "/student/conf?a=1". A POST keeps the bare path.
    std::string fullPath = isPost ? std::string(path) : std::string(path) + params;
    // The handle comes back as user2 in the callbacks; Append, Take and Free all work by it.
    intptr_t response = m_answers.Make();
    // The handler entry returns as user1 and userValue as extra. The cast to IUploadNotify picks
    // the right base of this object before the pointer is handed over, so this client has to
    // outlive its running requests.
    uploader->Upload(GetApiUrl().c_str(), static_cast<NSNET::IUploadNotify*>(this), GetApiPort(),
                     fullPath.c_str(), headerText.c_str(), params.c_str(), static_cast<int>(params.size()),
                     reinterpret_cast<intptr_t>(handler), response, kRestKind, kRestRetries,
                     static_cast<intptr_t>(userValue), queueAlways ? 1 : 0, isPost ? 1 : 0);
    // A duplicate that the pool dropped is never heard of again; its text
    // stays pending until the client goes (bounded by the requests made).
}

// Adds the form content type and the account header; everything else passes through unchanged to
// _Post.
void CWebRequest::_PostForm(const char* path, const std::string& params, bool isPost,
                            const WebHandlerEntry* handler, int userValue, bool queueAlways) {
    _Post(path, params, isPost, handler, userValue, queueAlways, BuildAuthHeader(kFormContentType));
}

// Drops a pending answer text that no handler will read.
void CWebRequest::FreeResponseBuffer(intptr_t responseText) {
    m_answers.Free(responseText);
}

// Status 2 brings a piece of the body; 3, 4 and 5 end the request and go to the handler with the
// status unchanged, so each handler decides what a failure means. Other values are ignored.
int CWebRequest::OnUploadNotify(int status, const char* url, const char* path, const char* data,
                                int64_t dataLength, int /*reserved*/, intptr_t user1, intptr_t user2,
                                intptr_t extra) {
    switch (status) {
        case 2:
            // May run many times for one request. The text has to stay pending until the end
            // status, since later pieces are added to the same handle.
            CAnswerBuffers::Append(user2, data, dataLength);
            return 0;
        case 3:
        case 4:
        case 5: {
            // A request without a text still reaches its handler.
            std::unique_ptr<std::string> owned = m_answers.Take(user2);
            // A handle without a text behind it has already been finished or discarded, so a late
            // end notice must not reach the handler.
            if (user2 != 0 && !owned) {
                return 0;
            }
            SControlCenter* center = SControlCenter::GetInstance();
            CWebRequestUtil* util = center != nullptr ? center->GetWebResponseDispatcher() : nullptr;
            if (util != nullptr) {
                // The text belongs to this block and is gone when it returns: a handler has to
                // copy whatever it wants to keep. The user value was widened from an int in _Post,
                // so narrowing it here loses nothing.
                util->DispatchUploadResponse(reinterpret_cast<const WebHandlerEntry*>(user1), status, url,
                                             path, owned ? owned->c_str() : nullptr, static_cast<int>(extra));
            }
            return 0;
        }
        default:
            return 0;
    }
}

// Frees the text of a request the pool gives up. The handler is not called, so nobody is told
// through this path.
int CWebRequest::OnUploadDiscard(const char* /*url*/, const char* /*path*/, intptr_t /*user1*/,
                                 intptr_t user2) {
    FreeResponseBuffer(user2);
    return 0;
}

// Same course as OnUploadNotify: pieces on status 2, one dispatch on 3, 4 or 5.
int CWebRequest::OnDownloadNotify(int status, const wchar_t* /*url*/, const wchar_t* /*filePath*/,
                                  const char* data, int64_t dataLength, int /*percent*/, intptr_t user1,
                                  intptr_t user2) {
    if (status == 2) {
        CAnswerBuffers::Append(user2, data, dataLength);
        return 0;
    }
    if (status != 3 && status != 4 && status != 5) {
        return 0;
    }
    std::unique_ptr<std::string> owned = m_answers.Take(user2);
    if (user2 != 0 && !owned) {
        return 0;
    }
    SControlCenter* center = SControlCenter::GetInstance();
    CWebRequestUtil* util = center != nullptr ? center->GetWebResponseDispatcher() : nullptr;
    if (util != nullptr) {
        // A download notice has no extra slot, so the handler gets 0 as its user value.
        util->DispatchDownloadResponse(reinterpret_cast<const WebHandlerEntry*>(user1), status, 0,
                                       owned ? owned->c_str() : nullptr);
    }
    return 0;
}

int CWebRequest::OnDownloadDiscard(const wchar_t* /*url*/, const wchar_t* /*filePath*/, intptr_t /*user1*/,
                                   intptr_t user2) {
    FreeResponseBuffer(user2);
    return 0;
}

// Starts entering the lesson; OnGetLiveToken spreads the answer over the data center and reports
// the result to the login logic.
void CWebRequest::Request_GetLiveToken(const wchar_t* lessonId, const wchar_t* uid,
                                       const wchar_t* lessonStartTime, int role, const CDataBase* data) {
    std::string params = "lessonId=" + E(lessonId) + "&uid=" + E(uid) +
                         "&lessonStartTime=" + E(lessonStartTime) + "&" + MakeCommonQuery(data, role);
    Loglane::InfoLog("Request_GetLiveToken");
    Loglane::InfoLog("%s", params.c_str());
    _PostForm("/AG/getTokenV3", params, true, &kOnGetLiveToken);
}

void CWebRequest::Request_GetClassMembers(const wchar_t* pkClass, const wchar_t* pkSyllabus, int uid,
                                          int role, const CDataBase* data) {
    // The uid is not a parameter of the request. It rides along as the user value, so that
    // OnGetClassMembers can announce this user once the member list has been read.
    _PostForm("/AG/getClassMembers",
              "pkClass=" + E(pkClass) + "&pkSyllabus=" + E(pkSyllabus) + "&" + MakeCommonQuery(data, role),
              true, &kOnGetClassMembers, uid, true);
}

void CWebRequest::Request_QuitClassRoom(const wchar_t* uid, const wchar_t* pkSyllabus, int role,
                                        const CDataBase* data) {
    _PostForm("/AG/quitClassRoom",
              "uid=" + E(uid) + "&agType=" + D(0) + "&pkSyllabus=" + E(pkSyllabus) + "&" +
                  MakeCommonQuery(data, role),
              true, &kOnQuitClassRoom);
}

void CWebRequest::Request_TeacherOwnerClassConf(const wchar_t* pkSyllabus, const wchar_t* userId,
                                                const wchar_t* lessonStartTime, int role,
                                                const CDataBase* data) {
    _PostForm("/teacher/owner/classConf",
              "pkSyllabus=" + E(pkSyllabus) + "&userId=" + E(userId) +
                  "&lessonStartTime=" + E(lessonStartTime) + "&" + MakeCommonQuery(data, role),
              true, &kOnTeacherOwnerClassConf);
}

void CWebRequest::Request_StudentOwnerClassConf(const wchar_t* pkSyllabus, const wchar_t* userId,
                                                const wchar_t* lessonStartTime, int role,
                                                const CDataBase* data) {
    _PostForm("/student/owner/classConf",
              "pkSyllabus=" + E(pkSyllabus) + "&userId=" + E(userId) +
                  "&lessonStartTime=" + E(lessonStartTime) + "&" + MakeCommonQuery(data, role),
              true, &kOnStudentOwnerClassConf);
}

// A GET, so the parameters start with "?" for _Post to append them to the path.
void CWebRequest::Request_StudentConf(int role, const CDataBase* data) {
    _PostForm("/student/conf", "?" + MakeCommonQuery(data, role), false, &kOnStudentConf);
}

void CWebRequest::Request_StartLesson(const wchar_t* lessonHourType, const wchar_t* pkClass,
                                      const wchar_t* pkStudents, int role, const CDataBase* data) {
    _PostForm("/teacher/startLesson",
              "lessonHourType=" + E(lessonHourType) + "&pkClass=" + E(pkClass) +
                  "&pkStudents=" + E(pkStudents) + "&" + MakeCommonQuery(data, role),
              true, &kOnStartLesson);
}

void CWebRequest::Request_GetOssConfig(const wchar_t* lessonId, const wchar_t* uid, int role,
                                       const CDataBase* data) {
    _PostForm("/client/getOssConfig",
              "lessonId=" + E(lessonId) + "&uid=" + E(uid) + "&" + MakeCommonQuery(data, role), true,
              &kOnGetOssConfig);
}

// Sends the refresh pair as JSON, without the account header and the common query. Null arguments
// are sent as empty strings.
void CWebRequest::Request_UserEncry(const wchar_t* refreshToken, const wchar_t* refreshSignature) {
    cJSON* root = cJSON_CreateObject();
    // cJSON copies the string, so the temporary UTF-8 text may die at the end of the statement.
    cJSON_AddStringToObject(root, "refreshToken",
                            UnicodeToUtf8(refreshToken != nullptr ? refreshToken : L"").c_str());
    cJSON_AddStringToObject(root, "refreshSignature",
                            UnicodeToUtf8(refreshSignature != nullptr ? refreshSignature : L"").c_str());
    char* printed = cJSON_PrintUnformatted(root);
    // Printing yields null when memory runs out; the body is then empty instead of a std::string
    // built from null. The copy is needed because the printed buffer is freed next.
    std::string body = printed != nullptr ? printed : "";
    // The buffer comes from cJSON's own allocator and has to go back through it.
    cJSON_free(printed);
    cJSON_Delete(root);
    _Post("/api/user/encry", body, true, &kOnUserEncry, 0, false, "Content-Type: application/json;");
}

void CWebRequest::Request_GetIncentiveItemList(const wchar_t* lessonId, const wchar_t* uid, int role,
                                               const CDataBase* data) {
    _PostForm("/incentive/getIncentiveItemList",
              "lessonId=" + E(lessonId) + "&uid=" + E(uid) + "&" + MakeCommonQuery(data, role), true,
              &kOnGetIncentiveItemList);
}

void CWebRequest::Request_AddIncentiveRecord(const wchar_t* pkSyllabus, int teacherId,
                                             const wchar_t* studentIds, int incentiveId, int role,
                                             const CDataBase* data) {
    _PostForm("/incentive/addIncentiveRecord",
              "pkSyllabus=" + E(pkSyllabus) + "&teacherId=" + D(teacherId) + "&studentIds=" + E(studentIds) +
                  "&incentiveId=" + D(incentiveId) + "&" + MakeCommonQuery(data, role),
              true, &kOnAddIncentiveRecord);
}

// Without withUserKey the pkUser parameter is left out altogether instead of being sent empty.
void CWebRequest::Request_FindAllGiftByUser(bool withUserKey, const wchar_t* pkUser, const wchar_t* vtsHourId,
                                            int role, const CDataBase* data) {
    std::string params = withUserKey ? "pkUser=" + E(pkUser) + "&" : std::string();
    params += "vtsHourId=" + E(vtsHourId) + "&" + MakeCommonQuery(data, role);
    _PostForm("/services/api/student/gift/findAllGiftByUser", params, true, &kOnFindAllGiftByUser);
}

void CWebRequest::Request_FindAllSkin(bool withUserKey, const wchar_t* pkUser, int role,
                                      const CDataBase* data) {
    std::string params = withUserKey ? "pkUser=" + E(pkUser) + "&" : std::string();
    params += MakeCommonQuery(data, role);
    _PostForm("/services/api/student/skin/findAllSkin", params, true, &kOnFindAllSkin);
}

void CWebRequest::Request_ExcitingMyScore(const wchar_t* pkUser, int role, const CDataBase* data) {
    _PostForm("/services/api/student/exciting/my/score",
              "?pkUser=" + E(pkUser) + "&" + MakeCommonQuery(data, role), false, &kOnExcitingMyScore);
}

void CWebRequest::Request_SkinDataClientInit(const wchar_t* pkUser, int role, const CDataBase* data) {
    _PostForm("/services/api/student/skin/data/client/init",
              "?pkUser=" + E(pkUser) + "&" + MakeCommonQuery(data, role), false, &kOnSkinDataClientInit);
}

// giftId is passed a second time as the user value: a failed answer holds no id, and OnGiftById
// then still can say which gift it was about. The other requests by id, and those that buy or use
// something, do the same.
void CWebRequest::Request_GiftById(int giftId, int role, const CDataBase* data) {
    _PostForm("/services/api/student/gift/id", "giftId=" + D(giftId) + "&" + MakeCommonQuery(data, role),
              true, &kOnGiftById, giftId, true);
}

void CWebRequest::Request_SkinById(int skinId, int role, const CDataBase* data) {
    _PostForm("/services/api/student/skin/id", "skinId=" + D(skinId) + "&" + MakeCommonQuery(data, role),
              true, &kOnSkinById, skinId, true);
}

void CWebRequest::Request_MedalById(int medalId, int role, const CDataBase* data) {
    _PostForm("/services/api/medal/id", "?medalId=" + D(medalId) + "&" + MakeCommonQuery(data, role), false,
              &kOnMedalById, medalId, true);
}

void CWebRequest::Request_AccountMedalInfoById(int accountMedalId, int role, const CDataBase* data) {
    _PostForm("/services/api/account/medal/info/id",
              "?accountMedalId=" + D(accountMedalId) + "&" + MakeCommonQuery(data, role), false,
              &kOnAccountMedalInfoById, accountMedalId, true);
}

void CWebRequest::Request_GiftBuyAndGive(const wchar_t* pkUser, int giftId, const wchar_t* vtsSyllabusId,
                                         const wchar_t* vtsHourId, int role, const CDataBase* data) {
    _PostForm("/services/api/student/gift/buyAndGive",
              "pkUser=" + E(pkUser) + "&giftId=" + D(giftId) + "&way=1&vtsSyllabusId=" + E(vtsSyllabusId) +
                  "&vtsHourId=" + E(vtsHourId) + "&" + MakeCommonQuery(data, role),
              true, &kOnGiftBuyAndGive, giftId, true);
}

void CWebRequest::Request_SkinBuyAndUse(const wchar_t* pkUser, int skinId, int role, const CDataBase* data) {
    _PostForm("/services/api/student/skin/buyAndUse",
              "pkUser=" + E(pkUser) + "&skinId=" + D(skinId) + "&way=1&" + MakeCommonQuery(data, role), true,
              &kOnSkinBuyAndUse, skinId, true);
}

// Here the user value also decides success: OnSkinUse compares it with the id the service sends
// back.
void CWebRequest::Request_SkinUse(const wchar_t* pkUser, int skinId, int role, const CDataBase* data) {
    _PostForm("/services/api/student/skin/use",
              "pkUser=" + E(pkUser) + "&skinId=" + D(skinId) + "&" + MakeCommonQuery(data, role), true,
              &kOnSkinUse, skinId, true);
}

void CWebRequest::Request_ExcitingScoreReportUpload(const wchar_t* pkUser, const wchar_t* vtsSyllabusId,
                                                    int role, const CDataBase* data) {
    _PostForm("/services/api/student/exciting/score/report/upload",
              "pkUser=" + E(pkUser) + "&way=" + E(L"ZCWK") + "&vtsSyllabusId=" + E(vtsSyllabusId) + "&" +
                  MakeCommonQuery(data, role),
              true, &kOnExcitingScoreReportUpload);
}

// Shares its path with Request_AccountMedalSendForGift. The ruleCode and the lesson or gift keys
// tell the service which one is meant, and separate handler entries keep the two answers apart on
// this side.
void CWebRequest::Request_AccountMedalSendForLesson(const wchar_t* pkUser, const wchar_t* vtsHourId,
                                                    const wchar_t* vtsLessonId, int role,
                                                    const CDataBase* data) {
    _PostForm("/services/api/account/medal/send",
              "pkUser=" + E(pkUser) + "&vtsHourId=" + E(vtsHourId) + "&vtsLessonId=" + E(vtsLessonId) +
                  "&ruleCode=" + E(L"ZCWK") + "&" + MakeCommonQuery(data, role),
              true, &kOnAccountMedalSendForLesson);
}

void CWebRequest::Request_AccountMedalSendForGift(const wchar_t* pkUser, int accountGiftId, int role,
                                                  const CDataBase* data) {
    _PostForm("/services/api/account/medal/send",
              "pkUser=" + E(pkUser) + "&accountGiftId=" + D(accountGiftId) + "&ruleCode=" + E(L"ZSLW") + "&" +
                  MakeCommonQuery(data, role),
              true, &kOnAccountMedalSendForGift);
}
