// What the role logic's tests share: a live window that records what the
// role logic asks of it, over a real window of the test's thread (the
// user-interface thread of these tests) that receives the posted notices and
// frees their records as the live window does; and the composition root of a
// lesson whose session hands its sent texts to the test.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CTempFolder.h"
#include "ILiveWnd.h"

class CUILogic;
class CDataCenter;
class CLoginLogic;

namespace roletest {

class CRecordingLiveWnd : public KESTRIN::ILiveWnd {
public:
    CRecordingLiveWnd();
    ~CRecordingLiveWnd() override;

    // The role logic asked to refresh its tip from another thread: it runs
    // on this window's thread through this role logic.
    void SetRole(CUILogic* role) { m_role = role; }
    // Runs work on this window's thread when the window gets to it.
    void Post(std::function<void()> work);
    // Pumps this thread's messages until pred holds (at most 15 s).
    bool PumpUntil(const std::function<bool()>& pred);
    void Pump();

    std::vector<std::string> Lines();
    int Count(const std::string& prefix);
    void Clear();

    int OnBinderEvent(int type, intptr_t arg, void* data) override;
    int SendBinderEvent(int type, intptr_t arg, void* data) override;
    HWND GetHwnd() override { return m_window; }
    void Enable(bool enable) override;
    void ControlPage(const wchar_t* arg) override;
    void Paint(const wchar_t* arg) override;
    void UpdateShutPanel() override { _Add("shut"); }
    void ShowPracticeWnd(bool show, bool flag) override;
    void GetVideoTileScreenPos(int uid, POINT* out) override;
    void ShowCommonTipGuide(bool show, const POINT& point, int kind, const wchar_t* text,
                            int autoHide) override;
    HWND GetOwnerHwnd() override { return m_window; }
    void ShowViewTip(int kind, const wchar_t* text, const wchar_t* userName, int flags) override;

private:
    static LRESULT CALLBACK _Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void _Add(const std::string& line);
    void _Event(const char* how, int type, intptr_t arg, void* data);

    std::mutex m_lock;
    std::vector<std::string> m_lines;
    HWND m_window = nullptr;
    CUILogic* m_role = nullptr;
};

// A stand-in program put where the client looks for it (`folder` beside the
// test program), under a file name of this test process's own: the
// stand-ins of other test runs (the process list is the machine's) and the
// tests that expect no program there never meet it. While it exists the
// program's Windows name maps to that file, and the program's usual file
// name maps to another Windows name, so that a program of that name run by
// someone else does not count as running. The file goes with it.
class CStandInProgram {
public:
    CStandInProgram(const std::wstring& windowsName, const std::string& folder, const std::string& source);
    ~CStandInProgram();
    CStandInProgram(const CStandInProgram&) = delete;
    CStandInProgram& operator=(const CStandInProgram&) = delete;
    bool Ready() const { return m_ready; }

private:
    std::wstring m_windowsName;
    std::wstring m_otherName;
    std::filesystem::path m_file;
    bool m_ready = false;
};

// The uids of a user list handed through the binder ("[1,2]").
std::string UidsOf(const void* list);

// The lines that start with the prefix, in order.
std::vector<std::string> Starting(const std::vector<std::string>& lines, const std::string& prefix);

// A lesson of the given identity: own uid 100, teacher uid 100 for the
// teacher and 1 for a student; the session's sender runs on a sped-up clock
// and hands its texts to SentWords().
class RoleFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUpLesson(int identity);
    void TearDown() override;
    // A room user, present (state 2) or not.
    void AddUser(int uid, int role, int state);
    // "opType1 opType2" of every text sent so far, in order.
    std::vector<std::string> SentWords();
    bool WaitSent(size_t count);

    CUILogic* m_role = nullptr;
    CDataCenter* m_data = nullptr;
    CLoginLogic* m_session = nullptr;
    std::unique_ptr<CRecordingLiveWnd> m_wnd;
    std::mutex m_sentLock;
    std::condition_variable m_sentChanged;
    std::vector<std::string> m_sent;
};

}  // namespace roletest
