// The role logic: what the user's identity (student, teacher, assistant) does
// with classroom commands and messages. One object per lesson, chosen by the
// identity on the command line.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <vector>

#ifndef WM_LIVE_START_WORKER
#define WM_LIVE_START_WORKER 1094
#endif

class CAgoraUser;
struct LiveStatusInfo;

// The argument record of a share-one-student command: the share kind (1 the
// student's code window, 2 the desktop) and the student's uid.
struct SCmdParam {
    int first = 1;
    int second = 0;
};

class CUILogic {
public:
    CUILogic() = default;
    virtual ~CUILogic() = default;
    CUILogic(const CUILogic&) = delete;
    CUILogic& operator=(const CUILogic&) = delete;

    // 0 student, 1 teacher, 2 assistant.
    virtual int GetRole() const = 0;

    // The live window registers itself when it is built.
    void SetLiveWnd(HWND hwnd) { m_liveWnd = hwnd; }
    HWND GetLiveWnd() const { return m_liveWnd; }

    // Commands of the session and the REST answers, from any thread.
    // 13: the live window starts its worker thread (WM_LIVE_START_WORKER).
    virtual void OnCommand(int id, intptr_t first, intptr_t second);

    // The rewards' notices (16 to 34), from any thread. The animation and
    // picture notices (28 to 34) become window messages 1210 to 1216 to the
    // live window (wParam uid, lParam the heap record, which the window
    // frees); the others start the tasks that lead to them.
    // a and data are pointer-sized: some commands pass a user object.
    virtual void OnNormalCommand(int id, intptr_t a, intptr_t data);
    // A user's medal or ornament changed: its picture task.
    void OnUserUpdateMedal(int uid, int medalId);
    void OnUserUpdateOrnament(int uid, int ornamentId);
    // The role logic works on classroom commands once the lesson started.
    void SetActive(bool active) { m_active = active; }
    bool IsActive() const { return m_active; }
    // A message box over the live window (type 0: an OK button only).
    virtual int ShowMessageBox(const wchar_t* text, const wchar_t* caption, int type);

    // ---- video tiles' questions, commands and role fields (the least the
    // video grid, tiles, control bars and popped-out window call; the role
    // logic proper replaces this block).
    // Mutex commands: a is on/off, b an extra argument (a uid, a flag or an
    // SCmdParam record's address).
    virtual void OnMutexCommand(int id, int a, intptr_t b);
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
    int GetShareAllMode() const { return m_shareAllMode; }
    void SetShareAllMode(int mode) { m_shareAllMode = mode; }
    bool IsPenAllOn() const { return m_penAllOn != 0; }
    void SetPenAllOn(int on) { m_penAllOn = on; }
    bool IsMicAllOn() const { return m_micAllOn != 0; }
    void SetMicAllOn(int on) { m_micAllOn = on; }
    int GetEnlargedUid() const { return m_enlargedUid; }
    void SetEnlargedUid(int uid) { m_enlargedUid = uid; }
    int GetShownStudentUid() const { return m_shownStudentUid; }
    void SetShownStudentUid(int uid) { m_shownStudentUid = uid; }
    bool IsSharingApp() const { return m_sharingApp != 0; }
    void SetSharingApp(int on) { m_sharingApp = on; }
    // The present users (room state 2) and students, from the data centre.
    bool RebuildUserLists();
    std::vector<CAgoraUser*> GetStudentList() const { return m_presentStudents; }
    int GetStudentCount() const { return static_cast<int>(m_presentStudents.size()); }
    // The window that owns message boxes is the last one pushed.
    void PushOwnerWnd(HWND hwnd);
    void RemoveOwnerWnd(HWND hwnd);
    HWND GetOwnerHwnd() const;

private:
    int m_shareAllMode = 0;
    int m_penAllOn = 0;
    int m_micAllOn = 1;
    int m_enlargedUid = 0;
    int m_shownStudentUid = 0;
    int m_sharingApp = 0;
    std::vector<CAgoraUser*> m_presentUsers;
    std::vector<CAgoraUser*> m_presentStudents;
    std::vector<HWND> m_ownerWnds;
    // ---- end of the video tiles' block

private:
    HWND _LiveWnd() const;
    std::atomic<HWND> m_liveWnd{nullptr};
    std::atomic<bool> m_active{false};
};
