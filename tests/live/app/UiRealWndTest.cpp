// Native windows of "realwnd" elements: render windows, browser windows and
// embedded tools, and what happens when their elements go.
#include "CefWnd.h"
#include "CCaptureSink.h"
#include "Loglane.h"
#include "PluginHeader.h"
#include "SVideoRenderWnd.h"
#include "UiTestSupport.h"

using namespace SOUI;

namespace {

class UiRealWndTest : public uitest::LiveUiFixture {
protected:
    void SetUp() override {
        uitest::LiveUiFixture::SetUp();
        ASSERT_NE(host.Create(nullptr, WS_POPUP, 0, 0, 0, 800, 600), nullptr);
        host.ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        host.DestroyWindow();
        uitest::LiveUiFixture::TearDown();
    }
    SRealWnd* AddRealWnd(const SStringW& attrs) {
        return sobj_cast<SRealWnd>(
            host.CreateChildren((L"<realwnd pos=\"10,20,-10,-20\" " + attrs + L"/>").c_str()));
    }
    SHostWnd host{L"LAYOUT:XML_LIVEWND"};
};

// A tool helper that records what the real window asks of it.
class RecordingPlugin : public PluginHeader {
public:
    explicit RecordingPlugin(HWND toolWnd) : PluginHeader(0, 0, 7, 1) { m_hPluginWnd = toolWnd; }
    std::wstring FindInstallFolder() override { return std::wstring(); }
    int AttachWindow(HWND hHost, RECT rc) override {
        attachedTo = hHost;
        attachRect = rc;
        return PluginHeader::AttachWindow(hHost, rc);
    }
    int Close() override {
        ++closes;
        return PluginHeader::Close();
    }
    HWND attachedTo = nullptr;
    RECT attachRect{};
    int closes = 0;
};

TEST_F(UiRealWndTest, ALiveVideoElementMakesAndOwnsItsRenderWindow) {
    SRealWnd* real = AddRealWnd(L"name=\"videoRender\" wndclass=\"CRealWndDlg_LIVEVIDEO\"");
    ASSERT_NE(real, nullptr);
    auto* render = static_cast<SVideoRenderWnd*>(real->GetData());
    ASSERT_NE(render, nullptr);
    HWND hRender = real->GetRealHwnd();
    EXPECT_EQ(hRender, render->m_hWnd);
    EXPECT_EQ(GetParent(hRender), host.m_hWnd);
    EXPECT_TRUE(IsWindowVisible(hRender));
    EXPECT_EQ(render->GetLayoutName(), L"LAYOUT:PAGE_LIVEVIDEO");
    // The native window follows the element's place in the host.
    RECT rc{};
    GetWindowRect(hRender, &rc);
    EXPECT_EQ(rc.right - rc.left, 780);
    EXPECT_EQ(rc.bottom - rc.top, 560);
    real->SetVisible(FALSE);
    EXPECT_FALSE(IsWindowVisible(hRender));
    real->SetVisible(TRUE);
    EXPECT_TRUE(IsWindowVisible(hRender));
    host.DestroyChild(real);
    EXPECT_FALSE(IsWindow(hRender));  // destroyed (and deleted: the sanitizer checks)
}

// A tile hides its render window with it: the element's ancestor hidden
// hides the native window (which the tile does not draw over), and shown
// again shows it unless the element itself is hidden.
TEST_F(UiRealWndTest, TheRenderWindowHidesAndShowsWithItsAncestors) {
    SWindow* tile = host.CreateChildren(
        L"<window pos=\"0,0,-0,-0\"><realwnd pos=\"0,0,-0,-0\" "
        L"wndclass=\"CRealWndDlg_LIVEVIDEO\"/></window>");
    ASSERT_NE(tile, nullptr);
    auto* real = sobj_cast<SRealWnd>(tile->GetChild(0));
    ASSERT_NE(real, nullptr);
    HWND hRender = real->GetRealHwnd();
    ASSERT_TRUE(IsWindowVisible(hRender));
    tile->SetVisible(FALSE, TRUE);
    EXPECT_FALSE(IsWindowVisible(hRender));
    tile->SetVisible(TRUE, TRUE);
    EXPECT_TRUE(IsWindowVisible(hRender));
    real->SetVisible(FALSE);
    tile->SetVisible(FALSE, TRUE);
    tile->SetVisible(TRUE, TRUE);
    EXPECT_FALSE(IsWindowVisible(hRender));
    host.DestroyChild(tile);
    EXPECT_FALSE(IsWindow(hRender));
}

TEST_F(UiRealWndTest, ARenderWindowPassedAsDataIsMovedButNotDestroyed) {
    SVideoRenderWnd popped;
    ASSERT_NE(popped.Create(nullptr, WS_POPUP, 0, 0, 0, 320, 180), nullptr);
    SStringW attrs =
        SStringW::Fmt(L"wndclass=\"CRealWndDlg_LIVEVIDEO\" data=\"0x%p\"", static_cast<void*>(&popped));
    SRealWnd* real = AddRealWnd(attrs);
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(real->GetRealHwnd(), popped.m_hWnd);
    EXPECT_EQ(real->GetData(), nullptr);
    EXPECT_EQ(GetParent(popped.m_hWnd), host.m_hWnd);
    host.DestroyChild(real);
    EXPECT_TRUE(popped.IsWindow());
    popped.DestroyWindow();
}

// Without the browser engine (it is not started in these tests) a page
// window cannot create its browser: its creation fails and the element is
// left without a window, which its owner sees and goes on without. Pages
// with a browser are made in the live window's page tests.
TEST_F(UiRealWndTest, PageElementsWithoutABrowserMakeNoWindow) {
    for (const wchar_t* cls : {L"cefWebPage", L"popupbrowserex"}) {
        Loglane::CCaptureSink log;
        SRealWnd* real = AddRealWnd(SStringW(L"wndclass=\"") + cls + L"\"");
        ASSERT_NE(real, nullptr);
        EXPECT_EQ(real->GetData(), nullptr) << S_CW2A(cls);
        EXPECT_EQ(real->GetRealHwnd(), nullptr) << S_CW2A(cls);
        EXPECT_TRUE(log.Contains("CefWnd: no browser for the page")) << S_CW2A(cls);
        host.DestroyChild(real);
    }
}

TEST_F(UiRealWndTest, APluginPageEmbedsTheToolAndClosesItWithTheElement) {
    SHostWnd tool(L"LAYOUT:PAGE_LIVEVIDEO");
    ASSERT_NE(tool.Create(nullptr, WS_POPUP, 0, 0, 0, 50, 50), nullptr);
    RecordingPlugin plugin(tool.m_hWnd);
    SRealWnd* real =
        AddRealWnd(SStringW::Fmt(L"wndclass=\"pluginPage\" data=\"0x%p\"", static_cast<void*>(&plugin)));
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(plugin.attachedTo, host.m_hWnd);
    EXPECT_EQ(CRect(plugin.attachRect), CRect(0, 0, 1, 1));
    EXPECT_EQ(real->GetRealHwnd(), tool.m_hWnd);
    host.DestroyChild(real);
    EXPECT_EQ(plugin.closes, 1);
    EXPECT_TRUE(tool.IsWindow());  // the tool's window belongs to its helper
    tool.DestroyWindow();
}

TEST_F(UiRealWndTest, UnknownClassesAndPluginPagesWithoutDataMakeNoWindow) {
    Loglane::CCaptureSink log;
    for (const wchar_t* attrs :
         {L"wndclass=\"pluginPage\"", L"wndclass=\"somethingElse\"", L"wndclass=\"cefwebpage\"", L""}) {
        SRealWnd* real = AddRealWnd(attrs);
        ASSERT_NE(real, nullptr);
        EXPECT_EQ(real->GetRealHwnd(), nullptr) << S_CW2A(attrs);
        EXPECT_EQ(real->GetData(), nullptr);
        host.DestroyChild(real);
    }
    EXPECT_TRUE(log.Lines().empty());
}

}  // namespace
