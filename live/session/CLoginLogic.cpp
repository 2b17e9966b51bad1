#include "CLoginLogic.h"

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
#include "CSignalMsgMgr.h"
#include "CReportEncourageTimer.h"
#include "Loglane.h"
#include "RoleMsgReader.h"
#include "SControlCenter.h"
#include "StringHelper.h"
#include "SystemHelper.h"

namespace {

CDataCenter* Data() {
    return SControlCenter::GetInstance() != nullptr ? SControlCenter::GetInstance()->GetDataCenter() : nullptr;
}

CWebRequest* Web() {
    return SControlCenter::GetInstance() != nullptr ? SControlCenter::GetInstance()->GetWebRequest() : nullptr;
}

CUILogic* Role() {
    return SControlCenter::GetInstance() != nullptr ? SControlCenter::GetInstance()->GetUILogic() : nullptr;
}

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
    CDataCenter* data = Data();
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
    CDataCenter* data = Data();
    CWebRequest* web = Web();
    if (data == nullptr || web == nullptr) {
        return;
    }
    web->Request_GetLiveToken(data->GetLessonID(), data->GetUserKey(), data->GetLsStartTime(), m_identity, data);
}

void CLoginLogic::RequestOssConfig() {
    CDataCenter* data = Data();
    CWebRequest* web = Web();
    if (data != nullptr && web != nullptr) {
        web->Request_GetOssConfig(data->GetLessonID(), data->GetUserKey(), m_identity, data);
    }
}

void CLoginLogic::RequestIncentiveItemList() {
    CDataCenter* data = Data();
    CWebRequest* web = Web();
    if (data != nullptr && web != nullptr) {
        web->Request_GetIncentiveItemList(data->GetLessonID(), data->GetUserKey(), m_identity, data);
    }
}

void CLoginLogic::RequestRefreshToken() {
    CDataCenter* data = Data();
    CWebRequest* web = Web();
    if (data != nullptr && web != nullptr) {
        web->Request_UserEncry(data->GetRefreshToken(), data->GetSignature());
    }
}

void CLoginLogic::RequestClassConf() {
    CDataCenter* data = Data();
    CWebRequest* web = Web();
    if (data == nullptr || web == nullptr) {
        return;
    }
    int identity = m_identity;
    if (identity == 1) {
        web->Request_TeacherOwnerClassConf(data->GetLessonID(), data->GetUserKey(), data->GetLsStartTime(), identity,
                                           data);
    } else if (identity == 0) {
        web->Request_StudentConf(identity, data);
        web->Request_StudentOwnerClassConf(data->GetLessonID(), data->GetUserKey(), data->GetLsStartTime(), identity,
                                           data);
    }
}

void CLoginLogic::RequestClassMembers(int uid) {
    CDataCenter* data = Data();
    CWebRequest* web = Web();
    if (data != nullptr && web != nullptr) {
        web->Request_GetClassMembers(data->GetClassKey(), data->GetLessonID(), uid, m_identity, data);
    }
}

void CLoginLogic::OnEnterLessonResult(uint8_t status, int code, const wchar_t* message) {
    int identity = m_identity;
    if (status == 3) {
        CDataCenter* data = Data();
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
    CDataCenter* data = Data();
    HWND live = data != nullptr ? data->GetMainHwnd() : nullptr;
    std::wstring text = message != nullptr ? message : L"";
    // The live window frees the text.
    wchar_t* copy = new wchar_t[text.size() + 1];
    std::wcscpy(copy, text.c_str());
    if (live == nullptr ||
        !PostMessageW(live, WM_LIVE_CLASS_INFO_ERROR, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(copy))) {
        Loglane::ErrorLog("KESLIVE::CLoginLogic::OnEnterLessonResult(%d) not posted", code);
        delete[] copy;
    }
}

void CLoginLogic::Init() {
    CDataCenter* data = Data();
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
    CDataCenter* data = Data();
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
    CDataCenter* data = Data();
    bool teacher = data != nullptr && static_cast<uint32_t>(data->GetUid()) == static_cast<uint32_t>(data->GetTeacherUid());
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
    CDataCenter* data = Data();
    if (data == nullptr) {
        return -1;
    }
    m_joining = true;
    int result = CMediaEngineHolder::GetInstance()->JoinChannel(Utf8ToUnicode(data->GetRtcRoomId()),
                                                                static_cast<uint32_t>(data->GetUid()),
                                                                data->GetRtcToken());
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
    CUILogic* role = Role();
    if (!m_channelJoined) {
        if (role != nullptr) {
            role->ShowMessageBox(SOUI::SApplication::ResolveText(L"@string/msgbox_classStart").c_str(),
                                 SOUI::SApplication::ResolveText(L"@string/tip_common_header").c_str(), 0);
        }
        return false;
    }
    CDataCenter* data = Data();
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
    CWebRequest* web = Web();
    if (data != nullptr && web != nullptr) {
        web->Request_StartLesson(data->GetLessonHourType(), data->GetClassKey(), data->GetStudentKeys(), m_identity,
                                 data);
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
    CDataCenter* data = Data();
    CUserTempData::PracticeInfo* practice = m_tempData.GetPracticeInfo();
    if (data == nullptr || data->GetLessonID()[0] == L'\0' || practice->lessonID != data->GetLessonID()) {
        return;
    }
    data->SetPracticeId(practice->pId);
    data->SetPracticeTime(practice->pTime.c_str());
    data->SetPracticeContent(practice->pContent.c_str());
}

void CLoginLogic::SaveTempData() {
    CDataCenter* data = Data();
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
    CDataCenter* data = Data();
    CWebRequest* web = Web();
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
    CDataCenter* data = Data();
    if (data == nullptr) {
        return;
    }
    data->SortUsers();
    HWND live = m_mainHwnd != nullptr ? m_mainHwnd.load() : data->GetMainHwnd();
    if (live == nullptr || !PostMessageW(live, WM_LIVE_USER_JOINED, static_cast<WPARAM>(static_cast<uint32_t>(uid)), 0)) {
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

// ---- outgoing queue --------------------------------------------------------

void CLoginLogic::ExitSignal() {
    _ClearWaitMsg();
    _StopMsgThreads();
    if (m_signalMsgMgr) {
        Loglane::InfoLog("Signal::Exit");
        m_signalMsgMgr->Exit();
    }
}

void CLoginLogic::SetMsgSinkForTesting(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> guard(m_queueLock);
    m_sink = std::move(sink);
}

void CLoginLogic::StartMsgThreads() {
    std::lock_guard<std::mutex> guard(m_threadLock);
    if (m_sendThread.joinable() || m_leaving) {
        return;
    }
    m_sendThread = std::thread(&CLoginLogic::_SendMsgThread, this);
    m_clearThread = std::thread(&CLoginLogic::_ClearMsgHandledThread, this);
}

void CLoginLogic::_StopMsgThreads() {
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        m_stopThreads = true;
    }
    m_wake.notify_all();
    {
        std::lock_guard<std::mutex> guard(m_handledLock);
    }
    m_sweepCv.notify_all();
    std::lock_guard<std::mutex> guard(m_threadLock);
    if (m_sendThread.joinable()) {
        m_sendThread.join();
    }
    if (m_clearThread.joinable()) {
        m_clearThread.join();
    }
}

bool CLoginLogic::_AddWaitMsg(char* text) {
    if (text == nullptr) {
        return false;
    }
    Loglane::InfoLog("CLoginLogic::_AddWaitMsg\n");
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        if (m_stopThreads) {
            // Leaving: nothing more goes out.
            cJSON_free(text);
            return false;
        }
        m_waitMsgs.push_back(text);
    }
    m_wake.notify_one();
    return true;
}

bool CLoginLogic::_AddWaitJson(cJSON* json) {
    if (json == nullptr) {
        return false;
    }
    char* text = cJSON_PrintUnformatted(json);
    cJSON_Delete(json);
    return _AddWaitMsg(text);
}

char* CLoginLogic::_PopWaitMsg() {
    std::lock_guard<std::mutex> guard(m_queueLock);
    if (m_waitMsgs.empty()) {
        return nullptr;
    }
    char* text = m_waitMsgs.front();
    m_waitMsgs.pop_front();
    return text;
}

void CLoginLogic::_ClearWaitMsg() {
    std::lock_guard<std::mutex> guard(m_queueLock);
    for (char* text : m_waitMsgs) {
        cJSON_free(text);
    }
    m_waitMsgs.clear();
}

size_t CLoginLogic::GetQueuedCount() {
    std::lock_guard<std::mutex> guard(m_queueLock);
    return m_waitMsgs.size();
}

void CLoginLogic::_SendMsgThread() {
    bool sentBefore = false;
    uint64_t lastSend = 0;
    std::unique_lock<std::mutex> lock(m_queueLock);
    while (!m_stopThreads && !m_leaving) {
        if (m_waitMsgs.empty()) {
            // The idle sender also looks again every two seconds.
            m_wake.wait_for(lock, KesClock::ToReal(2000), [this] { return m_stopThreads.load() || !m_waitMsgs.empty(); });
            continue;
        }
        char* text = m_waitMsgs.front();
        m_waitMsgs.pop_front();
        // At least 100 ms between two sends; leaving cuts the wait short.
        for (;;) {
            uint64_t now = KesClock::NowMs();
            if (!sentBefore || now - lastSend >= 100 || m_stopThreads || m_leaving) {
                break;
            }
            m_wake.wait_for(lock, KesClock::ToReal(100 - (now - lastSend)), [this] { return m_stopThreads.load(); });
        }
        if (m_stopThreads || m_leaving) {
            cJSON_free(text);
            break;
        }
        sentBefore = true;
        std::function<void(const std::string&)> sink = m_sink;
        std::shared_ptr<CSignalMsgMgr> manager = m_signalMsgMgr;
        lock.unlock();
        std::string copy(text);
        if (sink) {
            sink(copy);
        } else if (manager) {
            manager->SendMsg(copy);
        }
        Loglane::InfoLog("CLoginLogic::_SendMsgThread[%s]\n", text);
        cJSON_free(text);
        // The gap counts from the end of this send, so two sends are never
        // closer than 100 ms however long the hand-over took.
        lastSend = KesClock::NowMs();
        lock.lock();
    }
}

// ---- handled-message registry ---------------------------------------------

void CLoginLogic::_ClearMsgHandledThread() {
    bool sweptBefore = false;
    uint64_t lastSweep = 0;
    std::unique_lock<std::mutex> lock(m_handledLock);
    for (;;) {
        // The stop flag is set before the wake-up passes through this lock,
        // so no wake-up is lost.
        if (m_leaving || m_stopThreads) {
            break;
        }
        uint64_t now = KesClock::NowMs();
        if (sweptBefore && now - lastSweep < 30000) {
            m_sweepCv.wait_for(lock, KesClock::ToReal(30000 - (now - lastSweep)));
            continue;
        }
        sweptBefore = true;
        lastSweep = now;
        lock.unlock();
        int removed = _ClearExpiredMsgHandled();
        if (removed > 0) {
            Loglane::InfoLog("CLoginLogic::_ClearMsgHandledThread[count = %d]\n", removed);
        }
        lock.lock();
        ++m_sweeps;
        m_sweepCv.notify_all();
    }
}

int CLoginLogic::_ClearExpiredMsgHandled() {
    std::lock_guard<std::mutex> guard(m_handledLock);
    uint64_t now = KesClock::NowMs();
    int removed = 0;
    for (auto it = m_handled.begin(); it != m_handled.end();) {
        if (it->second->IsExpired(now)) {
            it = m_handled.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    return removed;
}

uint64_t CLoginLogic::WaitForSweeps(uint64_t count, uint64_t timeoutMs) {
    std::unique_lock<std::mutex> lock(m_handledLock);
    m_sweepCv.wait_for(lock, KesClock::ToReal(timeoutMs), [&] { return m_sweeps >= count; });
    return m_sweeps;
}

std::shared_ptr<CMsgHandled> CLoginLogic::_GetMsgHandledLocked(const std::string& msgId) {
    auto it = m_handled.find(msgId);
    return it == m_handled.end() ? nullptr : it->second;
}

bool CLoginLogic::CheckMsgHandled(const std::string& msgId) {
    std::lock_guard<std::mutex> guard(m_handledLock);
    if (_GetMsgHandledLocked(msgId)) {
        // Not refreshed: the id expires ten minutes after its first arrival.
        return true;
    }
    m_handled[msgId] = std::make_shared<CMsgHandled>(msgId, KesClock::NowMs(), m_handledLifetimeMs);
    return false;
}

// ---- classroom envelope ----------------------------------------------------

namespace {

// The clients send 36-character GUIDs; this leaves room for any id form.
const size_t kMaxMsgIdLength = 64;

// Uids are unsigned on the wire: 2^31 and above stay positive.
void AddUid(cJSON* object, const char* key, int uid) {
    cJSON_AddNumberToObject(object, key, static_cast<double>(static_cast<uint32_t>(uid)));
}

const char* OpenClose(bool open) {
    return open ? "open" : "close";
}

cJSON* ItemObject(const char* key, int id) {
    cJSON* item = cJSON_CreateObject();
    cJSON_AddNumberToObject(item, key, id);
    return item;
}

// The words that only the teacher sends; "ppt" and "whiteBoard" only as
// their switch.
bool IsTeacherOnly(const std::string& opType1, const cJSON* param) {
    static const char* const kWords[] = {"camera",          "brush_request", "microphone_request", "studentShow",
                                         "shareStudentAll", "shareStudent",  "shareTeacher",       "coding",
                                         "exit",            "class_excitation", "practice",        "shareApp",
                                         "typeone_uploadlog"};
    for (const char* word : kWords) {
        if (opType1 == word) {
            return true;
        }
    }
    if (opType1 == "ppt" || opType1 == "whiteBoard") {
        const cJSON* opType2 = cJSON_IsObject(param) ? cJSON_GetObjectItemCaseSensitive(param, "opType2") : nullptr;
        const char* word = cJSON_GetStringValue(opType2);
        return word != nullptr && (std::strcmp(word, "open") == 0 || std::strcmp(word, "close") == 0);
    }
    return false;
}

}  // namespace

uint32_t CLoginLogic::_OwnUid() const {
    CDataCenter* data = Data();
    return data != nullptr ? static_cast<uint32_t>(data->GetUid()) : 0;
}

cJSON* CLoginLogic::_MakeOpMessage(const char* opType1) {
    CDataCenter* data = Data();
    cJSON* root = cJSON_CreateObject();
    cJSON_AddNumberToObject(root, "opVersion", 1);
    cJSON_AddStringToObject(root, "platform", "win32");
    cJSON_AddStringToObject(root, "opClientVersion",
                            data != nullptr ? UnicodeToUtf8(data->GetFileVersion()).c_str() : "");
    cJSON_AddStringToObject(root, "msgID", CreateGuidString().c_str());
    cJSON_AddStringToObject(root, "opType1", opType1 != nullptr ? opType1 : "");
    return root;
}

bool CLoginLogic::SendOpMsg(const char* opType1, cJSON* param) {
    cJSON* root = _MakeOpMessage(opType1);
    cJSON_AddItemToObject(root, "opParam1", param != nullptr ? param : cJSON_CreateObject());
    return _AddWaitJson(root);
}

bool CLoginLogic::SendOpText(const char* opType1, const char* text) {
    cJSON* root = _MakeOpMessage(opType1);
    cJSON_AddStringToObject(root, "opParam1", text != nullptr ? text : "");
    return _AddWaitJson(root);
}

cJSON* CLoginLogic::_MakeUserList(int uid) {
    cJSON* list = cJSON_CreateArray();
    CDataCenter* data = Data();
    if (data == nullptr) {
        return list;
    }
    if (uid != 0) {
        CAgoraUser* user = data->FindUser(uid);
        if (user != nullptr) {
            cJSON* item = cJSON_CreateObject();
            AddUid(item, "uID", uid);
            cJSON_AddItemToArray(list, item);
        }
        return list;
    }
    int own = data->GetUid();
    for (CAgoraUser* user : data->GetUserList()) {
        if (user->GetUid() != 0 && user->GetUid() != own && user->GetState() == 2) {
            cJSON* item = cJSON_CreateObject();
            AddUid(item, "uID", user->GetUid());
            cJSON_AddItemToArray(list, item);
        }
    }
    return list;
}

char* CLoginLogic::MakeUserListText(int uid) {
    cJSON* list = _MakeUserList(uid);
    char* text = cJSON_PrintUnformatted(list);
    cJSON_Delete(list);
    return text;
}

void CLoginLogic::SendUpdatingMedal(int uid, int medalId) {
    Loglane::InfoLog("CLoginLogic::SendUpdatingMedal(uid=%d, medalId=%d)\n", uid, medalId);
    cJSON* param = cJSON_CreateObject();
    AddUid(param, "uID", uid);
    cJSON_AddStringToObject(param, "opType2", "update");
    cJSON_AddItemToObject(param, "opJsonParam2", ItemObject("medalID", medalId));
    SendOpMsg("medal", param);
}

void CLoginLogic::SendGettingMedal(int uid, int medalId) {
    cJSON* param = cJSON_CreateObject();
    AddUid(param, "uID", uid);
    cJSON_AddStringToObject(param, "opType2", "get");
    cJSON_AddItemToObject(param, "opJsonParam2", ItemObject("medalID", medalId));
    SendOpMsg("medal", param);
}

void CLoginLogic::SendUpdatingOrnament(int uid, int ornamentId) {
    Loglane::InfoLog("CLoginLogic::SendUpdatingOrnament(uid=%d, ornamentId=%d)\n", uid, ornamentId);
    cJSON* param = cJSON_CreateObject();
    AddUid(param, "uID", uid);
    cJSON_AddStringToObject(param, "opType2", "update");
    cJSON_AddItemToObject(param, "opJsonParam2", ItemObject("ornamentID", ornamentId));
    SendOpMsg("ornament", param);
}

void CLoginLogic::SendUsingOrnament(int uid, int ornamentId) {
    cJSON* param = cJSON_CreateObject();
    AddUid(param, "uID", uid);
    cJSON_AddStringToObject(param, "opType2", "use");
    cJSON_AddItemToObject(param, "opJsonParam2", ItemObject("ornamentID", ornamentId));
    SendOpMsg("ornament", param);
}

void CLoginLogic::SendGettingBlocks(int uid, double blocks, const char* description) {
    cJSON* param = cJSON_CreateObject();
    AddUid(param, "uID", uid);
    cJSON_AddStringToObject(param, "opType2", "get");
    cJSON* items = cJSON_CreateObject();
    cJSON_AddNumberToObject(items, "blocks", blocks);
    cJSON_AddStringToObject(items, "description", description != nullptr ? description : "");
    cJSON_AddItemToObject(param, "opJsonParam2", items);
    SendOpMsg("blocks", param);
}

void CLoginLogic::SendGivingGift(int fromUid, int recvUid, int giftId) {
    cJSON* param = cJSON_CreateObject();
    AddUid(param, "fromID", fromUid);
    AddUid(param, "recvID", recvUid);
    cJSON_AddStringToObject(param, "opType2", "give");
    cJSON_AddItemToObject(param, "opJsonParam2", ItemObject("giftID", giftId));
    SendOpMsg("gift", param);
}

void CLoginLogic::SendEnlargeVideo(int uid) {
    cJSON* param = cJSON_CreateObject();
    AddUid(param, "fromID", static_cast<int>(_OwnUid()));
    AddUid(param, "uID", uid);
    SendOpMsg("enlargeVideo", param);
}

void CLoginLogic::SendUserState(const char* text) {
    cJSON* param = cJSON_CreateObject();
    AddUid(param, "fromID", static_cast<int>(_OwnUid()));
    cJSON_AddStringToObject(param, "loginState", text != nullptr ? text : "");
    SendOpMsg("userState", param);
}

void CLoginLogic::SendUploadLog(const char* text) {
    cJSON* param = cJSON_CreateObject();
    cJSON_AddStringToObject(param, "opType2", "typetwo_uploadlog");
    cJSON_AddStringToObject(param, "opParam2", text != nullptr ? text : "");
    SendOpMsg("typeone_uploadlog", param);
}

void CLoginLogic::SendUploadLogEcho(const char* text, int recvUid, int fromUid) {
    cJSON* param = cJSON_CreateObject();
    cJSON_AddStringToObject(param, "opType2", "typetwo_uploadlog_echopacket");
    AddUid(param, "recvID", recvUid);
    AddUid(param, "fromID", fromUid);
    cJSON_AddStringToObject(param, "opParam2", text != nullptr ? text : "");
    SendOpMsg("typeone_uploadlog_echopacket", param);
}

void CLoginLogic::SendClassExcitation(const char* text) {
    cJSON* param = cJSON_CreateObject();
    cJSON_AddStringToObject(param, "opType2", "excitationmsg");
    cJSON_AddStringToObject(param, "opParam2", text != nullptr ? text : "");
    SendOpMsg("class_excitation", param);
}

void CLoginLogic::SendExcitationEcho(const char* text, int recvUid, int fromUid) {
    cJSON* param = cJSON_CreateObject();
    cJSON_AddStringToObject(param, "opType2", "excitationmsg_echopacket");
    AddUid(param, "recvID", recvUid);
    AddUid(param, "fromID", fromUid);
    cJSON_AddStringToObject(param, "opParam2", text != nullptr ? text : "");
    SendOpMsg("excitation_echopacket", param);
}

void CLoginLogic::SendShareApp(bool open, HWND window, int recvUid) {
    RECT rect{0, 0, 0, 0};
    if (window == nullptr || !GetWindowRect(window, &rect)) {
        rect = RECT{0, 0, 0, 0};
    }
    cJSON* param = cJSON_CreateObject();
    cJSON_AddStringToObject(param, "opType2", OpenClose(open));
    cJSON_AddNumberToObject(param, "width", rect.right - rect.left);
    cJSON_AddNumberToObject(param, "height", rect.bottom - rect.top);
    AddUid(param, "recvID", recvUid);
    SendOpMsg("shareApp", param);
}

void CLoginLogic::SendPractice(const char* text, int practiceId, int recvUid, bool isNew) {
    cJSON* param = cJSON_CreateObject();
    cJSON_AddStringToObject(param, "opType2", isNew ? "new" : "update");
    cJSON_AddNumberToObject(param, "practiceID", practiceId);
    cJSON_AddStringToObject(param, "opParam2", text != nullptr ? text : "");
    AddUid(param, "recvID", recvUid);
    SendOpMsg("practice", param);
}

void CLoginLogic::SendBrushResponse(bool open) {
    if (m_identity != 0) {
        return;
    }
    cJSON* param = cJSON_CreateObject();
    cJSON_AddStringToObject(param, "opType2", OpenClose(open));
    AddUid(param, "uID", static_cast<int>(_OwnUid()));
    SendOpMsg("brush_response", param);
}

void CLoginLogic::SendMicrophoneResponse(bool open) {
    cJSON* param = cJSON_CreateObject();
    AddUid(param, "uID", static_cast<int>(_OwnUid()));
    cJSON_AddStringToObject(param, "opType2", OpenClose(open));
    SendOpMsg("microphone_response", param);
}

void CLoginLogic::SendCamera(bool open, int uid) {
    if (m_identity != 1) {
        return;
    }
    cJSON* param = cJSON_CreateObject();
    AddUid(param, "uID", uid);
    cJSON_AddStringToObject(param, "opType2", OpenClose(open));
    SendOpMsg("camera", param);
}

void CLoginLogic::SendBrushRequest(bool open, int uid) {
    if (m_identity != 1) {
        return;
    }
    cJSON* param = cJSON_CreateObject();
    cJSON_AddStringToObject(param, "opType2", OpenClose(open));
    cJSON_AddItemToObject(param, "opParam2", _MakeUserList(uid));
    SendOpMsg("brush_request", param);
}

void CLoginLogic::SendMicrophoneRequest(bool open, int uid) {
    if (m_identity != 1) {
        return;
    }
    cJSON* param = cJSON_CreateObject();
    cJSON_AddStringToObject(param, "opType2", OpenClose(open));
    cJSON_AddItemToObject(param, "opParam2", _MakeUserList(uid));
    SendOpMsg("microphone_request", param);
}

void CLoginLogic::SendStudentShow(bool open, int uid) {
    if (m_identity != 1) {
        return;
    }
    cJSON* param = cJSON_CreateObject();
    AddUid(param, "uID", uid);
    cJSON_AddStringToObject(param, "opType2", OpenClose(open));
    SendOpMsg("studentShow", param);
}

void CLoginLogic::SendShareStudentAll(bool open, int type) {
    if (m_identity != 1) {
        return;
    }
    cJSON* param = cJSON_CreateObject();
    cJSON_AddStringToObject(param, "opType2", OpenClose(open));
    cJSON_AddNumberToObject(param, "type", type);
    SendOpMsg("shareStudentAll", param);
}

void CLoginLogic::SendShareStudent(bool open, int uid, int type) {
    if (m_identity != 1) {
        return;
    }
    cJSON* param = cJSON_CreateObject();
    AddUid(param, "uID", uid);
    cJSON_AddStringToObject(param, "opType2", OpenClose(open));
    cJSON_AddNumberToObject(param, "type", type);
    SendOpMsg("shareStudent", param);
}

void CLoginLogic::SendShareTeacher(bool open) {
    if (m_identity != 1) {
        return;
    }
    cJSON* param = cJSON_CreateObject();
    cJSON_AddStringToObject(param, "opType2", OpenClose(open));
    SendOpMsg("shareTeacher", param);
}

void CLoginLogic::SendWhiteBoardSwitch(bool open) {
    if (m_identity != 1) {
        return;
    }
    cJSON* param = cJSON_CreateObject();
    cJSON_AddStringToObject(param, "opType2", OpenClose(open));
    SendOpMsg("whiteBoard", param);
}

void CLoginLogic::SendWhiteBoard(const char* opType2, const char* text) {
    cJSON* param = cJSON_CreateObject();
    cJSON_AddStringToObject(param, "opType2", opType2 != nullptr ? opType2 : "");
    cJSON_AddStringToObject(param, "opParam2", text != nullptr ? text : "");
    SendOpMsg("whiteBoard", param);
}

void CLoginLogic::SendPPTSwitch(bool open) {
    if (m_identity != 1) {
        return;
    }
    cJSON* param = cJSON_CreateObject();
    cJSON_AddStringToObject(param, "opType2", OpenClose(open));
    SendOpMsg("ppt", param);
}

void CLoginLogic::SendPPT(const char* opType2, const char* text) {
    cJSON* param = cJSON_CreateObject();
    cJSON_AddStringToObject(param, "opType2", opType2 != nullptr ? opType2 : "");
    cJSON_AddStringToObject(param, "opParam2", text != nullptr ? text : "");
    SendOpMsg("ppt", param);
}

void CLoginLogic::SendCoding(bool open) {
    if (m_identity != 1) {
        return;
    }
    cJSON* param = cJSON_CreateObject();
    cJSON_AddStringToObject(param, "opType2", OpenClose(open));
    SendOpMsg("coding", param);
}

void CLoginLogic::SendForceExit(int recvUid) {
    if (m_identity != 1) {
        return;
    }
    cJSON* param = cJSON_CreateObject();
    AddUid(param, "recvID", recvUid);
    cJSON_AddStringToObject(param, "opType2", "force");
    SendOpMsg("exit", param);
}

bool CLoginLogic::SendP2POpMsg(const char* opType1, cJSON* param, int uid) {
    cJSON* root = _MakeOpMessage(opType1);
    cJSON_AddItemToObject(root, "opParam1", param != nullptr ? param : cJSON_CreateObject());
    return _SendP2PMsg(root, uid);
}

bool CLoginLogic::SendP2PMsg(const char* opType1, const char* text, int uid) {
    cJSON* root = _MakeOpMessage(opType1);
    cJSON_AddStringToObject(root, "opParam1", text != nullptr ? text : "");
    return _SendP2PMsg(root, uid);
}

bool CLoginLogic::_SendP2PMsg(cJSON* envelope, int uid) {
    char* text = cJSON_PrintUnformatted(envelope);
    cJSON_Delete(envelope);
    if (text == nullptr) {
        return false;
    }
    std::string account = std::to_string(static_cast<uint32_t>(uid));
    bool sent = false;
    // Peer messages go over the signalling SDK of the lesson's entry of type 0.
    CAgoraSignalInstance* instance = nullptr;
    CDataCenter* data = Data();
    if (data != nullptr) {
        for (const SignalInfo& info : data->GetSignalInfoList()) {
            if (info.type == 0) {
                instance = CAgoraSignalInstance::GetInstance(UnicodeToUtf8(info.appId));
                break;
            }
        }
    }
    if (instance != nullptr) {
        instance->SendInstantMsg(account, text);
        sent = true;
    }
    Loglane::InfoLog("CLoginLogic::SendP2PMsg[%s]\n", text);
    cJSON_free(text);
    return sent;
}

// ---- reading rules ---------------------------------------------------------

CReceivedOpMsg::~CReceivedOpMsg() {
    cJSON_Delete(m_root);
}

void CReceivedOpMsg::Reset(cJSON* root) {
    cJSON_Delete(m_root);
    m_root = root;
    m_param = nullptr;
    m_opType1.clear();
    m_msgId.clear();
    m_hasMsgId = false;
}

bool CLoginLogic::ReadOpMessage(const std::string& text, uint32_t senderUid, CReceivedOpMsg& out) {
    out.Reset(nullptr);
    cJSON* root = cJSON_ParseWithLength(text.data(), text.size());
    if (!cJSON_IsObject(root)) {
        Loglane::ErrorLog("CLoginLogic::ReadOpMessage not a JSON object (%zu bytes)", text.size());
        cJSON_Delete(root);
        return false;
    }
    out.Reset(root);
    const cJSON* version = cJSON_GetObjectItemCaseSensitive(root, "opVersion");
    const cJSON* opType1 = cJSON_GetObjectItemCaseSensitive(root, "opType1");
    cJSON* param = cJSON_GetObjectItemCaseSensitive(root, "opParam1");
    bool versionOk = cJSON_IsNumber(version) && version->valuedouble == static_cast<double>(version->valueint) &&
                     version->valuedouble <= 1;
    if (!versionOk || !cJSON_IsString(opType1) || param == nullptr) {
        Loglane::ErrorLog("CLoginLogic::ReadOpMessage malformed envelope");
        out.Reset(nullptr);
        return false;
    }
    const cJSON* msgId = cJSON_GetObjectItemCaseSensitive(root, "msgID");
    if (msgId != nullptr && !cJSON_IsString(msgId)) {
        Loglane::ErrorLog("CLoginLogic::ReadOpMessage msgID is not a text");
        out.Reset(nullptr);
        return false;
    }
    if (msgId != nullptr && std::strlen(msgId->valuestring) > kMaxMsgIdLength) {
        // Ids are GUIDs: a longer one is no id of ours, and the registry
        // would keep it for ten minutes.
        Loglane::ErrorLog("CLoginLogic::ReadOpMessage refused a msgID of %zu bytes",
                          std::strlen(msgId->valuestring));
        out.Reset(nullptr);
        return false;
    }
    std::string word = opType1->valuestring;
    if (IsTeacherOnly(word, param)) {
        CDataCenter* data = Data();
        uint32_t teacher = data != nullptr ? static_cast<uint32_t>(data->GetTeacherUid()) : 0;
        if (teacher == 0 || senderUid != teacher) {
            // Refused before the registry: a forged copy records no id.
            Loglane::ErrorLog("CLoginLogic::ReadOpMessage refused %s from %u (not the teacher)", word.c_str(),
                              senderUid);
            out.Reset(nullptr);
            return false;
        }
    }
    if (word == "userState" && cJSON_IsObject(param)) {
        // A participant announces only himself: the teacher synchronises the
        // user that "fromID" names (and for his own uid switches his devices
        // off), so that uid must be the account the message came from.
        const cJSON* from = cJSON_GetObjectItem(param, "fromID");
        if (from != nullptr && static_cast<uint32_t>(rolemsg::NumberValue(from)) != senderUid) {
            Loglane::ErrorLog("CLoginLogic::ReadOpMessage refused userState for another user from %u", senderUid);
            out.Reset(nullptr);
            return false;
        }
    }
    if (msgId != nullptr && CheckMsgHandled(msgId->valuestring)) {
        Loglane::InfoLog("Do not DealMsg( msgId = %s)\n", msgId->valuestring);
        out.Reset(nullptr);
        return false;
    }
    out.m_opType1 = word;
    out.m_param = param;
    out.m_hasMsgId = msgId != nullptr;
    out.m_msgId = msgId != nullptr ? msgId->valuestring : "";
    return true;
}
