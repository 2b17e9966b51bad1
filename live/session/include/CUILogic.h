// The role logic: what the user's identity (student, teacher, assistant) does
// with classroom commands and messages. One object per lesson, chosen by the
// identity on the command line.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#ifndef WM_LIVE_START_WORKER
#define WM_LIVE_START_WORKER 1094
#endif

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
    virtual void OnNormalCommand(int id, int uid, intptr_t data);
    // A user's medal or ornament changed: its picture task.
    void OnUserUpdateMedal(int uid, int medalId);
    void OnUserUpdateOrnament(int uid, int ornamentId);
    // The role logic works on classroom commands once the lesson started.
    void SetActive(bool active) { m_active = active; }
    bool IsActive() const { return m_active; }
    // A message box over the live window (type 0: an OK button only).
    virtual int ShowMessageBox(const wchar_t* text, const wchar_t* caption, int type);

    // ---- the least that the satellite windows call (top bar, exercise
    // editor, picker); the role logic's own forms replace this block.
    // A mutex command (1 ShowPPT .. 7 ShowStudent) with its two parameters.
    virtual void OnMutexCommand(int id, int a, intptr_t b);
    // The teacher shares the own content area (slot 32).
    int IsSharingScreen() const { return m_sharingScreen; }
    void SetSharingScreen(int on) { m_sharingScreen = on; }
    // The window that owns the role logic's pop-ups: the live window.
    HWND GetOwnerHwnd() { return _LiveWnd(); }
    // ---- end of the satellite windows' block

private:
    HWND _LiveWnd() const;
    std::atomic<HWND> m_liveWnd{nullptr};
    std::atomic<bool> m_active{false};
    std::atomic<int> m_sharingScreen{0};  // satellite windows' block
};
