// The APNG skin, painting into memory, window timers, WM_SHOWWINDOW, content
// sizes and the notify centre's event set.
#include <unistd.h>

#include <thread>

#include "ApngTestFiles.h"
#include "ISkinObj.h"
#include "KesWideText.h"
#include "SSkinAPNG.h"
#include "SUiPainter.h"
#include "SWindowTimersProbe.h"
#include "SouiTestSupport.h"

using namespace SOUI;
using namespace ApngTestFiles;

namespace {

// Animated PNGs are built in memory, written to a temporary directory, loaded through the skin and
// drawn into memory targets whose pixels are read back. The window tests create children from XML,
// change them with SetVisible, SetTimer or Move, and compare what a spy window recorded. The timer
// and notify tests first arrange their work and then run a message loop on the test's own thread;
// a handler must call PostQuitMessage or that loop does not return. The render target test
// compares two ways of drawing the same random picture.
class ApngSkinTest : public souitest::AppFixture {
protected:
    void SetUp() override {
        souitest::AppFixture::SetUp();
        app->RegisterSkinClass<SSkinAPNG>();
        char tmpl[] = "/tmp/apngskinXXXXXX";
        // mkdtemp replaces the XXXXXX in place, so the template has to be a writable array; dir
        // takes its own copy before the array goes out of scope.
        dir = mkdtemp(tmpl);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        souitest::AppFixture::TearDown();
    }
    // The path comes back by value. Callers may take c_str() of it inside the call to
    // LoadFromFile, because the temporary lives until that full expression ends.
    std::wstring Put(const std::string& name, const std::vector<uint8_t>& bytes) {
        WriteFile(dir + "/" + name, bytes);
        return KesWin32::Utf8ToWide(dir + "/" + name);
    }
    std::string dir;
};

// Four bytes per pixel, row after row with nothing between rows: 6 by 4 gives 96 bytes.
std::vector<uint8_t> Solid(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    std::vector<uint8_t> v;
    for (uint32_t i = 0; i < w * h; ++i) {
        v.insert(v.end(), {r, g, b, a});
    }
    return v;
}

WImage ThreeFrames() {
    WImage im;
    im.width = 6;
    im.height = 4;
    // The delay is a fraction of a second and the skin reports hundredths, rounded down: 5/100
    // gives 5, 1/30 is 3.33 and gives 3, and 0/0 has to give 0 without a division by zero.
    const uint16_t dn[3] = {5, 1, 0}, dd[3] = {100, 30, 0};
    // The last frame is half transparent, so any green left over from the frame before it would
    // show in its pixels.
    const uint8_t colours[3][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 128}};
    for (int k = 0; k < 3; ++k) {
        WFrame f;
        f.w = 6;
        f.h = 4;
        f.delayNum = dn[k];
        f.delayDen = dd[k];
        f.raw = Solid(6, 4, colours[k][0], colours[k][1], colours[k][2], colours[k][3]);
        im.frames.push_back(f);
    }
    return im;
}

}  // namespace

TEST_F(ApngSkinTest, LoadsFramesDelaysAndDrawsEachFrame) {
    EXPECT_EQ(app->CreateSkinByName(L"nosuchskin"), nullptr);
    ISkinObj* obj = app->CreateSkinByName(L"apng");
    ASSERT_NE(obj, nullptr);
    SSkinAPNG* skin = dynamic_cast<SSkinAPNG*>(obj);
    ASSERT_NE(skin, nullptr);
    // A failed load answers 0 and leaves the skin usable: the same object loads a good file next.
    EXPECT_EQ(skin->LoadFromFile(KesWin32::Utf8ToWide(dir + "/missing.png").c_str()), 0);
    EXPECT_EQ(skin->GetStates(), 0);
    ASSERT_EQ(skin->LoadFromFile(Put("three.png", Write(ThreeFrames())).c_str()), 3);
    EXPECT_EQ(skin->GetStates(), 3);
    EXPECT_EQ(skin->GetSkinSize(), CSize(6, 4));
    EXPECT_EQ(skin->GetFrameDelay(0), 5);
    EXPECT_EQ(skin->GetFrameDelay(1), 3);
    EXPECT_EQ(skin->GetFrameDelay(2), 0);
    // Past either end the answer is -1, which stays distinct from the real delay of 0 in frame 2.
    EXPECT_EQ(skin->GetFrameDelay(3), -1);
    EXPECT_EQ(skin->GetFrameDelay(-1), -1);
    // PixelAt packs a pixel as 0xRRGGBBAA. The blue of the last frame stays ff beside alpha 80, so
    // colour is not multiplied by alpha.
    const uint32_t want[3] = {0xff0000ffu, 0x00ff00ffu, 0x0000ff80u};
    // Going back from 2 to 1 checks that a frame's picture does not depend on which one was drawn
    // before it.
    for (int k : {0, 1, 2, 1}) {
        SMemRenderTarget rt(10, 8);
        // The rectangle is 6 by 4, the frame's own size. Right and bottom are exclusive: (7,5) is
        // the last pixel inside and (8,6) the first one outside.
        CRect rc(2, 2, 8, 6);
        obj->DrawByIndex(&rt, &rc, k);
        EXPECT_EQ(SUiPainter::PixelAt(rt.GetPixels(), 10, 2, 2), want[k]) << k;
        EXPECT_EQ(SUiPainter::PixelAt(rt.GetPixels(), 10, 7, 5), want[k]) << k;
        EXPECT_EQ(SUiPainter::PixelAt(rt.GetPixels(), 10, 1, 1), 0u);
        EXPECT_EQ(SUiPainter::PixelAt(rt.GetPixels(), 10, 8, 6), 0u);
    }
    // Scaled up: both filters fill the rectangle; a solid frame stays solid.
    for (const wchar_t* level : {L"low", L"high"}) {
        // "high" has to come last, since the check after the loop reads the level that is left
        // set.
        obj->SetAttribute(L"filterLevel", level);
        SMemRenderTarget rt(12, 8);
        CRect rc(0, 0, 12, 8);
        obj->DrawByIndex(&rt, &rc, 0);
        EXPECT_EQ(SUiPainter::PixelAt(rt.GetPixels(), 12, 11, 7), want[0]);
    }
    EXPECT_TRUE(skin->IsHighFilter());
    // A one-frame PNG: no delays.
    WImage one = ThreeFrames();
    one.frames.resize(1);
    ASSERT_EQ(skin->LoadFromFile(Put("one.png", Write(one)).c_str()), 1);
    // The frame still carries 5/100 in the source, yet a picture with a single frame reports no
    // delay.
    EXPECT_EQ(skin->GetFrameDelay(0), -1);
    // obj and skin are the same object, so neither is used after this.
    obj->Release();
}

namespace {

// Records the messages and then passes them on, so the base class still handles each one.
class ShowSpy : public SWindow {
    SOUI_CLASS_NAME(ShowSpy, SWindow, L"showspy")
public:
    std::vector<int> shows;
    std::vector<UINT_PTR> timers;
    CSize desired{0, 0};
    BOOL ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) override {
        if (uMsg == WM_SHOWWINDOW) {
            shows.push_back(int(wParam));
        } else if (uMsg == WM_TIMER) {
            timers.push_back(wParam);
            // Counts ticks of all the window's timers together, whatever their id.
            if (timers.size() == 3) {
                PostQuitMessage(0);
            }
        }
        return SWindow::ProcessSwndMessage(uMsg, wParam, lParam, lResult);
    }
    CSize GetDesiredSize(int, int) override { return desired; }
};

}  // namespace

// A picture drawn whole, where runs of transparent and opaque pixels are
// found many at a time and a blend is reused for the same pixel over the
// same background, gives what drawing it one pixel at a time gives. Runs
// of every kind and length (past 16 and 2, ending mid-block) over a
// background that itself changes inside translucent runs.
TEST(RenderTargetRunsTest, WholeDrawEqualsPixelByPixel) {
    const int w = 101, h = 24;
    // A fixed seed gives the same picture on every run, so a failing coordinate can be reproduced.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t mod) {
        // Unsigned overflow wraps by definition. The low eight bits are dropped because they
        // repeat with short periods in this kind of generator.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % mod;
    };
    auto fill = [&](std::vector<uint8_t>& img, bool background) {
        for (int y = 0; y < h; ++y) {
            int x = 0;
            while (x < w) {
                const int len = 1 + int(next(40));
                const uint32_t kind = next(4);
                // Two of the four kinds are translucent, with alpha 1 to 254, so the blending path
                // gets about half the runs.
                const uint8_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : uint8_t(1 + next(254));
                const uint8_t r = uint8_t(next(256)), g = uint8_t(next(256)), b = uint8_t(next(256));
                for (int i = 0; i < len && x < w; ++i, ++x) {
                    uint8_t* p = &img[(size_t(y) * w + x) * 4];
                    // The background changes every few pixels, the picture
                    // keeps its colour over a run.
                    const uint8_t shift = background ? uint8_t(i / 3 % 2) : 0;
                    p[0] = uint8_t(r + shift);
                    p[1] = g;
                    p[2] = b;
                    p[3] = alpha;
                }
            }
        }
    };
    std::vector<uint8_t> back(size_t(w) * h * 4), pic(size_t(w) * h * 4);
    fill(back, true);
    fill(pic, false);
    SMemRenderTarget whole(w, h), single(w, h);
    const CRect all(0, 0, w, h);
    // Both targets get the background by the same call, so a difference can only come from how the
    // picture is drawn.
    whole.DrawBitmapEx(all, back.data(), w, h, 255, false);
    single.DrawBitmapEx(all, back.data(), w, h, 255, false);
    whole.DrawBitmapEx(all, pic.data(), w, h, 255, false);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            single.DrawBitmapEx(CRect(x, y, x + 1, y + 1), &pic[(size_t(y) * w + x) * 4], 1, 1, 255, false);
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            ASSERT_EQ(SUiPainter::PixelAt(whole.GetPixels(), w, x, y),
                      SUiPainter::PixelAt(single.GetPixels(), w, x, y))
                << x << "," << y;
        }
    }
}

TEST_F(ApngSkinTest, ShowWindowReachesVisibleDescendantsOfAChangedAncestor) {
    app->RegisterWindowClass<ShowSpy>();
    SWindow root;
    root.CreateChildren(L"<showspy name='a'><showspy name='b'/><showspy name='c' visible='0'/></showspy>");
    auto* a = root.FindChildByName2<ShowSpy>(L"a");
    auto* b = root.FindChildByName2<ShowSpy>(L"b");
    auto* c = root.FindChildByName2<ShowSpy>(L"c");
    ASSERT_TRUE(a && b && c);
    // Only c is cleared. The exact lists expected of a and b therefore also require that creating
    // them sent no WM_SHOWWINDOW.
    c->shows.clear();
    a->SetVisible(FALSE);
    a->SetVisible(FALSE);  // no change, no message
    a->SetVisible(TRUE);
    EXPECT_EQ(a->shows, (std::vector<int>{0, 1}));
    EXPECT_EQ(b->shows, (std::vector<int>{0, 1}));
    EXPECT_TRUE(c->shows.empty());
}

TEST_F(ApngSkinTest, WindowTimersTickOnTheLoopAndGoWithTheWindow) {
    app->RegisterWindowClass<ShowSpy>();
    SWindow root;
    root.CreateChildren(L"<showspy name='a'/><showspy name='b'/>");
    auto* a = root.FindChildByName2<ShowSpy>(L"a");
    auto* b = root.FindChildByName2<ShowSpy>(L"b");
    // Later counts are compared with this one, so timers that already exist do not matter.
    const int before = CountWindowTimers();
    EXPECT_TRUE(a->SetTimer(7, 5));
    // The same id on another window is a separate timer, hence three in total and not two.
    EXPECT_TRUE(b->SetTimer(7, 5));
    EXPECT_TRUE(b->SetTimer(9, 5));
    EXPECT_EQ(CountWindowTimers(), before + 3);
    root.DestroyChild(b);  // its two timers go with it
    EXPECT_EQ(CountWindowTimers(), before + 1);
    SMessageLoop loop;
    loop.Run();  // a's third tick quits
    EXPECT_EQ(a->timers, (std::vector<UINT_PTR>{7, 7, 7}));
    a->KillTimer(7);
    EXPECT_EQ(CountWindowTimers(), before);
}

TEST_F(ApngSkinTest, ContentSizedLayoutsTakeTheDesiredSize) {
    app->RegisterWindowClass<ShowSpy>();
    SWindow root;
    root.CreateChildren(
        L"<showspy name='w' pos='10,20' size='-1,-1'/><showspy name='f' pos='0,0' size='30,wrap_content'/>");
    auto* w = root.FindChildByName2<ShowSpy>(L"w");
    auto* f = root.FindChildByName2<ShowSpy>(L"f");
    w->desired = CSize(33, 44);
    f->desired = CSize(5, 6);
    // Layout happens here, so the desired sizes must be set before. For w, 10 + 33 = 43 and 20 +
    // 44 = 64; f keeps its fixed width 30 and takes only the height 6.
    root.Move(CRect(0, 0, 200, 100));
    EXPECT_TRUE(w->IsWrapContent());
    EXPECT_EQ(w->GetWindowRect(), CRect(10, 20, 43, 64));
    EXPECT_EQ(f->GetWindowRect(), CRect(0, 0, 30, 6));
    SWindow plain;
    plain.SetAttribute(L"size", L"12,13");
    EXPECT_FALSE(plain.IsWrapContent());
    CRect room(0, 0, 50, 60);
    EXPECT_EQ(plain.GetDesiredSize(&room), CSize(12, 13));
}

namespace {

class EvtPing : public TplEventArgs<EvtPing> {
    SOUI_EVENT_CLASS(EvtPing, 424242, L"on_ping")
public:
    explicit EvtPing(SObject* sender) : TplEventArgs<EvtPing>(sender) {}
    int value = 0;
};

}  // namespace

TEST_F(ApngSkinTest, NotifyCentreEventsReachTheirOwnersOnTheUIThread) {
    SNotifyCenter center;
    center.addEvent(EvtPing::EventID, EvtPing::GetClassName());
    // Adding the id again neither replaces nor doubles the event: the single removeEvent below is
    // enough to make it absent.
    center.addEvent(EvtPing::EventID, L"ignored");
    EXPECT_TRUE(center.isEventPresent(EvtPing::EventID));
    std::vector<std::string> got;
    const std::thread::id ui = std::this_thread::get_id();
    int a = 0, b = 0;
    center.subscribeEvent(
        EvtPing::EventID,
        [&](EventArgs* e) {
            got.push_back("a" + std::to_string(static_cast<EvtPing*>(e)->value));
            EXPECT_EQ(std::this_thread::get_id(), ui);
            // A true result does not stop delivery: b1 still follows a1 in the expected list.
            return true;
        },
        &a);
    center.subscribeEvent(
        EvtPing::EventID,
        [&](EventArgs* e) {
            got.push_back("b" + std::to_string(static_cast<EvtPing*>(e)->value));
            // Unsubscribes another owner while the event is being delivered. It runs again for
            // value 2, when a is already gone, and that has to be harmless.
            center.unsubscribeEvent(EvtPing::EventID, &a);  // a hears no more
            if (static_cast<EvtPing*>(e)->value == 2) {
                PostQuitMessage(0);
            }
            return false;
        },
        &b);
    std::thread worker([&] {
        for (int v = 1; v <= 2; ++v) {
            // A new event for each value: both are still queued when the loop starts, and a shared
            // one would show 2 twice.
            auto e = std::make_shared<EvtPing>(nullptr);
            e->value = v;
            center.FireEventAsync(e);
        }
    });
    // Joining first means the worker has finished with center before the loop delivers anything.
    worker.join();
    SMessageLoop loop;
    loop.Run();
    EXPECT_EQ(got, (std::vector<std::string>{"a1", "b1", "b2"}));
    EXPECT_FALSE(center.unsubscribeEvent(EvtPing::EventID, &a));
    center.removeEvent(EvtPing::EventID);
    EXPECT_FALSE(center.isEventPresent(EvtPing::EventID));
    EXPECT_FALSE(center.subscribeEvent(
        EvtPing::EventID, [](EventArgs*) { return true; }, &a));
}
