// Bitmaps from files, the image window's bitmap, the gif player's APNG mode
// and the tile view's scale, scroll bar and selection.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "ApngTestFiles.h"
#include "IRenderFactory.h"
#include "KesWideText.h"
#include "SGifPlayer.h"
#include "SImageWnd.h"
#include "SMessageLoop.h"
#include "SSkinAPNG.h"
#include "STileView.h"
#include "SUiDriver.h"
#include "SouiTestSupport.h"
#include "SAdapterBase.h"

using namespace SOUI;
using namespace ApngTestFiles;

namespace {

// Pictures are made by running ffmpeg or by the APNG writer, stored in a temporary directory and
// given to the bitmap, image window or gif player under test. Bad input, such as a cut, missing or
// wrongly typed file, has to be refused and leave no pixels or frames behind. The player test
// needs a running message loop, since frames advance on timer messages, and a second window
// samples the current frame and ends the loop. The tile view test uses no files: it feeds the view
// from a small adapter and checks rectangles, scroll bar state and selection events.
class BitmapGifTileTest : public souitest::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        char tmpl[] = "/tmp/soui-bitmapXXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        AppFixture::TearDown();
    }
    // The source is 0.3 s at 10 frames a second, so three frames unless the arguments limit them,
    // and the arguments or the file extension choose the format. EXPECT is used because ASSERT can
    // only stand in a function that returns void.
    std::string Make(const std::string& name, const std::string& ffmpegArgs) {
        std::string path = dir + "/" + name;
        EXPECT_EQ(ApngTestFiles::Run("ffmpeg -v error -y -f lavfi -i \"color=c=red:s=12x8:d=0.3:r=10\" " +
                                     ffmpegArgs + " '" + path + "'"),
                  0);
        return path;
    }
    SAutoRefPtr<IBitmap> Load(const std::string& path, HRESULT& hr) {
        SHeadlessRenderFactory factory;
        IBitmap* bitmap = nullptr;
        EXPECT_TRUE(factory.CreateBitmap(&bitmap));
        // false takes over the reference that CreateBitmap gave instead of adding one, so the
        // bitmap is freed with its last holder.
        SAutoRefPtr<IBitmap> held(bitmap, false);
        hr = held->LoadFromFile(KesWin32::Utf8ToWide(path).c_str());
        // The bitmap is returned even when loading failed, so that callers can check that it holds
        // no pixels.
        return held;
    }
    std::string dir;
};

struct CountAdapter : public SAdapterBase {
    int n = 0;
    int getCount() override { return n; }
    void getView(int, SWindow* item, pugi::xml_node tpl) override {
        // A panel may be handed in again with its children in place; creating them a second time
        // would double its contents.
        if (item->GetChildrenCount() == 0) {
            item->CreateChildren(tpl);
        }
    }
};

}  // namespace

TEST_F(BitmapGifTileTest, BitmapsLoadPngJpegGifAndRefuseTheRest) {
    std::string png = Make("a.png", "-frames:v 1");
    std::string jpg = Make("a.jpg", "-frames:v 1");
    std::string gif = Make("a.gif", "");
    std::string apng = Make("a.apng", "-plays 0 -f apng");
    std::string damaged = dir + "/damaged.png";
    std::vector<uint8_t> bytes = ReadFile(png);
    // Keeps the start of a real PNG, so the loader has to notice the missing rest and not just a
    // wrong signature.
    bytes.resize(bytes.size() / 2);
    WriteFile(damaged, bytes);
    WriteFile(dir + "/text.png", {'h', 'e', 'l', 'l', 'o'});

    struct Case {
        std::string path;
        bool ok;
    } cases[] = {{png, true},
                 {jpg, true},
                 {gif, true},
                 {apng, true},
                 {damaged, false},
                 {dir + "/text.png", false},
                 {dir + "/none.png", false},
                 {"", false}};
    for (const Case& c : cases) {
        HRESULT hr = S_OK;
        SAutoRefPtr<IBitmap> bitmap = Load(c.path, hr);
        EXPECT_EQ(SUCCEEDED(hr), c.ok) << c.path;
        if (c.ok) {
            ASSERT_EQ(bitmap->Width(), 12) << c.path;
            ASSERT_EQ(bitmap->Height(), 8) << c.path;
            // Row 4, column 6, close to the middle: (4 * 12 + 6) * 4 = byte 216, at four bytes per
            // pixel in the order red, green, blue, alpha.
            const uint8_t* px = bitmap->GetPixelBits() + (4 * 12 + 6) * 4;
            // Red through every codec (JPEG within its loss).
            EXPECT_GT(px[0], 200) << c.path;
            EXPECT_LT(px[1], 60) << c.path;
            EXPECT_EQ(px[3], 255) << c.path;
        } else {
            EXPECT_EQ(bitmap->GetPixelBits(), nullptr) << c.path;
        }
    }

    // The image window keeps its own reference and the filter level.
    SWindow root;
    root.CreateChildren(L"<img name='i' pos='0,0,24,16'/>");
    HRESULT hr = S_OK;
    SAutoRefPtr<IBitmap> bitmap = Load(png, hr);
    auto* img = root.FindChildByName2<SImageWnd>(L"i");
    img->SetImage(bitmap, kHigh_FilterLevel);
    EXPECT_EQ(img->GetImage(), bitmap);
    EXPECT_EQ(img->GetFilterLevel(), kHigh_FilterLevel);
    img->SetImage(nullptr);
    EXPECT_EQ(img->GetImage(), nullptr);
}

TEST_F(BitmapGifTileTest, GifPlayerPlaysAnApngByItsDelaysOnItsOwnTimer) {
    app->RegisterWindowClass<SGifPlayer>();
    app->RegisterSkinClass<SSkinAPNG>();
    std::string path = dir + "/three.apng";
    WImage im;
    im.width = 4;
    im.height = 4;
    for (int k = 0; k < 3; ++k) {
        WFrame f;
        f.w = 4;
        f.h = 4;
        // 2/100 s, so each frame is due to stay for 20 ms.
        f.delayNum = 2;
        f.delayDen = 100;
        for (int i = 0; i < 16; ++i) {
            f.raw.insert(f.raw.end(), {uint8_t(80 * k), 0, 0, 255});
        }
        im.frames.push_back(f);
    }
    WriteFile(path, Write(im));

    SWindow root;
    root.CreateChildren(L"<gifplayer name='g' pos='0,0,40,40'/>");
    auto* player = root.FindChildByName2<SGifPlayer>(L"g");
    EXPECT_FALSE(player->PlayAPNGFile(L""));
    // A refused file must not switch the mode, which is checked once after both failures.
    EXPECT_FALSE(player->PlayAPNGFile(KesWin32::Utf8ToWide(dir + "/none.apng").c_str()));
    EXPECT_FALSE(player->IsAPNGMode());
    ASSERT_TRUE(player->PlayAPNGFile(KesWin32::Utf8ToWide(path).c_str()));
    ASSERT_TRUE(player->IsAPNGMode());
    EXPECT_TRUE(player->GetAniSkin()->IsHighFilter());
    EXPECT_EQ(player->GetAniSkin()->GetStates(), 3);

    // The frames advance on the loop; a second window's timer ends the run
    // after the player went round once.
    std::vector<int> seen;
    struct Stopper : public SWindow {
        SGifPlayer* player = nullptr;
        std::vector<int>* seen = nullptr;
        BOOL ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) override {
            if (uMsg == WM_TIMER) {
                seen->push_back(player->GetCurFrame());
                // Sampling every 5 ms sees a 20 ms frame about four times. The run ends when a 0
                // follows a 2, meaning the animation wrapped; the limit of 40 samples ends it even
                // if the frames never move.
                if (seen->size() >= 40 ||
                    (seen->size() > 3 && seen->back() == 0 && (*seen)[seen->size() - 2] == 2)) {
                    KillTimer(1);
                    PostQuitMessage(0);
                }
                // The tick is fully handled here and does not reach the base class.
                return TRUE;
            }
            return SWindow::ProcessSwndMessage(uMsg, wParam, lParam, lResult);
        }
    } stopper;
    stopper.player = player;
    stopper.seen = &seen;
    stopper.SetTimer(1, 5);
    SMessageLoop loop;
    loop.Run();
    // The set drops repeated samples, leaving which frames were seen at all.
    std::set<int> frames(seen.begin(), seen.end());
    EXPECT_EQ(frames, (std::set<int>{0, 1, 2}));
    player->Stop();
    EXPECT_FALSE(player->IsAPNGMode());
}

TEST_F(BitmapGifTileTest, GifPlayerDecodesEveryFrameOfAGifAndRefusesWhatIsNone) {
    app->RegisterWindowClass<SGifPlayer>();
    std::string gif = Make("moving.gif", "-vf fps=10");
    std::string png = Make("still.png", "-frames:v 1");
    std::filesystem::path cut = dir + "/cut.gif";
    std::filesystem::copy_file(gif, cut);
    // A GIF's signature and screen descriptor take 13 bytes, so 20 keep a valid beginning but no
    // complete frame.
    std::filesystem::resize_file(cut, 20);

    SWindow root;
    root.CreateChildren(L"<gifplayer name='g' pos='0,0,40,40'/>");
    auto* player = root.FindChildByName2<SGifPlayer>(L"g");
    // The PNG is a sound picture of the wrong kind, and is refused just like the cut, missing and
    // unnamed files.
    for (const std::string& bad : {png, cut.string(), dir + "/none.gif", std::string()}) {
        EXPECT_FALSE(player->PlayGifFile(KesWin32::Utf8ToWide(bad).c_str())) << bad;
        EXPECT_FALSE(player->IsGifMode());
        EXPECT_EQ(player->GetFrameCount(), 0);
    }
    ASSERT_TRUE(player->PlayGifFile(KesWin32::Utf8ToWide(gif).c_str()));
    EXPECT_TRUE(player->IsGifMode());
    EXPECT_FALSE(player->IsAPNGMode());
    EXPECT_EQ(player->GetFrameCount(), 3);
    player->Stop();
    EXPECT_FALSE(player->IsGifMode());
    EXPECT_EQ(player->GetFrameCount(), 0);
}

TEST_F(BitmapGifTileTest, TileViewTakesItsScaleHidesItsScrollBarAndReportsSelection) {
    SWindow root;
    root.CreateChildren(
        L"<tileview name='t' pos='0,0,300,300' itemWidth='100dp' itemHeight='50dp'><template><text name='x' "
        L"pos='0,0,-0,-0'/></template></tileview>");
    root.Move(CRect(0, 0, 300, 300));
    auto* tiles = root.FindChildByName2<STileView>(L"t");
    SAutoRefPtr<CountAdapter> adapter(new CountAdapter(), false);
    adapter->n = 4;
    tiles->SetAdapter(adapter);
    // Three 100-wide tiles fit in 300, so item 1 sits beside item 0.
    EXPECT_EQ(tiles->GetItemPanel(1)->GetWindowRect(), CRect(100, 0, 200, 50));
    // At 150 percent a tile is 150 by 75. Only two fit in a row now, so item 2 moves to the start
    // of the second row, at y = 75.
    tiles->SSendMessage(UM_SETSCALE, 150);
    EXPECT_EQ(tiles->GetViewScale(), 150);
    EXPECT_EQ(tiles->GetItemPanel(1)->GetWindowRect(), CRect(150, 0, 300, 75));
    EXPECT_EQ(tiles->GetItemPanel(2)->GetWindowRect(), CRect(0, 75, 150, 150));

    // TRUE asks about the vertical bar. It is reported although the two rows need only 150 of the
    // 300 pixels.
    EXPECT_TRUE(tiles->HasScrollBar(TRUE));
    tiles->ShowScrollBar(SB_VERT, FALSE);
    tiles->EnableScrollBar(SB_VERT, FALSE);
    EXPECT_FALSE(tiles->HasScrollBar(TRUE));
    EXPECT_FALSE(tiles->IsScrollBarEnable(TRUE));

    std::vector<int> changes;
    tiles->subscribeEvent(EVT_LV_SELCHANGED, [&](EventArgs* e) {
        changes.push_back(static_cast<EventLVSelChanged*>(e)->iNewSel);
        return true;
    });
    EXPECT_TRUE(SUiDriver::SelectTile(&root, L"t", 3));
    // Four items have the indexes 0 to 3, so 4 is refused and must raise no event.
    EXPECT_FALSE(SUiDriver::SelectTile(&root, L"t", 4));
    EXPECT_TRUE(SUiDriver::SelectTile(&root, L"t", 3));  // no change, no event
    EXPECT_EQ(changes, std::vector<int>{3});
    // A list that shrank below the selection drops it.
    adapter->n = 2;
    adapter->notifyDataSetChanged();
    // The selection was 3 and only 0 and 1 remain, so it becomes -1 and does not move to a
    // neighbour.
    EXPECT_EQ(tiles->GetSel(), -1);
}
