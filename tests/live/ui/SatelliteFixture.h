// The live client's UI application over the program's res folder, a role
// logic of the given identity, message boxes answered by a script that
// records what was asked, and the helpers the satellite windows' tests share.
#pragma once

#include <windows.h>

#include "CLoginLogic.h"
#include "CUILogic.h"
#include "CUILogic_Assistant.h"
#include "CUILogic_Student.h"
#include "CUILogic_Teacher.h"
#include "Loglane.h"
#include "IBinderObj.h"
#include "LiveUiApp.h"
#include "SControlCenter.h"
#include "SGifPlayer.h"
#include "SMessageBoxScript.h"
#include "SUiDriver.h"
#include "souistd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace satellite {

// The control side of a video grid, under the grid's class name.
class TestVideoGrid : public SOUI::SWindow, public KESTRIN::IControlWnd {
    SOUI_CLASS_NAME(TestVideoGrid, SOUI::SWindow, L"videoContainer")
public:
    int OnBinderEvent(int, intptr_t, void*) override { return 0; }
};

// The role of the command line, whose commands the windows start are only
// written to the log, so the tests read what a window asked for without the
// command engine running it.
template <class Role>
class RecordingRole : public Role {
public:
    void OnMutexCommand(int id, int a, intptr_t b) override {
        Loglane::InfoLog("CUILogic::OnMutexCommand(%d, %d, %ld)", id, a, static_cast<long>(b));
    }
    void OnNormalCommand(int id, intptr_t a, intptr_t b) override {
        Loglane::InfoLog("CUILogic::OnNormalCommand(%d, %ld, %ld)", id, static_cast<long>(a),
                         static_cast<long>(b));
    }
};

struct AskedBox {
    std::wstring text;
    std::wstring caption;
    UINT type;
};

class SatelliteFixture : public ::testing::Test {
protected:
    void Start(const wchar_t* cmdLine) {
        app = NewLiveUiApp(false);
        ASSERT_NE(nullptr, app);
        app->RegisterWindowClass<TestVideoGrid>();
        app->RegisterWindowClass<SOUI::SGifPlayer>();
        center = SControlCenter::Create(cmdLine);
        ASSERT_NE(nullptr, center);
        switch (center->GetUILogic() != nullptr ? center->GetUILogic()->GetRole() : -1) {
            case 0:
                center->SetUILogic(new RecordingRole<CUILogic_Student>());
                break;
            case 1:
                center->SetUILogic(new RecordingRole<CUILogic_Teacher>());
                break;
            case 2:
                center->SetUILogic(new RecordingRole<CUILogic_Assistant>());
                break;
            default:
                break;
        }
        SOUI::SetMessageBoxScript(
            [this](HWND, const SOUI::SStringW& text, const SOUI::SStringW& caption, UINT type) {
                asked.push_back({text.c_str(), caption.c_str(), type});
                int answer = answers.empty() ? IDOK : answers.front();
                if (!answers.empty())
                    answers.erase(answers.begin());
                return answer;
            });
    }
    void TearDown() override {
        SOUI::SetMessageBoxScript(nullptr);
        SControlCenter::Destroy();
        delete app;
    }

    CUILogic* Role() { return center->GetUILogic(); }
    CDataCenter* Data() { return center->GetDataCenter(); }

    // Runs the window messages that are already there.
    static void Drain() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&msg);
        }
    }

    static RECT WindowRect(SOUI::SHostWnd& wnd) {
        RECT rc = {};
        wnd.GetWindowRect(&rc);
        return rc;
    }

    SOUI::SApplication* app = nullptr;
    SControlCenter* center = nullptr;
    std::vector<AskedBox> asked;
    std::vector<int> answers;  // message-box answers in turn; OK once used up
};

}  // namespace satellite
