// The role logic: what the user's identity (student, teacher, assistant) does
// with user actions, classroom messages, participant changes and the rewards'
// notices. One object per lesson, chosen by the identity on the command line;
// the roles derive from it virtually and override what they change. It runs
// on the user-interface thread, except the rewards' notices (normal commands
// 16 to 34) and OnCommand(13), which may come from worker threads.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <stack>
#include <string>
#include <thread>
#include <vector>

#include "ICmdObj.h"
#include "ILiveWnd.h"
#include "IUserRecoverCmdObj.h"
#include "LiveMessages.h"
#include "SCmdParam.h"
#include "UICommandId.h"

class CAgoraUser;
struct LiveStatusInfo;
struct cJSON;

class CUILogic {
public:
    CUILogic();
    // Commands still held are deleted as they are, without Release.
    virtual ~CUILogic();
    CUILogic(const CUILogic&) = delete;
    CUILogic& operator=(const CUILogic&) = delete;

    virtual void SetActive(int on);
    // A mutually exclusive command (UICommandId): a is on (1) or off (0), b
    // its argument (0, a flag, a uid or an SCmdParam*).
    virtual void OnMutexCommand(int id, int a, intptr_t b);
    // A normal command 0 to 34; a and b may carry a user or a record.
    virtual void OnNormalCommand(int id, intptr_t a, intptr_t b);
    // 13: the live window starts its worker thread (from the REST worker).
    virtual void OnCommand(int id, intptr_t a, intptr_t b);
    // A classroom message with the sender's account as signalling vouches
    // for it: read by the session's rules, then handed to DealMsg.
    virtual void OnReceiveMsg(const char* text, uint32_t senderUid);
    virtual void OnUserReEnter(int uid);
    virtual void OnUserLeave(int uid);

    // The tiles' questions: below 1 hidden, 1 shown, 2 or more disabled.
    virtual int QueryVideoVisible(CAgoraUser* user, int mode);
    virtual int QueryControlVisible(CAgoraUser* user, int mode);
    virtual void GetUserLiveStatus(CAgoraUser* user, int mode, int videoType, LiveStatusInfo* out);
    virtual int GetSeeCodeAllState();
    virtual int GetSeeDesktopAllState();
    virtual int GetMicAllState();
    virtual int GetPenAllState();
    virtual int GetControlBarState(CAgoraUser* user, int mode);
    virtual int GetWatchCodeState(CAgoraUser* user, int mode);
    virtual int GetWatchDesktopState(CAgoraUser* user, int mode);
    virtual int GetClassExcitationState(CAgoraUser* user, int mode);
    virtual int IsSelf(CAgoraUser* user, int mode);
    virtual int GetShareBtnState(CAgoraUser* user, int mode);
    virtual int GetPenState(CAgoraUser* user, int mode);
    virtual int GetMicState(CAgoraUser* user, int mode);
    virtual int GetEnlargeState(CAgoraUser* user, int mode);
    virtual int GetCameraBtnState(CAgoraUser* user, int mode);
    virtual int GetPopupViewState(CAgoraUser* user, int mode);
    virtual int GetGiftsShopState(CAgoraUser* user, int mode);
    virtual bool CanShowMedal(CAgoraUser* user, int mode);
    virtual bool CanShowOrnament(CAgoraUser* user, int mode);
    virtual int CanHoverTile(CAgoraUser* user, int mode);

    // The actions the command objects call; each returns the resulting state.
    virtual int DoShowPPT(int on, int arg);
    virtual int DoShowWhiteBoard(int on, int arg);
    virtual int DoShareTeacher(int on, int arg);
    virtual int DoCodeSelf(int on, int arg);
    virtual int DoShareStudentAll(int on, int kind);
    virtual int DoShareStudentSingle(int on, int uid, int kind);
    virtual int DoShowStudent(int on, int uid);

    // The normal commands, one per id (OnNormalCommand passes a and b).
    virtual int OnCmdShareApp(intptr_t a, intptr_t b);             // 10
    virtual int OnCmdMicrophoneAll(intptr_t a, intptr_t b);        // 0
    virtual int OnCmdPenAll(intptr_t a, intptr_t b);               // 1
    virtual int OnRecord(intptr_t a, intptr_t b);                  // 2
    virtual int OnCmdBrush(intptr_t a, intptr_t b);                // 3 (user, on)
    virtual int OnCmdMicrophone(intptr_t a, intptr_t b);           // 4 (user, on)
    virtual int OnCmdCamera(intptr_t a, intptr_t b);               // 5 (user, on)
    virtual int OnCmdEnlarge(intptr_t a, intptr_t b);              // 6 (uid)
    virtual int OnCmdSyncDisplayType(intptr_t a, intptr_t b);      // 7
    virtual int OnCmdShowPractice(intptr_t a, intptr_t b);         // 8
    virtual int OnCmdPopupView(intptr_t a, intptr_t b);            // 9 (uid, value)
    virtual int OnCmdClassExcitation(intptr_t a, intptr_t b);      // 11 (uid)
    virtual int OnCmdExcitationAnimation(intptr_t a, intptr_t b);  // 12 (arg, flag)
    virtual int OnCmdStartWorker(intptr_t a, intptr_t b);          // 13
    virtual int OnCmdGiftsShop(intptr_t a, intptr_t b);            // 14 (user)
    virtual int OnCmdIdle15(intptr_t a, intptr_t b);
    virtual int OnCmdGiftToTeacher(intptr_t a, intptr_t b);   // 16 (fromUid, giftId)
    virtual int OnCmdSendGiftFailed(intptr_t a, intptr_t b);  // 17 (uid)
    virtual int OnCmdIdle18(intptr_t a, intptr_t b);
    virtual int OnCmdBuyUseOrnamentDone(intptr_t a, intptr_t b);    // 19 (uid, ornamentId)
    virtual int OnCmdBuyUseOrnamentFailed(intptr_t a, intptr_t b);  // 20 (uid)
    virtual int OnCmdNoId(intptr_t a, intptr_t b);
    virtual int OnCmdUseOrnamentDone(intptr_t a, intptr_t b);         // 22 (uid, ornamentId)
    virtual int OnCmdUseOrnamentFailed(intptr_t a, intptr_t b);       // 23 (uid)
    virtual int OnCmdGiftAnimation(intptr_t a, intptr_t b);           // 28 (uid, UsAnimationInfo*)
    virtual int OnCmdOrnamentAnimation(intptr_t a, intptr_t b);       // 29 (uid, UsAnimationInfo*)
    virtual int OnCmdMedalAnimation(intptr_t a, intptr_t b);          // 30 (uid, UsAnimationInfo*)
    virtual int OnCmdMedalPicture(intptr_t a, intptr_t b);            // 32 (uid)
    virtual int OnCmdOrnamentPicture(intptr_t a, intptr_t b);         // 33 (uid)
    virtual int OnCmdBlocksAnimation(intptr_t a, intptr_t b);         // 31 (uid, UsBlocksInfo*)
    virtual int OnCmdNewMedal(intptr_t a, intptr_t b);                // 24 (uid, medalId)
    virtual int OnCmdBlocksAwarded(intptr_t a, intptr_t b);           // 25 (uid, ExcitingScoreResult*)
    virtual int OnCmdCurrentMedalChanged(intptr_t a, intptr_t b);     // 26 (uid, medalId)
    virtual int OnCmdCurrentOrnamentChanged(intptr_t a, intptr_t b);  // 27 (uid, ornamentId)
    virtual int OnCmdExcitationOpenChanged(intptr_t a, intptr_t b);   // 34

    // The reward hooks; with check set, an event about the own user is
    // skipped (the own client showed it already).
    virtual void OnUserGiveGift(int fromUid, int recvUid, int giftId, bool check);
    virtual void OnUserUseOrnament(int uid, int ornamentId, bool check);
    virtual void OnUserUpdateOrnament(int uid, int ornamentId, bool check);
    virtual void OnUserGetMedal(int uid, int medalId, bool check);
    virtual void OnUserUpdateMedal(int uid, int medalId, bool check);
    virtual void OnUserGetBlocks(int uid, double blocks, const std::string& description, bool check);

    // The role's factory of command objects; the base makes none.
    virtual KESTRIN::ICmdObj* CreateCmdObj(int id, int a, intptr_t b);
    // Parks the recoverable commands on top of the stack / applies them again.
    virtual void StoreCurCmd();
    virtual void RestoreCmd();
    // A received classroom message: the word and the "opParam1" object.
    virtual void DealMsg(const char* opType1, cJSON* opParam1);
    virtual void UpdateLiveTip();
    virtual void _UserEnter(int uid);

    // 0 student, 1 teacher, 2 assistant; -1 for no role.
    virtual int GetRole() const { return -1; }

    // ---- non-virtual operations ----
    // The live window registers itself when it is built and leaves when it
    // goes; calls into it are skipped while none is set.
    void SetLiveWnd(KESTRIN::ILiveWnd* liveWnd);
    KESTRIN::ILiveWnd* GetLiveWnd() const { return m_liveWnd; }
    int GetDisplayType() const { return m_displayType; }
    void SetDisplayType(int type);
    void SetCefPageActive(int isWebPage);
    int IsCefPageActive() const { return m_webPageActive; }
    // 1 while the display type is 0 or 1 (a page one can draw on).
    int IsPptOrWhiteBoard() const { return m_pptOrWhiteBoard; }
    void OnUserJoined(int uid, bool check);
    void SetUserState(int uid, int state, bool storeRestore, bool reset);
    bool RebuildUserLists();
    std::vector<CAgoraUser*> GetStudentList() const;
    int GetStudentCount() const { return static_cast<int>(m_students.size()); }
    std::vector<CAgoraUser*> GetPresentUserList() const { return m_users; }
    void OnUserCameraChanged(int uid, int on);
    void OnUserMicrophoneChanged(int uid, int on);
    void OnUserBrushChanged(int uid, int on);
    void ApplyShareState(CAgoraUser* user, int on, int shareType, bool isSelf, bool isRemote, HWND window);
    void SetUserPopupView(CAgoraUser* user, int value);
    void ShowViewTip(int kind, const wchar_t* text, const wchar_t* userName, int flags);
    // A modal box over the owner window; commands are refused while it is
    // open. 1 (IDOK) is OK. Texts may be "@string/" names.
    int ShowMessageBox(const wchar_t* text, const wchar_t* caption, int type);
    void PushOwnerWnd(HWND hwnd);
    void RemoveOwnerWnd(HWND hwnd);
    HWND GetOwnerHwnd();

    bool IsActive() const { return m_active.load() != 0; }
    int IsRestoring() const { return m_restoring; }
    int GetShareAllMode() const { return m_shareAllMode; }
    void SetShareAllMode(int mode) { m_shareAllMode = mode; }
    int IsSharingScreen() const { return m_sharingScreen; }
    void SetSharingScreen(int on) { m_sharingScreen = on; }
    int IsPenAllOn() const { return m_penAllOn; }
    void SetPenAllOn(int on) { m_penAllOn = on; }
    int IsMicAllOn() const { return m_micAllOn; }
    void SetMicAllOn(int on) { m_micAllOn = on; }
    int GetEnlargedUid() const { return m_enlargedUid; }
    void SetEnlargedUid(int uid) { m_enlargedUid = uid; }
    int GetShownStudentUid() const { return m_shownStudentUid; }
    void SetShownStudentUid(int uid) { m_shownStudentUid = uid; }
    int IsSharingApp() const { return m_sharingApp; }
    void SetSharingApp(int on) { m_sharingApp = on; }

    // What the command engine holds (the top first).
    std::vector<KESTRIN::ICmdObj*> GetActiveCmds() const;
    KESTRIN::ICmdObj* GetRememberedCmd() const { return m_rememberCmd; }

private:
    void _ExcuteCmd(KESTRIN::ICmdObj* cmd, int a, intptr_t b, int deep);
    void _RecoverRememberCmd();
    // The handle notices are posted to: the live window's, else the one the
    // data centre keeps.
    HWND _NoticeHwnd() const;
    bool _IsUiThread() const;
    void _PostToLiveWnd(UINT message, intptr_t wParam, intptr_t lParam, int id);
    int _OwnUid() const;
    CAgoraUser* _FindUser(int uid) const;
    // Participant changes wait while a message box or a placement holds the
    // command stack; they run once nothing holds it.
    class CHoldGuard;
    bool _Defer(std::function<void()> change);
    void _RunDeferred();

    std::atomic<int> m_active{1};
    int m_mutexFree = 1;
    int m_webPageActive = 1;
    int m_restoring = 0;
    KESTRIN::ILiveWnd* m_liveWnd = nullptr;
    std::atomic<HWND> m_liveHwnd{nullptr};
    int m_displayType = 0;
    int m_pptOrWhiteBoard = 1;
    KESTRIN::ICmdObj* m_rememberCmd = nullptr;
    int m_shareAllMode = 0;
    int m_sharingScreen = 0;
    int m_penAllOn = 0;
    int m_micAllOn = 1;
    int m_enlargedUid = 0;
    int m_shownStudentUid = 0;
    int m_sharingApp = 0;
    std::stack<KESTRIN::ICmdObj*> m_activeCmds;
    std::stack<KESTRIN::ICmdObj*> m_storedCmds;
    std::vector<CAgoraUser*> m_users;
    std::vector<CAgoraUser*> m_students;
    std::vector<HWND> m_ownerWnds;

    std::thread::id m_uiThread;
    int m_holdDepth = 0;
    std::deque<std::function<void()>> m_deferred;
};
