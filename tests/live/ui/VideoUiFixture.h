// The live client's UI application over the program's res folder, a role
// logic whose answers the test sets, and the two paired video grids (render
// side in one host, control side in another of the same size).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CSouiRealWndHandler.h"
#include "CUILogic.h"
#include "LiveStatusInfo.h"
#include "RegisterLiveUiClasses.h"
#include "SControlCenter.h"
#include "SLiveVideoContainerWnd.h"
#include "SVideoControlWnd.h"
#include "SVideoOccupyWnd.h"
#include "SVideoWrapWnd.h"
#include "souistd.h"

namespace videotest {

// A role logic that answers what the test says and records the commands.
class FakeRole : public CUILogic {
public:
    struct Command {
        bool mutex;
        int id;
        intptr_t a;
        intptr_t b;
        SCmdParam param;
    };

    int GetRole() const override { return 1; }
    int Answer(const std::string& name, int fallback) const {
        auto it = answers.find(name);
        return it != answers.end() ? it->second : fallback;
    }
    void OnNormalCommand(int id, intptr_t a, intptr_t b) override {
        commands.push_back({false, id, a, b, {}});
    }
    void OnMutexCommand(int id, int a, intptr_t b) override {
        Command command{true, id, a, b, {}};
        if (id == 6 && b != 0)
            command.param = *reinterpret_cast<SCmdParam*>(b);
        commands.push_back(command);
    }
    int QueryVideoVisible(CAgoraUser*, int) override { return Answer("video", 1); }
    int QueryControlVisible(CAgoraUser* user, int) override { return Answer("control", user != nullptr); }
    void GetUserLiveStatus(CAgoraUser*, int, int, LiveStatusInfo* out) override {
        if (out != nullptr)
            *out = status;
    }
    int GetSeeCodeAllState() override { return Answer("seeCodeAll", 1); }
    int GetSeeDesktopAllState() override { return Answer("seeDesktopAll", 1); }
    int GetMicAllState() override { return Answer("micAll", 1); }
    int GetPenAllState() override { return Answer("penAll", 1); }
    int GetControlBarState(CAgoraUser*, int) override {
        ++controlBarQueries;
        return Answer("controlBar", 1);
    }
    int GetWatchCodeState(CAgoraUser*, int) override { return Answer("watchCode", 1); }
    int GetWatchDesktopState(CAgoraUser*, int) override { return Answer("watchDesktop", 1); }
    int GetClassExcitationState(CAgoraUser*, int) override { return Answer("classExcitation", 1); }
    int GetShareBtnState(CAgoraUser*, int) override { return Answer("show", 1); }
    int GetPenState(CAgoraUser*, int) override { return Answer("pen", 1); }
    int GetMicState(CAgoraUser*, int) override { return Answer("mic", 1); }
    int GetEnlargeState(CAgoraUser*, int) override { return Answer("enlarge", 1); }
    int GetCameraBtnState(CAgoraUser*, int) override { return Answer("camera", 1); }
    int GetPopupViewState(CAgoraUser*, int) override { return Answer("popup", 1); }
    int GetGiftsShopState(CAgoraUser*, int) override { return Answer("gifts", 1); }
    bool CanShowMedal(CAgoraUser*, int) override { return Answer("medal", 0) != 0; }
    bool CanShowOrnament(CAgoraUser*, int) override { return Answer("ornament", 0) != 0; }
    int CanHoverTile(CAgoraUser* user, int mode) override {
        ++hoverQueries;
        return Answer("hover", user != nullptr && mode <= 0);
    }

    std::map<std::string, int> answers;
    std::vector<Command> commands;
    LiveStatusInfo status;
    int controlBarQueries = 0;
    int hoverQueries = 0;
};

inline SOUI::SStringW ProgramResDir() {
    return SOUI::S_CA2W(std::string(KES_SOURCE_DIR) + "/res");
}

class VideoUiFixture : public ::testing::Test {
protected:
    static const int kOwnUid = 100;

    void SetUp() override {
        app = new SOUI::SApplication(nullptr, nullptr, L"SOUIHOST");
        SOUI::IResProvider* res = nullptr;
        ASSERT_TRUE(SOUI::CreateResProvider(SOUI::RES_FILE, reinterpret_cast<SOUI::IObjRef**>(&res)));
        SOUI::SStringW dir = ProgramResDir();
        ASSERT_TRUE(res->Init(reinterpret_cast<WPARAM>(dir.c_str()), 0));
        app->GetResProviderMgr()->AddResProvider(res, L"uidef:xml_init");
        res->Release();
        RegisterLiveUiClasses(app);
        auto* handler = new SOUI::CSouiRealWndHandler();
        app->SetRealWndHandler(handler);
        handler->Release();
        center = SControlCenter::Create(L"identity=1,");
        ASSERT_NE(center, nullptr);
        role = new FakeRole();
        center->SetUILogic(role);
        center->GetDataCenter()->SetUid(kOwnUid);
    }

    void TearDown() override {
        if (renderHost.IsWindow())
            renderHost.DestroyWindow();
        if (controlHost.IsWindow())
            controlHost.DestroyWindow();
        for (CAgoraUser* user : users)
            user->Release();
        SControlCenter::Destroy();
        delete app;
    }

    // Two hosts of one size, each with its grid; the control grid binds
    // itself to the render grid as the class control window does. Layered:
    // the control host is a layered window owned by the render host, as the
    // class control window is over the live window.
    void MakeGrids(int width = 1280, int height = 720, int scale = 100, bool layered = false) {
        ASSERT_NE(renderHost.Create(nullptr, WS_POPUP, 0, 0, 0, width, height), nullptr);
        ASSERT_NE(controlHost.Create(layered ? renderHost.m_hWnd : nullptr, WS_POPUP,
                                     layered ? WS_EX_LAYERED : 0, 0, 0, width, height),
                  nullptr);
        renderHost.SetScale(scale);
        controlHost.SetScale(scale);
        if (layered) {
            // Clear where no control paints, as the class control window's layout is.
            controlHost.SetAttribute(L"colorBkgnd", L"#00000000", FALSE);
        }
        renderHost.ShowWindow(SW_SHOW);
        render = SOUI::sobj_cast<KESTRIN::SLiveVideoContainerWnd>(
            renderHost.CreateChildren(L"<videoContainer name=\"video\" render=\"1\" />"));
        control = SOUI::sobj_cast<KESTRIN::SLiveVideoContainerWnd>(
            controlHost.CreateChildren(L"<videoContainer name=\"video\" render=\"false\" />"));
        ASSERT_NE(render, nullptr);
        ASSERT_NE(control, nullptr);
        control->Bind(render);
    }

    // Event 1 for the parent, sent as the live window sends it.
    int Relayout(int width, int height) {
        RECT rc = {0, 0, width, height};
        return render->SendBinderEvent(1, reinterpret_cast<intptr_t>(&rc), nullptr);
    }

    CAgoraUser* User(int uid, int roleOf, int order = 0, int state = 2) {
        auto* user = new CAgoraUser(uid, (L"user" + std::to_wstring(uid)).c_str(), roleOf);
        user->SetOrder(order);
        user->SetState(state);
        users.push_back(user);
        return user;
    }

    void Assign(const std::vector<CAgoraUser*>& list) {
        render->SendBinderEvent(4, reinterpret_cast<intptr_t>(&list), nullptr);
    }

    // The named child of root is shown with every window between them: a
    // child that is not draws nothing, and an animation keeps no timer.
    static bool ShownWithin(SOUI::SWindow* root, const wchar_t* name) {
        for (SOUI::SWindow* w = root->FindChildByName(name); w != root; w = w->GetParent()) {
            if (w == nullptr || !w->IsVisible()) {
                return false;
            }
        }
        return true;
    }

    static void Pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }

    // Runs the loop (timers included) until done() or a bound of clock time.
    template <class F>
    static bool PumpUntil(F done, int boundMs = 5000) {
        DWORD start = GetTickCount();
        while (!done()) {
            if (GetTickCount() - start > static_cast<DWORD>(boundMs))
                return false;
            MSG msg;
            if (KesGetMessageTimeout(&msg, 5) == KES_LOOP_MESSAGE)
                DispatchMessageW(&msg);
        }
        return true;
    }

    SOUI::SApplication* app = nullptr;
    SControlCenter* center = nullptr;
    FakeRole* role = nullptr;
    SOUI::SHostWnd renderHost{L"LAYOUT:PAGE_LIVEVIDEO"};
    SOUI::SHostWnd controlHost{L"LAYOUT:PAGE_LIVEVIDEO"};
    KESTRIN::SLiveVideoContainerWnd* render = nullptr;
    KESTRIN::SLiveVideoContainerWnd* control = nullptr;
    std::vector<CAgoraUser*> users;
};

}  // namespace videotest
