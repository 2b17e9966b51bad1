// The teacher's live window on a display of the test's own: it shows its
// layout, and a real click through the X server reaches its buttons.
#include <windows.h>

#include "CCaptureSink.h"
#include "CLiveDlg.h"
#include "ApngTestFiles.h"
#include "CLiveTopDlg.h"
#include "CPlayAnimationWnd.h"
#include "CTempFolder.h"
#include "CVideoRenderTarget.h"
#include "KesWideText.h"
#include "CefTestLoop.h"
#include "CefProcess.h"
#include "DrawnWindows.h"
#include "WindowThread.h"
#include "LiveUiApp.h"
#include "PrivateBus.h"
#include "SControlCenter.h"
#include "SMessageBoxScript.h"
#include "SVideoRenderWnd.h"
#include "SatelliteFixture.h"
#include "VideoUiFixture.h"
#include "souistd.h"

#include <gtest/gtest.h>

#include <memory>

// Last: Xlib's macros (None, Bool, Status) would change the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using KesDrawnTesting::PixelAt;
using KesDrawnTesting::PumpUntil;
using KesDrawnTesting::WindowPixels;
using KesDrawnTesting::XOrigin;

namespace {

const std::string& g_busOfLiveWindowDrawnTest = kestest::UsePrivateBus();

TEST(LiveWindowDrawn, TheTeachersWindowShowsItsTitleBarAndARealClickMinimisesIt) {
    ASSERT_TRUE(KesIsDrawnMode());
    SOUI::SApplication* app = NewLiveUiApp();
    ASSERT_NE(nullptr, app);
    SControlCenter* center = SControlCenter::Create(L"identity=1,");
    ASSERT_NE(nullptr, center);
    Loglane::CCaptureSink log;
    SOUI::SetMessageBoxScript(
        [](HWND, const SOUI::SStringW&, const SOUI::SStringW&, UINT) { return IDCANCEL; });
    auto live = std::make_unique<CLiveDlg>();
    ASSERT_NE(nullptr, live->Create(nullptr, 0, 0, 1280, 720));
    live->SendMessage(WM_INITDIALOG);
    live->ShowWindow(SW_SHOW);
    ASSERT_TRUE(KesDrawnTesting::WaitShown(live->m_hWnd));

    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    ASSERT_TRUE(WindowPixels(live->m_hWnd, &rgba, &width, &height));
    // The picture has the window's size (which it takes from the screen).
    RECT client{};
    GetClientRect(live->m_hWnd, &client);
    EXPECT_EQ(width, client.right);
    EXPECT_EQ(height, client.bottom);
    // The title bar's buttons stand out from the window's white background,
    // which shows right of the last of them.
    SOUI::CRect last = live->FindChildByName(L"btn_close")->GetWindowRect();
    const uint32_t background = PixelAt(rgba, width, last.right + 10, (last.top + last.bottom) / 2);
    EXPECT_EQ(background, 0xFFFFFFFFu);
    int buttons = 0;
    for (const wchar_t* name : {L"btn_practice", L"btn_logupload", L"btn_min", L"btn_close"}) {
        SOUI::SWindow* button = live->FindChildByName(name);
        ASSERT_NE(nullptr, button) << name;
        if (!button->IsVisible(TRUE)) {
            continue;
        }
        SOUI::CRect rc = button->GetWindowRect();
        EXPECT_NE(PixelAt(rgba, width, rc.left + 4, (rc.top + rc.bottom) / 2), background) << name;
        ++buttons;
    }
    EXPECT_GT(buttons, 0);

    // The lesson's name in the title bar: set, it is painted again in dark
    // letters on the white.
    SOUI::SWindow* name = live->FindChildByName(L"lessonName");
    ASSERT_NE(nullptr, name);
    name->SetWindowText(L"Lesson 课程");
    const SOUI::CRect label = name->GetWindowRect();
    auto darkPixels = [&] {
        int dark = 0;
        if (WindowPixels(live->m_hWnd, &rgba, &width, &height)) {
            for (int x = label.left; x < label.right; ++x) {
                for (int y = label.top; y < label.bottom; ++y) {
                    dark += (PixelAt(rgba, width, x, y) >> 24) < 0x80 ? 1 : 0;
                }
            }
        }
        return dark;
    };
    EXPECT_TRUE(PumpUntil([&] { return darkPixels() > 20; }));

    // A real click on its minimise button: the window leaves the screen
    // (no window manager runs here); restored, it comes back.
    SOUI::SWindow* minimise = live->FindChildByName(L"btn_min");
    ASSERT_TRUE(minimise->IsVisible(TRUE));
    SOUI::CRect rc = minimise->GetWindowRect();
    KesDrawnTesting::XClick(live->m_hWnd, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    int x = 0, y = 0;
    EXPECT_TRUE(PumpUntil([&] { return IsIconic(live->m_hWnd) && !XOrigin(live->m_hWnd, &x, &y); }));
    live->ShowWindow(SW_RESTORE);
    EXPECT_TRUE(PumpUntil([&] { return XOrigin(live->m_hWnd, &x, &y); }));

    // Its closing waits for the media engine in clock time: fast from here on.
    KesClock::SetScaleForTesting(10000);
    // The window manager's close reaches the window's own closing, which
    // asks its question where the lesson's state has one.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(nullptr, display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = KesDrawnTesting::XWindowId(live->m_hWnd);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    EXPECT_TRUE(PumpUntil([&] { return log.Contains("CLiveDlg::OnClose()"); }));

    DestroyLiveWindow(live);
    SOUI::SetMessageBoxScript(nullptr);
    SControlCenter::Destroy();
    delete app;
    KesClock::SetScaleForTesting(1);
}

class TopBarDrawnTest : public satellite::SatelliteFixture {};

TEST_F(TopBarDrawnTest, ARealClickOnTheTeachersWhiteboardButtonStartsItsCommand) {
    Start(L"identity=1,");
    WindowHandler handler = [](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> { return std::nullopt; };
    HWND live = CreateTestWindow(&handler, L"live");
    SetWindowPos(live, nullptr, 0, 0, 1280, 720, SWP_NOZORDER);
    {
        CLiveTopDlg bar;
        ASSERT_NE(nullptr, bar.Create(nullptr, CW_USEDEFAULT, 0, 0, 0));
        bar.SendMessage(WM_INITDIALOG);
        bar.FollowLiveWindow(live, 0, 0, 1280, 720, SWP_SHOWWINDOW);
        ASSERT_TRUE(KesDrawnTesting::WaitShown(bar.m_hWnd));
        Loglane::CCaptureSink log;
        SOUI::SWindow* button = bar.FindChildByName(L"btn_top_whiteboard");
        ASSERT_NE(nullptr, button);
        SOUI::CRect rc = button->GetWindowRect();
        KesDrawnTesting::XClick(bar.m_hWnd, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
        EXPECT_TRUE(PumpUntil([&] { return log.Contains("CUILogic::OnMutexCommand(2, 1, 1)"); }));
    }
    DestroyWindow(live);
}

class TileDrawnTest : public videotest::VideoUiFixture {
protected:
    // The pixels of a tile's name label in the control grid's picture.
    std::vector<uint32_t> LabelPixels(SOUI::SWindow* label) {
        std::vector<uint32_t> pixels;
        std::vector<uint8_t> rgba;
        int width = 0, height = 0;
        if (!WindowPixels(controlHost.m_hWnd, &rgba, &width, &height)) {
            return pixels;
        }
        const SOUI::CRect rc = label->GetWindowRect();
        for (int y = rc.top; y < rc.bottom; ++y) {
            for (int x = rc.left; x < rc.right; ++x) {
                pixels.push_back(PixelAt(rgba, width, x, y));
            }
        }
        return pixels;
    }
    static size_t Differing(const std::vector<uint32_t>& pixels, uint32_t from) {
        size_t n = 0;
        for (uint32_t p : pixels) {
            n += p != from ? 1 : 0;
        }
        return n;
    }
};

TEST_F(TileDrawnTest, AParticipantTilesNameIsPaintedAndChangesWithTheName) {
    MakeGrids();
    Relayout(1280, 720);
    CAgoraUser* teacher = User(1, 1);
    CAgoraUser* first = new CAgoraUser(13, L"Ada 李", 0);
    first->SetOrder(3);
    first->SetState(2);
    users.push_back(first);
    Assign({teacher, User(12, 0, 2), first});
    controlHost.ShowWindow(SW_SHOW);
    ASSERT_TRUE(KesDrawnTesting::WaitShown(controlHost.m_hWnd));
    SOUI::SWindow* label = control->GetTiles()[2]->GetControlBar()->FindChildByName(L"studentName");
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(label->IsVisible(TRUE));
    ASSERT_EQ(label->GetWindowText(), L"Ada 李");
    const SOUI::CRect rc = label->GetWindowRect();
    ASSERT_FALSE(rc.IsRectEmpty());

    // The label's background is what shows at its edge; the name's letters
    // stand out from it.
    std::vector<uint32_t> named;
    ASSERT_TRUE(PumpUntil([&] {
        named = LabelPixels(label);
        return !named.empty() && Differing(named, named.front()) > 20;
    }));

    // Another participant in the same tile: another name, other pixels.
    CAgoraUser* second = new CAgoraUser(14, L"Bo", 0);
    second->SetOrder(3);
    second->SetState(2);
    users.push_back(second);
    Assign({teacher, users[1], second});
    ASSERT_EQ(label->GetWindowText(), L"Bo");
    EXPECT_TRUE(PumpUntil([&] {
        std::vector<uint32_t> now = LabelPixels(label);
        return now.size() == named.size() && now != named && Differing(now, now.front()) > 5;
    }));
}

// The screen's pixels (0xRRGGBB) at points of the screen, through the X
// server: what a person sees, windows over windows included.
std::vector<uint32_t> ScreenPixels(const std::vector<POINT>& points) {
    std::vector<uint32_t> pixels;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return pixels;
    }
    for (const POINT& at : points) {
        XImage* image = XGetImage(display, DefaultRootWindow(display), at.x, at.y, 1, 1, AllPlanes, ZPixmap);
        pixels.push_back(image != nullptr ? static_cast<uint32_t>(XGetPixel(image, 0, 0) & 0xFFFFFF) : 0);
        if (image != nullptr) {
            XDestroyImage(image);
        }
    }
    XCloseDisplay(display);
    return pixels;
}

bool Near(uint32_t pixel, uint32_t want, int tolerance = 16) {
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(int((pixel >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > tolerance) {
            return false;
        }
    }
    return true;
}

TEST_F(TileDrawnTest, ARewardAnimationIsDrawnOverTheTilesVideoWithItsAlpha) {
    // A picture of three parts: its left half opaque red, its top right
    // clear, its bottom right blue at half alpha.
    kestest::CTempFolder folder;
    ApngTestFiles::WImage picture;
    picture.width = picture.height = 32;
    ApngTestFiles::WFrame frame;
    frame.w = frame.h = 32;
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            const uint8_t rgba[4][4] = {{0xFF, 0, 0, 0xFF}, {0, 0, 0, 0}, {0, 0, 0xFF, 0x80}};
            const uint8_t* p = rgba[x < 16 ? 0 : (y < 16 ? 1 : 2)];
            frame.raw.insert(frame.raw.end(), p, p + 4);
        }
    }
    picture.frames = {frame, frame};
    const std::string path = (folder / "medal.png").string();
    ApngTestFiles::WriteFile(path, ApngTestFiles::Write(picture));

    // The control layer shows before anybody is in: its first picture is
    // wholly clear, and what it paints later must still reach the screen.
    MakeGrids(1280, 720, 100, true);
    Relayout(1280, 720);
    controlHost.ShowWindow(SW_SHOW);
    ASSERT_TRUE(KesDrawnTesting::WaitShown(renderHost.m_hWnd));
    ASSERT_TRUE(KesDrawnTesting::WaitShown(controlHost.m_hWnd));
    Assign({User(1, 1), User(12, 0, 2)});

    // The student's tile shows his camera: a green picture.
    KESTRIN::SVideoWrapWnd* tile = render->GetTiles()[1];
    ASSERT_NE(nullptr, tile->GetRenderWnd());
    HWND video = tile->GetRenderWnd()->m_hWnd;
    std::vector<uint8_t> green(size_t(160) * 120 * 3);
    for (size_t k = 0; k < green.size(); k += 3) {
        green[k + 1] = 0xC0;
    }
    KesVideo::CVideoRenderTarget::Deliver(
        video, KesVideo::VideoFrameRef::Rgb24(160, 120, green.data(), green.size()));
    ASSERT_TRUE(
        KesDrawnTesting::PumpUntil([&] { return KesVideo::CVideoRenderTarget::Stats(video).drawn >= 1; }));

    // The reward's animation plays on the same tile of the control grid.
    auto* player =
        control->GetTiles()[1]->GetControlBar()->FindChildByName2<CPlayAnimationWnd>(L"animationWnd");
    ASSERT_NE(nullptr, player);
    UsAnimationInfo info;
    info.nMode = 1;
    info.nDuration = 60000;
    info.strLocalPicPath = KesWin32::Utf8ToWide(path);
    player->PlayAnimation(info, nullptr);
    SOUI::CRect rc = player->GetWindowRect();
    ASSERT_GT(rc.Width(), 40);
    ASSERT_GT(rc.Height(), 40);
    int x = 0, y = 0;
    ASSERT_TRUE(XOrigin(controlHost.m_hWnd, &x, &y));
    // The middles of the picture's three parts on the screen.
    const std::vector<POINT> points = {
        {x + rc.left + rc.Width() / 4, y + rc.top + rc.Height() / 2},
        {x + rc.left + rc.Width() * 3 / 4, y + rc.top + rc.Height() / 4 + 4},
        {x + rc.left + rc.Width() * 3 / 4, y + rc.top + rc.Height() * 3 / 4 - 4}};
    std::vector<uint32_t> seen;
    const uint32_t want[] = {0xFF0000, 0x00C000, 0x006080};
    const bool shown = KesDrawnTesting::PumpUntil([&] {
        seen = ScreenPixels(points);
        return seen.size() == 3 && Near(seen[0], want[0]) && Near(seen[1], want[1]) && Near(seen[2], want[2]);
    });
    ASSERT_EQ(3u, seen.size());
    // Opaque: the picture; clear: the video under it; half: both.
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(shown || Near(seen[k], want[k]))
            << k << std::hex << ": 0x" << seen[k] << " for 0x" << want[k];
    }
}

// As a browser sub-process the program reaches InitCef, which serves the
// render relay and answers false; the process then ends with 0.
int SubProcessMain(int, char**) {
    return InitCef() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    for (int k = 1; k < argc; ++k) {
        if (std::string(argv[k]).rfind("--type=", 0) == 0 || std::string(argv[k]) == "--gtest_list_tests") {
            return KesCefTesting::TestMain(argc, argv, SubProcessMain);
        }
    }
    // A display of its own: real input sent through it reaches only this
    // program's windows.
    const int display = KesDrawnTesting::StartPrivateDisplay();
    if (display < 0) {
        return 1;
    }
    const int result = KesCefTesting::TestMain(argc, argv, SubProcessMain);
    KesDrawnTesting::StopPrivateDisplay(display);
    return result;
}
