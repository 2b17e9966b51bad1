#include "CDataCenter.h"

CDataCenter::CDataCenter() = default;

CDataCenter::~CDataCenter() = default;

void CDataCenter::SetRegMacAddr(const wchar_t* value) {
    std::lock_guard<std::mutex> lock(m_lock);
    CDataBase::SetRegMacAddr(value);
}

std::wstring CDataCenter::GetRegMacAddrText() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return CDataBase::GetRegMacAddr();
}

void CDataCenter::SetFileVersion(const wchar_t* value) {
    std::lock_guard<std::mutex> lock(m_lock);
    CDataBase::SetFileVersion(value);
}

std::wstring CDataCenter::GetFileVersionText() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return CDataBase::GetFileVersion();
}

void CDataCenter::SetUserKey(const wchar_t* value) {
    std::lock_guard<std::mutex> lock(m_lock);
    CDataBase::SetUserKey(value);
}

std::wstring CDataCenter::GetUserKeyText() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return CDataBase::GetUserKey();
}

void CDataCenter::SetOsBit(const wchar_t* value) {
    std::lock_guard<std::mutex> lock(m_lock);
    CDataBase::SetOsBit(value);
}

std::wstring CDataCenter::GetOsBitText() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return CDataBase::GetOsBit();
}

void CDataCenter::SetOsName(const wchar_t* value) {
    std::lock_guard<std::mutex> lock(m_lock);
    CDataBase::SetOsName(value);
}

std::wstring CDataCenter::GetOsNameText() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return CDataBase::GetOsName();
}

void CDataCenter::SetLsStartTime(const wchar_t* value) {
    std::lock_guard<std::mutex> lock(m_lock);
    CDataBase::SetLsStartTime(value);
}

std::wstring CDataCenter::GetLsStartTimeText() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return CDataBase::GetLsStartTime();
}

std::wstring CDataCenter::GetLogFilePrefixText() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return GetLogFilePrefix();
}

void CDataCenter::SetLogFilePrefixText(const std::wstring& value) {
    std::lock_guard<std::mutex> lock(m_lock);
    SetLogFilePrefix(value.c_str());
}

void CDataCenter::SetExtraValue(const wchar_t* value) {
    SetToken(Text(value));
}

void CDataCenter::SetToken(const std::wstring& token) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_token = token;
    m_currentAccount.logintoken = token;
    CDataBase::SetExtraValue(token.c_str());
}

std::wstring CDataCenter::GetToken() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_token;
}

void CDataCenter::SetIfVtsUser(int value) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_ifVtsUser = value;
}

int CDataCenter::GetIfVtsUser() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_ifVtsUser;
}

void CDataCenter::SetStepFlags(int value) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_stepFlags = value;
}

int CDataCenter::GetStepFlags() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_stepFlags;
}

void CDataCenter::SetGuideStep3(int value) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_guideStep3 = value;
}

int CDataCenter::GetGuideStep3() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_guideStep3;
}

void CDataCenter::SetClassType(int value) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_classType = value;
}

int CDataCenter::GetClassType() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_classType;
}

void CDataCenter::SetPlanId(int value) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_planId = value;
}

int CDataCenter::GetPlanId() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_planId;
}

void CDataCenter::SetUserReward(int value) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_userReward = value;
}

int CDataCenter::GetUserReward() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_userReward;
}

void CDataCenter::SetSex(int value) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_sex = value;
}

int CDataCenter::GetSex() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_sex;
}

void CDataCenter::SetHomeUrl(const std::wstring& value) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_homeUrl = value;
}

std::wstring CDataCenter::GetHomeUrl() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_homeUrl;
}

void CDataCenter::SetTestDeviceUrl(const std::wstring& value) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_testDeviceUrl = value;
}

std::wstring CDataCenter::GetTestDeviceUrl() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_testDeviceUrl;
}

void CDataCenter::SetLessonIdText(const std::wstring& value) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_lessonIdText = value;
}

std::wstring CDataCenter::GetLessonIdText() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lessonIdText;
}

void CDataCenter::SetLessonNameText(const std::wstring& value) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_lessonNameText = value;
}

std::wstring CDataCenter::GetLessonNameText() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lessonNameText;
}

void CDataCenter::SetTestLessonName(const std::wstring& value) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_testLessonName = value;
}

std::wstring CDataCenter::GetTestLessonName() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_testLessonName;
}

void CDataCenter::SetTestLessonId(const std::wstring& value) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_testLessonId = value;
}

std::wstring CDataCenter::GetTestLessonId() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_testLessonId;
}

void CDataCenter::SetSecret(const std::wstring& value) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_secret = value;
}

std::wstring CDataCenter::GetSecret() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_secret;
}

void CDataCenter::SetRefreshToken(const std::wstring& value) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_refreshToken = value;
}

std::wstring CDataCenter::GetRefreshToken() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_refreshToken;
}

void CDataCenter::SetRefreshSecret(const std::wstring& value) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_refreshSecret = value;
}

std::wstring CDataCenter::GetRefreshSecret() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_refreshSecret;
}

void CDataCenter::SetIdeMode(const std::wstring& value) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_ideMode = value;
}

std::wstring CDataCenter::GetIdeMode() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_ideMode;
}

void CDataCenter::SetCourseName(const std::wstring& value) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_courseName = value;
}

std::wstring CDataCenter::GetCourseName() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_courseName;
}

void CDataCenter::SetUrlPath(const std::wstring& value) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_urlPath = value;
}

std::wstring CDataCenter::GetUrlPath() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_urlPath;
}

void CDataCenter::SetCourseTitle(const std::wstring& value) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_courseTitle = value;
}

std::wstring CDataCenter::GetCourseTitle() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_courseTitle;
}

void CDataCenter::SetSavePath(const std::wstring& value) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_savePath = value;
}

std::wstring CDataCenter::GetSavePath() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_savePath;
}

void CDataCenter::SetMaterial(const std::wstring& value) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_material = value;
}

std::wstring CDataCenter::GetMaterial() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_material;
}

void CDataCenter::SetHeadImage(const std::wstring& value) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_headImage = value;
}

std::wstring CDataCenter::GetHeadImage() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_headImage;
}

void CDataCenter::SetVersionCheck(const VersionCheckInfo& value) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_versionCheck = value;
}

VersionCheckInfo CDataCenter::GetVersionCheck() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_versionCheck;
}

void CDataCenter::ClearIdeModeConf() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_ideModePlugins.clear();
}

void CDataCenter::AddIdeModePlugin(const std::wstring& ideMode, int code) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_ideModePlugins[ideMode].insert(code);
}

std::unique_ptr<std::set<int>> CDataCenter::FindIdeModePlugins(const std::wstring& ideMode) const {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_ideModePlugins.find(ideMode);
    if (it == m_ideModePlugins.end()) {
        return nullptr;
    }
    return std::make_unique<std::set<int>>(it->second);
}

void CDataCenter::ClearNextIdeModes() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_nextIdeModes.clear();
}

void CDataCenter::AddNextIdeMode(const std::wstring& name) {
    std::lock_guard<std::mutex> lock(m_lock);
    for (const auto& listed : m_nextIdeModes) {
        if (listed == name) {
            return;
        }
    }
    m_nextIdeModes.push_back(name);
}

std::vector<std::wstring> CDataCenter::GetNextIdeModes() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nextIdeModes;
}

int CDataCenter::GetIdeModePluginCodes(std::set<int>& codes) const {
    std::lock_guard<std::mutex> lock(m_lock);
    int added = 0;
    for (const auto& name : m_nextIdeModes) {
        auto it = m_ideModePlugins.find(name);
        if (it == m_ideModePlugins.end() || it->second.empty()) {
            continue;
        }
        codes.insert(it->second.begin(), it->second.end());
        added = 1;
    }
    return added;
}

CLoginRecord CDataCenter::GetCurrentAccount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_currentAccount;
}

void CDataCenter::SetCurrentAccount(const CLoginRecord& record) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_currentAccount = record;
}

std::wstring CDataCenter::GetAccount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_currentAccount.useraccount;
}

std::wstring CDataCenter::GetUserName() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_currentAccount.name;
}

void CDataCenter::SetUserName(const std::wstring& name) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_currentAccount.name = name;
}

void CDataCenter::SetAutoLogin(bool value) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_currentAccount.autologin = value ? 1 : 0;
}

void CDataCenter::SetSavePwd(bool value) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_currentAccount.savepwd = value ? 1 : 0;
}

void CDataCenter::SetHomeworkMode(bool value) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_homeworkMode = value;
}

bool CDataCenter::GetHomeworkMode() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_homeworkMode;
}
