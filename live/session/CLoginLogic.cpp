#include "CLoginLogic.h"
#include "LiveAccess.h"

#include <atomic>
#include <cJSON.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "CAgoraSignalInstance.h"
#include "CAgoraUser.h"
#include "CExcitationDataManager.h"
#include "CReportEncourageTimer.h"
#include "CUILogic.h"
#include "CWebRequest.h"
#include "ISignalMsgEventHandler.h"
#include "CAbstractTimer.h"
#include "SApplication.h"
#include "CMsgHandled.h"
#include "KesClock.h"

#include "CAppPaths.h"
#include "CConfigIni.h"
#include "CMediaEngineHolder.h"
#include "InProcessMessages.h"
#include "CSignalMsgMgr.h"
#include "CReportEncourageTimer.h"
#include "Loglane.h"
#include "RoleMsgReader.h"
#include "SControlCenter.h"
#include "StringHelper.h"
#include "SystemHelper.h"

namespace {

// How long Leave waits for the quit request's answer (clock ms).
const uint64_t kQuitWaitMs = 5000;

}  // namespace

CLoginLogic::CLoginLogic()
    : m_config(CConfigIni::GetInstance()), m_encourageTimer(new CReportEncourageTimer()) {}

CLoginLogic::~CLoginLogic() {
    // The threads use this object: they end before anything else goes.
    m_leaving = true;
    _StopMsgThreads();
    _ClearWaitMsg();
    // The report's action reads the session: its thread ends next.
    m_encourageTimer.reset();
    // The manager goes next: its channels may still report through it.
    m_signalMsgMgr.reset();
}

bool CLoginLogic::InitBegin() {
    Loglane::InfoLog("KESLIVE::CLoginLogic::InitBegin()");
    // A missing configuration file leaves the defaults; it is written later.
    m_config->LoadFile(CAppPaths::GetInstance().GetConfigFile());
    LoadTempData();
    CDataCenter* data = LiveData();
    std::wstring fileVersion = data != nullptr ? data->GetFileVersion() : L"";
    // The browser reads both before it starts.
    InitUserAgent(m_identity.load(), GetOSName(), fileVersion);
    SetWebglCompatible(m_config->GetWebglCompatible());
    if (!m_signalMsgMgr) {
        m_signalMsgMgr = std::make_shared<CSignalMsgMgr>();
    }
    return true;
}

void CLoginLogic::SetBellTimer(std::unique_ptr<CAbstractTimer> timer) {
    if (m_bellTimer) {
        m_bellTimer->Stop();
    }
    m_bellTimer = std::move(timer);
}

void CLoginLogic::SetSignalMsgEventHandler(const std::shared_ptr<ISignalMsgEventHandler>& handler) {
    std::lock_guard<std::mutex> guard(m_handlerLock);
    m_eventHandler = handler;
}

void CLoginLogic::RequestLiveToken() {
    CDataCenter* data = LiveData();
    CWebRequest* web = LiveWebRequest();
    if (data == nullptr || web == nullptr) {
        return;
    }
    web->Request_GetLiveToken(data->GetLessonID(), data->GetUserKey(), data->GetLsStartTime(), m_identity,
                              data);
}

void CLoginLogic::RequestOssConfig() {
    CDataCenter* data = LiveData();
    CWebRequest* web = LiveWebRequest();
    if (data != nullptr && web != nullptr) {
        web->Request_GetOssConfig(data->GetLessonID(), data->GetUserKey(), m_identity, data);
    }
}

void CLoginLogic::RequestIncentiveItemList() {
    CDataCenter* data = LiveData();
    CWebRequest* web = LiveWebRequest();
    if (data != nullptr && web != nullptr) {
        web->Request_GetIncentiveItemList(data->GetLessonID(), data->GetUserKey(), m_identity, data);
    }
}

void CLoginLogic::RequestRefreshToken() {
    CDataCenter* data = LiveData();
    CWebRequest* web = LiveWebRequest();
    if (data != nullptr && web != nullptr) {
        web->Request_UserEncry(data->GetRefreshToken(), data->GetSignature());
    }
}

void CLoginLogic::RequestClassConf() {
    CDataCenter* data = LiveData();
    CWebRequest* web = LiveWebRequest();
    if (data == nullptr || web == nullptr) {
        return;
    }
    int identity = m_identity;
    if (identity == 1) {
        web->Request_TeacherOwnerClassConf(data->GetLessonID(), data->GetUserKey(), data->GetLsStartTime(),
                                           identity, data);
    } else if (identity == 0) {
        web->Request_StudentConf(identity, data);
        web->Request_StudentOwnerClassConf(data->GetLessonID(), data->GetUserKey(), data->GetLsStartTime(),
                                           identity, data);
    }
}

void CLoginLogic::RequestClassMembers(int uid) {
    CDataCenter* data = LiveData();
    CWebRequest* web = LiveWebRequest();
    if (data != nullptr && web != nullptr) {
        web->Request_GetClassMembers(data->GetClassKey(), data->GetLessonID(), uid, m_identity, data);
    }
}

void CLoginLogic::OnEnterLessonResult(uint8_t status, int code, const wchar_t* message) {
    static std::atomic<bool> s_joinStep{false};
    if (!s_joinStep.exchange(true))
        Loglane::InfoLog("Join step: enter answer");
    int identity = m_identity;
    if (status == 3) {
        CDataCenter* data = LiveData();
        if (data != nullptr) {
            data->SortUsers();
        }
        CExcitationDataManager* rewards = CExcitationDataManager::GetInstance();
        if (rewards != nullptr && rewards->IsExcitationOpen()) {
            if (identity == 0) {
                rewards->Request_CurrentOrnamentAndMedal();
            }
            rewards->Request_GiftList();
            rewards->Request_OrnamentList();
        }
        Init();
        StartSignal();
        return;
    }
    CDataCenter* data = LiveData();
    HWND live = data != nullptr ? data->GetMainHwnd() : nullptr;
    // The live window frees the text; so does a post that fails.
    if (!KESTRIN::PostRecord<WM_LIVE_CLASS_INFO_ERROR>(
            live, KESTRIN::CopyText(message != nullptr ? message : L""), static_cast<uintptr_t>(code))) {
        Loglane::ErrorLog("KESLIVE::CLoginLogic::OnEnterLessonResult(%d) not posted", code);
    }
}

void CLoginLogic::Init() {
    CDataCenter* data = LiveData();
    CMediaEngineHolder* holder = CMediaEngineHolder::GetInstance();
    holder->CreateEngine(data != nullptr ? data->GetMediaEngineType() : 0);
    holder->InitEngine();
    holder->ApplyDeviceConfig(m_config);
    SetMainHwnd(data != nullptr ? data->GetMainHwnd() : nullptr);
    Loglane::InfoLog("KESLIVE::CLoginLogic::Init()");
    Loglane::InfoLog("speaker:%s", m_config->GetSpeakerId().c_str());
    Loglane::InfoLog("camera:%s", m_config->GetCameraId().c_str());
    Loglane::InfoLog("microphone:%s", m_config->GetMicrophoneId().c_str());
}

bool CLoginLogic::InitSignal() {
    if (!m_signalMsgMgr) {
        m_signalMsgMgr = std::make_shared<CSignalMsgMgr>();
    }
    if (!m_signalMsgMgr) {
        Loglane::ErrorLog("Check CSignalMsgMgr Failed");
        return false;
    }
    CDataCenter* data = LiveData();
    std::vector<SignalInfo> list = data != nullptr ? data->GetSignalInfoList() : std::vector<SignalInfo>();
    uint32_t uid = _OwnUid();
    if (list.empty()) {
        Loglane::ErrorLog("no signal info");
        return false;
    }
    if (uid == 0) {
        Loglane::ErrorLog("invalid uid");
        return false;
    }
    int result = m_signalMsgMgr->Create(uid, list);
    std::shared_ptr<ISignalMsgEventHandler> handler;
    {
        std::lock_guard<std::mutex> guard(m_handlerLock);
        handler = m_eventHandler.lock();
    }
    if (result != 0) {
        if (handler) {
            handler->OnSignalCreateFailed(result);
        }
        return false;
    }
    // A handler that the live window gave the manager itself stays when the
    // session holds none.
    if (handler) {
        m_signalMsgMgr->SetEventHandler(handler);
    }
    StartMsgThreads();
    m_signalInited = true;
    return true;
}

void CLoginLogic::StartSignal() {
    if (!m_signalInited && !InitSignal()) {
        return;
    }
    CDataCenter* data = LiveData();
    bool teacher = data != nullptr &&
                   static_cast<uint32_t>(data->GetUid()) == static_cast<uint32_t>(data->GetTeacherUid());
    // An assistant counts as a student from here on.
    m_identity = teacher ? 1 : 0;
    m_signalMsgMgr->Login();
}

void CLoginLogic::SetMainHwnd(HWND hwnd) {
    CMediaEngineHolder::GetInstance()->SetNotifyWnd(hwnd);
    m_mainHwnd = hwnd;
}

int CLoginLogic::JoinChannel() {
    if (m_joining) {
        return 0;
    }
    CDataCenter* data = LiveData();
    if (data == nullptr) {
        return -1;
    }
    m_joining = true;
    int result = CMediaEngineHolder::GetInstance()->JoinChannel(
        Utf8ToUnicode(data->GetRtcRoomId()), static_cast<uint32_t>(data->GetUid()), data->GetRtcToken());
    if (result != 0) {
        m_joining = false;
    }
    return result;
}

void CLoginLogic::OnChannelJoined(bool joined, uint32_t uid) {
    m_joining = false;
    m_channelJoined = joined;
    if (joined) {
        CMediaEngineHolder::GetInstance()->ConfigVideoStream(static_cast<int32_t>(uid));
        RequestClassConf();
    }
}

bool CLoginLogic::StartLesson() {
    CUILogic* role = LiveRoleLogic();
    if (!m_channelJoined) {
        if (role != nullptr) {
            role->ShowMessageBox(SOUI::SApplication::ResolveText(L"@string/msgbox_classStart").c_str(),
                                 SOUI::SApplication::ResolveText(L"@string/tip_common_header").c_str(), 0);
        }
        return false;
    }
    CDataCenter* data = LiveData();
    if (role != nullptr) {
        role->SetActive(1);
        // The teacher's recording starts.
        role->OnNormalCommand(2, 1, 0);
        CAgoraUser* self = data != nullptr ? data->FindUser(data->GetUid()) : nullptr;
        if (self != nullptr) {
            if (!self->IsCameraOpen()) {
                role->OnNormalCommand(5, reinterpret_cast<intptr_t>(self), 1);
            }
            if (!self->IsMicrophoneOpen()) {
                role->OnNormalCommand(4, reinterpret_cast<intptr_t>(self), 1);
            }
        }
    }
    CWebRequest* web = LiveWebRequest();
    if (data != nullptr && web != nullptr) {
        web->Request_StartLesson(data->GetLessonHourType(), data->GetClassKey(), data->GetStudentKeys(),
                                 m_identity, data);
    }
    m_lessonStarted = true;
    return true;
}

void CLoginLogic::UninitMediaEngine() {
    CMediaEngineHolder::GetInstance()->UninitEngine();
}

void CLoginLogic::SaveConfig() {
    m_config->SaveFile();
}

void CLoginLogic::LoadTempData() {
    m_tempData.LoadFile(CAppPaths::GetInstance().GetTempDataFile());
    if (m_identity != 1) {
        return;
    }
    CDataCenter* data = LiveData();
    CUserTempData::PracticeInfo* practice = m_tempData.GetPracticeInfo();
    if (data == nullptr || data->GetLessonID()[0] == L'\0' || practice->lessonID != data->GetLessonID()) {
        return;
    }
    data->SetPracticeId(practice->pId);
    data->SetPracticeTime(practice->pTime.c_str());
    data->SetPracticeContent(practice->pContent.c_str());
}

void CLoginLogic::SaveTempData() {
    CDataCenter* data = LiveData();
    if (m_identity == 1 && data != nullptr) {
        CUserTempData::PracticeInfo* practice = m_tempData.GetPracticeInfo();
        practice->lessonID = data->GetLessonID();
        practice->pId = data->GetPracticeId();
        practice->pTime = data->GetPracticeTime();
        practice->pContent = data->GetPracticeContent();
    }
    m_tempData.SaveFile();
}

void CLoginLogic::Leave() {
    if (m_leaving.exchange(true)) {
        return;
    }
    Loglane::InfoLog("CLoginLogic::LeaveBegin");
    StopBellTimer();
    CMediaEngineHolder::GetInstance()->LeaveChannel();
    ExitSignal();
    CDataCenter* data = LiveData();
    CWebRequest* web = LiveWebRequest();
    if (data != nullptr && web != nullptr) {
        {
            std::lock_guard<std::mutex> guard(m_quitLock);
            m_quitAnswered = false;
        }
        web->Request_QuitClassRoom(data->GetUserKey(), data->GetLessonID(), m_identity, data);
        std::unique_lock<std::mutex> lock(m_quitLock);
        if (!m_quitDone.wait_for(lock, KesClock::ToReal(kQuitWaitMs), [this] { return m_quitAnswered; })) {
            Loglane::ErrorLog("CLoginLogic::Leave quit request unanswered, not waiting longer");
        }
    }
    Loglane::InfoLog("CLoginLogic::LeaveEnd");
    SaveTempData();
}

void CLoginLogic::OnQuitClassRoomDone() {
    {
        std::lock_guard<std::mutex> guard(m_quitLock);
        m_quitAnswered = true;
    }
    m_quitDone.notify_all();
}

void CLoginLogic::PostUserJoined(int uid) {
    CDataCenter* data = LiveData();
    if (data == nullptr) {
        return;
    }
    data->SortUsers();
    HWND live = m_mainHwnd != nullptr ? m_mainHwnd.load() : data->GetMainHwnd();
    if (live == nullptr ||
        !PostMessageW(live, WM_LIVE_USER_JOINED, static_cast<WPARAM>(static_cast<uint32_t>(uid)), 0)) {
        Loglane::ErrorLog("KESLIVE::CLoginLogic::PostUserJoined(%u) not posted", static_cast<uint32_t>(uid));
    }
}

void CLoginLogic::StartBellTimer(int64_t delayMs) {
    // The bell belongs to a lesson under way in the media channel.
    if (!m_channelJoined) {
        return;
    }
    m_bellDelayMs = delayMs < 0 ? 0 : delayMs;
    if (m_bellTimer) {
        m_bellTimer->SetInterval(m_bellDelayMs);
        m_bellTimer->Start();
    }
}

void CLoginLogic::StopBellTimer() {
    m_bellDelayMs = -1;
    if (m_bellTimer) {
        m_bellTimer->Stop();
    }
}

void CLoginLogic::StartEncourageTimer(int64_t delayMs) {
    m_encourageDelayMs = delayMs < 0 ? 0 : delayMs;
    m_encourageTimer->Stop();
    m_encourageTimer->SetInterval(m_encourageDelayMs);
    m_encourageTimer->Start();
}

void CLoginLogic::StopEncourageTimer() {
    m_encourageDelayMs = -1;
    m_encourageTimer->Stop();
}
