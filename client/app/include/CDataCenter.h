// The main client's session store: client facts, credentials, the answers of
// the login and configuration requests, the lesson being entered and the
// homework client's fields. The client-facts worker, the REST client's answer
// threads and the user-interface thread all meet here, so every field lives
// under one lock and every getter hands out a copy; nothing is sent or
// called out while the lock is held.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "CDataBase.h"
#include "CLoginRecord.h"
#include "VersionCheckInfo.h"

class CDataCenter : public CDataBase {
public:
    CDataCenter();
    ~CDataCenter() override;

    CDataCenter(const CDataCenter&) = delete;
    CDataCenter& operator=(const CDataCenter&) = delete;

    // The shared string members, under the lock. Their pointer getters stay
    // for code written against the base; threads use the copying forms.
    void SetRegMacAddr(const wchar_t* value) override;
    void SetFileVersion(const wchar_t* value) override;
    void SetUserKey(const wchar_t* value) override;
    void SetOsBit(const wchar_t* value) override;
    void SetOsName(const wchar_t* value) override;
    void SetLsStartTime(const wchar_t* value) override;
    std::wstring GetRegMacAddrText() const;
    std::wstring GetFileVersionText() const;
    std::wstring GetUserKeyText() const;
    std::wstring GetOsBitText() const;
    std::wstring GetOsNameText() const;
    std::wstring GetLsStartTimeText() const;
    std::wstring GetLogFilePrefixText() const;
    void SetLogFilePrefixText(const std::wstring& value);

    // The extra-value pair holds the user token; setting it also sets the
    // current account's logintoken.
    void SetExtraValue(const wchar_t* value) override;
    void SetToken(const std::wstring& token);
    std::wstring GetToken() const;

    void SetIfVtsUser(int value);
    int GetIfVtsUser() const;
    void SetStepFlags(int value);
    int GetStepFlags() const;
    void SetHomeUrl(const std::wstring& value);
    std::wstring GetHomeUrl() const;
    void SetTestDeviceUrl(const std::wstring& value);
    std::wstring GetTestDeviceUrl() const;
    void SetLessonIdText(const std::wstring& value);
    std::wstring GetLessonIdText() const;
    void SetLessonNameText(const std::wstring& value);
    std::wstring GetLessonNameText() const;
    void SetTestLessonName(const std::wstring& value);
    std::wstring GetTestLessonName() const;
    void SetTestLessonId(const std::wstring& value);
    std::wstring GetTestLessonId() const;
    void SetSecret(const std::wstring& value);
    std::wstring GetSecret() const;
    void SetRefreshToken(const std::wstring& value);
    std::wstring GetRefreshToken() const;
    void SetRefreshSecret(const std::wstring& value);
    std::wstring GetRefreshSecret() const;
    void SetVersionCheck(const VersionCheckInfo& value);
    VersionCheckInfo GetVersionCheck() const;
    void SetGuideStep3(int value);
    int GetGuideStep3() const;
    void SetIdeMode(const std::wstring& value);
    std::wstring GetIdeMode() const;

    // The ideMode table: each ideMode with the plug-in codes it needs.
    void ClearIdeModeConf();
    void AddIdeModePlugin(const std::wstring& ideMode, int code);
    // A copy of the codes of an ideMode; null when the ideMode is unknown.
    std::unique_ptr<std::set<int>> FindIdeModePlugins(const std::wstring& ideMode) const;
    void ClearNextIdeModes();
    void AddNextIdeMode(const std::wstring& name);
    std::vector<std::wstring> GetNextIdeModes() const;
    // Adds to `codes` the codes of every listed next ideMode that has some;
    // 1 when anything was added, else 0.
    int GetIdeModePluginCodes(std::set<int>& codes) const;

    CLoginRecord GetCurrentAccount() const;
    void SetCurrentAccount(const CLoginRecord& record);
    std::wstring GetAccount() const;
    std::wstring GetUserName() const;
    void SetUserName(const std::wstring& name);
    void SetAutoLogin(bool value);
    void SetSavePwd(bool value);

    void SetHomeworkMode(bool value);
    bool GetHomeworkMode() const;
    void SetClassType(int value);
    int GetClassType() const;
    void SetPlanId(int value);
    int GetPlanId() const;
    void SetUserReward(int value);
    int GetUserReward() const;
    void SetSex(int value);
    int GetSex() const;
    void SetCourseName(const std::wstring& value);
    std::wstring GetCourseName() const;
    void SetUrlPath(const std::wstring& value);
    std::wstring GetUrlPath() const;
    void SetCourseTitle(const std::wstring& value);
    std::wstring GetCourseTitle() const;
    void SetSavePath(const std::wstring& value);
    std::wstring GetSavePath() const;
    void SetMaterial(const std::wstring& value);
    std::wstring GetMaterial() const;
    void SetHeadImage(const std::wstring& value);
    std::wstring GetHeadImage() const;

private:
    mutable std::mutex m_lock;
    std::wstring m_token;
    int m_ifVtsUser = 1;
    int m_stepFlags = 0;
    std::wstring m_homeUrl;
    std::wstring m_testDeviceUrl;
    std::wstring m_lessonIdText;
    std::wstring m_lessonNameText;
    std::wstring m_testLessonName;
    std::wstring m_testLessonId;
    std::wstring m_secret;
    std::wstring m_refreshToken;
    std::wstring m_refreshSecret;
    VersionCheckInfo m_versionCheck;
    int m_guideStep3 = 0;
    std::wstring m_ideMode;
    std::map<std::wstring, std::set<int>> m_ideModePlugins;
    std::vector<std::wstring> m_nextIdeModes;
    CLoginRecord m_currentAccount;
    bool m_homeworkMode = false;
    int m_classType = 0;
    int m_planId = 0;
    int m_userReward = 0;
    int m_sex = 0;
    std::wstring m_courseName;
    std::wstring m_urlPath;
    std::wstring m_courseTitle;
    std::wstring m_savePath;
    std::wstring m_material;
    std::wstring m_headImage;
};
