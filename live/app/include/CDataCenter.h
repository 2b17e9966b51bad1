// The single store of the lesson session: command-line values, ids,
// credentials, room and signalling settings, practice state, the live
// window's handle and the room's users. A plain store: it validates nothing.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "CAgoraUser.h"
#include "CDataBase.h"
#include "CPluginPageInfoMgr.h"
#include "RtcRoomInfo.h"

class CDataCenter : public CDataBase {
public:
    CDataCenter();
    ~CDataCenter() override;

    CDataCenter(const CDataCenter&) = delete;
    CDataCenter& operator=(const CDataCenter&) = delete;

    void SetUid(int uid) { m_uid = uid; }
    int GetUid() const { return m_uid; }
    void SetTeacherUid(int uid) { m_teacherUid = uid; }
    int GetTeacherUid() const { return m_teacherUid; }
    void SetOnlineFlag(bool online) { m_onlineFlag = online; }
    bool GetOnlineFlag() const { return m_onlineFlag; }
    void SetMediaEngineType(int type) { m_mediaEngineType = type; }
    int GetMediaEngineType() const { return m_mediaEngineType; }

    void SetLessonName(const wchar_t* value) { m_lessonName = Text(value); }
    const wchar_t* GetLessonName() const { return m_lessonName.c_str(); }
    void SetPptUrl(const wchar_t* value) { m_pptUrl = Text(value); }
    const wchar_t* GetPptUrl() const { return m_pptUrl.c_str(); }
    void SetWhiteboardUrl(const wchar_t* value) { m_whiteboardUrl = Text(value); }
    const wchar_t* GetWhiteboardUrl() const { return m_whiteboardUrl.c_str(); }
    void SetRefreshToken(const wchar_t* value) { m_refreshToken = Text(value); }
    const wchar_t* GetRefreshToken() const { return m_refreshToken.c_str(); }
    void SetRefreshSecret(const wchar_t* value) { m_refreshSecret = Text(value); }
    const wchar_t* GetRefreshSecret() const { return m_refreshSecret.c_str(); }
    void SetAppSecret(const wchar_t* value) { m_appSecret = Text(value); }
    const wchar_t* GetAppSecret() const { return m_appSecret.c_str(); }
    void SetSecret(const wchar_t* value) { m_secret = Text(value); }
    const wchar_t* GetSecret() const { return m_secret.c_str(); }
    void SetLessonID(const wchar_t* value) { m_lessonID = Text(value); }
    const wchar_t* GetLessonID() const { return m_lessonID.c_str(); }
    void SetPracticeContent(const wchar_t* value) { m_practiceContent = Text(value); }
    const wchar_t* GetPracticeContent() const { return m_practiceContent.c_str(); }
    void SetPracticeTime(const wchar_t* value) { m_practiceTime = Text(value); }
    const wchar_t* GetPracticeTime() const { return m_practiceTime.c_str(); }
    void SetPracticeId(int id) { m_practiceId = id; }
    int GetPracticeId() const { return m_practiceId; }
    void SetLessonHourType(const wchar_t* value) { m_lessonHourType = Text(value); }
    const wchar_t* GetLessonHourType() const { return m_lessonHourType.c_str(); }
    void SetClassKey(const wchar_t* value) { m_classKey = Text(value); }
    const wchar_t* GetClassKey() const { return m_classKey.c_str(); }
    void SetStudentKeys(const wchar_t* value) { m_studentKeys = Text(value); }
    const wchar_t* GetStudentKeys() const { return m_studentKeys.c_str(); }
    void SetLessonHourKey(const wchar_t* value) { m_lessonHourKey = Text(value); }
    const wchar_t* GetLessonHourKey() const { return m_lessonHourKey.c_str(); }

    void SetMainHwnd(HWND hwnd) { m_mainHwnd = hwnd; }
    HWND GetMainHwnd() const { return m_mainHwnd; }

    void SetMaxScreenShareWidth(int width) { m_maxScreenShareWidth = width; }
    int GetMaxScreenShareWidth() const { return m_maxScreenShareWidth; }
    void SetMaxScreenShareHeight(int height) { m_maxScreenShareHeight = height; }
    int GetMaxScreenShareHeight() const { return m_maxScreenShareHeight; }

    void SetRtcRoomInfo(const RtcRoomInfo& info) { m_rtcRoomInfo = info; }
    const RtcRoomInfo& GetRtcRoomInfo() const { return m_rtcRoomInfo; }
    const char* GetRtcToken() const { return m_rtcRoomInfo.token.c_str(); }
    const char* GetRtcRoomId() const { return m_rtcRoomInfo.roomId.c_str(); }
    void AddSignalInfo(const SignalInfo& info);
    std::vector<SignalInfo> GetSignalInfoList() const;

    // The page and plug-in tab list, changed in place by the class
    // configuration's parser and read by the live window.
    CPluginPageInfoMgr* GetPluginPageInfoMgr() { return &m_pluginPageInfoMgr; }

    // Lower-case MD5 of appSecret "&" refreshSecret, computed on every call.
    const wchar_t* GetSignature();

    // The room's users. The list holds one reference per user. Callers that
    // iterate the list do so on the user-interface thread; additions, lookups
    // and sorts may come from any thread and are serialised.
    std::vector<CAgoraUser*>& GetUserList() { return m_users; }
    void AddUser(CAgoraUser* user);
    CAgoraUser* FindUser(int uid);
    // A copy of the list taken under its lock, for readers that may meet an
    // addition on another thread.
    std::vector<CAgoraUser*> GetUserListCopy() const;
    void SortUsers();
    // Holds the user list's lock for a reader that walks the list off the
    // user-interface thread.
    std::unique_lock<std::recursive_mutex> LockUserList() const {
        return std::unique_lock<std::recursive_mutex>(m_listLock);
    }

private:
    int m_uid = 0;
    int m_teacherUid = 0;
    bool m_onlineFlag = false;
    int m_mediaEngineType = 0;
    std::wstring m_lessonName;
    std::wstring m_pptUrl;
    std::wstring m_whiteboardUrl;
    std::wstring m_refreshToken;
    std::wstring m_refreshSecret;
    std::wstring m_appSecret;
    std::wstring m_secret;
    std::wstring m_signature;
    std::wstring m_lessonID;
    std::vector<CAgoraUser*> m_users;
    std::wstring m_practiceContent;
    std::wstring m_practiceTime;
    int m_practiceId = 0;
    std::wstring m_lessonHourType;
    std::wstring m_classKey;
    std::wstring m_studentKeys;
    std::wstring m_lessonHourKey;
    CPluginPageInfoMgr m_pluginPageInfoMgr;
    HWND m_mainHwnd = nullptr;
    RtcRoomInfo m_rtcRoomInfo;
    std::vector<SignalInfo> m_signalInfos;
    int m_maxScreenShareWidth = 1280;
    int m_maxScreenShareHeight = 720;

    mutable std::recursive_mutex m_listLock;
};
