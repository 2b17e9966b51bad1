// The stateless object on which every REST answer is handled, on the upload
// pool's first worker thread, one answer at a time. It also holds the one set
// of JSON value readers of the REST client, which every handler (the
// enter-lesson answer included) reads with.
#pragma once

#include <cstdint>
#include <string>

struct cJSON;
class CWebRequestUtil;

// A handler of one request's answer: status (3 done, 4 or 5 failed), host,
// path, the answer's text (may be null) and the request's user value.
typedef void (CWebRequestUtil::*WebResponseHandler)(int status, const char* host, const char* path,
                                                    const char* text, int userValue);

// What a posted request carries in the pool's pointer-sized user value: a
// member-function pointer does not fit there, a pointer to this does.
struct WebHandlerEntry {
    WebResponseHandler handler;
};

class CWebRequestUtil {
public:
    CWebRequestUtil() = default;
    ~CWebRequestUtil() = default;
    CWebRequestUtil(const CWebRequestUtil&) = delete;
    CWebRequestUtil& operator=(const CWebRequestUtil&) = delete;

    // Runs the entry's handler, then logs the path, status and answer length
    // (never the answer: it carries credentials). Nothing without an entry.
    void DispatchUploadResponse(const WebHandlerEntry* entry, int status, const char* host, const char* path,
                                const char* text, int userValue);
    // The download pool's twin: (status, user value, text); logs nothing.
    void DispatchDownloadResponse(const WebHandlerEntry* entry, int status, int userValue, const char* text);

    // Reading rules. Members are found by name with ASCII case ignored, the
    // first match wins; a member of an absent object is absent.
    static const cJSON* Member(const cJSON* object, const char* name);
    static bool IsPresent(const cJSON* object, const char* name);
    // A non-empty text is read as leading blanks, a sign and digits (0 with
    // none); otherwise the number truncated toward zero; absent 0. Values
    // past the type's range saturate.
    static int ReadInt(const cJSON* object, const char* name);
    static int64_t ReadInt64(const cJSON* object, const char* name);
    // A user id: as ReadInt, but up to 2^32-1 as written (the caller keeps
    // the bit pattern in an int); below 0 reads 0.
    static uint32_t ReadUid(const cJSON* object, const char* name);
    // A number's value; a text or an absent member 0.0.
    static double ReadDouble(const cJSON* object, const char* name);
    // A text member's text; anything else "".
    static std::string ReadText(const cJSON* object, const char* name);
    static std::wstring ReadWText(const cJSON* object, const char* name);
    // "code" present and the number 0 or a text of digits worth 0.
    static bool IsCodeSuccess(const cJSON* root);
    // "state" reads 1.
    static bool IsStateSuccess(const cJSON* root);

    // The enter-lesson answer; the session's own handling comes with it.
    void OnGetLiveToken(int status, const char* host, const char* path, const char* text, int userValue);

    // Rewards answers.
    void OnFindAllGiftByUser(int status, const char* host, const char* path, const char* text, int userValue);
    void OnFindAllSkin(int status, const char* host, const char* path, const char* text, int userValue);
    void OnExcitingMyScore(int status, const char* host, const char* path, const char* text, int userValue);
    void OnSkinDataClientInit(int status, const char* host, const char* path, const char* text,
                              int userValue);
    void OnGiftById(int status, const char* host, const char* path, const char* text, int userValue);
    void OnSkinById(int status, const char* host, const char* path, const char* text, int userValue);
    void OnMedalById(int status, const char* host, const char* path, const char* text, int userValue);
    void OnAccountMedalInfoById(int status, const char* host, const char* path, const char* text,
                                int userValue);
    void OnGiftBuyAndGive(int status, const char* host, const char* path, const char* text, int userValue);
    void OnSkinBuyAndUse(int status, const char* host, const char* path, const char* text, int userValue);
    void OnSkinUse(int status, const char* host, const char* path, const char* text, int userValue);
    void OnExcitingScoreReportUpload(int status, const char* host, const char* path, const char* text,
                                     int userValue);
    void OnAccountMedalSendForLesson(int status, const char* host, const char* path, const char* text,
                                     int userValue);
    void OnAccountMedalSendForGift(int status, const char* host, const char* path, const char* text,
                                   int userValue);

    // Lesson and account answers.
    void OnUserEncry(int status, const char* host, const char* path, const char* text, int userValue);
    void OnGetClassMembers(int status, const char* host, const char* path, const char* text, int userValue);
    void OnGetIncentiveItemList(int status, const char* host, const char* path, const char* text,
                                int userValue);
    void OnGetOssConfig(int status, const char* host, const char* path, const char* text, int userValue);
    void OnTeacherOwnerClassConf(int status, const char* host, const char* path, const char* text,
                                 int userValue);
    void OnStudentOwnerClassConf(int status, const char* host, const char* path, const char* text,
                                 int userValue);
    void OnStudentConf(int status, const char* host, const char* path, const char* text, int userValue);
    void OnAddIncentiveRecord(int status, const char* host, const char* path, const char* text,
                              int userValue);
    void OnQuitClassRoom(int status, const char* host, const char* path, const char* text, int userValue);
    void OnStartLesson(int status, const char* host, const char* path, const char* text, int userValue);

    // The own uid, the teacher and the students of a members object into the
    // data centre; nothing for an absent object.
    void ParseClassMembers(const cJSON* members);
    // One cookie set per element, at once, in list order.
    void ParseCookieList(const cJSON* list);
};
