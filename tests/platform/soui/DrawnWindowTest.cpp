// Windows on a real X display: top-level windows follow their place, state,
// owner and close; WM_PAINT draws into the picture shown; SOUI hosts paint
// their controls and take real clicks and keys from the X server.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <string>

#include <cairo.h>
#include <glib.h>

#include "CCaptureSink.h"
#include "CChildProcess.h"
#include "CDisplay.h"
#include "DrawnWindows.h"
#include "SCairoRenderTarget.h"
#include "SAdapterBase.h"
#include "SComboBox.h"
#include "SListView.h"
#include "SEvents.h"
#include "SRichEdit.h"
#include "WindowThread.h"
#include "souistd.h"

// Last: Xlib's macros (None, Bool, Status) would change the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace SOUI;
using namespace KesDrawnTesting;

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;

// A plain window that fills its picture with one colour on WM_PAINT.
struct PaintedWindow {
    explicit PaintedWindow(uint32_t argb, DWORD style = WS_POPUP, HWND owner = nullptr) : color(argb) {
        handler = [this](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message == WM_PAINT) {
                ++paints;
                KesPaintSurface surface;
                if (KesBeginPaintSurface(window, &surface)) {
                    for (int y = 0; y < surface.height; ++y) {
                        auto* row = reinterpret_cast<uint32_t*>(surface.pixels + size_t(y) * surface.stride);
                        std::fill(row, row + surface.width, color);
                    }
                    KesEndPaintSurface(window);
                }
                return 0;
            }
            if (message == WM_CLOSE) {
                ++closes;
                return 0;  // asks, and stays
            }
            if (message == WM_LBUTTONDOWN) {
                ++presses;
            }
            return std::nullopt;
        };
        window = CreateTestWindow(&handler, L"painted", owner, style);
    }
    ~PaintedWindow() {
        if (IsWindow(window)) {
            DestroyWindow(window);
        }
    }
    uint32_t color;
    WindowHandler handler;
    HWND window = nullptr;
    int paints = 0;
    int closes = 0;
    int presses = 0;
};

bool Viewable(HWND window) {
    int x = 0, y = 0;
    return XOrigin(window, &x, &y);
}

TEST(DrawnWin32Window, FollowsPlaceStateAndPaintsIntoItsPicture) {
    ASSERT_TRUE(KesIsDrawnMode());
    PaintedWindow painted(0xFFFF0000u);
    SetWindowPos(painted.window, nullptr, 100, 120, 200, 150, SWP_NOZORDER);
    ShowWindow(painted.window, SW_SHOW);
    ASSERT_TRUE(WaitShown(painted.window));
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    ASSERT_TRUE(WindowPixels(painted.window, &rgba, &width, &height));
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 150);
    EXPECT_EQ(PixelAt(rgba, width, 100, 75), 0xFF0000FFu);

    // Moved: the X window goes with it; resized: a new picture of the size.
    SetWindowPos(painted.window, nullptr, 300, 200, 120, 90, SWP_NOZORDER);
    ASSERT_TRUE(WaitShown(painted.window));
    ASSERT_TRUE(
        PumpUntil([&] { return WindowPixels(painted.window, &rgba, &width, &height) && width == 120; }));
    EXPECT_EQ(height, 90);

    // Minimised without a window manager: off the screen; restored: back.
    ShowWindow(painted.window, SW_MINIMIZE);
    EXPECT_TRUE(PumpUntil([&] { return !Viewable(painted.window); }));
    ShowWindow(painted.window, SW_RESTORE);
    EXPECT_TRUE(PumpUntil([&] { return Viewable(painted.window); }));
    ShowWindow(painted.window, SW_HIDE);
    EXPECT_TRUE(PumpUntil([&] { return !Viewable(painted.window); }));
}

TEST(DrawnWin32Window, ThePictureLiesInMemoryTheServerReadsAndEachNewFrameReachesTheScreen) {
    PaintedWindow painted(0xFFFF0000u);
    SetWindowPos(painted.window, nullptr, 40, 40, 160, 120, SWP_NOZORDER | SWP_SHOWWINDOW);
    ASSERT_TRUE(WaitShown(painted.window));
    // Frames are read by the X server in place, not copied and sent.
    EXPECT_TRUE(KesWin32::CDisplay::Instance().PictureSharedForTesting(painted.window));
    auto screenPixel = [&] { return XPixel(painted.window, 80, 60); };
    EXPECT_TRUE(PumpUntil([&] { return screenPixel() == 0xFF0000u; }));
    // Painted again in place: the server shows the new frame, and a new
    // size gets a new shared picture.
    painted.color = 0xFF0000FFu;
    InvalidateRect(painted.window, nullptr, FALSE);
    EXPECT_TRUE(PumpUntil([&] { return screenPixel() == 0x0000FFu; }));
    SetWindowPos(painted.window, nullptr, 0, 0, 200, 150, SWP_NOZORDER | SWP_NOMOVE);
    painted.color = 0xFF00FF00u;
    EXPECT_TRUE(PumpUntil([&] { return screenPixel() == 0x00FF00u; }));
    EXPECT_TRUE(KesWin32::CDisplay::Instance().PictureSharedForTesting(painted.window));
}

TEST(DrawnWin32Window, InvalidationsCoalesceIntoOnePaintPerFrame) {
    PaintedWindow painted(0xFF00FF00u);
    SetWindowPos(painted.window, nullptr, 10, 10, 50, 50, SWP_NOZORDER | SWP_SHOWWINDOW);
    ASSERT_TRUE(WaitShown(painted.window));
    const int before = painted.paints;
    for (int k = 0; k < 100; ++k) {
        RECT rc{k % 50, 0, k % 50 + 1, 1};
        InvalidateRect(painted.window, &rc, FALSE);
    }
    ASSERT_TRUE(PumpUntil([&] { return painted.paints > before; }));
    // The next frame's work is done once one more loop turn finds nothing.
    PumpUntil([] { return false; }, 200);
    EXPECT_LE(painted.paints - before, 2);
    // UpdateWindow paints what is invalid at once, and nothing else.
    InvalidateRect(painted.window, nullptr, FALSE);
    const int now = painted.paints;
    UpdateWindow(painted.window);
    EXPECT_EQ(painted.paints, now + 1);
    UpdateWindow(painted.window);
    EXPECT_EQ(painted.paints, now + 1);
}

TEST(DrawnWin32Window, SizesOutsideTheLimitsAreClamped) {
    PaintedWindow empty(0xFF0000FFu);
    SetWindowPos(empty.window, nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_SHOWWINDOW);
    PaintedWindow huge(0xFF0000FFu);
    SetWindowPos(huge.window, nullptr, 0, 0, 20000, 2, SWP_NOZORDER | SWP_SHOWWINDOW);
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    ASSERT_TRUE(PumpUntil([&] { return WindowPixels(empty.window, &rgba, &width, &height); }));
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 1);
    ASSERT_TRUE(PumpUntil([&] { return WindowPixels(huge.window, &rgba, &width, &height); }));
    EXPECT_EQ(width, 16384);
    EXPECT_EQ(height, 2);
}

TEST(DrawnWin32Window, AnOwnedWindowIsTransientForItsOwnerAndTheManagersCloseAsks) {
    PaintedWindow owner(0xFF202020u);
    SetWindowPos(owner.window, nullptr, 50, 50, 300, 200, SWP_NOZORDER | SWP_SHOWWINDOW);
    PaintedWindow owned(0xFFE0E0E0u, WS_POPUP | WS_CAPTION, owner.window);
    SetWindowPos(owned.window, nullptr, 100, 100, 100, 80, SWP_NOZORDER | SWP_SHOWWINDOW);
    ASSERT_TRUE(WaitShown(owner.window));
    ASSERT_TRUE(WaitShown(owned.window));
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    unsigned long ownerX = KesWin32::CDisplay::Instance().XWindowOf(owner.window);
    unsigned long ownedX = KesWin32::CDisplay::Instance().XWindowOf(owned.window);
    ::Window transientFor = 0;
    ASSERT_TRUE(XGetTransientForHint(display, ownedX, &transientFor));
    EXPECT_EQ(transientFor, ownerX);

    // The window manager's close: WM_DELETE_WINDOW becomes WM_CLOSE, and
    // the window that says no stays.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = ownedX;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, ownedX, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    EXPECT_TRUE(PumpUntil([&] { return owned.closes == 1; }));
    EXPECT_TRUE(IsWindow(owned.window));
}

TEST(DrawnWin32Window, ALayeredWindowDrawsOverItsOwnerWhoseLayoutIsPending) {
    PaintedWindow owner(0xFF202020u);
    SetWindowPos(owner.window, nullptr, 50, 50, 300, 200, SWP_NOZORDER | SWP_SHOWWINDOW);
    // Partly clear: where it shows, the owner's picture is drawn under it.
    PaintedWindow layered(0x80404040u, WS_POPUP, owner.window);
    SetWindowLongPtrW(layered.window, GWL_EXSTYLE, WS_EX_LAYERED);
    SetWindowPos(layered.window, nullptr, 100, 100, 100, 80, SWP_NOZORDER | SWP_SHOWWINDOW);
    ASSERT_TRUE(WaitShown(owner.window));
    ASSERT_TRUE(WaitShown(layered.window));

    int complaints = 0;
    const guint heard = g_log_set_handler(
        "Gtk", G_LOG_LEVEL_CRITICAL,
        [](const gchar*, GLogLevelFlags, const gchar*, gpointer count) { ++*static_cast<int*>(count); },
        &complaints);
    // The owner's new size is laid out at its next frame; the layered
    // window draws before that.
    SetWindowPos(owner.window, nullptr, 0, 0, 320, 220, SWP_NOZORDER | SWP_NOMOVE);
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 80);
    cairo_t* cr = cairo_create(picture);
    KesWin32::CDisplay::Instance().DrawOnScreen(layered.window, cr);
    cairo_destroy(cr);
    cairo_surface_flush(picture);
    // The owner's dark grey shows through the layered window's half-clear grey.
    const uint32_t drawn = *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(picture));
    cairo_surface_destroy(picture);
    g_log_remove_handler("Gtk", heard);
    EXPECT_EQ(0, complaints);
    EXPECT_EQ(0xFFu, drawn >> 24);
}

TEST(DrawnWin32Window, InputReachesAnEnabledWindowOnlyAndADestroyedOnesIsDropped) {
    PaintedWindow painted(0xFF808080u);
    SetWindowPos(painted.window, nullptr, 400, 400, 100, 100, SWP_NOZORDER | SWP_SHOWWINDOW);
    ASSERT_TRUE(WaitShown(painted.window));
    XClick(painted.window, 50, 50);
    ASSERT_TRUE(PumpUntil([&] { return painted.presses == 1; }));
    EnableWindow(painted.window, FALSE);
    XClick(painted.window, 50, 50);
    EnableWindow(painted.window, TRUE);
    XClick(painted.window, 10, 10);
    ASSERT_TRUE(PumpUntil([&] { return painted.presses == 2; }));
    // A click on the way while the window goes: nothing reaches anyone.
    XClick(painted.window, 50, 50);
    DestroyWindow(painted.window);
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(painted.presses, 2);
}

TEST(DrawnWin32Window, AWindowThatLeavesPaintingToTheSystemShowsItsChildControls) {
    // As the dialogs of the MFC stand-in do: the face, and each child by its
    // class; a new caption paints again.
    WindowHandler plain = [](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> { return std::nullopt; };
    HWND dialog = CreateTestWindow(&plain, L"dialog", nullptr, WS_POPUP | WS_CAPTION);
    HWND button = CreateTestWindow(&plain, L"", dialog, WS_CHILD | WS_VISIBLE);
    SetWindowPos(button, nullptr, 20, 20, 120, 40, SWP_NOZORDER);
    SetWindowPos(dialog, nullptr, 500, 300, 200, 100, SWP_NOZORDER | SWP_SHOWWINDOW);
    ASSERT_TRUE(WaitShown(dialog));
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    auto pixel = [&](int x, int y) {
        return WindowPixels(dialog, &rgba, &width, &height) ? PixelAt(rgba, width, x, y) : 0;
    };
    const uint32_t face = pixel(5, 5);
    EXPECT_NE(face, kWhite);
    EXPECT_NE(pixel(20, 30), face);  // the child's border
    const uint64_t paints = PaintCount(dialog);
    SetWindowTextW(button, L"OK 确定");
    ASSERT_TRUE(PumpUntil([&] { return PaintCount(dialog) > paints; }));
    ASSERT_TRUE(WindowPixels(dialog, &rgba, &width, &height));
    int dark = 0;
    for (int x = 21; x < 139; ++x) {
        for (int y = 21; y < 59; ++y) {
            dark += (PixelAt(rgba, width, x, y) >> 24) < 0x80 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 10);
    DestroyWindow(dialog);
}

TEST(DrawnWin32Window, AWorkerThreadsWindowStaysHeadless) {
    // GTK is the main thread's: a window another thread shows is not drawn.
    const UINT showMe = WM_APP + 7;
    CWindowThread worker([&](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == showMe) {
            SetWindowPos(window, nullptr, 600, 10, 80, 80, SWP_NOZORDER | SWP_SHOWWINDOW);
            KesPaintSurface surface;
            return KesBeginPaintSurface(window, &surface) ? 1 : 0;
        }
        return std::nullopt;
    });
    EXPECT_EQ(SendMessageW(worker.Window(), showMe, 0, 0), 0);
    EXPECT_TRUE(IsWindowVisible(worker.Window()));
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    EXPECT_FALSE(WindowPixels(worker.Window(), &rgba, &width, &height));
    EXPECT_TRUE(worker.Stop());
}

TEST(DrawnDisplay, TheServerGoneMidRunLeavesOneLogLineAndTheProgramGoesOnHeadless) {
    kestest::CChildProcess child;
    ASSERT_TRUE(child.Start("/proc/self/exe", {"--kes-display-lost"}));
    EXPECT_EQ(child.WaitLine("lost="), "lost=1 lines=1");
    EXPECT_EQ(child.Finish(), 0);
}

TEST(CairoRenderTarget, ALoneSurrogateShowsAsTheReplacementCharacterAndClipsHold) {
    SFontDesc font;
    font.size = 20;
    auto draw = [&](const wchar_t* text) {
        SCairoRenderTarget rt(60, 30);
        rt.DrawText(text, RECT{0, 0, 60, 30}, DT_LEFT | DT_VCENTER | DT_SINGLELINE, 0xFF000000u, font);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 60; ++x) {
                pixels.push_back(rt.PixelAt(x, y));
            }
        }
        return pixels;
    };
    const wchar_t lone[] = {L'a', static_cast<wchar_t>(0xD800), L'b', 0};
    const std::vector<uint32_t> drawn = draw(lone);
    EXPECT_EQ(drawn, draw(L"a\uFFFDb"));
    EXPECT_NE(drawn, draw(L"ab"));

    // Nothing is drawn outside a clip; the clip before it comes back.
    SCairoRenderTarget rt(40, 40);
    rt.PushClipRect(RECT{10, 10, 20, 20});
    rt.FillSolidRect(RECT{0, 0, 40, 40}, 0xFFFF0000u);
    rt.PopClip();
    rt.FillSolidRoundRect(RECT{30, 30, 40, 40}, 3, 0xFF0000FFu);
    EXPECT_EQ(rt.PixelAt(15, 15), 0xFFFF0000u);
    EXPECT_EQ(rt.PixelAt(5, 5), 0u);
    EXPECT_EQ(rt.PixelAt(35, 35), 0xFF0000FFu);
    EXPECT_LT(rt.PixelAt(30, 30) >> 24, 0x80u);  // the rounded corner
}

// ---- SOUI hosts

class DrawnHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = new SApplication(nullptr, nullptr, L"SOUIHOST");
        SAutoRefPtr<IResProvider> res;
        ASSERT_TRUE(CreateResProvider(RES_FILE, reinterpret_cast<IObjRef**>(&res)));
        SStringW dir = S_CA2W(std::string(KES_SOURCE_DIR) + "/tests/platform/soui/drawn_res");
        ASSERT_TRUE(res->Init(reinterpret_cast<WPARAM>(dir.c_str()), 0));
        app->GetResProviderMgr()->AddResProvider(res);
        res->Release();
        res.Detach();
    }
    void TearDown() override {
        if (host.IsWindow()) {
            host.DestroyWindow();
        }
        delete app;
    }
    void ShowPanel() {
        ASSERT_NE(host.Create(nullptr, 200, 100, 0, 0), nullptr);
        host.ShowWindow(SW_SHOW);
        ASSERT_TRUE(WaitShown(host.m_hWnd));
    }
    uint32_t Pixel(int x, int y) {
        std::vector<uint8_t> rgba;
        int width = 0, height = 0;
        return WindowPixels(host.m_hWnd, &rgba, &width, &height) ? PixelAt(rgba, width, x, y) : 0;
    }
    CPoint Centre(const wchar_t* name) {
        CRect rc = host.FindChildByName(name)->GetWindowRect();
        return CPoint((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    }
    // Pumps until the host painted again and the pixel at pt is as asked.
    bool PixelBecomes(CPoint pt, uint32_t rgba) {
        return PumpUntil([&] { return Pixel(pt.x, pt.y) == rgba; });
    }

    SApplication* app = nullptr;
    SHostWnd host{L"LAYOUT:XML_PANEL"};
};

TEST_F(DrawnHostTest, ControlsDrawTheirAttributesSkinsAndTheFlatBoxFallback) {
    Loglane::CCaptureSink log;
    ShowPanel();
    // The bar's colour from the colour table (#20406080: straight alpha over white).
    const uint32_t bar = Pixel(395, 2);
    EXPECT_NE(bar, 0xFFFFFFFFu);
    EXPECT_EQ(bar & 0xFF, 0xFFu);
    // A plain button: its face differs from the bar around it.
    EXPECT_NE(Pixel(Centre(L"btn_count").x, Centre(L"btn_count").y - 8), bar);
    // A skin with four states: the normal one (red).
    EXPECT_EQ(Pixel(Centre(L"btn_states").x, Centre(L"btn_states").y), 0xFF0000FFu);
    // A skin whose picture is missing: a flat box in the window's colour, one
    // log line; a corrupt picture: the same, with the default face.
    EXPECT_EQ(Pixel(Centre(L"btn_missing").x, Centre(L"btn_missing").y), 0xFF00FFFFu);
    EXPECT_NE(Pixel(Centre(L"btn_corrupt").x, Centre(L"btn_corrupt").y), bar);
    EXPECT_TRUE(log.Contains("skin \"skin_missing\" is drawn as a flat box"));
    EXPECT_TRUE(log.Contains("skin \"skin_corrupt\" is drawn as a flat box"));
    // Border (margin 3, red) around a green inside.
    CRect boxed = host.FindChildByName(L"boxed")->GetWindowRect();
    EXPECT_EQ(Pixel(boxed.left + 1, boxed.top + 10), 0xFF0000FFu);
    EXPECT_EQ(Pixel(boxed.left + 20, boxed.top + 20), 0x00FF00FFu);
    // The label's text (Chinese and Latin) leaves dark pixels in its rectangle.
    CRect label = host.FindChildByName(L"label")->GetWindowRect();
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    ASSERT_TRUE(WindowPixels(host.m_hWnd, &rgba, &width, &height));
    int dark = 0;
    for (int x = label.left; x < label.right; ++x) {
        for (int y = label.top; y < label.bottom; ++y) {
            dark += (PixelAt(rgba, width, x, y) >> 24) < 0x80 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 30);
}

// A window placed by its corner alone ("x,y") is as large as one state of its
// skin's picture where the layout gives no size, so a button moved next to
// its neighbour covers nothing beyond itself; without a picture it reaches
// the parent's edges as before.
TEST_F(DrawnHostTest, ASkinButtonPlacedByItsCornerTakesItsSkinsSize) {
    ShowPanel();
    SWindow* bar = host.FindChildByName(L"bar");  // (0, 0, 400, 40)
    const uint32_t face = Pixel(395, 2);
    bar->CreateChildren(
        L"<imgbtn name='corner' pos='-60,5' skin='skin_states'/>"
        L"<imgbtn name='beside' pos='{-30,[2' skin='skin_states'/>"
        L"<imgbtn name='wide' pos='-30,5' width='20' skin='skin_states'/>"
        L"<window name='plain' pos='-5,30'/>");
    // The skin holds four states side by side in 40 x 10.
    EXPECT_EQ(host.FindChildByName(L"corner")->GetWindowRect(), CRect(340, 5, 350, 15));
    EXPECT_EQ(host.FindChildByName(L"beside")->GetWindowRect(), CRect(310, 17, 320, 27));
    EXPECT_EQ(host.FindChildByName(L"wide")->GetWindowRect(), CRect(370, 5, 390, 15));
    EXPECT_EQ(host.FindChildByName(L"plain")->GetWindowRect(), CRect(395, 30, 400, 40));
    // On the screen: the normal state (red) in the button, the bar's own
    // face right of it, where a stretched button would draw its skin.
    EXPECT_TRUE(PixelBecomes(CPoint(345, 10), 0xFF0000FFu));
    EXPECT_EQ(Pixel(360, 10), face);
    EXPECT_EQ(Pixel(320, 32), face);
}

// A gif player shows its skin's frames on the display one after the other,
// each square frame kept square in its wide place; stopped, it rests on the
// first.
TEST_F(DrawnHostTest, GifPlayerShowsItsFramesOneAfterTheOther) {
    app->RegisterWindowClass<SGifPlayer>();
    ShowPanel();
    host.GetRoot()->CreateChildren(L"<gifplayer name='anim' pos='10,230,@64,@32' skin='gif_frames'/>");
    auto* player = host.FindChildByName2<SGifPlayer>(L"anim");
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->GetFrameCount(), 3);
    const CPoint centre = Centre(L"anim");
    // Red, green and blue go round: each is seen, however late a look comes.
    std::set<uint32_t> seen;
    EXPECT_TRUE(PumpUntil(
        [&] {
            seen.insert(Pixel(centre.x, centre.y));
            return seen.count(0xFF0000FFu) && seen.count(0x00FF00FFu) && seen.count(0x0000FFFFu);
        },
        30000))
        << seen.size() << " colours seen";
    EXPECT_EQ(Pixel(player->GetWindowRect().left + 4, centre.y), kWhite);
    player->Stop();
    EXPECT_TRUE(PixelBecomes(centre, 0xFF0000FFu));
    ASSERT_FALSE(player->IsPlaying());
    const bool moved = PumpUntil([&] { return Pixel(centre.x, centre.y) != 0xFF0000FFu; }, 500);
    EXPECT_FALSE(moved) << "a stopped player went on";
}

TEST_F(DrawnHostTest, ARealClickFiresTheButtonAndHoverShowsItsState) {
    ShowPanel();
    int clicks = 0;
    host.FindChildByName(L"btn_count")->subscribeEvent(EventCmd::EventID, [&](EventArgs*) {
        ++clicks;
        return true;
    });
    CPoint count = Centre(L"btn_count");
    XClick(host.m_hWnd, count.x, count.y);
    ASSERT_TRUE(PumpUntil([&] { return clicks == 1; }));

    // Hover: the skin's second state (green); away again: the first.
    CPoint states = Centre(L"btn_states");
    XMoveTo(host.m_hWnd, states.x, states.y);
    EXPECT_TRUE(PixelBecomes(states, 0x00FF00FFu));
    XMoveTo(host.m_hWnd, 390, 290);
    EXPECT_TRUE(PixelBecomes(states, 0xFF0000FFu));
    // Disabled: the fourth state, and a click does nothing.
    host.FindChildByName(L"btn_count")->EnableWindow(FALSE);
    host.FindChildByName(L"btn_states")->EnableWindow(FALSE);
    EXPECT_TRUE(PixelBecomes(states, 0x808080FFu));
    XClick(host.m_hWnd, count.x, count.y);
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(clicks, 1);
}

TEST_F(DrawnHostTest, TypedTextThroughTheServerReachesTheEditAndTheCheckBoxToggles) {
    ShowPanel();
    auto* edit = host.FindChildByName2<SRichEdit>(L"edit_name");
    ASSERT_NE(edit, nullptr);
    CPoint at = Centre(L"edit_name");
    XClick(host.m_hWnd, at.x, at.y);
    ASSERT_TRUE(PumpUntil([&] { return edit->IsFocused(); }));
    XType("Hi there");
    EXPECT_TRUE(PumpUntil([&] { return edit->GetWindowText() == L"Hi there"; }));

    SWindow* check = host.FindChildByName(L"chk");
    CPoint box = Centre(L"chk");
    XClick(host.m_hWnd, box.x, box.y);
    EXPECT_TRUE(PumpUntil([&] { return check->IsChecked(); }));
}

TEST_F(DrawnHostTest, AClosedComboBoxShowsItsChosenTextAndTheDropArrow) {
    ShowPanel();
    auto* combo = host.FindChildByName2<SComboBox>(L"cbx");
    ASSERT_NE(combo, nullptr);
    combo->InsertItem(-1, L"Alpha", 0, 1);
    combo->InsertItem(-1, L"Wide 宽", 0, 2);
    const CRect rc = combo->GetWindowRect();
    ASSERT_FALSE(rc.IsRectEmpty());
    auto inkIn = [&](int left, int right) {
        std::vector<uint8_t> rgba;
        int width = 0, height = 0;
        std::vector<uint32_t> pixels;
        if (WindowPixels(host.m_hWnd, &rgba, &width, &height)) {
            for (int y = rc.top + 2; y < rc.bottom - 2; ++y) {
                for (int x = left; x < right; ++x) {
                    pixels.push_back(PixelAt(rgba, width, x, y));
                }
            }
        }
        return pixels;
    };
    auto dark = [](const std::vector<uint32_t>& pixels) {
        return std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return (p >> 24) < 0x80; });
    };
    const int arrowLeft = rc.right - rc.Height();
    // Nothing chosen: the text area is empty, the arrow is there.
    EXPECT_TRUE(PumpUntil([&] { return dark(inkIn(arrowLeft, rc.right - 2)) > 3; }));
    EXPECT_EQ(dark(inkIn(rc.left + 3, arrowLeft - 2)), 0);
    combo->SetCurSel(0);
    std::vector<uint32_t> first;
    ASSERT_TRUE(PumpUntil([&] {
        first = inkIn(rc.left + 3, arrowLeft - 2);
        return dark(first) > 10;
    }));
    combo->SetCurSel(1);
    EXPECT_TRUE(PumpUntil([&] {
        std::vector<uint32_t> wide = inkIn(rc.left + 3, arrowLeft - 2);
        return dark(wide) > 10 && wide != first;
    }));
}

class RowsAdapter : public SAdapterBase {
public:
    int getCount() override { return 3; }
    void getView(int position, SWindow* item, pugi::xml_node xmlTemplate) override {
        if (item->GetChildrenCount() == 0) {
            item->CreateChildren(xmlTemplate);
        }
        item->FindChildByName(L"row_text")->SetWindowText(position == 1 ? L"第二 row" : L"row");
    }
};

TEST_F(DrawnHostTest, AListViewDrawsItsRowsAndTheSelectedRowInItsTemplatesColour) {
    ShowPanel();
    auto* list = host.FindChildByName2<SListView>(L"lst");
    ASSERT_NE(list, nullptr);
    auto* adapter = new RowsAdapter();
    list->SetAdapter(adapter);
    adapter->Release();
    ASSERT_EQ(list->GetItemCount(), 3);
    const CRect second = list->GetItemPanel(1)->GetWindowRect();
    const CRect third = list->GetItemPanel(2)->GetWindowRect();
    const CPoint blank(second.right - 10, (second.top + second.bottom) / 2);
    // Each row's text is painted; none is selected yet.
    auto darkIn = [&](const CRect& rc) {
        std::vector<uint8_t> rgba;
        int width = 0, height = 0;
        int dark = 0;
        if (WindowPixels(host.m_hWnd, &rgba, &width, &height)) {
            for (int y = rc.top; y < rc.bottom; ++y) {
                for (int x = rc.left; x < rc.right; ++x) {
                    dark += (PixelAt(rgba, width, x, y) >> 24) < 0x80 ? 1 : 0;
                }
            }
        }
        return dark;
    };
    EXPECT_TRUE(PumpUntil([&] { return darkIn(second) > 10 && darkIn(third) > 10; }));
    EXPECT_EQ(Pixel(blank.x, blank.y), kWhite);
    // A real click on the second row selects it: its face takes the colour.
    XClick(host.m_hWnd, blank.x, blank.y);
    ASSERT_TRUE(PumpUntil([&] { return list->GetSel() == 1; }));
    EXPECT_TRUE(PixelBecomes(blank, 0x0000FFFFu));
    EXPECT_EQ(Pixel(third.right - 10, (third.top + third.bottom) / 2), kWhite);
    // Another row chosen in code: the first goes back to white.
    list->SetSel(2);
    EXPECT_TRUE(PixelBecomes(blank, kWhite));
    EXPECT_TRUE(PixelBecomes(CPoint(third.right - 10, (third.top + third.bottom) / 2), 0x0000FFFFu));
}

HWND g_popupOwner = nullptr;
const wchar_t* g_popupClass = nullptr;

BOOL CALLBACK FindPopup(HWND window, LPARAM found) {
    wchar_t name[32] = {0};
    GetClassNameW(window, name, 32);
    if (std::wstring(name) == g_popupClass &&
        reinterpret_cast<HWND>(GetWindowLongPtrW(window, GWLP_HWNDPARENT)) == g_popupOwner) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// The host's pop-up window of a class (the tip, the drop-down list).
HWND PopupOf(HWND host, const wchar_t* className) {
    g_popupOwner = host;
    g_popupClass = className;
    HWND popup = nullptr;
    EnumWindows(&FindPopup, reinterpret_cast<LPARAM>(&popup));
    return popup;
}

HWND TipOf(HWND host) {
    return PopupOf(host, L"KesToolTip");
}

TEST_F(DrawnHostTest, AClickOnAComboBoxOpensItsListAsAPopUpAndAClickOnARowChoosesIt) {
    ShowPanel();
    auto* combo = host.FindChildByName2<SComboBox>(L"cbx");
    ASSERT_NE(combo, nullptr);
    for (const wchar_t* item : {L"Alpha", L"Beta 乙", L"Gamma"}) {
        combo->InsertItem(-1, item, 0, 0);
    }
    combo->SetCurSel(0);
    int chosen = -1;
    combo->subscribeEvent(EventCBSelChange::EventID, [&](EventArgs* e) {
        chosen = static_cast<EventCBSelChange*>(e)->nCurSel;
        return true;
    });
    const CPoint at = Centre(L"cbx");
    XClick(host.m_hWnd, at.x, at.y);
    HWND list = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        list = PopupOf(host.m_hWnd, L"KesComboDrop");
        return list != nullptr && PaintCount(list) > 0 && Viewable(list);
    }));
    // Below the box, one row for each item, the chosen one marked.
    RECT hostRc{}, listRc{};
    GetWindowRect(host.m_hWnd, &hostRc);
    GetWindowRect(list, &listRc);
    const CRect rc = combo->GetWindowRect();
    EXPECT_EQ(listRc.left, hostRc.left + rc.left);
    EXPECT_EQ(listRc.top, hostRc.top + rc.bottom + 1);
    EXPECT_EQ(listRc.bottom - listRc.top, 3 * 24 + 2);
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    ASSERT_TRUE(WindowPixels(list, &rgba, &width, &height));
    EXPECT_EQ(PixelAt(rgba, width, width - 5, 1 + 12), 0x99C9EFFFu);
    EXPECT_EQ(PixelAt(rgba, width, width - 5, 1 + 24 + 12), kWhite);
    int dark = 0;
    for (int y = 1 + 48; y < 1 + 72; ++y) {
        for (int x = 1; x < width - 1; ++x) {
            dark += (PixelAt(rgba, width, x, y) >> 24) < 0x80 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 10);  // "Gamma"

    // A real click on the second row: chosen as a user chooses, list closed.
    XClick(list, width / 2, 1 + 24 + 12);
    ASSERT_TRUE(PumpUntil([&] { return chosen == 1 && !IsWindow(list); }));
    EXPECT_EQ(combo->GetCurSel(), 1);
    EXPECT_EQ(combo->GetWindowText(), L"Beta 乙");

    // Opened again, a press elsewhere in the host closes it, choosing nothing.
    XClick(host.m_hWnd, at.x, at.y);
    ASSERT_TRUE(PumpUntil([&] {
        list = PopupOf(host.m_hWnd, L"KesComboDrop");
        return list != nullptr && Viewable(list);
    }));
    XClick(host.m_hWnd, 390, 290);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(list); }));
    EXPECT_EQ(combo->GetCurSel(), 1);
}

TEST_F(DrawnHostTest, ATipShowsBelowTheControlAfterThePointerRestsAndGoesWhenItLeaves) {
    ShowPanel();
    SWindow* button = host.FindChildByName(L"btn_count");
    button->SetToolTipText(L"Counts 计数");
    const CPoint at = Centre(L"btn_count");
    std::chrono::steady_clock::time_point hovered{};
    button->subscribeEvent(EventSwndMouseHover::EventID, [&](EventArgs*) {
        hovered = std::chrono::steady_clock::now();
        return true;
    });
    // From a place without a tip (the pointer may rest on the button since
    // an earlier test, and a move to where it is moves nothing).
    XMoveTo(host.m_hWnd, 390, 290);
    XMoveTo(host.m_hWnd, at.x, at.y);
    HWND tip = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        tip = TipOf(host.m_hWnd);
        return tip != nullptr && IsWindowVisible(tip) && PaintCount(tip) > 0 && Viewable(tip);
    }));
    // Not before the pointer had rested for the delay.
    ASSERT_NE(hovered, std::chrono::steady_clock::time_point{});
    EXPECT_GE(std::chrono::steady_clock::now() - hovered, std::chrono::milliseconds(500));
    // Below the control, on the screen.
    RECT hostRc{}, tipRc{};
    GetWindowRect(host.m_hWnd, &hostRc);
    GetWindowRect(tip, &tipRc);
    const CRect rc = button->GetWindowRect();
    EXPECT_EQ(tipRc.left, hostRc.left + rc.left);
    EXPECT_EQ(tipRc.top, hostRc.top + rc.bottom + 2);
    // Its text is painted on the tip's face.
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    ASSERT_TRUE(WindowPixels(tip, &rgba, &width, &height));
    int dark = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 1; x < width - 1; ++x) {
            dark += (PixelAt(rgba, width, x, y) >> 24) < 0x80 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 10);
    EXPECT_EQ(PixelAt(rgba, width, 2, 2), 0xFFFFE1FFu);
    // The pointer leaves for a control without a tip: the tip goes.
    XMoveTo(host.m_hWnd, 390, 290);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(tip) && !Viewable(tip); }));
    // The host goes: its tip goes with it.
    host.DestroyWindow();
    EXPECT_FALSE(IsWindow(tip));
}

TEST_F(DrawnHostTest, TextComposedThroughTheInputMethodReachesTheEditAndPlainKeysStillWork) {
    ShowPanel();
    auto* edit = host.FindChildByName2<SRichEdit>(L"edit_name");
    ASSERT_NE(edit, nullptr);
    CPoint at = Centre(L"edit_name");
    XClick(host.m_hWnd, at.x, at.y);
    ASSERT_TRUE(PumpUntil([&] { return edit->IsFocused(); }));
    // The simple input method's compose: Ctrl+Shift+U, the code point in
    // hexadecimal, then space (or Return) commits it as one character.
    XType("ab");
    XKeys({"BackSpace"});
    XKeys({"Control_L", "Shift_L", "u"});
    XType("4e2d");
    XKeys({"space"});
    XKeys({"Control_L", "Shift_L", "u"});
    XType("e9");
    XKeys({"Return"});
    XType("z");
    EXPECT_TRUE(PumpUntil([&] { return edit->GetWindowText() == L"a\u4e2d\u00e9z"; }))
        << S_CW2A(edit->GetWindowText()).c_str();
}

HWND g_boxOwner = nullptr;

BOOL CALLBACK FindOwnedBy(HWND window, LPARAM found) {
    if (reinterpret_cast<HWND>(GetWindowLongPtrW(window, GWLP_HWNDPARENT)) == g_boxOwner) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

void CALLBACK ClickTheBoxOnceShown(HWND, UINT, UINT_PTR id, DWORD) {
    HWND box = nullptr;
    EnumWindows(&FindOwnedBy, reinterpret_cast<LPARAM>(&box));
    if (box == nullptr || PaintCount(box) == 0 || !Viewable(box)) {
        return;
    }
    KillTimer(nullptr, id);
    RECT rc{};
    GetClientRect(box, &rc);
    // button1st: 10 from the left, 40 from the bottom, 70 x 30.
    XClick(box, 10 + 35, rc.bottom - 25);
}

TEST_F(DrawnHostTest, AMessageBoxIsDrawnAndAnsweredByARealClickOnItsFirstButton) {
    pugi::xml_document doc;
    std::string xml;
    ASSERT_TRUE(app->GetResProviderMgr()->GetRawBuffer(L"LAYOUT", L"XML_MSGBOX", &xml));
    ASSERT_TRUE(doc.load_buffer(xml.data(), xml.size()));
    ASSERT_TRUE(SetMsgTemplate(doc.child("SOUI")));
    ShowPanel();
    // Once the box is on the screen, its first button is clicked from the
    // loop that the box runs (a thread timer: the box's loop is modal).
    g_boxOwner = host.m_hWnd;
    SetTimer(nullptr, 0, 50, &ClickTheBoxOnceShown);
    EXPECT_EQ(SMessageBox(host.m_hWnd, L"Go on?", L"Question", MB_YESNO), IDYES);
    g_boxOwner = nullptr;
}

// Where a dialog came up on the screen, as the X server has it.
struct SeenPlace {
    RECT rect{};
    int x = -1, y = -1;
};
SHostWnd* g_dialog = nullptr;
SeenPlace g_dialogPlace, g_boxPlace;

bool NotePlaceOnceShown(HWND window, SeenPlace* place) {
    if (window == nullptr || PaintCount(window) == 0 || !XOrigin(window, &place->x, &place->y)) {
        return false;
    }
    GetWindowRect(window, &place->rect);
    return true;
}

void CALLBACK NoteTheBoxAndClose(HWND, UINT, UINT_PTR id, DWORD) {
    HWND box = nullptr;
    EnumWindows(&FindOwnedBy, reinterpret_cast<LPARAM>(&box));
    if (NotePlaceOnceShown(box, &g_boxPlace)) {
        KillTimer(nullptr, id);
        PostMessageW(box, WM_CLOSE, 0, 0);
    }
}

// Once the dialog shows, a question of its own comes up over it.
void CALLBACK NoteTheDialogAndAsk(HWND, UINT, UINT_PTR id, DWORD) {
    if (!NotePlaceOnceShown(g_dialog->m_hWnd, &g_dialogPlace)) {
        return;
    }
    KillTimer(nullptr, id);
    g_boxOwner = g_dialog->m_hWnd;
    SetTimer(nullptr, 0, 50, &NoteTheBoxAndClose);
    SMessageBox(g_dialog->m_hWnd, L"Sure?", L"Question", MB_OKCANCEL);
    g_boxOwner = nullptr;
    PostMessageW(g_dialog->m_hWnd, WM_CLOSE, 0, 0);
}

// No window manager places them: a dialog without an owner opens centred on
// the work area, a message box centred on its owner, each where the X server
// shows it, and neither at the screen's corner.
TEST_F(DrawnHostTest, DialogsOpenCentredOnTheirOwnerOrTheWorkArea) {
    pugi::xml_document doc;
    std::string xml;
    ASSERT_TRUE(app->GetResProviderMgr()->GetRawBuffer(L"LAYOUT", L"XML_MSGBOX", &xml));
    ASSERT_TRUE(doc.load_buffer(xml.data(), xml.size()));
    ASSERT_TRUE(SetMsgTemplate(doc.child("SOUI")));
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));

    SHostDialog dialog(L"LAYOUT:XML_PANEL");
    g_dialog = &dialog;
    SetTimer(nullptr, 0, 50, &NoteTheDialogAndAsk);
    EXPECT_EQ(dialog.DoModal(nullptr), IDCANCEL);
    g_dialog = nullptr;

    const RECT& d = g_dialogPlace.rect;
    ASSERT_EQ(d.right - d.left, 400);
    ASSERT_EQ(d.bottom - d.top, 300);
    EXPECT_EQ(d.left, work.left + (work.right - work.left - 400) / 2);
    EXPECT_EQ(d.top, work.top + (work.bottom - work.top - 300) / 2);
    EXPECT_EQ(g_dialogPlace.x, d.left);
    EXPECT_EQ(g_dialogPlace.y, d.top);

    const RECT& b = g_boxPlace.rect;
    ASSERT_EQ(b.right - b.left, 300);
    EXPECT_EQ(b.left, d.left + (400 - 300) / 2);
    EXPECT_EQ(b.top, d.top + (300 - (b.bottom - b.top)) / 2);
    EXPECT_EQ(g_boxPlace.x, b.left);
    EXPECT_EQ(g_boxPlace.y, b.top);
}

// Centred on an owner near the screen's edge, a dialog stays on the work area.
TEST_F(DrawnHostTest, ADialogCentredOnAnOwnerAtTheEdgeStaysOnTheWorkArea) {
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    ASSERT_NE(host.Create(nullptr, work.left, work.top, 0, 0), nullptr);
    host.SetWindowPos(nullptr, work.left, work.top, 100, 60, SWP_NOZORDER);
    host.ShowWindow(SW_SHOW);
    ASSERT_TRUE(WaitShown(host.m_hWnd));
    SHostWnd placed(L"LAYOUT:XML_PANEL");
    ASSERT_NE(placed.Create(host.m_hWnd, 0, 0, 0, 0), nullptr);
    placed.CenterWindow(host.m_hWnd);
    RECT rc{};
    placed.GetWindowRect(&rc);
    EXPECT_EQ(rc.left, work.left);
    EXPECT_EQ(rc.top, work.top);
    placed.DestroyWindow();
}

}  // namespace
