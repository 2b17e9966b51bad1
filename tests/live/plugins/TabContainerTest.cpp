// The tab containers: a button container and a page container bound as an
// observer pair, the page factory's refusals, pages pushed out of their id,
// nested containers and hiding the current page's window.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "CCaptureSink.h"
#include "CPluginManager.h"
#include "PrivateBus.h"
#include "SPluginButtonWrapContainer.h"
#include "SPluginPageContainer.h"
#include "SWindow.h"

#include <gtest/gtest.h>

namespace {

using KESTRIN::CPluginTabPage;
using KESTRIN::SPluginButtonWrapContainer;
using KESTRIN::SPluginPageContainer;

const std::string& g_busOfTabContainerTest = kestest::UsePrivateBus();

// A page that records what its container asks of it, with a native window
// that follows its visibility when it has one.
class CFakePage : public virtual CPluginTabPage {
public:
    CFakePage(std::vector<std::string>* log, const std::string& name, HWND window = nullptr,
              int* deleted = nullptr)
        : m_log(log), m_name(name), m_window(window), m_deleted(deleted) {}
    ~CFakePage() override {
        if (m_deleted != nullptr) {
            ++*m_deleted;
        }
    }
    int GetPageType() override { return 9; }
    int Show(int show) override {
        m_log->push_back(m_name + (show != 0 ? "+" : "-"));
        return 1;
    }
    void ClosePlugins() override { m_log->push_back(m_name + " closed"); }
    HWND GetHwnd() override { return m_window; }

private:
    std::vector<std::string>* m_log;
    std::string m_name;
    HWND m_window;
    int* m_deleted;
};

HWND MakeWindow() {
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpszClassName = L"KesTestPageWnd";
        wc.lpfnWndProc = DefWindowProcW;
        RegisterClassExW(&wc);
        registered = true;
    }
    HWND window = CreateWindowExW(0, L"KesTestPageWnd", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    ShowWindow(window, SW_SHOW);
    return window;
}

std::string Checks(SOUI::SWindow* a, SOUI::SWindow* b) {
    return std::string(a->IsChecked() ? "1" : "0") + (b->IsChecked() ? "1" : "0");
}

TEST(TabContainerTest, ABoundPairFollowsSelectionsBothWaysAndForgetsAPartnerThatWent) {
    std::vector<std::string> log;
    SPluginPageContainer pages;
    auto* first = new CFakePage(&log, "p1");
    auto* second = new CFakePage(&log, "p2");
    pages.AddPage(1, first, 0, 0);
    pages.AddPage(2, second, 0, 1);
    EXPECT_EQ(2, pages.GetDefaultPageId());
    EXPECT_EQ((std::vector<std::string>{"p1-", "p2-"}), log);
    log.clear();

    SOUI::SWindow b1, b2;
    auto buttons = std::make_unique<SPluginButtonWrapContainer>();
    buttons->AddButton(1, &b1, 0);
    buttons->AddButton(2, &b2, 7);
    buttons->AddButton(3, nullptr, 0);  // ignored
    int userData = 0;
    EXPECT_EQ(&b2, buttons->GetButton(2, &userData));
    EXPECT_EQ(7, userData);
    EXPECT_EQ(nullptr, buttons->GetButton(3, &userData));
    EXPECT_EQ(0, buttons->BindPageContainer(nullptr));
    EXPECT_EQ(1, buttons->BindPageContainer(&pages));

    // A click: the button is checked, the page of the same id shown.
    EXPECT_EQ(1, buttons->SelectItem(1));
    EXPECT_EQ("10", Checks(&b1, &b2));
    EXPECT_EQ(first, pages.GetCurrentPage());
    EXPECT_EQ(1, buttons->SelectItem(2));
    EXPECT_EQ("01", Checks(&b1, &b2));
    EXPECT_EQ((std::vector<std::string>{"p1+", "p1-", "p2+"}), log);
    // The other way: a page shown by the page container checks its button.
    EXPECT_EQ(1, pages.SelectItem(1));
    EXPECT_EQ("10", Checks(&b1, &b2));
    // The current id again shows nothing anew.
    log.clear();
    EXPECT_EQ(1, pages.SelectItem(1));
    EXPECT_TRUE(log.empty());
    // An unknown id hides both sides.
    EXPECT_EQ(0, buttons->SelectItem(9));
    EXPECT_EQ("00", Checks(&b1, &b2));
    EXPECT_EQ(nullptr, pages.GetCurrentPage());
    EXPECT_EQ(nullptr, buttons->GetCurrentItem());
    EXPECT_EQ((std::vector<std::string>{"p1-"}), log);

    // Unbound, a click stays in the strip.
    EXPECT_EQ(1, buttons->UnbindPageContainer(&pages));
    EXPECT_EQ(1, buttons->SelectItem(2));
    EXPECT_EQ(nullptr, pages.GetCurrentPage());

    // A strip that goes while bound leaves nothing behind in the pages.
    buttons->BindPageContainer(&pages);
    buttons.reset();
    EXPECT_EQ(1, pages.SelectItem(2));
    EXPECT_EQ(second, pages.GetCurrentPage());
}

TEST(TabContainerTest, TheFactoryRefusesWithoutItsPartsAndKeepsAPagePushedOutOfItsId) {
    Loglane::CCaptureSink capture;
    CPluginManager manager;
    SOUI::SWindow parent;
    CPluginPageInfo link;
    link.showType = 2;
    link.order = 4;
    link.url = L"https://example.invalid/a";
    {
        SPluginPageContainer pages;
        EXPECT_EQ(nullptr, pages.CreatePage(link, nullptr, 0));
        pages.SetHostWindow(&parent);
        EXPECT_EQ(nullptr, pages.CreatePage(link, nullptr, 0));  // no manager yet
        pages.SetPluginManager(&manager);
        CPluginPageInfo unknown = link;
        unknown.showType = 6;
        CPluginPageInfo noHelper = link;
        noHelper.showType = 3;
        noHelper.pCode = 77;
        EXPECT_EQ(nullptr, pages.CreatePage(unknown, nullptr, 0));
        EXPECT_EQ(nullptr, pages.CreatePage(noHelper, nullptr, 0));
        EXPECT_TRUE(pages.GetItems().empty());
        EXPECT_EQ(0, parent.GetChildrenCount());
        EXPECT_TRUE(capture.Contains("no parent window or plug-in manager"));
        EXPECT_TRUE(capture.Contains("unknown page kind 6"));
        EXPECT_TRUE(capture.Contains("no tool of code 77"));

        // Two descriptions with one order: the second takes the id.
        CPluginTabPage* older = pages.CreatePage(link, nullptr, 0);
        link.url = L"https://example.invalid/b";
        link.isDefault = 1;
        CPluginTabPage* newer = pages.CreatePage(link, nullptr, 0);
        ASSERT_NE(nullptr, older);
        ASSERT_NE(nullptr, newer);
        EXPECT_EQ(-1, older->GetId());
        EXPECT_EQ(4, newer->GetId());
        EXPECT_EQ(newer, pages.FindPage(4));
        EXPECT_EQ(1u, pages.GetItems().size());
        EXPECT_EQ(1, pages.HasDefault());
        EXPECT_EQ(2, newer->GetPageType());
        // Both are freed with the container: the leak checker sees to it.
    }
}

TEST(TabContainerTest, NestedContainersAreSearchedAndHiddenThroughTheCurrentPage) {
    ASSERT_FALSE(g_busOfTabContainerTest.empty());
    std::vector<std::string> log;
    HWND w1 = MakeWindow(), w3 = MakeWindow(), w4 = MakeWindow();
    int deleted = 0;
    {
        SPluginPageContainer outer;
        auto* p1 = new CFakePage(&log, "p1", w1, &deleted);
        auto* inner = new SPluginPageContainer();
        auto* p3 = new CFakePage(&log, "p3", w3, &deleted);
        auto* p4 = new CFakePage(&log, "p4", w4, &deleted);
        inner->AddPage(3, p3, 0, 1);
        inner->AddPage(4, p4, 0, 0);
        outer.AddPage(1, p1, 0, 0);
        outer.AddPage(2, inner, 0, 0);

        EXPECT_EQ(p1, outer.FindPageByWnd(w1, 1));
        EXPECT_EQ(nullptr, outer.FindPageByWnd(w3, 1));
        EXPECT_EQ(p3, outer.FindPageByWnd(w3, -1));
        EXPECT_EQ(p4, outer.FindPageByWnd(w4, 2));
        EXPECT_EQ(nullptr, outer.FindPageByWnd(w1, 0));
        EXPECT_EQ(nullptr, outer.FindPageByWnd(nullptr, -1));

        // A nested container is a page of its own: shown, it shows its
        // current page.
        EXPECT_EQ(1, inner->SelectItem(3));
        inner->SetShown(0);
        EXPECT_EQ(1, outer.SelectItem(2));
        EXPECT_EQ(p3, inner->GetCurrentPage());
        EXPECT_EQ(1, p3->IsShown());
        EXPECT_EQ(9, outer.GetPageType());
        outer.HideCurrentPage();
        EXPECT_FALSE(IsWindowVisible(w3));
        EXPECT_TRUE(IsWindowVisible(w1));
        outer.RestoreHiddenPages();
        EXPECT_TRUE(IsWindowVisible(w3));

        // A window hidden already is not remembered: it stays hidden.
        inner->SelectItem(4);
        ShowWindow(w4, SW_HIDE);
        outer.HideCurrentPage();
        outer.RestoreHiddenPages();
        EXPECT_FALSE(IsWindowVisible(w4));
        EXPECT_TRUE(IsWindowVisible(w3));

        log.clear();
        outer.SendPageCommand(1, L"x");
        outer.ClosePlugins();
        EXPECT_TRUE(outer.GetItems().empty());
        EXPECT_EQ(3, deleted);
        EXPECT_EQ((std::vector<std::string>{"p1 closed", "p3 closed", "p4 closed"}), log);
    }
    for (HWND w : {w1, w3, w4}) {
        DestroyWindow(w);
    }
}

}  // namespace
