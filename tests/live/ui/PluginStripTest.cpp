// The plug-in button strip of the tip panel and the live window's plug-in
// page container: the rotating styles and the buttons' places, a click that
// shows its page, the role logic told whether a web page is on show, every
// tool page's window hidden, and a container that its parent never deletes.
#include "SatelliteFixture.h"

#include "SCefPluginWrap.h"
#include "SLiveBtnContainerWnd.h"
#include "SLivePluginContainerWnd.h"
#include "SLiveViewTipWnd.h"
#include "SPluginPageContainer.h"
#include "SPluginWrapWnd.h"

namespace {

using satellite::SatelliteFixture;

class StripHost : public SOUI::SHostWnd {
public:
    StripHost() : SOUI::SHostWnd(nullptr) {}
};

HWND MakeToolWindow() {
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpszClassName = L"KesTestToolWnd";
        wc.lpfnWndProc = DefWindowProcW;
        RegisterClassExW(&wc);
        registered = true;
    }
    HWND window = CreateWindowExW(0, L"KesTestToolWnd", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    ShowWindow(window, SW_SHOW);
    return window;
}

// A web page without a browser behind it.
class TestWebPage : public KESTRIN::SCefPluginWrap {
public:
    TestWebPage() : KESTRIN::SCefPluginWrap(nullptr, nullptr, L"https://lesson.invalid/", 0, 0) {}
    int Show(int) override { return 1; }
    HWND GetHwnd() override { return nullptr; }
};

// An embedded-tool page whose tool window is a plain native window.
class TestToolPage : public KESTRIN::SPluginWrapWnd {
    SOUI_CLASS_NAME(TestToolPage, KESTRIN::SPluginWrapWnd, L"testToolPage")
public:
    ~TestToolPage() override {
        if (m_tool != nullptr)
            ::DestroyWindow(m_tool);
    }
    HWND GetHwnd() override {
        if (m_tool == nullptr)
            m_tool = MakeToolWindow();
        return m_tool;
    }
    int Show(int show) override {
        ShowWindow(GetHwnd(), show != 0 ? SW_SHOW : SW_HIDE);
        return 1;
    }

private:
    HWND m_tool = nullptr;
};

class PluginStripTest : public SatelliteFixture {
protected:
    void SetUp() override {
        Start(L"identity=1,");
        app->RegisterWindowClass<KESTRIN::SLiveViewTipWnd>();
        app->RegisterWindowClass<KESTRIN::SLiveBtnContainerWnd>();
        app->RegisterWindowClass<KESTRIN::SLivePluginContainerWnd>();
        app->RegisterWindowClass<TestToolPage>();
        ASSERT_NE(nullptr, host.Create(nullptr, 0, 0, 1000, 400));
        host.CreateChildren(
            L"<liveViewTipWnd name=\"viewTipWnd\" pos=\"0,0,-0,@40\" />"
            L"<pluginContainer name=\"pluginContainer\" pos=\"0,40,-0,-0\" />");
        tip = host.FindChildByName2<KESTRIN::SLiveViewTipWnd>(L"viewTipWnd");
        pages = host.FindChildByName2<KESTRIN::SLivePluginContainerWnd>(L"pluginContainer");
        ASSERT_NE(nullptr, tip);
        ASSERT_NE(nullptr, pages);
    }
    void TearDown() override {
        host.DestroyWindow();
        SatelliteFixture::TearDown();
    }

    StripHost host;
    KESTRIN::SLiveViewTipWnd* tip = nullptr;
    KESTRIN::SLivePluginContainerWnd* pages = nullptr;
};

TEST_F(PluginStripTest, ButtonsTakeTheFiveStylesInTurnSideBySide) {
    // Before the first button there is no strip: showing and binding do nothing.
    tip->ShowStrip(true);
    tip->BindStripToPages(pages);
    EXPECT_EQ(nullptr, tip->GetStrip());

    for (int id = 0; id < 6; ++id) {
        tip->AddStripButton(id, SOUI::SStringW::Fmt(L"page %d", id).c_str());
    }
    KESTRIN::SLiveBtnContainerWnd* strip = tip->GetStrip();
    ASSERT_NE(nullptr, strip);
    EXPECT_EQ(6, strip->GetButtonCount());
    EXPECT_FALSE(strip->IsVisible());
    // From the panel's left edge up to the refresh button, 40 high.
    SOUI::CRect rc = strip->GetWindowRect();
    EXPECT_EQ(0, rc.left);
    EXPECT_EQ(tip->FindChildByName(L"btn_refresh")->GetWindowRect().left, rc.right);
    EXPECT_EQ(40, rc.Height());

    const wchar_t* skins[] = {L"skin_btncontainer1", L"skin_btncontainer2", L"skin_btncontainer3",
                              L"skin_btncontainer4", L"skin_btncontainer5", L"skin_btncontainer1"};
    for (int id = 0; id < 6; ++id) {
        SOUI::SWindow* button = strip->FindChildByID(id);
        ASSERT_NE(nullptr, button);
        EXPECT_EQ(skins[id], std::wstring(button->GetAttribute(L"skin").c_str())) << id;
        EXPECT_EQ(SOUI::SStringW::Fmt(L"page %d", id), button->FindChildByName(L"btn_name")->GetWindowText());
    }
    EXPECT_EQ(L"btncontainer_font1", std::wstring(strip->FindChildByID(5)->GetAttribute(L"class").c_str()));
    EXPECT_EQ(L"btncontainer_font2", std::wstring(strip->FindChildByID(1)->GetAttribute(L"class").c_str()));

    // 100 %: the first at (21, 4) in the strip, 90 wide, the next 1 after it.
    SOUI::CRect first = strip->FindChildByID(0)->GetWindowRect();
    SOUI::CRect second = strip->FindChildByID(1)->GetWindowRect();
    EXPECT_EQ(rc.left + 21, first.left);
    EXPECT_EQ(rc.top + 4, first.top);
    EXPECT_EQ(90, first.Width());
    EXPECT_EQ(first.right + 1, second.left);
    EXPECT_EQ(first.top, second.top);
    EXPECT_EQ(first.bottom, second.bottom);
    EXPECT_EQ(90, second.Width());

    tip->ShowStrip(true);
    EXPECT_TRUE(strip->IsVisible());
    tip->ShowStrip(false);
    EXPECT_FALSE(strip->IsVisible());
}

TEST_F(PluginStripTest, AClickShowsItsPageAndTellsTheRoleLogicWhetherItIsAWebPage) {
    auto* web = new TestWebPage();
    auto* tool = SOUI::sobj_cast<TestToolPage>(pages->CreateChildren(L"<testToolPage pos=\"0,0,-0,-0\" />"));
    ASSERT_NE(nullptr, tool);
    pages->AddPage(0, web, 0, 0);
    pages->AddPage(1, tool, 0, 0);
    tip->AddStripButton(0, L"lesson");
    tip->AddStripButton(1, L"tool");
    tip->BindStripToPages(pages);
    KESTRIN::SLiveBtnContainerWnd* strip = tip->GetStrip();
    strip->SetVisible(TRUE);

    strip->FindChildByID(0)->FireCommand();
    EXPECT_EQ(web, pages->GetCurrentPage());
    EXPECT_EQ(1, Role()->IsCefPageActive());
    EXPECT_TRUE(strip->FindChildByID(0)->IsChecked());

    strip->FindChildByID(1)->FireCommand();
    EXPECT_EQ(tool, pages->GetCurrentPage());
    EXPECT_EQ(0, Role()->IsCefPageActive());
    EXPECT_TRUE(strip->FindChildByID(1)->IsChecked());
    EXPECT_FALSE(strip->FindChildByID(0)->IsChecked());

    // A page shown by other means checks its button; an unknown id leaves
    // the role logic's flag as it was.
    pages->SelectItem(0);
    EXPECT_TRUE(strip->FindChildByID(0)->IsChecked());
    EXPECT_EQ(1, Role()->IsCefPageActive());
    EXPECT_EQ(0, pages->ShowItem(7));
    EXPECT_EQ(1, Role()->IsCefPageActive());
}

TEST_F(PluginStripTest, HidingHidesEveryToolPageWindowAndAParentNeverDeletesTheContainer) {
    auto* one = SOUI::sobj_cast<TestToolPage>(pages->CreateChildren(L"<testToolPage pos=\"0,0,-0,-0\" />"));
    auto* two = SOUI::sobj_cast<TestToolPage>(pages->CreateChildren(L"<testToolPage pos=\"0,0,-0,-0\" />"));
    ASSERT_NE(nullptr, one);
    ASSERT_NE(nullptr, two);
    pages->AddPage(0, new TestWebPage(), 0, 0);
    pages->AddPage(1, one, 0, 0);
    pages->AddPage(2, two, 1, 0);
    ShowWindow(one->GetHwnd(), SW_SHOW);  // a tool window that is not the current page's
    ASSERT_TRUE(IsWindowVisible(two->GetHwnd()));

    pages->HideCurrentPage();
    EXPECT_FALSE(IsWindowVisible(one->GetHwnd()));
    EXPECT_FALSE(IsWindowVisible(two->GetHwnd()));
    pages->RestoreHiddenPages();
    EXPECT_TRUE(IsWindowVisible(one->GetHwnd()));
    EXPECT_TRUE(IsWindowVisible(two->GetHwnd()));

    // Shown as a whole: the window too.
    pages->Show(0);
    EXPECT_FALSE(pages->IsVisible());
    pages->Show(1);
    EXPECT_TRUE(pages->IsVisible());

    // The container is a child window: the parent that closes its pages
    // leaves it to the window tree (which frees it, and its pages, with the
    // host; a second deletion would be caught there).
    EXPECT_FALSE(pages->CanDelete());
    {
        KESTRIN::SPluginPageContainer outer;
        outer.AddPage(2, pages, 0, 0);
        outer.ClosePlugins();
    }
    EXPECT_EQ(pages, host.FindChildByName(L"pluginContainer"));
}

}  // namespace
