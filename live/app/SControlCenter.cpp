#include "SControlCenter.h"

#include <cwchar>
#include <cwctype>

#include "CCmdLineArgs.h"
#include "CDeviceLogic.h"
#include "CLoginLogic.h"
#include "CPluginManager.h"
#include "CUILogic_Assistant.h"
#include "CUILogic_Student.h"
#include "CUILogic_Teacher.h"
#include "CWebRequest.h"
#include "CWebRequestUtil.h"
#include "CRecordHelper.h"
#include "Loglane.h"
#include "PlayBellTimer.h"

namespace {

SControlCenter* g_pControlCenter = nullptr;

// The leading decimal digits with an optional sign, as atoi reads them; 0
// when there are none. Values beyond int saturate instead of overflowing.
int ParseLeadingInt(const std::wstring& text) {
    size_t pos = 0;
    while (pos < text.size() && iswspace(text[pos])) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == L'+' || text[pos] == L'-')) {
        negative = text[pos] == L'-';
        ++pos;
    }
    long long value = 0;
    for (; pos < text.size() && text[pos] >= L'0' && text[pos] <= L'9'; ++pos) {
        value = value * 10 + (text[pos] - L'0');
        if (value > 2147483648LL) {
            value = 2147483648LL;
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > 2147483647LL) {
        value = 2147483647LL;
    }
    return static_cast<int>(value);
}

}  // namespace

SControlCenter* SControlCenter::Create(const wchar_t* cmdLine) {
    if (g_pControlCenter != nullptr) {
        return g_pControlCenter;
    }
    // Published before Init, so that every object made during
    // initialisation can already reach the others through GetInstance.
    g_pControlCenter = new SControlCenter();
    g_pControlCenter->Init(cmdLine);
    return g_pControlCenter;
}

SControlCenter* SControlCenter::GetInstance() {
    return g_pControlCenter;
}

void SControlCenter::Destroy() {
    if (g_pControlCenter != nullptr) {
        delete g_pControlCenter;
        g_pControlCenter = nullptr;
    }
}

SControlCenter::SControlCenter() = default;

SControlCenter::~SControlCenter() {
    // The transfer pools first: their workers run REST answers that reach
    // the session, the data centre and the REST client through this object.
    delete m_pDownloader;
    m_pDownloader = nullptr;
    delete m_pUploader;
    m_pUploader = nullptr;
    delete m_pLoginLogic;
    m_pLoginLogic = nullptr;
    delete m_pWebRequest;
    m_pWebRequest = nullptr;
    delete m_pWebRequestUtil;
    m_pWebRequestUtil = nullptr;
    delete m_pDataCenter;
    m_pDataCenter = nullptr;
    delete m_pDeviceLogic;
    m_pDeviceLogic = nullptr;
    delete m_pRecordHelper;
    m_pRecordHelper = nullptr;
    delete m_pUILogic;
    m_pUILogic = nullptr;
    delete m_pPluginManager;
    m_pPluginManager = nullptr;
}

void SControlCenter::SetUILogic(CUILogic* logic) {
    if (logic != m_pUILogic) {
        delete m_pUILogic;
        m_pUILogic = logic;
    }
}

bool SControlCenter::Init(const wchar_t* cmdLine) {
    if (m_pDataCenter == nullptr) {
        m_pDataCenter = new CDataCenter();
    }
    if (m_pWebRequest == nullptr) {
        m_pWebRequest = new CWebRequest();
    }
    if (m_pWebRequestUtil == nullptr) {
        m_pWebRequestUtil = new CWebRequestUtil();
    }
    if (m_pDownloader == nullptr) {
        m_pDownloader = new CLogicDownloader();
    }
    if (m_pUploader == nullptr) {
        m_pUploader = new CLogicUploader();
    }
    if (m_pLoginLogic == nullptr) {
        m_pLoginLogic = new CLoginLogic();
        m_pLoginLogic->SetBellTimer(std::unique_ptr<CAbstractTimer>(new PlayBellTimer()));
    }
    if (m_pDeviceLogic == nullptr) {
        m_pDeviceLogic = new CDeviceLogic();
    }
    m_pDeviceLogic->Init();
    if (m_pRecordHelper == nullptr) {
        m_pRecordHelper = new CRecordHelper();
    }
    if (m_pPluginManager == nullptr) {
        m_pPluginManager = new CPluginManager();
        m_pPluginManager->LoadPlugins();
    }
    _ParseCmdLine(cmdLine);
    m_pLoginLogic->InitBegin();
    if (m_pUILogic == nullptr) {
        int identity = m_pLoginLogic->GetIdentity();
        switch (identity) {
            case 0:
                m_pUILogic = new CUILogic_Student();
                break;
            case 1:
                m_pUILogic = new CUILogic_Teacher();
                break;
            case 2:
                m_pUILogic = new CUILogic_Assistant();
                break;
            default:
                Loglane::ErrorLog("SControlCenter::Init() unknown identity %d, no role logic", identity);
                break;
        }
    }
    return true;
}

bool SControlCenter::_ParseCmdLine(const wchar_t* cmdLine) {
    Loglane::InfoLog("SControlCenter::_ParseCmdLine");
    CCmdLineArgs args(cmdLine, L",");
    m_pLoginLogic->SetIdentity(ParseLeadingInt(args.GetValue(L"identity")));
    m_pDataCenter->SetUserKey(args.GetValue(L"userKey").c_str());
    m_pDataCenter->SetRefreshToken(args.GetValue(L"refreshToken").c_str());
    m_pDataCenter->SetRefreshSecret(args.GetValue(L"refreshSecret").c_str());
    m_pDataCenter->SetAppSecret(args.GetValue(L"appSecret").c_str());
    m_pDataCenter->SetLessonID(args.GetValue(L"lessonID").c_str());
    m_pDataCenter->SetLessonName(args.GetValue(L"lessonName").c_str());
    m_pDataCenter->SetFileVersion(args.GetValue(L"fileVersion").c_str());
    m_pDataCenter->SetRegMacAddr(args.GetValue(L"regMacAddr").c_str());
    m_pDataCenter->SetOsBit(args.GetValue(L"osBit").c_str());
    m_pDataCenter->SetOsName(args.GetValue(L"osName").c_str());
    m_pDataCenter->SetLogFilePrefix(args.GetValue(L"logFilePrefix").c_str());
    m_pDataCenter->SetLsStartTime(args.GetValue(L"lsStartTime").c_str());
    m_pDataCenter->SetOnlineFlag(ParseLeadingInt(args.GetValue(L"onlineFlag")) != 0);
    return true;
}

void SControlCenter::Exit() {
    if (m_pRecordHelper != nullptr) {
        m_pRecordHelper->CallObsStopRecord();
    }
    if (m_pDownloader != nullptr) {
        m_pDownloader->CancelAll();
    }
    if (m_pUploader != nullptr) {
        m_pUploader->CancelAll();
    }
    if (m_pLoginLogic != nullptr) {
        m_pLoginLogic->Leave();
    }
    if (m_pDeviceLogic != nullptr) {
        m_pDeviceLogic->ResetDevices();
    }
    Loglane::InfoLog("SControlCenter::Exit");
}
