// The main window ("LAYOUT:XML_MAINWND", title "KESTRIN_MAIN"): the schedule
// page, the user-setting menu, the chain of start-up steps after a login and
// the start of the live and homework clients. Every other part of the main
// client reports to it by window message; records passed with a message
// belong to this window, which frees them. Its log-out flag, read after its
// message loop ends, is 1 to show the login window again.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "SHostWnd.h"
#include "SMenuEx.h"

namespace KESTRIN {
class CefWnd;
}

class CPluginPageInfoMgr;
class CRecordHelper;
struct cJSON;

class CMainDlg : public SOUI::SHostWnd {
public:
    CMainDlg();
    ~CMainDlg() override;

    int GetLogoutFlag() const { return m_logoutFlag; }
    SOUI::SMenuEx& GetSettingMenu() { return m_menu; }
    // The schedule page (null when it could not be made).
    KESTRIN::CefWnd* GetWebPage() const { return m_webPage; }

    // Leaves the window: refused (false) while a visible live window exists
    // and checkLive is set. logOut 1 shows the login window afterwards.
    bool Quit(int logOut, bool checkLive);
    bool Logout(bool checkLive) { return Quit(1, checkLive); }
    void CommonEnterRoom(const std::wstring& lessonId, const std::wstring& lessonName,
                         const std::wstring& ideMode);
    void CommonEnterRoom(bool homework);
    void EnterTestLesson();
    // kind 1 the live classroom, 2 the homework client.
    bool FindClientWindow(bool tellUser, int kind, bool raise);
    int CheckLessonPlugins(const std::wstring& ideMode, const std::set<int>* codes, int showGuide, int extra);
    bool CheckPluginSupport(int pCode);
    bool UpdateUpdateFlag();

    // Start-up steps.
    void StartSteps();
    void CheckUpdate(bool continueSteps);
    void RunUpdate(bool continueSteps);
    bool CheckDeviceStep(int showGuide, int continueAfter, bool skipAllowed);
    void AfterDeviceCheck(bool passed);
    void StartDeviceCheck();
    void CheckPluginsStep(int run, bool enterAfter);
    void CheckFirstLogin();
    void ContinueSteps();
    void OnEndInstruction();

protected:
    BOOL OnInitDialog(HWND wndFocus, LPARAM lInitParam);
    void OnClose();
    void OnDestroy();
    void OnSize(UINT nType, SOUI::CSize size);
    void OnBtnMin();
    void OnBtnMax();
    void OnBtnRestore();
    void OnBtnRefresh();
    void ShowSettingMenu();

    LRESULT OnCommandMsg(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseWheelMsg(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnShowMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnWebErrorMsg(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnClosePopup(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnCallLiveClientMsg(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnOpenLessonMsg(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnStartHomeWorkMsg(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnCheckUpdateMsg(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnTranUrl(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnOpenBrowser(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnUnusedPageText(UINT uMsg, WPARAM wParam, LPARAM lParam);
    // The page's "on_tran_url" event: a teacher's address opens in the
    // default browser.
    bool OnWebTranUrl(SOUI::EventArgs* e);
    LRESULT OnDeviceCheck(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnInstallPlugins(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnCheckPlugins(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnLiveQuit(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnEndInstructionMsg(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnTokenFailed(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnStepDone(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnEnterLinkLesson(UINT uMsg, WPARAM wParam, LPARAM lParam);

    void OnCallLiveClient(const wchar_t* text);
    void OnStartHomeWork(const wchar_t* text);
    void OnOpenLesson(const wchar_t* text);
    void OnMenuCommand(int id);

    EVENT_MAP_BEGIN()
    EVENT_NAME_COMMAND(L"btn_close", OnClose)
    EVENT_NAME_COMMAND(L"btn_min", OnBtnMin)
    EVENT_NAME_COMMAND(L"btn_max", OnBtnMax)
    EVENT_NAME_COMMAND(L"btn_restore", OnBtnRestore)
    EVENT_NAME_COMMAND(L"btn_main_refresh", OnBtnRefresh)
    EVENT_NAME_COMMAND(L"btn_main_settings", ShowSettingMenu)
    EVENT_MAP_END()

    BEGIN_MSG_MAP_EX(CMainDlg)
    MSG_WM_INITDIALOG(OnInitDialog)
    MSG_WM_CLOSE(OnClose)
    MSG_WM_SIZE(OnSize)
    MSG_WM_DESTROY(OnDestroy)
    MESSAGE_HANDLER_EX(WM_COMMAND, OnCommandMsg)
    MESSAGE_HANDLER_EX(WM_MOUSEWHEEL, OnMouseWheelMsg)
    MESSAGE_HANDLER_EX(1062, OnShowMessage)
    MESSAGE_HANDLER_EX(1064, OnWebErrorMsg)
    MESSAGE_HANDLER_EX(1065, OnClosePopup)
    MESSAGE_HANDLER_EX(1076, OnCallLiveClientMsg)
    MESSAGE_HANDLER_EX(1077, OnOpenLessonMsg)
    MESSAGE_HANDLER_EX(1079, OnCheckUpdateMsg)
    MESSAGE_HANDLER_EX(1080, OnTranUrl)
    MESSAGE_HANDLER_EX(1081, OnOpenBrowser)
    MESSAGE_HANDLER_EX(1084, OnDeviceCheck)
    MESSAGE_HANDLER_EX(1085, OnInstallPlugins)
    MESSAGE_HANDLER_EX(1087, OnCheckPlugins)
    MESSAGE_HANDLER_EX(1088, OnLiveQuit)
    MESSAGE_HANDLER_EX(1089, OnEndInstructionMsg)
    MESSAGE_HANDLER_EX(1090, OnTokenFailed)
    MESSAGE_HANDLER_EX(1092, OnStepDone)
    MESSAGE_HANDLER_EX(1205, OnEnterLinkLesson)
    MESSAGE_HANDLER_EX(1206, OnUnusedPageText)
    MESSAGE_HANDLER_EX(1222, OnStartHomeWorkMsg)
    MESSAGE_HANDLER_EX(1247, OnUnusedPageText)
    CHAIN_MSG_MAP(SOUI::SHostWnd)
    END_MSG_MAP()

private:
    void _DoQuit(int quitType);
    // The external recorder, for teachers: started (or restarted) with the
    // window, sent its exit command when the window goes.
    void _StartRecorder();
    void _StopRecorder();
    void _Restart();
    void _ReEnterLesson();
    void _InitWebPage();
    void _LoadHomePage();
    void _OpenPopupPage(const std::wstring& url);
    // The lesson's pages of "openLesson": one description or a list of them;
    // false when there is none that the list takes.
    bool _ParseLessonPages(const cJSON* lessonUrls, CPluginPageInfoMgr& pages);
    // Ends the own clients without a visible window; true when none is left.
    bool _EndHiddenClients(const char* logLine);

    int m_initialised = 0;
    int m_deviceCheckRunning = 0;
    int m_installRunning = 0;
    int m_logoutFlag = 0;
    KESTRIN::CefWnd* m_webPage = nullptr;
    SOUI::SMenuEx m_menu;
    std::unique_ptr<CRecordHelper> m_recorder;
    // The pop-up web and coding windows open now: deleted when they report
    // their close (1065) or with this window.
    std::vector<SOUI::SHostWnd*> m_popups;
};
