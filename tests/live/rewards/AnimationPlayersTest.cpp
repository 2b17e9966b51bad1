// The reward animation players and their play tasks on real window timers,
// the real multimedia timer and a fast clock.
#include "CPlayAnimationDlg.h"
#include "CPlayBlocksAnimationTask.h"
#include "CPlayGiftAnimationTask.h"
#include "CPlayMedalAnimationTask.h"
#include "CPlayOrnamentAnimationTask.h"
#include "CResourcesCacheManager.h"
#include "CUpdateTaskExecutor.h"
#include "KesClock.h"
#include "RewardsUiFixture.h"
#include "SystemHelper.h"

using namespace SOUI;

namespace {

// The executor of the tests: notes when each task reports and ends the loop
// after the expected number of reports.
class CSpyExecutor : public CUpdateTaskExecutor {
public:
    void OnTaskCompleted() override {
        done.push_back(KesClock::NowMs());
        CUpdateTaskExecutor::OnTaskCompleted();
        if (quitAfter > 0 && int(done.size()) == quitAfter) {
            PostQuitMessage(0);
        }
    }
    std::vector<uint64_t> done;
    int quitAfter = 0;
};

class AnimationPlayersTest : public RewardsUiFixture {
protected:
    void SetUp() override {
        RewardsUiFixture::SetUp();
        KesMmTimerTesting::Hold(false);
        // A fast clock, slow enough that a loaded machine's delays stay small
        // against the animations' times.
        KesClock::SetScaleForTesting(2);
        start = KesClock::NowMs();
        // A short animation: 3 frames of 30 ms, one pass 90 ms.
        shortPic = Put("short.png", SolidFrames({{3, 100}, {3, 100}, {3, 100}}));
    }
    void TearDown() override {
        RewardsUiFixture::TearDown();
        KesClock::SetScaleForTesting(1);
    }
    // Runs the UI loop until a quit; fails after boundMs of clock time.
    void RunLoop(uint64_t boundMs = 20000) {
        UINT_PTR guard = SetTimer(nullptr, 0, UINT(boundMs), [](HWND, UINT, UINT_PTR, DWORD) {
            ADD_FAILURE() << "timed out";
            PostQuitMessage(1);
        });
        SMessageLoop loop;
        loop.Run();
        KillTimer(nullptr, guard);
    }
    uint64_t Since(uint64_t t) const { return t - start; }

    uint64_t start = 0;
    std::wstring shortPic;
};

UsAnimationInfo Anim(int duration, int mode, std::wstring pic, std::wstring comment = L"") {
    UsAnimationInfo a;
    a.nDuration = duration;
    a.nMode = mode;
    a.strLocalPicPath = std::move(pic);
    a.strComment = std::move(comment);
    return a;
}

template <class Task, class Player, class Info>
std::shared_ptr<Task> Queue(CSpyExecutor& exec, Player* player, const Info& info) {
    auto task = std::make_shared<Task>(player);
    task->SetCompletedCallBack(&exec);
    task->SetInfo(info);
    EXPECT_EQ(task->GetInfo().nDuration, info.nDuration);
    exec.AddTask(task);
    return task;
}

bool Shown(SWindow* root, const wchar_t* name) {
    SWindow* w = root->FindChildByName(name);
    return w && w->IsVisible();
}

}  // namespace

TEST_F(AnimationPlayersTest, GiftDialogShowsPictureAndCommentsByMode) {
    CPlayAnimationDlg dlg;
    ASSERT_NE(dlg.Create(nullptr), nullptr);
    dlg.SendMessage(WM_INITDIALOG);
    auto* player = dlg.FindChildByName2<CApngAniPlayer>(L"animatePlayer");
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(Shown(&dlg, L"animateCommentWnd"));
    CSpyExecutor exec;
    struct Case {
        UsAnimationInfo info;
        bool picture, line, centre;
        uint64_t minMs, maxMs;  // when the report comes, after the start
    };
    const Case cases[] = {
        // The single pass (90 ms) ends it long before its duration.
        {Anim(5000, 3, shortPic, L"well done"), true, true, false, 90 + 200, 3000},
        {Anim(400, 2, shortPic, L"a reward"), false, false, true, 400 + 100, 3000},
        {Anim(5000, 3, shortPic), true, false, false, 90 + 200, 3000},
        {Anim(300, 3, Put("missing_dir/none.png", {})), false, false, false, 300 + 100, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info.nMode);
        exec.done.clear();
        exec.quitAfter = 1;
        start = KesClock::NowMs();
        Queue<CPlayGiftAnimationTask>(exec, &dlg, c.info);
        Pump();  // message 1217: the play step
        EXPECT_EQ(player->IsVisible() && player->IsPlaying(), c.picture);
        EXPECT_EQ(Shown(&dlg, L"animateComment") && Shown(&dlg, L"animateCommentWnd"), c.line);
        EXPECT_EQ(Shown(&dlg, L"animateCommentCenter") && Shown(&dlg, L"animateCommentCenterWnd"), c.centre);
        if (c.line) {
            EXPECT_EQ(dlg.FindChildByName(L"animateComment")->GetWindowText(), L"well done");
        }
        if (c.centre) {
            EXPECT_EQ(dlg.FindChildByName(L"animateCommentCenter")->GetWindowText(), L"a reward");
        }
        RunLoop();
        ASSERT_EQ(exec.done.size(), 1u);
        EXPECT_GE(Since(exec.done[0]), c.minMs);
        EXPECT_LE(Since(exec.done[0]), c.maxMs);
        EXPECT_FALSE(player->IsPlaying());
        EXPECT_EQ(player->GetSkin(), nullptr);
        EXPECT_FALSE(Shown(&dlg, L"animateCommentWnd"));
    }
    dlg.DestroyWindow();
}

TEST_F(AnimationPlayersTest, TileQueuesPlayInOrderBesideTheBlocks) {
    MakeRoot(
        L"<playAnimationWnd name='anim' pos='0,0,@100,@100' visible='0'/>"
        L"<blocksAnimationWnd name='blocks' pos='0,100,@100,@100' visible='0'/>");
    auto* anim = root->FindChildByName2<CPlayAnimationWnd>(L"anim");
    auto* blocks = root->FindChildByName2<CBlocksAnimationWnd>(L"blocks");
    ASSERT_TRUE(anim && blocks && anim->GetAnimatePlayer());
    CSpyExecutor animExec, blocksExec;
    animExec.quitAfter = 3;
    Queue<CPlayMedalAnimationTask>(animExec, anim, Anim(600, 3, L""));
    Queue<CPlayMedalAnimationTask>(animExec, anim, Anim(3000, 3, shortPic));
    Queue<CPlayOrnamentAnimationTask>(animExec, anim, Anim(100, 3, L""));
    UsBlocksInfo b;
    b.nDuration = 150;
    b.dCount = 20;
    Queue<CPlayBlocksAnimationTask>(blocksExec, blocks, b);
    EXPECT_TRUE(anim->IsVisible());
    EXPECT_TRUE(blocks->IsVisible());
    RunLoop();
    ASSERT_EQ(animExec.done.size(), 3u);
    // 600 + 100; then the picture's pass (90, long before its 3000) + 200; then 100 + 100.
    EXPECT_GE(Since(animExec.done[0]), 700u);
    EXPECT_GE(animExec.done[1] - animExec.done[0], 290u);
    EXPECT_LT(animExec.done[1] - animExec.done[0], 2000u);
    EXPECT_GE(animExec.done[2] - animExec.done[1], 200u);
    // The blocks (150 + 100) played at the same time, on their own queue.
    ASSERT_EQ(blocksExec.done.size(), 1u);
    EXPECT_LT(blocksExec.done[0], animExec.done[0]);
    EXPECT_FALSE(anim->IsVisible());
    EXPECT_FALSE(blocks->IsVisible());
}

TEST_F(AnimationPlayersTest, BlocksPicturesByCount) {
    // The packaged pictures beside the program.
    ASSERT_TRUE(std::filesystem::exists(
        CResourcesCacheManager::GetInstance().GetResourceImagePath(L"get_blocks_animation.png")));
    MakeRoot(L"<blocksAnimationWnd name='blocks' pos='0,0,-0,-0' visible='0'/>", 300, 300);
    auto* blocks = root->FindChildByName2<CBlocksAnimationWnd>(L"blocks");
    auto* main = blocks->FindChildByName2<CApngAniPlayer>(L"animatePlayer");
    auto* score = blocks->FindChildByName2<CApngAniPlayer>(L"scorAnimatePlayer");
    ASSERT_TRUE(main && score);
    const struct {
        double count;
        bool score;
    } cases[] = {{30.0, true}, {35, false}, {100, true}, {5, false}, {110, false}, {-10, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        CSpyExecutor exec;
        exec.quitAfter = 1;
        UsBlocksInfo b;
        b.nDuration = 300;
        b.dCount = c.count;
        b.strDescription = L"+blocks";
        Queue<CPlayBlocksAnimationTask>(exec, blocks, b);
        EXPECT_TRUE(main->IsVisible() && main->IsPlaying());
        EXPECT_EQ(main->GetDesiredSize(0, 0), CSize(64, 64));
        EXPECT_EQ(score->IsVisible() && score->IsPlaying(), c.score);
        if (c.score) {
            EXPECT_EQ(score->GetDesiredSize(0, 0), CSize(48, 16));
            EXPECT_EQ(score->GetWindowRect().Width(), 48);  // content-sized in the layout
        }
        EXPECT_EQ(blocks->FindChildByName(L"animateDescription")->GetWindowText(), L"+blocks");
        RunLoop();
        EXPECT_EQ(exec.done.size(), 1u);
        EXPECT_FALSE(main->IsPlaying());
        EXPECT_FALSE(score->IsPlaying());
        EXPECT_EQ(blocks->FindChildByName(L"animateDescription")->GetWindowText(), L"");
    }
    EXPECT_EQ(CBlocksAnimationWnd::ScorePictureName(30.0), L"x30_00000_iSpt.png");
    EXPECT_EQ(CBlocksAnimationWnd::ScorePictureName(30.9), L"x30_00000_iSpt.png");
    EXPECT_EQ(CBlocksAnimationWnd::ScorePictureName(99.9), L"");
}

TEST_F(AnimationPlayersTest, CancelEndsEarlyAndStillReports) {
    MakeRoot(L"<playAnimationWnd name='anim' pos='0,0,@100,@100'/>");
    auto* anim = root->FindChildByName2<CPlayAnimationWnd>(L"anim");
    CSpyExecutor exec;
    exec.quitAfter = 1;
    Queue<CPlayMedalAnimationTask>(exec, anim,
                                   Anim(5000, 3, Put("long.png", SolidFrames({{200, 100}, {200, 100}}))));
    Queue<CPlayMedalAnimationTask>(exec, anim, Anim(100, 3, L""));
    EXPECT_TRUE(anim->GetAnimatePlayer()->IsPlaying());
    exec.Stop();
    RunLoop();
    ASSERT_EQ(exec.done.size(), 1u);
    EXPECT_LT(Since(exec.done[0]), 3000u);  // far below its 5000
    EXPECT_FALSE(anim->IsVisible());
}

TEST_F(AnimationPlayersTest, ATaskDroppedWhilePlayingIsNotCalledBack) {
    MakeRoot(L"<playAnimationWnd name='anim' pos='0,0,@100,@100'/>");
    auto* anim = root->FindChildByName2<CPlayAnimationWnd>(L"anim");
    {
        auto exec = std::make_unique<CSpyExecutor>();
        Queue<CPlayMedalAnimationTask>(*exec, anim, Anim(100, 3, shortPic));
    }  // the executor and its running task go (a tile dropping its executor)
    // The player still ends and its done timer fires; it calls nobody.
    UINT_PTR t = SetTimer(nullptr, 0, 600, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); });
    SMessageLoop loop;
    loop.Run();
    KillTimer(nullptr, t);
    EXPECT_FALSE(anim->IsVisible());
}

TEST_F(AnimationPlayersTest, MaxSizeMakesASquare) {
    const struct {
        const wchar_t* maxSize;
        int offerW, offerH;
        CSize want;
    } cases[] = {
        {L"100", 300, 200, CSize(100, 100)}, {L"100", 80, 200, CSize(80, 80)},
        {L"100", 200, 50, CSize(50, 50)},    {L"100", 100, 100, CSize(100, 100)},
        {L"50dp", 300, 300, CSize(50, 50)},  {L"100", 0, 200, CSize(0, 200)},
        {L"bad", 300, 200, CSize(300, 200)}, {nullptr, 300, 200, CSize(300, 200)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxSize ? c.maxSize : L"none");
        CPlayAnimationWnd wnd;
        if (c.maxSize) {
            wnd.SetAttribute(L"maxSize", c.maxSize);
        }
        EXPECT_EQ(wnd.GetDesiredSize(c.offerW, c.offerH), c.want);
        CRect room(10, 10, 10 + c.offerW, 10 + c.offerH);
        EXPECT_EQ(wnd.GetDesiredSize(&room), c.want);
    }
    // In a content-sized layout.
    MakeRoot(L"<playAnimationWnd name='a' pos='0,0' size='-1,-1' maxSize='120'/>", 300, 90);
    EXPECT_EQ(root->FindChildByName(L"a")->GetWindowRect(), CRect(0, 0, 90, 90));
}

TEST_F(AnimationPlayersTest, SmallWorkAreaTakesTheSmallBlocksLayout) {
    for (int height : {700, 799, 800, 1040}) {
        SCOPED_TRACE(height);
        MachineFacts::Facts facts = MachineFacts::Get();
        facts.workArea = {0, 0, 1280, height};
        MachineFacts::SetForTesting(facts);
        ResetSystemHelperCachesForTesting();
        MakeRoot(L"<blocksAnimationWnd name='blocks' pos='0,0,-0,-0'/>");
        auto* main = root->FindChildByName(L"animatePlayer");
        ASSERT_NE(main, nullptr);
        // The small layout gives the pictures fixed sizes; the other sizes them by content.
        EXPECT_EQ(main->GetWindowRect().Width(), height <= 799 ? 32 : 0);
        delete root;
        root = nullptr;
    }
    MachineFacts::ResetForTesting();
    ResetSystemHelperCachesForTesting();
}
