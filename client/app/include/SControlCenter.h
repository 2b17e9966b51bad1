// The composition root of the main client: made once at start-up (never in a
// browser sub-process), it owns the client's long-lived objects and hands
// them out. Exit stops what is pending; Destroy deletes everything.
#pragma once

#include <atomic>

#include "CDataCenter.h"
#include "CLogicDownloader.h"
#include "CLogicUploader.h"

class CLoginLogic;
class CWebRequest;
class CWebRequestUtil;
class CUILogic;
class CPluginManagerEx;

class SControlCenter {
public:
    // The instance; made and initialised on the first call only.
    static SControlCenter* Create();
    // Null outside the life between Create and Destroy.
    static SControlCenter* GetInstance();
    // Deletes the instance and its members; nothing without an instance.
    static void Destroy();

    bool Init();
    // Sets the stop flag, cancels the transfers that have not started and
    // closes the listed plug-ins.
    void Exit();
    bool IsStopped() const { return m_bStop.load(); }

    CLoginLogic* GetLoginLogic() const { return m_pLoginLogic; }
    CWebRequest* GetWebRequest() const { return m_pWebRequest; }
    CWebRequestUtil* GetWebRequestUtil() const { return m_pWebRequestUtil; }
    NSNET::IDownloader* GetDownloader() const { return m_pDownloader; }
    NSNET::IUploader* GetUploader() const { return m_pUploader; }
    CDataCenter* GetDataCenter() const { return m_pDataCenter; }
    CUILogic* GetUILogic() const { return m_pUILogic; }
    // Null until the plug-in install library provides the manager.
    CPluginManagerEx* GetPluginManager() const { return m_pPluginManager; }

private:
    SControlCenter();
    ~SControlCenter();
    SControlCenter(const SControlCenter&) = delete;
    SControlCenter& operator=(const SControlCenter&) = delete;

    void _CreatePluginManager();
    void _DeletePluginManager();

    CLoginLogic* m_pLoginLogic = nullptr;
    CWebRequest* m_pWebRequest = nullptr;
    CWebRequestUtil* m_pWebRequestUtil = nullptr;
    CLogicDownloader* m_pDownloader = nullptr;
    CLogicUploader* m_pUploader = nullptr;
    CDataCenter* m_pDataCenter = nullptr;
    CUILogic* m_pUILogic = nullptr;
    CPluginManagerEx* m_pPluginManager = nullptr;
    std::atomic<bool> m_bStop{false};
};
