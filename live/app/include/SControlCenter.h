// The composition root of the live client: made once from the command line
// by the start-up code, it owns the session's long-lived service objects and
// hands them out to every other part of the program. It also keeps the
// close-reason code that the live window sends to the main client.
#pragma once

#include "CDataCenter.h"
#include "CLogicDownloader.h"
#include "CLogicUploader.h"

class CLoginLogic;
class CWebRequest;
class CWebRequestUtil;
class CDeviceLogic;
class CRecordHelper;
class CUILogic;
class CPluginManager;

class SControlCenter {
public:
    // The singleton; made and initialised on the first call, returned
    // unchanged (the command line ignored) on later ones.
    static SControlCenter* Create(const wchar_t* cmdLine);
    // Null outside the life between Create and Destroy.
    static SControlCenter* GetInstance();
    static void Destroy();

    bool Init(const wchar_t* cmdLine);
    // The leave sequence, run by the live window when it closes.
    void Exit();

    CLoginLogic* GetLoginLogic() const { return m_pLoginLogic; }
    CWebRequest* GetWebRequest() const { return m_pWebRequest; }
    CWebRequestUtil* GetWebResponseDispatcher() const { return m_pWebRequestUtil; }
    NSNET::IDownloader* GetDownloader() const { return m_pDownloader; }
    NSNET::IUploader* GetUploader() const { return m_pUploader; }
    CDataCenter* GetDataCenter() const { return m_pDataCenter; }
    CDeviceLogic* GetDeviceLogic() const { return m_pDeviceLogic; }
    CRecordHelper* GetRecordHelper() const { return m_pRecordHelper; }
    CUILogic* GetUILogic() const { return m_pUILogic; }
    // Replaces the role object, which the composition root owns from then on
    // (the former one is deleted).
    void SetUILogic(CUILogic* logic);
    CPluginManager* GetPluginManager() const { return m_pPluginManager; }
    int GetCloseReason() const { return m_nCloseReason; }
    void SetExitCode(int code) { m_nCloseReason = code; }

private:
    SControlCenter();
    ~SControlCenter();
    SControlCenter(const SControlCenter&) = delete;
    SControlCenter& operator=(const SControlCenter&) = delete;

    bool _ParseCmdLine(const wchar_t* cmdLine);

    CLoginLogic* m_pLoginLogic = nullptr;
    CWebRequest* m_pWebRequest = nullptr;
    CWebRequestUtil* m_pWebRequestUtil = nullptr;
    CLogicDownloader* m_pDownloader = nullptr;
    CLogicUploader* m_pUploader = nullptr;
    CDataCenter* m_pDataCenter = nullptr;
    CDeviceLogic* m_pDeviceLogic = nullptr;
    CRecordHelper* m_pRecordHelper = nullptr;
    CUILogic* m_pUILogic = nullptr;
    CPluginManager* m_pPluginManager = nullptr;
    int m_nCloseReason = 0;
};
