// The user's actions go through the host's message road, and the scripted
// user follows a JSON list of steps on the UI thread's timer.
#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "CCaptureSink.h"
#include "CTempFolder.h"
#include "SUiScript.h"
#include "SouiTestSupport.h"

using namespace SOUI;

namespace {

class ScriptedUserTest : public souitest::AppFixture {
protected:
    void TearDown() override {
        SUiScript::Stop();
        souitest::AppFixture::TearDown();
    }
    // Handles messages until the script has ended (met or given up).
    static void RunUntilTheScriptEnds() {
        while (SUiScript::IsRunning()) {
            MSG msg;
            if (KesGetMessageTimeout(&msg, 50) == KES_LOOP_MESSAGE) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    }
    // Handles messages until a timer of the test, due after `ms`, fires.
    static void RunFor(UINT ms) {
        const UINT_PTR later = SetTimer(nullptr, 0, ms, nullptr);
        MSG msg{};
        for (;;) {
            if (KesGetMessageTimeout(&msg, INFINITE) != KES_LOOP_MESSAGE) {
                continue;
            }
            if (msg.message == WM_TIMER && msg.wParam == later) {
                break;
            }
            DispatchMessageW(&msg);
        }
        KillTimer(nullptr, later);
    }
    kestest::CTempFolder folder{"kes-uiscript"};
};

// A host that notes what its controls hear (the pointer coming over them,
// their commands) and what its buttons do.
class RecordingHost : public SHostWnd {
public:
    RecordingHost() : SHostWnd(L"LAYOUT:XML_DLG") {}
    std::vector<std::wstring> heard;
    int okClicks = 0;
    SStringW nameAtOk;

    BOOL _HandleEvent(EventArgs* pEvt) override {
        if (pEvt->GetID() == EventSwndMouseHover::EventID) {
            heard.push_back(std::wstring(L"hover ") + pEvt->nameFrom);
        }
        if (pEvt->GetID() == EventCmd::EventID) {
            heard.push_back(std::wstring(L"command ") + pEvt->nameFrom);
        }
        if (pEvt->GetID() == EventCmd::EventID && wcscmp(pEvt->nameFrom, L"btn_ok") == 0) {
            ++okClicks;
            nameAtOk = FindChildByName(L"edit_name")->GetWindowText();
            return TRUE;
        }
        return FALSE;
    }
};

// The host takes the press and release as it takes the display's: the
// pointer comes over the control under it, the release there fires it.
TEST_F(ScriptedUserTest, ClicksAndTypingReachTheControlThroughTheHostsInput) {
    RecordingHost host;
    ASSERT_NE(host.Create(nullptr, WS_POPUP, 0, 0, 0, 0, 0), nullptr);
    host.ShowWindow(SW_SHOW);

    EXPECT_TRUE(SUiDriver::Type(&host, L"edit_name", L"ab"));
    EXPECT_TRUE(host.FindChildByName(L"edit_name")->IsFocused());
    EXPECT_TRUE(SUiDriver::Click(&host, L"btn_ok"));
    EXPECT_EQ(host.okClicks, 1);
    EXPECT_EQ(host.nameAtOk, L"ab");
    const std::vector<std::wstring> expected{L"hover edit_name", L"hover btn_ok", L"command btn_ok"};
    EXPECT_EQ(host.heard, expected);

    // A disabled button takes no click, and the host hears nothing.
    host.heard.clear();
    host.FindChildByName(L"btn_ok")->EnableWindow(FALSE);
    EXPECT_FALSE(SUiDriver::Click(&host, L"btn_ok"));
    EXPECT_TRUE(host.heard.empty());
    EXPECT_EQ(host.okClicks, 1);
    host.DestroyWindow();
}

TEST_F(ScriptedUserTest, AScriptTypesAndClicksInAModalDialogAndLogsEachStep) {
    class Dialog : public SHostDialog {
    public:
        Dialog() : SHostDialog(L"LAYOUT:XML_DLG") {}
        SStringW typed;
        BOOL _HandleEvent(EventArgs* pEvt) override {
            if (pEvt->GetID() == EventCmd::EventID && wcscmp(pEvt->nameFrom, L"btn_ok") == 0) {
                typed = FindChildByName(L"edit_name")->GetWindowText();
                EndDialog(42);
                return TRUE;
            }
            return SHostDialog::_HandleEvent(pEvt);
        }
    };
    Loglane::CCaptureSink log;
    const std::string path = folder.Write("steps.json", R"([
        {"window": "XML_DLG", "control": "edit_name", "action": "type", "text": "学生 20001"},
        {"window": "XML_DLG", "control": "btn_ok", "action": "click"}
    ])");
    ASSERT_TRUE(SUiScript::Start(path));
    Dialog dlg;
    EXPECT_EQ(dlg.DoModal(nullptr), 42);
    EXPECT_EQ(dlg.typed, L"学生 20001");
    EXPECT_FALSE(SUiScript::IsRunning());
    EXPECT_TRUE(log.Contains("user: step 1 types 8 characters into \"edit_name\" of \"XML_DLG\""));
    EXPECT_TRUE(log.Contains("user: step 2 clicks \"btn_ok\" of \"XML_DLG\""));
    EXPECT_TRUE(log.Contains("user: the script is done"));
}

TEST_F(ScriptedUserTest, AStepNotMetInItsBoundEndsTheScriptAndLaterStepsNeverRun) {
    Loglane::CCaptureSink log;
    RecordingHost host;
    ASSERT_NE(host.Create(nullptr, WS_POPUP, 0, 0, 0, 0, 0), nullptr);
    host.ShowWindow(SW_SHOW);
    host.FindChildByName(L"btn_cancel")->EnableWindow(FALSE);
    const std::string path = folder.Write("steps.json", R"([
        {"window": "XML_DLG", "control": "btn_cancel", "action": "click", "timeout": 300},
        {"window": "XML_DLG", "control": "btn_ok", "action": "click"}
    ])");
    ASSERT_TRUE(SUiScript::Start(path));
    RunUntilTheScriptEnds();
    EXPECT_TRUE(log.Contains(
        "user: step 1 not met within 300 ms (clicks \"btn_cancel\" of \"XML_DLG\"); the script ends"));
    EXPECT_EQ(host.okClicks, 0);
    host.DestroyWindow();
}

TEST_F(ScriptedUserTest, AHiddenWindowIsWaitedForAndTheTitleNamesAWindowToo) {
    Loglane::CCaptureSink log;
    RecordingHost host;
    ASSERT_NE(host.Create(nullptr, WS_POPUP, 0, 0, 0, 0, 0), nullptr);
    SetWindowTextW(host.m_hWnd, L"登录");
    const std::string path = folder.Write("steps.json", R"({"program": "soui_tests", "steps": [
        {"window": "登录", "control": "btn_ok", "action": "click"}]})");
    ASSERT_TRUE(SUiScript::Start(path));
    // Not shown yet: the step waits. A timer of the test, due after two of
    // the script's ticks, shows the window; then the step is met.
    RunFor(250);
    EXPECT_TRUE(SUiScript::IsRunning());
    EXPECT_EQ(host.okClicks, 0);
    host.ShowWindow(SW_SHOW);
    RunUntilTheScriptEnds();
    EXPECT_EQ(host.okClicks, 1);
    host.DestroyWindow();
}

// The run says when: a step with a file waits for it even when its window
// and control are there; "restore" brings a minimised window back.
TEST_F(ScriptedUserTest, AStepWaitsForItsFileAndRestoreBringsBackAMinimisedWindow) {
    Loglane::CCaptureSink log;
    RecordingHost host;
    ASSERT_NE(host.Create(nullptr, WS_POPUP, 0, 0, 0, 0, 0), nullptr);
    host.ShowWindow(SW_SHOW);
    host.ShowWindow(SW_MINIMIZE);
    const std::string due = folder.File("due");
    const std::string path = folder.Write("steps.json", R"([
        {"window": "XML_DLG", "action": "restore", "whenFile": ")" +
                                                            due + R"("},
        {"window": "XML_DLG", "control": "btn_ok", "action": "click"}
    ])");
    ASSERT_TRUE(SUiScript::Start(path));
    // Two of the script's ticks pass without the file: nothing happens.
    RunFor(250);
    EXPECT_TRUE(SUiScript::IsRunning());
    EXPECT_TRUE(IsIconic(host.m_hWnd));
    EXPECT_EQ(host.okClicks, 0);
    folder.Write("due", "");
    RunUntilTheScriptEnds();
    EXPECT_FALSE(IsIconic(host.m_hWnd));
    EXPECT_EQ(host.okClicks, 1);
    EXPECT_TRUE(log.Contains("user: step 1 restores \"XML_DLG\""));
    host.DestroyWindow();
}

TEST_F(ScriptedUserTest, BadScriptsAreLoggedAndIgnored) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"not json", "not JSON"},
        {R"({"steps": 3})", "not a list of steps"},
        {"[]", "no steps"},
        {R"([{"window": "XML_DLG", "control": "btn_ok", "action": "wave"}])",
         "step 1 has an unknown action \"wave\""},
        {R"([{"window": "XML_DLG", "control": "btn_ok", "action": "click"}, {"control": "x", "action": "click"}])",
         "step 2 names no window or control"},
        {R"([{"window": "XML_DLG", "control": "edit_name", "action": "type"}])", "step 1 types no text"},
        {R"([{"action": "restore"}])", "step 1 names no window or control"},
        {R"([{"window": "XML_LIST", "control": "lst", "action": "select"}])", "step 1 selects no item"},
        {R"([{"window": "XML_LIST", "list": "lst", "control": "row_check", "action": "click"}])",
         "step 1 names a list without a row"},
    };
    for (const Case& c : cases) {
        Loglane::CCaptureSink log;
        const std::string path = folder.Write("bad.json", c.text);
        EXPECT_FALSE(SUiScript::Start(path)) << c.text;
        EXPECT_FALSE(SUiScript::IsRunning());
        EXPECT_TRUE(log.Contains("user: the script \"" + path + "\" is ignored: " + c.error)) << c.text;
    }

    // Another program's script is left to it, silently.
    Loglane::CCaptureSink log;
    EXPECT_FALSE(SUiScript::Start(folder.Write(
        "other.json",
        R"({"program": "Kestrin", "steps": [{"window": "a", "control": "b", "action": "click"}]})")));
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_FALSE(SUiScript::Start(folder.File("missing.json")));
    EXPECT_TRUE(log.Contains("cannot be read"));
}

TEST_F(ScriptedUserTest, TheVariableStartsTheScriptWithTheApplicationAndNothingWithoutIt) {
    delete app;
    app = nullptr;
    unsetenv("KES_UI_SCRIPT");
    app = new SApplication(nullptr, nullptr, L"SOUIHOST");
    EXPECT_FALSE(SUiScript::IsRunning());
    delete app;
    app = nullptr;

    setenv("KES_UI_SCRIPT",
           folder.Write("env.json", R"([{"window": "XML_DLG", "control": "btn_ok", "action": "click"}])")
               .c_str(),
           1);
    app = new SApplication(nullptr, nullptr, L"SOUIHOST");
    unsetenv("KES_UI_SCRIPT");
    EXPECT_TRUE(SUiScript::IsRunning());
    delete app;  // the script goes with the application
    app = nullptr;
    EXPECT_FALSE(SUiScript::IsRunning());
}

// Before each step the person reads the screen: a visible button that shows
// neither a text nor its skin's picture (a skin without one draws a flat
// box) is logged, once however often it is seen; a hidden one and one with
// its text are not.
TEST_F(ScriptedUserTest, AVisibleButtonWithoutTextOrSkinPictureIsLoggedOnce) {
    Loglane::CCaptureSink log;
    RecordingHost host;
    ASSERT_NE(host.Create(nullptr, WS_POPUP, 0, 0, 0, 0, 0), nullptr);
    host.ShowWindow(SW_SHOW);
    host.FindChildByName(L"btn_ok")->SetAttribute(L"skin", L"skin_without_picture");
    host.FindChildByName(L"btn_cancel")->SetVisible(FALSE);
    const std::string path = folder.Write("steps.json", R"([
        {"window": "XML_DLG", "control": "edit_name", "action": "type", "text": "a"},
        {"window": "XML_DLG", "control": "edit_name", "action": "type", "text": "b"}
    ])");
    ASSERT_TRUE(SUiScript::Start(path));
    RunUntilTheScriptEnds();
    const std::string blankOk =
        "user: sees a blank button \"btn_ok\" (skin \"skin_without_picture\") of \"LAYOUT:XML_DLG\"";
    std::vector<std::string> lines = log.Lines();
    EXPECT_EQ(1, std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
                  return line.find(blankOk) != std::string::npos;
              }));
    EXPECT_FALSE(log.Contains("\"btn_cancel\""));

    // Shown again with its text, the cancel button reads.
    host.FindChildByName(L"btn_cancel")->SetWindowText(L"Cancel");
    host.FindChildByName(L"btn_cancel")->SetVisible(TRUE);
    ASSERT_TRUE(SUiScript::Start(path));
    RunUntilTheScriptEnds();
    EXPECT_TRUE(log.Contains("user: the script is done"));
    EXPECT_FALSE(log.Contains("\"btn_cancel\""));
    host.DestroyWindow();
}

}  // namespace
