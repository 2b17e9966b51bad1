// The live window of the lesson: a host window on "LAYOUT:XML_LIVEWND". The
// start-up code builds it once, creates it on the desktop, sends it
// WM_INITDIALOG and runs the message loop with its handle. Closing it (the
// close button, a page, another program, or Ctrl-C, which posts WM_CLOSE)
// asks the user first when no reason to leave is set, then leaves the
// lesson, tells the main client why, and ends the loop when the window is
// destroyed.
#pragma once

#include "AgoraEventMessages.h"
#include "CDeviceLogic.h"
#include "CZegoCallBack.h"
#include "CefWnd.h"
#include "ILiveWnd.h"
#include "ISignalMsgEventHandler.h"
#include "LiveMessages.h"
#include "PopupWebWnd.h"
#include "SHostWnd.h"
#include "SPluginPageContainer.h"

#include <map>
#include <memory>
#include <string>
#include <thread>

class CLiveLoadingDlg;
class CLiveDlgSignalMsgEventWrapper;
class CLiveControlDlg;
class CLiveTopDlg;
class CObsStateTip;
class CEasyTips;
class CCommonTipGuideDlg;
class CPlayAnimationDlg;
class CUpdateTaskExecutor;
class CPropsTableDlg;
namespace KESTRIN {
class SLiveVideoContainerWnd;
class SLiveViewTipWnd;
class ILivePracticeWnd;
}  // namespace KESTRIN
namespace SOUI {
struct EventArgs;
}

// Posted to the main client's window ("SOUIHOST" titled "KESTRIN_MAIN") when
// the live window closes; the close-reason code is the first parameter.
#define WM_LIVE_QUIT_NOTIFY 1088

// The numbers of the messages the live window handles are in
// LiveMessages.h.

// The record of message 1071: the page the slides show, as text.
struct LivePptPageRecord {
    std::wstring text;
};

// The live window is also the page container of its left panel: the
// lesson's pages are its own tabs.
class CLiveDlg : public SOUI::SHostWnd,
                 public KESTRIN::ILiveWnd,
                 public virtual KESTRIN::SPluginPageContainer,
                 public ISignalMsgEventHandler {
public:
    // Messages whose parameters are addresses (records the window frees or
    // reads): only this process may send them, so no other program of the
    // user can make the window read or free an address of its choosing.
    // Also frees the records of such messages that a window never took.
    static void RegisterInProcessMessages();

    CLiveDlg();
    ~CLiveDlg() override;

    BOOL OnInitDialog(HWND wndFocus, LPARAM lInitParam);
    void OnClose();
    // Moves the class control window along with the live window.
    LRESULT OnWindowPosChanging(UINT message, WPARAM wParam, LPARAM lParam);
    // 1065: the pop-up web window's close button; the window is destroyed
    // and its object deleted.
    LRESULT OnClosePopupWeb(UINT message, WPARAM wParam, LPARAM lParam);
    // The media engine's events (1537..1570): each record is freed here,
    // acted on or not.
    LRESULT OnMediaEvent(UINT message, WPARAM wParam, LPARAM lParam);
    // The ZEGO engine's events (1219): the event type and a plain value or a
    // record, which is freed here by its type.
    LRESULT OnZegoMediaEvent(UINT message, WPARAM wParam, LPARAM lParam);
    // The class-information outcome: the code and a heap wide text (freed).
    LRESULT OnClassInfoResult(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnBinderMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnUpdateTip(UINT message, WPARAM wParam, LPARAM lParam);
    void OnDestroy();
    LRESULT OnSizeMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnSysCommand(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnClassInfoError(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessageBoxMsg(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnPptPage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnOpenBrowser(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnWebExit(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnUnusedPageText(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnStartWorker(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnUserJoinedMsg(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnPowerBroadcast(UINT message, WPARAM wParam, LPARAM lParam);
    bool OnLeftPanelSize(SOUI::EventArgs* args);

    // ---- operations for the satellite windows and the events
    // The status window: loading, or an error that with closeOnOk blocks
    // every later status and closes the lesson on OK.
    void ShowLiveStatus(bool show, bool loading, const wchar_t* text, bool closeOnOk,
                        const wchar_t* buttonText);
    // The signalling is ready and the media join asked for: show the lesson.
    void EnterClassView();
    void SetWindowPosAll(HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
    void ShowWindowAll(int showCommand);
    void Relayout();
    // Hides the exercise window and the control window (their native
    // windows) with the current page, until RestoreHiddenPages.
    void HideCurrentPage() override;
    CLiveLoadingDlg* GetStatusWnd() const { return m_statusWnd.get(); }
    CLiveControlDlg* GetControlWnd() const { return m_controlWnd.get(); }
    CLiveTopDlg* GetTopBar() const { return m_topBar.get(); }
    CPlayAnimationDlg* GetPlayAnimationWnd() const { return m_playAnimationWnd.get(); }
    bool HasWorker() const { return m_worker.joinable(); }

    // ---- media events (records already read out of their messages)
    void OnEIDJoinChannelSuccess(uint32_t uid);
    void OnEIDRejoinChannelSuccess(uint32_t uid);
    void OnEIDError(int code, const std::string& message);
    void OnEIDUserJoined(uint32_t uid);
    void OnEIDUserOffline(uint32_t uid);
    void OnFirstLocalVideoFrame();
    void OnFirstRemoteVideoFrame(uint32_t uid);
    void OnUserMuteAudio(uint32_t uid, bool muted);
    void OnUserMuteVideo(uint32_t uid, bool muted);
    void OnAudioColumIndication(const _AGE_AUDIO_VOLUME_INDICATION& record);
    void OnNetWorkQuality(const _AGE_NETWORK_QUALITY& record);

    // ---- signalling events
    void OnSignalReady() override;
    void OnSignalFailed(int code, std::map<int, SignalFailInfo> errors) override;
    void OnSignalReconnecting() override;
    void OnReceiveMsg(std::string text, uint32_t senderUid) override;
    void OnSignalCreateFailed(int code) override;
    // Lets go of the signalling adapter: later events no longer arrive.
    void ReleaseSignalWrapper() { m_signalWrapper.reset(); }
    // The failure list of a signalling failure: "A[101],N[408]".
    static std::wstring FormatSignalErrors(const std::map<int, SignalFailInfo>& errors);

    // ---- the live window as the role logic sees it
    int OnBinderEvent(int type, intptr_t arg, void* data) override;
    HWND GetHwnd() override { return m_hWnd; }
    void Enable(bool enable) override;
    void ControlPage(const wchar_t* arg) override;
    void Paint(const wchar_t* arg) override;
    void UpdateShutPanel() override;
    void ShowPracticeWnd(bool show, bool flag) override;
    void GetVideoTileScreenPos(int uid, POINT* out) override;
    void ShowCommonTipGuide(bool show, const POINT& point, int kind, const wchar_t* text,
                            int autoHide) override;
    HWND GetOwnerHwnd() override;
    void ShowViewTip(int kind, const wchar_t* text, const wchar_t* userName, int flags) override;

    void OnBtnPractice();

    // ---- shared between the areas below (declared here once)
    // Pages: built once by EnterClassView.
    void BuildPluginContainer();
    void BuildBuiltinPages();
    void SetDisplayType(int type);
    // Page notices: subscribed to every embedded web page built.
    bool OnPageNotify(SOUI::EventArgs* args);
    bool OnPageLoadEnd(SOUI::EventArgs* args);
    // Camera, recording and sharing state shown by the window; binder
    // event 3 and the recorder's reports call them.
    void ControlCamera(bool open);
    void NotifyPageCameraClosed();
    void UpdateRecordButton();
    void UpdateShareAppButton();

    // Binder events 8 and 9 of the grid: a user's tile controls, a tile
    // (uid 0: every tile).
    void RefreshTileControls(int uid);
    void RefreshTile(int uid);
    // Binder event 2: 0 the users' videos in place of the page (users is the
    // role logic's user list), 1 the page back, 2 the users' pop-out changed.
    void ShareView(int kind, void* users);
    // Opens the props table modally, or closes it when it is open.
    void ToggleProps();
    // Queues a gift animation; the record is freed here.
    void PlayGiftAnimation(struct UsAnimationInfo* record);
    bool ArePagesBuilt() const { return m_pagesBuilt; }
    SOUI::SHostWnd* GetPracticeWnd() const { return m_practiceWnd.get(); }
    CCommonTipGuideDlg* GetTipGuide() const { return m_tipGuide.get(); }
    bool HasPropsTable() const { return m_propsTable != nullptr; }

    // 1064 and 1206: the text a page sent (a heap wide string), freed here
    // on every path.
    LRESULT OnWebErrorMsg(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnWebNotifyExcitationMsg(UINT message, WPARAM wParam, LPARAM lParam);
    // The media engine's report of an API call (the record stays the
    // caller's).
    void OnApiCallExecute(const _AGE_APICALL_EXECUTED& record);
    // The recorder's reports; always answers 1.
    LRESULT OnCopyData(UINT message, WPARAM wParam, LPARAM lParam);
    // Timers 1000 (recorder watch) and 1002 (share-target watch); the
    // message is left to the host afterwards.
    LRESULT OnTimer(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnLogStateOn(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnLogStateOff(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnLogUploaded(UINT message, WPARAM wParam, LPARAM lParam);
    void OnRecording();
    void OnBtnShareApp();
    void OnBtnLogUpload();
    void MarkRecordFailed();
    // title and content are string-resource names.
    void ShowRecorderNotice(const wchar_t* title, const wchar_t* content, int value, int kind);
    void ShowRecordStartedNote();
    void SendLogState(int state);
    CObsStateTip* GetRecorderNotice() const { return m_recorderNotice.get(); }
    CEasyTips* GetRecordStartedNote() const { return m_recordStartedNote.get(); }
    KESTRIN::CPluginTabPage* GetCameraPage() const { return m_cameraPage; }

    // ---- buttons of the title bar
    void OnBtnClose() { PostMessage(WM_CLOSE); }
    void OnBtnMin() { SendMessage(WM_SYSCOMMAND, SC_MINIMIZE); }

    EVENT_MAP_BEGIN()
    EVENT_NAME_COMMAND(L"btn_close", OnBtnClose)
    EVENT_NAME_COMMAND(L"btn_min", OnBtnMin)
    EVENT_NAME_COMMAND(L"btn_practice", OnBtnPractice)
    EVENT_NAME_COMMAND(L"btn_recording", OnRecording)
    EVENT_NAME_COMMAND(L"btn_shareApp", OnBtnShareApp)
    EVENT_NAME_COMMAND(L"btn_logupload", OnBtnLogUpload)
    EVENT_MAP_END()

    BEGIN_MSG_MAP_EX(CLiveDlg)
    MSG_WM_INITDIALOG(OnInitDialog)
    MSG_WM_DESTROY(OnDestroy)
    MESSAGE_HANDLER_EX(WM_SIZE, OnSizeMessage)
    MESSAGE_HANDLER_EX(WM_COPYDATA, OnCopyData)
    MESSAGE_HANDLER_EX(WM_TIMER, OnTimer)
    MESSAGE_HANDLER_EX(WM_WINDOWPOSCHANGING, OnWindowPosChanging)
    MESSAGE_HANDLER_EX(WM_SYSCOMMAND, OnSysCommand)
    MESSAGE_HANDLER_EX(WM_LIVE_CLASS_INFO_ERROR, OnClassInfoError)
    MESSAGE_HANDLER_EX(WM_LIVE_MESSAGE_BOX, OnMessageBoxMsg)
    MESSAGE_HANDLER_EX(WM_LIVE_WEB_ERROR, OnWebErrorMsg)
    MESSAGE_HANDLER_EX(WM_LIVE_WEB_EXCITATION, OnWebNotifyExcitationMsg)
    MESSAGE_HANDLER_EX(WM_LIVE_CLOSE_POPUP_WEB, OnClosePopupWeb)
    MESSAGE_HANDLER_EX(WM_LIVE_MEDIA_EVENT, OnZegoMediaEvent)
    if (uMsg >= kAgoraEventFirst && uMsg <= kAgoraEventLast) {
        SetMsgHandled(TRUE);
        lResult = OnMediaEvent(uMsg, wParam, lParam);
        return TRUE;
    }
    MESSAGE_HANDLER_EX(WM_LIVE_PPT_PAGE, OnPptPage)
    MESSAGE_HANDLER_EX(WM_LIVE_OPEN_BROWSER, OnOpenBrowser)
    MESSAGE_HANDLER_EX(WM_LIVE_WEB_EXIT, OnWebExit)
    MESSAGE_HANDLER_EX(WM_WEB_OPEN_BROWSER, OnUnusedPageText)
    MESSAGE_HANDLER_EX(WM_WEB_SAVE_HOMEWORK, OnUnusedPageText)
    MESSAGE_HANDLER_EX(WM_LIVE_START_WORKER, OnStartWorker)
    MESSAGE_HANDLER_EX(WM_LIVE_USER_JOINED, OnUserJoinedMsg)
    MESSAGE_HANDLER_EX(WM_LIVE_BINDER_8, OnBinderMessage)
    if (uMsg >= WM_LIVE_BINDER_9 && uMsg <= WM_LIVE_BINDER_15) {
        SetMsgHandled(TRUE);
        lResult = OnBinderMessage(uMsg, wParam, lParam);
        return TRUE;
    }
    MESSAGE_HANDLER_EX(WM_LIVE_LOG_STATE_ON, OnLogStateOn)
    MESSAGE_HANDLER_EX(WM_LIVE_LOG_STATE_OFF, OnLogStateOff)
    MESSAGE_HANDLER_EX(WM_LIVE_LOG_UPLOADED, OnLogUploaded)
    MESSAGE_HANDLER_EX(WM_LIVE_CLASS_INFO_RESULT, OnClassInfoResult)
    MSG_WM_CLOSE(OnClose)
    MESSAGE_HANDLER_EX(WM_POWERBROADCAST, OnPowerBroadcast)
    MESSAGE_HANDLER_EX(WM_LIVE_UPDATE_TIP, OnUpdateTip)
    CHAIN_MSG_MAP(SOUI::SHostWnd)
    END_MSG_MAP()

private:
    static void _DiscardRecord(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Tells the main client that the lesson ended and why; false when no
    // main client window is there to tell.
    bool NotifyMainClient(int closeReason);

    // The role logic no longer reaches this window once it goes.
    void _LeaveRoleLogic();

    void _InitView();
    // The satellites made at WM_INITDIALOG, in this order.
    void CreateControlWnd();
    void InitTitleButtons();
    void CreateTopBar();
    void _CreatePlayAnimationWnd();
    // The question asked before leaving for a close reason (0 and 10), null
    // for reasons that close at once.
    static const wchar_t* _CloseQuestion(int closeReason);
    // OK to leave: asks the question of the close reason, if any.
    bool _ConfirmClose(int closeReason);
    // Marks a user's first video frame and refreshes the tile, once until
    // the user record is reset.
    void _OnFirstFrame(int uid);
    void _RefreshTile(int uid);
    int _CloseReason() const;
    void _SetExitCode(int code);

    // Closing: asking the user (a second WM_CLOSE meanwhile asks nothing),
    // and leaving (past the question; nothing closes twice).
    bool m_asking = false;
    bool m_closing = false;
    int m_initialised = 0;
    std::unique_ptr<CLiveLoadingDlg> m_statusWnd;
    KESTRIN::SLiveVideoContainerWnd* m_videoGrid = nullptr;
    SOUI::SWindow* m_webContainer = nullptr;
    SOUI::SWindow* m_leftPanel = nullptr;
    std::thread m_worker;
    unsigned char m_kickedOut = 0;
    std::shared_ptr<CLiveDlgSignalMsgEventWrapper> m_signalWrapper;

    // Satellite windows and page state, shared by the areas (the window owns
    // each; OnDestroy destroys the windows, the destructor frees them).
    std::unique_ptr<CLiveTopDlg> m_topBar;
    std::unique_ptr<CLiveControlDlg> m_controlWnd;
    KESTRIN::SLiveViewTipWnd* m_tipPanel = nullptr;
    std::unique_ptr<CObsStateTip> m_recorderNotice;
    std::unique_ptr<CEasyTips> m_recordStartedNote;
    // The exercise window: CLivePracticeDlg_T for the teacher, else _S.
    std::unique_ptr<SOUI::SHostWnd> m_practiceWnd;
    KESTRIN::ILivePracticeWnd* m_practice = nullptr;
    std::unique_ptr<CCommonTipGuideDlg> m_tipGuide;
    SOUI::SWindow* m_btnRecording = nullptr;
    SOUI::SWindow* m_btnPractice = nullptr;
    SOUI::SWindow* m_btnShareApp = nullptr;
    SOUI::SWindow* m_btnSeparator = nullptr;
    LONG m_savedExStyle = 0;
    bool m_pagesBuilt = false;
    int m_cameraNoticeSent = 1;
    int m_savedDisplayType = 0;
    KESTRIN::CPluginTabPage* m_cameraPage = nullptr;
    std::unique_ptr<CPlayAnimationDlg> m_playAnimationWnd;
    std::shared_ptr<CUpdateTaskExecutor> m_giftQueue;
    std::shared_ptr<CPropsTableDlg> m_propsTable;

    // The tip panel, found on first need.
    KESTRIN::SLiveViewTipWnd* _TipPanel();
    // The control window's handle; null while it does not exist.
    HWND _ControlHwnd() const;
    // Page notices of a browser window (its notice events; load ends too).
    void _SubscribePageNotices(SOUI::SWindow* cefWnd, bool loadEnd);
    // Runs function(arg) in a page, arg passed as JSON written anew; a text
    // that is not one JSON value runs nothing.
    void _RunPageScript(int id, const char* function, const wchar_t* arg);

    // The title-bar buttons, found by name until the window keeps them.
    SOUI::SWindow* _RecordButton();
    SOUI::SWindow* _ShareButton();
};
