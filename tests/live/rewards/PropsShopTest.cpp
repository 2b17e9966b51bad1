// The props shop run modally against the loopback services: its tiles,
// buttons and warnings, the purchase it starts, its pictures and its close.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>

#include "CExcitationDataManager.h"
#include "CPropsTableDlg.h"
#include "CPropsTileAdapter.h"
#include "CResourcesCacheManager.h"
#include "ClassRewardsFixture.h"
#include "KesClock.h"
#include "SImageWnd.h"
#include "STileView.h"
#include "SUiDriver.h"
#include "StringHelper.h"

using classtest::ClassRewardsFixture;
using namespace SOUI;

namespace {

const char kGifts[] = "/services/api/student/gift/findAllGiftByUser";
const char kSkins[] = "/services/api/student/skin/findAllSkin";
const char kScore[] = "/services/api/student/exciting/my/score";

// Counts the model's list and balance notices.
class CDataSeen : public ExcitationDataObsever {
public:
    void NotifyUpdateGiftList() override { Add(); }
    void NotifyUpdateOrnamentList() override { Add(); }
    void NotifyUpdateRemainCount() override { Add(); }
    bool Wait(int count) {
        std::unique_lock<std::mutex> lock(m_lock);
        // The count is never reset, so `count` is a total since the observer was made, not a
        // number of new notices. False means that 20 seconds went by without reaching it.
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_count >= count; });
    }

private:
    void Add() {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            ++m_count;
        }
        // Notified after the guard's scope has ended, so a woken waiter does not at once block on
        // the mutex.
        m_changed.notify_all();
    }
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_count = 0;
};

std::string ShopText(SWindow* root, const wchar_t* name) {
    SWindow* w = root->FindChildByName(name);
    // The marker keeps a missing child apart from one whose text is empty.
    return w ? UnicodeToUtf8(w->GetWindowText().c_str()) : "<none>";
}

bool ShopVisible(SWindow* root, const wchar_t* name) {
    SWindow* w = root->FindChildByName(name);
    // A missing child also counts as not visible, so an EXPECT_FALSE on this does not prove that
    // the child exists.
    return w && w->IsVisible(TRUE);
}

bool Enabled(SWindow* root, const wchar_t* name) {
    SWindow* w = root->FindChildByName(name);
    return w && !w->IsDisabled(TRUE);
}

class PropsShopTest : public ClassRewardsFixture {
protected:
    // Scripts the three answers the shop asks for and registers the counting observer. It must run
    // before a shop is opened, and it relies on Start having made the model. `otherPicture` is a
    // prefix: "missing" gives names such as "missing6.png", which are not put on the picture
    // service here.
    void StartShop(const std::string& g5Picture, const std::string& otherPicture) {
        Start(0);
        m_files->Put("g5.png", Picture("png"));
        m_files->Put("g5.apng", Picture("apng"));
        auto url = [this](const std::string& name) {
            // A full address passes through unchanged, which lets a test send one picture to
            // another service; a bare name is resolved against m_files.
            return name.rfind("http", 0) == 0 ? name : m_files->Url(name);
        };
        // Builds one JSON entry by plain joining. Names are not escaped, so they must hold no
        // quotes or backslashes.
        auto item = [&](int id, const char* name, int price, const std::string& pic, const std::string& gif) {
            return "{\"id\":" + std::to_string(id) + ",\"name\":\"" + name +
                   "\",\"price\":" + std::to_string(price) + ",\"status\":1,\"picUrl\":\"" + url(pic) +
                   "\",\"gifUrl\":\"" + url(gif) + "\"}";
        };
        // With 1 of 3 gifts used the shop shows "2/3". Rose costs exactly the scripted balance of
        // 12 and Cake costs more, which gives both sides of the price check.
        m_service->Script(
            kGifts,
            {{200, "{\"code\":0,\"data\":{\"useNum\":1,\"maxNum\":3,\"giftList\":[" +
                       item(5, "Rose", 12, g5Picture, "g5.apng") + "," +
                       item(6, "Cake", 30, otherPicture + "6.png", otherPicture + "6.apng") + "]}}"}});
        // The three skins cover the three ownership states the tests look at: Hat (status 2) is in
        // use, Cap (status 1) is owned but not worn, and Crown is absent from userSkin, so it is
        // not owned.
        m_service->Script(
            kSkins, {{200, "{\"code\":0,\"data\":{\"allSkin\":[" +
                               item(3, "Hat", 20, otherPicture + "3.png", otherPicture + "3.apng") + "," +
                               item(4, "Cap", 40, otherPicture + "4.png", otherPicture + "4.apng") + "," +
                               item(8, "Crown", 50, otherPicture + "8.png", otherPicture + "8.apng") +
                               "],\"userSkin\":[{\"id\":3,\"skinUseStatus\":2},{\"id\":4,"
                               "\"skinUseStatus\":1}]}}"}});
        m_service->Script(kScore, {{200, "{\"code\":0,\"data\":{\"remainCount\":12.0}}"}});
        m_seen = std::make_shared<CDataSeen>();
        // The fixture keeps its own reference in m_seen, so the count stays readable after a shop
        // has closed.
        CExcitationDataManager::GetInstance()->RegisterItemsDataObserver(m_seen);
    }

    // Runs `step` once the shop's three answers are in and drawn.
    void WhenFilled(CPropsTableDlg& dlg, std::function<void()> step) {
        // The target grows by three for each shop, since the observer's count runs on. The first
        // shop in a test waits for 3 notices and the second for 6; waiting for 3 again would
        // succeed at once on the old ones.
        m_filled += 3;
        int filled = m_filled;
        m_steps->Post([this, &dlg, step, filled] {
            // This blocks the step until the notices are in, so they have to come from other
            // threads. The step is then posted rather than called, which puts it behind the
            // refreshes already queued.
            EXPECT_TRUE(m_seen->Wait(filled));
            // The shop's refreshes were posted before this step.
            m_steps->Post(step);
            (void)dlg;
        });
    }

    // Calls `done` on the loop once `ready` holds (checked every 20 ms of
    // clock time, at most 500 times).
    void Until(std::function<bool()> ready, std::function<void()> done, int left = 500) {
        if (ready() || left == 0) {
            // Reached with no checks left, this records a failure but still calls `done`. The
            // callers close the shop from there, so a condition that never holds does not leave
            // DoModal running.
            EXPECT_GT(left, 0);
            done();
            return;
        }
        // Captures by value, because `ready` and `done` are parameters of a call that has returned
        // by the time the timer fires. Whatever those callbacks hold by reference must still
        // outlive the chain.
        m_steps->After(20, [=] { Until(ready, done, left - 1); });
    }

    std::vector<resttest::SeenRequest> RequestsTo(const std::string& path) {
        std::vector<resttest::SeenRequest> found;
        for (const resttest::SeenRequest& r : m_service->Requests()) {
            if (r.path == path) {
                found.push_back(r);
            }
        }
        return found;
    }

    // Waits until the service saw a request to `path`.
    bool WaitRequestTo(const std::string& path) {
        // `n` counts requests to all paths, not just the wanted one. Waiting for one more each
        // time lets the path be looked for after every arrival, and the search ends at 60 requests
        // or at the first wait that fails.
        for (size_t n = 1; n <= 60; ++n) {
            if (!m_service->WaitRequests(n)) {
                return false;
            }
            if (!RequestsTo(path).empty()) {
                return true;
            }
        }
        return false;
    }

    std::shared_ptr<CDataSeen> m_seen;
    // Notices expected so far from all shops opened in this test; WhenFilled raises it.
    int m_filled = 0;
};

}  // namespace

TEST_F(PropsShopTest, ButtonsAndWarningsFollowModeSelectionBalanceAndGiftsLeft) {
    StartShop("g5.png", "missing");
    CExcitationDataManager* model = CExcitationDataManager::GetInstance();
    CPropsTableDlg dlg;
    dlg.SetAnchorRect(600, 500, 900, 540);
    struct Step {
        const char* name;
        std::function<void()> act;
        // The expected state after `act`: OK enabled, the balance warning shown, the gift count
        // warning shown.
        bool ok, insufficient, notEnough;
    };
    // The steps run in order on one open shop, and each starts from the state the last one left.
    // With a balance of 12, Cake at 30 is refused and Rose at 12 is allowed. Setting the used
    // gifts to 3 of 3 then blocks the same Rose. Moving a step changes what the later ones test.
    std::vector<Step> steps = {
        {"no selection", [] {}, false, false, false},
        {"gift above the balance", [&] { SUiDriver::SelectTile(&dlg, L"items_tileview", 1); }, false, true,
         false},
        {"gift the balance covers", [&] { SUiDriver::SelectTile(&dlg, L"items_tileview", 0); }, true, false,
         false},
        {"no gifts left", [&] { model->SetGiftUseNum(3); }, false, false, true},
        {"ornament in use",
         [&] {
             // The switch to ornaments holds for the remaining steps too, so their tile indexes
             // mean Hat 0, Cap 1 and Crown 2.
             SUiDriver::Click(&dlg, L"btn_select_ornaments");
             SUiDriver::SelectTile(&dlg, L"items_tileview", 0);
         },
         false, false, false},
        {"not owned, above the balance", [&] { SUiDriver::SelectTile(&dlg, L"items_tileview", 2); }, false,
         true, false},
        {"owned with a zero balance",
         [&] {
             // Cap costs 40, but it is already owned, so even a balance of 0 must neither disable
             // OK nor raise a warning. It also stays selected for the click that ends the test.
             model->SetRemainCount(0);
             SUiDriver::SelectTile(&dlg, L"items_tileview", 1);
         },
         true, false, false},
    };
    // The step runs inside DoModal below, so the locals it captures by reference are still alive.
    WhenFilled(dlg, [&] {
        auto* view = dlg.FindChildByName2<STileView>(L"items_tileview");
        EXPECT_EQ(view->GetItemCount(), 2);
        EXPECT_EQ(view->GetViewScale(), dlg.GetScale());
        EXPECT_FALSE(view->HasScrollBar(TRUE));
        EXPECT_FALSE(view->IsScrollBarEnable(TRUE));
        EXPECT_TRUE(view->IsFocused());
        EXPECT_EQ(ShopText(&dlg, L"text_balance_value"), "x12");
        EXPECT_EQ(ShopText(&dlg, L"text_leftGiftsCount"), "2/3");
        EXPECT_EQ(ShopText(view->GetItemPanel(0), L"text_items_name"), "Rose");
        EXPECT_EQ(ShopText(view->GetItemPanel(1), L"text_blocks_price"), "x30");
        EXPECT_EQ(dlg.FindChildByName(L"btn_select_props_hrline")->GetAttribute(L"colorLine"),
                  L"@color/horizline_color_basic");
        // The help pop-up below the help image while the pointer rests there.
        EXPECT_TRUE(SUiDriver::Hover(&dlg, L"img_getting_blocks_help", TRUE));
        // Looked up by window title, since the pop-up is a top-level window of its own and not a
        // child of the shop.
        HWND tip = FindWindowW(nullptr, L"GettingBlocksTip");
        ASSERT_NE(tip, nullptr);
        EXPECT_TRUE(IsWindowVisible(tip));
        RECT tipRect = {}, dlgRect = {};
        GetWindowRect(tip, &tipRect);
        dlg.GetWindowRect(&dlgRect);
        CRect help = dlg.FindChildByName(L"img_getting_blocks_help")->GetWindowRect();
        // The image's rectangle is relative to the dialog, so the dialog's screen position is
        // added. The gap of 4 scales with the dialog: 4 pixels at scale 100, 6 at 150.
        EXPECT_EQ(tipRect.top, dlgRect.top + help.bottom + 4 * dlg.GetScale() / 100);
        // Compares left + right, which is twice the centre, so nothing is halved and rounded. A
        // difference of 2 here means the centres are at most one pixel apart.
        EXPECT_LE(std::abs((tipRect.left + tipRect.right) - (2 * dlgRect.left + help.left + help.right)), 2);
        EXPECT_TRUE(SUiDriver::Hover(&dlg, L"img_getting_blocks_help", FALSE));
        EXPECT_FALSE(IsWindowVisible(tip));
        // Placed beside the anchor: right edge 20 dp left of the anchor's.
        EXPECT_EQ(dlgRect.right, 900 - 20 * dlg.GetScale() / 100);
        for (const Step& step : steps) {
            step.act();
            // SendMessage returns only after the handler has run, so the checks below see the
            // state after this step without waiting for a posted refresh.
            dlg.SendMessage(UM_PROPS_UPDATE_UI);
            EXPECT_EQ(Enabled(&dlg, L"btn_ok_props"), step.ok) << step.name;
            EXPECT_EQ(ShopVisible(&dlg, L"text_balance_insufficient"), step.insufficient) << step.name;
            EXPECT_EQ(ShopVisible(&dlg, L"text_notenough_giftcount"), step.notEnough) << step.name;
            // The step's name doubles as the key for these extra checks. Renaming a step in the
            // table without changing it here would skip them silently.
            if (std::string(step.name) == "no gifts left") {
                EXPECT_EQ(ShopText(&dlg, L"text_leftGiftsCount"), "0/3");
                EXPECT_EQ(dlg.FindChildByName(L"text_leftGiftsCount")->GetAttribute(L"class"),
                          L"red_color_text_font_14");
            }
            if (std::string(step.name) == "ornament in use") {
                SItemPanel* hat = view->GetItemPanel(0);
                EXPECT_TRUE(ShopVisible(hat, L"text_ornament_is_using"));
                EXPECT_FALSE(ShopVisible(hat, L"item_price"));
                // The price gives way to a label for ornaments the student has, so only Crown,
                // which is not owned, still shows one.
                EXPECT_TRUE(ShopVisible(view->GetItemPanel(1), L"text_ornament_is_got"));
                EXPECT_TRUE(ShopVisible(view->GetItemPanel(2), L"item_price"));
                EXPECT_TRUE(ShopVisible(&dlg, L"wnd_title_ornaments"));
                EXPECT_FALSE(ShopVisible(&dlg, L"wnd_title_props"));
                EXPECT_EQ(dlg.FindChildByName(L"btn_select_ornaments_text")->GetAttribute(L"class"),
                          L"basic_color_text_font_16");
            }
        }
        // The mode already shown: nothing changes but the focus.
        dlg.FindChildByName(L"btn_ok_props")->SetFocus();
        SUiDriver::Click(&dlg, L"btn_select_ornaments");
        EXPECT_EQ(dlg.GetMode(), 1);
        // Still Cap from the last step: clicking the current mode again must not clear the
        // selection.
        EXPECT_EQ(view->GetSel(), 1);
        EXPECT_TRUE(view->IsFocused());
        // Ends the modal loop with Cap selected, which the request checks after DoModal depend on.
        EXPECT_TRUE(SUiDriver::Click(&dlg, L"btn_ok_props"));
    });
    EXPECT_EQ(dlg.DoModal(m_window->Window()), 0);
    // The owned ornament is put on without a purchase.
    ASSERT_TRUE(WaitRequestTo("/services/api/student/skin/use"));
    EXPECT_NE(RequestsTo("/services/api/student/skin/use")[0].body.find("skinId=4"), std::string::npos);
    // Checked after the wait for the use request, so the shop has already acted on OK when the
    // purchase list is read.
    EXPECT_TRUE(RequestsTo("/services/api/student/skin/buyAndUse").empty());
}

TEST_F(PropsShopTest, OkStartsTheGiftPurchaseAndWithoutSelectionBuysNothing) {
    StartShop("g5.png", "missing");
    {
        CPropsTableDlg dlg;
        // Waits for the answers first, because a later refresh could disable the button again
        // before the click.
        WhenFilled(dlg, [&] {
            // OK forced on without a selection: the shop closes, nothing bought.
            dlg.FindChildByName(L"btn_ok_props")->EnableWindow(TRUE);
            EXPECT_TRUE(SUiDriver::Click(&dlg, L"btn_ok_props"));
        });
        EXPECT_EQ(dlg.DoModal(m_window->Window()), 0);
    }
    {
        CPropsTableDlg dlg;
        WhenFilled(dlg, [&] {
            SUiDriver::SelectTile(&dlg, L"items_tileview", 0);
            EXPECT_TRUE(SUiDriver::Click(&dlg, L"btn_ok_props"));
        });
        EXPECT_EQ(dlg.DoModal(m_window->Window()), 0);
    }
    ASSERT_TRUE(WaitRequestTo("/services/api/student/gift/buyAndGive"));
    std::vector<resttest::SeenRequest> bought = RequestsTo("/services/api/student/gift/buyAndGive");
    // Exactly one purchase from two shops: the forced click in the first must not have added its
    // own.
    ASSERT_EQ(bought.size(), 1u);
    EXPECT_NE(bought[0].body.find("giftId=5"), std::string::npos);
}

TEST_F(PropsShopTest, PicturesArriveAndFailedOnesAreNotAskedAgainUntilTheDataChanges) {
    StartShop("g5.png", "missing");
    CPropsTableDlg dlg;
    // Starting at -1 makes the lower bound check further down fail if the step never ran.
    int hitsAfterFailures = -1;
    int hitsLater = -1;
    bool picture = false;
    WhenFilled(dlg, [&] {
        auto* view = dlg.FindChildByName2<STileView>(L"items_tileview");
        auto* adapter = static_cast<CPropsTileAdapter*>(view->GetAdapter());
        // Each tile asks for its picture and its animation; the end of either
        // refreshes the shop, so both must be over before the count is taken.
        Until(
            [this, view, adapter] {
                auto* icon = view->GetItemPanel(0)->FindChildByName2<SImageWnd>(L"img_file_icon");
                // GetImage shows that Rose's picture has arrived, and the pending checks cover
                // both gifts. The hit counts are needed as well, since a tile is also not pending
                // before its download has begun. Four hits on the missing animation match the four
                // tries a failed download gets.
                return icon->GetImage() != nullptr && !adapter->IsPending(0) && !adapter->IsPending(1) &&
                       m_files->Hits("g5.apng") >= 1 && m_files->Hits("missing6.apng") >= 4;
            },
            [&] {
                picture = true;
                KesClock::SetScaleForTesting(100);
                // Taken before the timer is armed, so every request made during the ten seconds
                // shows up as a difference from this number.
                hitsAfterFailures = m_files->Hits("missing6.png");
                // Ten seconds without a data change: the failed picture is
                // not asked again.
                m_steps->After(10000, [&] {
                    hitsLater = m_files->Hits("missing6.png");
                    dlg.Close();
                });
            });
    });
    EXPECT_EQ(dlg.DoModal(m_window->Window()), 0);
    EXPECT_TRUE(picture);
    // At least one hit proves that the missing picture was asked for at all; without it, the
    // equality below could hold with nothing tested.
    EXPECT_GE(hitsAfterFailures, 1);
    // The failed picture is asked again at each refresh that finds it no
    // longer pending, each time with the pool's four tries. How many of the
    // shop's refreshes (its opening, the three answers, the other gift's two
    // pictures) come after a failure depends on the order of the answers.
    EXPECT_LE(hitsAfterFailures, 6 * 4);
    // The bound above is 1 opening + 3 answers + 2 pictures = 6 refreshes, times 4 tries = 24.
    // This check is exact, because no data changes between the two readings.
    EXPECT_EQ(hitsLater, hitsAfterFailures);
    // A picture that arrived is reused by the later refreshes, so it is fetched once however often
    // the tiles are redrawn.
    EXPECT_EQ(m_files->Hits("g5.png"), 1);
}

TEST_F(PropsShopTest, ClosingWithAnswersAndPicturesInFlightIsClean) {
    // A second picture service, so Rose's picture can be held back while m_files goes on answering
    // for the others.
    rewardstest::CPictureService stall;
    StartShop(stall.Url("/stall/g5.png"), "missing");
    // Must come before the shop opens, or the skin answer could arrive while the shop is still
    // there.
    m_service->Hold(kSkins);
    {
        CPropsTableDlg dlg;
        // Posted directly instead of through WhenFilled: with the skin answer held, the third
        // notice would not come before the close.
        m_steps->Post([&] {
            // Closing waits until the picture request has reached the service, which makes sure
            // that a download is under way at that moment.
            Until([&] { return stall.Hits("/stall/g5.png") >= 1; },
                  [&] { SUiDriver::Click(&dlg, L"btn_table_close"); });
        });
        EXPECT_EQ(dlg.DoModal(m_window->Window()), 0);
    }
    // The answers and the picture arrive after the shop is gone.
    m_service->Release();
    stall.Release();
    // The model outlives the shop and still takes the held answer, so all three notices arrive.
    EXPECT_TRUE(m_seen->Wait(3));
    MSG msg;
    // Dispatches whatever the late answers posted to this thread, so a message aimed at the
    // destroyed shop is handled inside the test and not left for a later one.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&msg);
    }
}
