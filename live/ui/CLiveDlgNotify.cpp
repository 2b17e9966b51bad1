// The live window's page notices, camera control, recording, application
// sharing and log upload.
#include "CLiveDlg.h"
#include "LiveAccess.h"

#include <cJSON.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "CAgoraUser.h"
#include "CCaptureSelectDlg.h"
#include "CConfigIni.h"
#include "CDataCenter.h"
#include "CDeviceLogic.h"
#include "CEasyTips.h"
#include "CExcitationDataManager.h"
#include "CLogUpLoadDlg.h"
#include "CLogUpLoadLauncher.h"
#include "CLoginLogic.h"
#include "CObsStateTip.h"
#include "CRecordHelper.h"
#include "CUILogic.h"
#include "CWindowEnumerator.h"
#include "CefWndEvents.h"
#include "InProcessMessages.h"
#include "Loglane.h"
#include "PageFunctions.h"
#include "SApplication.h"
#include "SCefPluginWrap.h"
#include "SControlCenter.h"
#include "StringHelper.h"

namespace {

const UINT_PTR kRecorderWatchTimer = 1000;
const UINT_PTR kShareTargetTimer = 1002;
const UINT kShareTargetMs = 200;

const char kCameraCaptureApi[] = "che.video.local.capture";
const wchar_t kCameraClosedScript[] = L"ListenClientCmd('{\"msg\":\"ClientCameraClosed\", \"data\":{}}')";

SControlCenter* Center() {
    return SControlCenter::GetInstance();
}

CAgoraUser* OwnUser() {
    CDataCenter* data = LiveData();
    return data != nullptr ? data->FindUser(data->GetUid()) : nullptr;
}

std::wstring Resolve(const wchar_t* name) {
    return SOUI::SApplication::ResolveText(name).c_str();
}

// A JSON member that pages send as a number or as a text holding one; an
// empty text, anything else, or a number out of range reads as 0 (or the
// nearest int), never as undefined behaviour.
int JsonInt(const cJSON* item) {
    if (cJSON_IsNumber(item)) {
        return item->valueint;
    }
    if (cJSON_IsString(item) && item->valuestring != nullptr) {
        errno = 0;
        long value = strtol(item->valuestring, nullptr, 10);
        if (value > INT_MAX)
            return INT_MAX;
        if (value < INT_MIN)
            return INT_MIN;
        return static_cast<int>(value);
    }
    return 0;
}

// A page's notice text to this window: the window's discard frees one it
// never gets to (CLiveDlg::RegisterInProcessMessages).
template <UINT Message>
void PostPageText(HWND window, const wchar_t* text) {
    KESTRIN::PostRecord<Message>(window, std::make_unique<std::wstring>(text != nullptr ? text : L""));
}

}  // namespace

// ---- page notices

bool CLiveDlg::OnPageNotify(SOUI::EventArgs* args) {
    if (args == nullptr || args->GetID() != KESTRIN::EVT_WEBVIEW_NOTIFY) {
        return true;
    }
    auto* notice = static_cast<KESTRIN::EventWebViewNotify*>(args);
    const KESTRIN::PageFunction* function = KESTRIN::FindPageFunction(std::wstring(notice->name.c_str()));
    if (function == nullptr) {
        return true;
    }
    const wchar_t* data = notice->data.c_str();
    switch (function->id) {
        case KESTRIN::PageFunctionId::JsCallNativeFunPPT:
            if (CLoginLogic* session = LiveSession()) {
                session->SendPPT("goPage", UnicodeToUtf8(data).c_str());
            }
            break;
        case KESTRIN::PageFunctionId::JsCallNativeFun: {
            // Only the two built-in pages speak to the class; a plug-in page's
            // call stays with the page.
            KESTRIN::CPluginTabPage* page = FindPageByWnd(notice->hWnd, 1);
            CLoginLogic* session = LiveSession();
            if (page != nullptr && session != nullptr &&
                dynamic_cast<KESTRIN::SCefPluginWrap*>(page) != nullptr) {
                if (page == FindPage(1)) {
                    session->SendWhiteBoard("draw", UnicodeToUtf8(data).c_str());
                } else if (page == FindPage(0)) {
                    session->SendPPT("goPage", UnicodeToUtf8(data).c_str());
                }
            }
            break;
        }
        case KESTRIN::PageFunctionId::ClientOpenCamera:
        case KESTRIN::PageFunctionId::ClientCloseCamera:
            m_cameraPage = FindPageByWnd(notice->hWnd, -1);
            ControlCamera(function->id == KESTRIN::PageFunctionId::ClientOpenCamera);
            break;
        case KESTRIN::PageFunctionId::NotifyError:
            PostPageText<WM_LIVE_WEB_ERROR>(m_hWnd, data);
            break;
        case KESTRIN::PageFunctionId::NotifyExcitation:
            PostPageText<WM_LIVE_WEB_EXCITATION>(m_hWnd, data);
            break;
        default:
            break;
    }
    return true;
}

bool CLiveDlg::OnPageLoadEnd(SOUI::EventArgs* args) {
    if (args == nullptr || args->GetID() != KESTRIN::EVT_WEBLOAD_END) {
        return true;
    }
    auto* loaded = static_cast<KESTRIN::EventWebLoadEnd*>(args);
    if (FindPageByWnd(loaded->hWnd, 1) != nullptr) {
        UpdateShutPanel();
    }
    return true;
}

LRESULT CLiveDlg::OnWebErrorMsg(UINT /*message*/, WPARAM wParam, LPARAM lParam) {
    KESTRIN::RecordPtr<WM_LIVE_WEB_ERROR> text = KESTRIN::TakeRecord<WM_LIVE_WEB_ERROR>(wParam, lParam);
    Loglane::InfoLog("CLiveDlg::OnWebErrorMsg");
    if (!text) {
        return 0;
    }
    std::string utf8 = UnicodeToUtf8(*text);
    Loglane::InfoLog("%s", utf8.c_str());
    cJSON* root = cJSON_Parse(utf8.c_str());
    if (root == nullptr) {
        Loglane::ErrorLog("CLiveDlg::OnWebErrorMsg: not JSON, ignored");
        return 0;
    }
    int type = JsonInt(cJSON_GetObjectItemCaseSensitive(root, "type"));
    cJSON_Delete(root);
    CLoginLogic* session = LiveSession();
    std::shared_ptr<CConfigIni> config = session != nullptr ? session->GetConfig() : nullptr;
    if (type != 1 || !config || config->GetWebglCompatible()) {
        return 0;
    }
    Loglane::InfoLog("CLiveDlg::OnWebErrorMsg set webgl compatible!!!");
    config->SetWebglCompatible(true);
    session->SaveConfig();
    CUILogic* logic = LiveRoleLogic();
    if (logic != nullptr &&
        logic->ShowMessageBox(L"@string/msgbox_notifyError", L"@string/tip_common_header", 1) == IDOK) {
        if (SControlCenter* center = Center()) {
            center->SetExitCode(8);
        }
        PostMessage(WM_CLOSE);
    }
    return 0;
}

LRESULT CLiveDlg::OnWebNotifyExcitationMsg(UINT /*message*/, WPARAM wParam, LPARAM lParam) {
    KESTRIN::RecordPtr<WM_LIVE_WEB_EXCITATION> text =
        KESTRIN::TakeRecord<WM_LIVE_WEB_EXCITATION>(wParam, lParam);
    CExcitationDataManager* rewards = CExcitationDataManager::GetInstance();
    if (rewards == nullptr || !rewards->IsExcitationOpen()) {
        return 0;
    }
    Loglane::InfoLog("CLiveDlg::OnWebNotifyExcitationMsg");
    if (!text) {
        return 0;
    }
    std::string utf8 = UnicodeToUtf8(*text);
    Loglane::InfoLog("%s", utf8.c_str());
    cJSON* root = cJSON_Parse(utf8.c_str());
    if (root == nullptr) {
        Loglane::ErrorLog("CLiveDlg::OnWebNotifyExcitationMsg: not JSON, ignored");
        return 0;
    }
    const cJSON* list = cJSON_GetObjectItemCaseSensitive(root, "data");
    if (!cJSON_IsArray(list)) {
        list = nullptr;
    }
    const cJSON* element = nullptr;
    cJSON_ArrayForEach(element, list) {
        const cJSON* targetType = cJSON_GetObjectItemCaseSensitive(element, "targetType");
        const cJSON* op = cJSON_GetObjectItemCaseSensitive(element, "op");
        const cJSON* ids = cJSON_GetObjectItemCaseSensitive(element, "ids");
        if (targetType == nullptr || op == nullptr || ids == nullptr) {
            continue;
        }
        if (JsonInt(targetType) != 1 || JsonInt(op) != 1 || !cJSON_IsArray(ids)) {
            continue;
        }
        const cJSON* id = nullptr;
        cJSON_ArrayForEach(id, ids) {
            int medal = JsonInt(id);
            Loglane::InfoLog("CLiveDlg::OnWebNotifyExcitationMsg -> accountMedalId = %d", medal);
            if (rewards->IsOpenBit1()) {
                rewards->Request_AccountMedalInfo(medal);
            }
        }
    }
    cJSON_Delete(root);
    return 0;
}

// ---- camera

void CLiveDlg::ControlCamera(bool open) {
    CDataCenter* data = LiveData();
    CAgoraUser* user = OwnUser();
    if (user == nullptr) {
        return;
    }
    Loglane::InfoLog("CLiveDlg::ControlCamera bOpen:%d, shareState:%d, cameraState:%d", open ? 1 : 0,
                     user->IsSharing() ? 1 : 0, user->GetCameraState());
    if (!user->IsSharing() && user->GetCameraState() != 0) {
        if (!open) {
            // The page hears "closed" once the engine reports the capture off.
            m_cameraNoticeSent = 0;
        }
        int uid = data->GetUid();
        if (SControlCenter* center = Center()) {
            if (CDeviceLogic* devices = center->GetDeviceLogic()) {
                devices->OpenCamera(open);
            }
        }
        if (CUILogic* logic = LiveRoleLogic()) {
            logic->OnUserCameraChanged(uid, open ? 1 : 0);
        }
        if (CLoginLogic* session = LiveSession()) {
            session->SendCamera(open, uid);
        }
        return;
    }
    // Sharing the screen keeps the camera as it is; a page that asked to
    // close it is told at once.
    if (!open) {
        NotifyPageCameraClosed();
    }
}

void CLiveDlg::OnApiCallExecute(const _AGE_APICALL_EXECUTED& record) {
    char api[sizeof(record.api) + 1] = {0};
    memcpy(api, record.api, sizeof(record.api));  // terminated whatever came
    if (strcmp(api, kCameraCaptureApi) != 0 || record.error != 0 || m_cameraNoticeSent != 0) {
        return;
    }
    Loglane::InfoLog("CLiveDlg::OnApiCallExecute: che.video.local.capture");
    NotifyPageCameraClosed();
    m_cameraNoticeSent = 1;
}

void CLiveDlg::NotifyPageCameraClosed() {
    if (m_cameraPage != nullptr) {
        m_cameraPage->SendCommand(kCameraClosedScript);
    }
}

// ---- recorder

LRESULT CLiveDlg::OnTimer(UINT /*message*/, WPARAM wParam, LPARAM /*lParam*/) {
    SetMsgHandled(FALSE);
    if (wParam == kRecorderWatchTimer) {
        CRecordHelper* recorder = LiveRecordHelper();
        if (recorder == nullptr) {
            return 0;
        }
        int state = recorder->GetRecordState();
        if ((state == CRecordHelper::RECORD_STARTING || state == CRecordHelper::RECORD_RECORDING) &&
            !recorder->IsObsRunning()) {
            Loglane::InfoLog("CLiveDlg::OnTimer: obs process not started");
            ShowRecorderNotice(L"@string/obstip_title_recordError", L"@string/obstip_content_recordError", 1,
                               4);
        }
    } else if (wParam == kShareTargetTimer) {
        if (!CWindowEnumerator::GetInstance()->IsTargetWindowValid()) {
            CUILogic* logic = LiveRoleLogic();
            if (logic != nullptr && logic->IsSharingApp() != 0) {
                logic->OnNormalCommand(10, 0, 0);
            }
            ::KillTimer(m_hWnd, kShareTargetTimer);
        }
    }
    return 0;
}

LRESULT CLiveDlg::OnCopyData(UINT /*message*/, WPARAM wParam, LPARAM lParam) {
    // Only the recorder this client started may report; the sender handle
    // names the process that really sent the message. The report is the
    // number alone: its bytes are never read.
    CRecordHelper* recorder = LiveRecordHelper();
    int report = 0;
    if (recorder == nullptr ||
        !recorder->AcceptReport(reinterpret_cast<HWND>(wParam),
                                reinterpret_cast<const COPYDATASTRUCT*>(lParam), &report)) {
        return 1;
    }
    switch (report) {
        case CRecordHelper::OBS_REPORT_NO_SPACE:
            Loglane::InfoLog("CLiveDlg::OnCopyData:obs no space recording error");
            ShowRecorderNotice(L"@string/obstip_title_noSpace", L"@string/obstip_content_oSpace", 0, 1);
            MarkRecordFailed();
            UpdateRecordButton();
            break;
        case CRecordHelper::OBS_REPORT_ERROR:
            Loglane::InfoLog("CLiveDlg::OnCopyData:obs recording error");
            ShowRecorderNotice(L"@string/obstip_title_recordError", L"@string/obstip_content_recordError", 0,
                               2);
            MarkRecordFailed();
            UpdateRecordButton();
            break;
        case CRecordHelper::OBS_REPORT_STARTED:
            recorder->SetRecordState(CRecordHelper::RECORD_RECORDING);
            ShowRecordStartedNote();
            UpdateRecordButton();
            break;
        default:
            break;
    }
    return 1;
}

void CLiveDlg::MarkRecordFailed() {
    CRecordHelper* recorder = LiveRecordHelper();
    if (recorder == nullptr) {
        return;
    }
    recorder->SetRecordState(recorder->GetRecordState() == CRecordHelper::RECORD_RECORDING
                                 ? CRecordHelper::RECORD_FAILED_WHILE_RECORDING
                                 : CRecordHelper::RECORD_FAILED);
}

void CLiveDlg::ShowRecorderNotice(const wchar_t* title, const wchar_t* content, int value, int kind) {
    if (!m_recorderNotice) {
        auto notice = std::make_unique<CObsStateTip>();
        if (notice->Create(m_hWnd, CW_USEDEFAULT, 0, 0, 0) == nullptr) {
            Loglane::ErrorLog("CLiveDlg::ShowRecorderNotice: no notice window");
            return;
        }
        notice->SendMessage(WM_INITDIALOG);
        m_recorderNotice = std::move(notice);
    }
    m_recorderNotice->SetNoticeValue(value);
    m_recorderNotice->SetNoticeKind(kind);
    m_recorderNotice->SetTexts(Resolve(title).c_str(), Resolve(content).c_str());
    m_recorderNotice->ShowAtCorner();
}

void CLiveDlg::ShowRecordStartedNote() {
    if (!m_recordStartedNote) {
        auto note = std::make_unique<CEasyTips>();
        if (note->Create(m_hWnd, CW_USEDEFAULT, 0, 0, 0) == nullptr) {
            Loglane::ErrorLog("CLiveDlg::ShowRecordStartedNote: no note window");
            return;
        }
        note->SendMessage(WM_INITDIALOG);
        m_recordStartedNote = std::move(note);
    }
    if (SOUI::SWindow* button = _RecordButton()) {
        SOUI::CRect rc = button->GetWindowRect();
        m_recordStartedNote->ShowBelow(rc.left, rc.top, rc.right, rc.bottom);
    }
}

SOUI::SWindow* CLiveDlg::_RecordButton() {
    return m_btnRecording != nullptr ? m_btnRecording : FindChildByName(L"btn_recording");
}

SOUI::SWindow* CLiveDlg::_ShareButton() {
    return m_btnShareApp != nullptr ? m_btnShareApp : FindChildByName(L"btn_shareApp");
}

void CLiveDlg::UpdateRecordButton() {
    SOUI::SWindow* button = _RecordButton();
    CRecordHelper* recorder = LiveRecordHelper();
    if (button == nullptr) {
        return;
    }
    bool recording = recorder != nullptr && recorder->GetRecordState() == CRecordHelper::RECORD_RECORDING;
    button->SetAttribute(L"skin", recording ? L"skin_btn_recording_open" : L"skin_btn_recording_close");
    button->SetToolTipText(
        Resolve(recording ? L"@string/btnTip_record_open" : L"@string/btnTip_record_close").c_str());
    if (SOUI::SWindow* animation = button->FindChildByName(L"aniRecording")) {
        animation->SetVisible(recording ? TRUE : FALSE, TRUE);
    }
}

void CLiveDlg::UpdateShareAppButton() {
    SOUI::SWindow* button = _ShareButton();
    if (button == nullptr) {
        return;
    }
    CUILogic* logic = LiveRoleLogic();
    bool sharing = logic != nullptr && logic->IsSharingApp() != 0;
    // While sharing, the button wears the recording button's active skin:
    // there is no active share skin of its own.
    button->SetAttribute(L"skin", sharing ? L"skin_btn_recording_open" : L"skin_btn_shareApp_close");
    button->SetToolTipText(
        Resolve(sharing ? L"@string/btnTip_shareApp_open" : L"@string/btnTip_shareApp_close").c_str());
    if (SOUI::SWindow* animation = button->FindChildByName(L"aniSharing")) {
        animation->SetVisible(sharing ? TRUE : FALSE, TRUE);
    }
}

void CLiveDlg::OnRecording() {
    CRecordHelper* recorder = LiveRecordHelper();
    CUILogic* logic = LiveRoleLogic();
    int state = recorder != nullptr ? recorder->GetRecordState() : 0;
    Loglane::InfoLog("CLiveDlg::OnRecording:[%d]", state);
    if (logic == nullptr) {
        return;
    }
    if (state != CRecordHelper::RECORD_RECORDING) {
        logic->OnNormalCommand(2, 1, 0);
        return;
    }
    if (logic->ShowMessageBox(L"@string/msgbox_stopRecord", L"@string/tip_common_header", 1) == IDOK) {
        logic->OnNormalCommand(2, 0, 0);
    }
}

// ---- application sharing

void CLiveDlg::OnBtnShareApp() {
    CUILogic* logic = LiveRoleLogic();
    if (logic == nullptr) {
        return;
    }
    if (logic->IsSharingApp() != 0) {
        if (logic->ShowMessageBox(L"@string/msgbox_closeShareApp", L"@string/tip_common_header", 1) == IDOK) {
            logic->OnNormalCommand(10, 0, 0);
        }
        return;
    }
    Enable(false);
    CCaptureSelectDlg picker;
    INT_PTR result = picker.DoModal(logic->GetOwnerHwnd());
    Enable(true);
    HWND chosen = picker.GetSelectedHwnd();
    if (result != IDOK || chosen == nullptr || !::IsWindow(chosen)) {
        return;
    }
    logic->OnNormalCommand(10, 1, reinterpret_cast<intptr_t>(chosen));
    if (logic->IsSharingApp() != 0) {
        ::SetTimer(m_hWnd, kShareTargetTimer, kShareTargetMs, nullptr);
    }
}

// ---- log upload

void CLiveDlg::OnBtnLogUpload() {
    if (CAgoraUser* user = OwnUser()) {
        CLogUpLoadLauncher::GetInstance()->SetUserName(user->GetName());
    }
    CLogUpLoadDlg dialog;
    dialog.DoModal(nullptr);
}

LRESULT CLiveDlg::OnLogUploaded(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    CDataCenter* data = LiveData();
    CLoginLogic* session = LiveSession();
    if (data == nullptr || session == nullptr) {
        return 0;
    }
    cJSON* root = cJSON_CreateObject();
    cJSON_AddNumberToObject(root, "MsgType", 0);
    cJSON_AddStringToObject(root, "TeacherKey", UnicodeToUtf8(data->GetUserKey()).c_str());
    char* text = cJSON_PrintUnformatted(root);
    cJSON_Delete(root);
    if (text != nullptr) {
        session->SendUploadLog(text);
        cJSON_free(text);
    }
    return 0;
}

LRESULT CLiveDlg::OnLogStateOn(UINT /*message*/, WPARAM wParam, LPARAM lParam) {
    // The upload has come to its end: every part of it is done.
    if (static_cast<intptr_t>(wParam) == static_cast<intptr_t>(lParam) &&
        static_cast<intptr_t>(lParam) >= 0) {
        SendLogState(1);
    }
    return 0;
}

LRESULT CLiveDlg::OnLogStateOff(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    SendLogState(0);
    return 0;
}

void CLiveDlg::SendLogState(int state) {
    CDataCenter* data = LiveData();
    CLoginLogic* session = LiveSession();
    if (data == nullptr || session == nullptr) {
        return;
    }
    cJSON* root = cJSON_CreateObject();
    cJSON_AddNumberToObject(root, "MsgType", 1);
    cJSON_AddNumberToObject(root, "LogState", state);
    char* text = cJSON_PrintUnformatted(root);
    cJSON_Delete(root);
    if (text != nullptr) {
        session->SendUploadLogEcho(text, data->GetTeacherUid(), data->GetUid());
        cJSON_free(text);
    }
}
