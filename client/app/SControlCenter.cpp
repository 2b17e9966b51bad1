#include "SControlCenter.h"

#include "CLoginLogic.h"
#include "CUILogic.h"
#include "CWebRequest.h"
#include "CWebRequestUtil.h"
#include "Loglane.h"

#include "CPluginManagerEx.h"

namespace {

SControlCenter* g_pControlCenter = nullptr;

}  // namespace

SControlCenter* SControlCenter::Create() {
    if (g_pControlCenter != nullptr) {
        return g_pControlCenter;
    }
    // Published before Init, so that what Init makes reaches the others
    // through GetInstance.
    g_pControlCenter = new SControlCenter();
    g_pControlCenter->Init();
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
    // The login worker sends through the upload pool: it stops first.
    if (m_pLoginLogic != nullptr) {
        m_pLoginLogic->StopLoginWorker();
    }
    // The transfer pools next: deleting them joins their workers, whose
    // REST answers parse into the login logic, the data centre and the
    // REST client; only then do those go.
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
    delete m_pUILogic;
    m_pUILogic = nullptr;
    _DeletePluginManager();
}

bool SControlCenter::Init() {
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
    }
    if (m_pUILogic == nullptr) {
        m_pUILogic = new CUILogic();
    }
    _CreatePluginManager();
    m_pLoginLogic->Init();
    return true;
}

void SControlCenter::Exit() {
    m_bStop = true;
    if (m_pLoginLogic != nullptr) {
        m_pLoginLogic->StopLoginWorker();
    }
    if (m_pDownloader != nullptr) {
        m_pDownloader->CancelAll();
    }
    if (m_pUploader != nullptr) {
        m_pUploader->CancelAll();
    }
    if (m_pPluginManager != nullptr) {
        m_pPluginManager->CloseAllPlugins();
    }
}

void SControlCenter::_CreatePluginManager() {
    if (m_pPluginManager == nullptr) {
        m_pPluginManager = new CPluginManagerEx();
        m_pPluginManager->LoadPlugins();
    }
}

void SControlCenter::_DeletePluginManager() {
    delete m_pPluginManager;
    m_pPluginManager = nullptr;
}
