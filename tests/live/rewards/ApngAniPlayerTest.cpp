// The APNG player: frame timing on stepped multimedia ticks, loops, start,
// stop, hide and show, late and flooded frame events, painting against
// ffmpeg's frames, and many players on the real timer.
#include <random>

#include "EventUpdateNextFrame.h"
#include "KesClock.h"
#include "MmTimer.h"
#include "RewardsUiFixture.h"
#include "SUiPainter.h"

using namespace SOUI;

namespace {

struct CompletedCount : IApngAniCompleted {
    int calls = 0;
    void OnApngAniCompleted() override { ++calls; }
};

class ApngAniPlayerTest : public RewardsUiFixture {
protected:
    CApngAniPlayer* MakePlayer(const wchar_t* pos = L"0,0,@8,@6") {
        std::wstring xml =
            std::wstring(L"<window name='holder' pos='0,0,-0,-0'><apngAniPlayer name='p' pos='") + pos +
            L"'/></window>";
        MakeRoot(xml.c_str());
        return root->FindChildByName2<CApngAniPlayer>(L"p");
    }
    // Ticks until the player stops or the limit; the tick numbers at which
    // the frame changed or playing ended.
    std::vector<int> Run(CApngAniPlayer* p, int limit) {
        std::vector<int> changes;
        int frame = p->GetCurFrame();
        for (int t = 1; t <= limit && p->IsPlaying(); ++t) {
            Tick();
            if (p->GetCurFrame() != frame || !p->IsPlaying()) {
                changes.push_back(t);
                frame = p->GetCurFrame();
            }
        }
        return changes;
    }
};

}  // namespace

TEST_F(ApngAniPlayerTest, FramesLastTheirDelaysAndOnePassEndsOnce) {
    CApngAniPlayer* p = MakePlayer();
    ASSERT_TRUE(p->InitApng(Put("a.png", SolidFrames({{5, 100}, {5, 100}, {10, 100}})).c_str()));
    auto done = std::make_shared<CompletedCount>();
    p->SetLoopCount(1);
    p->SetAniCompletedCallBack(done);
    const int periods = KesMmTimerTesting::GetBegunPeriods();
    p->StartPlayAni();
    EXPECT_EQ(KesMmTimerTesting::GetBegunPeriods(), periods + 1);
    EXPECT_EQ(Run(p, 100), (std::vector<int>{5, 10, 20}));
    EXPECT_EQ(done->calls, 1);
    EXPECT_FALSE(p->IsPlaying());
    EXPECT_EQ(KesMmTimerTesting::GetEventCount(), 0);
    EXPECT_EQ(KesMmTimerTesting::GetBegunPeriods(), periods);
    EXPECT_NE(p->GetSkin(), nullptr);  // the image stays
    Tick(30);
    EXPECT_EQ(done->calls, 1);
    // The ended pass rests on its last frame: a repaint before its owner
    // hides it shows that frame, not the first one again.
    EXPECT_EQ(p->GetCurFrame(), 2);
    int w = 0;
    const std::vector<uint8_t> shown = SUiPainter::PaintToMemory(root, &w);
    EXPECT_EQ(SUiPainter::PixelAt(shown, w, 4, 3), 0x508C07FFu);
    // Played again, it starts from the first frame.
    p->StartPlayAni();
    EXPECT_EQ(p->GetCurFrame(), 0);
    EXPECT_EQ(Run(p, 100), (std::vector<int>{5, 10, 20}));
    EXPECT_EQ(done->calls, 2);
}

TEST_F(ApngAniPlayerTest, ZeroDelayShowsNinetyMsAndLoopsRepeatWithoutTarget) {
    CApngAniPlayer* p = MakePlayer();
    ASSERT_TRUE(p->InitApng(Put("z.png", SolidFrames({{0, 100}, {2, 0}})).c_str()));
    for (int target : {-1, 0}) {
        SCOPED_TRACE(target);
        p->SetLoopCount(target);
        p->StartPlayAni();
        // 9 ticks for the zero delay, then 2/100 s (den 0 is 100), again and again.
        EXPECT_EQ(Run(p, 35), (std::vector<int>{9, 11, 20, 22, 31, 33}));
        EXPECT_TRUE(p->IsPlaying());
        p->StopPlayAni(false);
    }
}

TEST_F(ApngAniPlayerTest, OneFramePicture) {
    CApngAniPlayer* p = MakePlayer();
    ASSERT_TRUE(p->InitApng(Put("one.png", SolidFrames({{5, 100}})).c_str()));
    p->SetVisible(FALSE);
    p->SetVisible(TRUE);
    EXPECT_FALSE(p->IsPlaying());  // showing does not start a still
    p->StartPlayAni();
    EXPECT_TRUE(p->IsPlaying());
    EXPECT_EQ(p->GetNextInterval(), 3000);
    p->SetSingleFrameInterval(0);
    p->StopPlayAni(false);
    p->StartPlayAni();
    EXPECT_EQ(p->GetNextInterval(), 90);
    p->StopPlayAni(true);
    EXPECT_EQ(p->GetSkin(), nullptr);
    EXPECT_FALSE(p->InitApng(Put("bad.png", {1, 2, 3}).c_str()));
    p->StartPlayAni();
    EXPECT_FALSE(p->IsPlaying());
}

TEST_F(ApngAniPlayerTest, DoubleStartHideShowAndCapsFailure) {
    CApngAniPlayer* p = MakePlayer();
    ASSERT_TRUE(p->InitApng(Put("a.png", SolidFrames({{5, 100}, {5, 100}, {10, 100}})).c_str()));
    p->StartPlayAni();
    p->StartPlayAni();
    EXPECT_EQ(KesMmTimerTesting::GetEventCount(), 1);
    Tick(7);
    EXPECT_EQ(p->GetCurFrame(), 1);
    root->FindChildByName(L"holder")->SetVisible(FALSE);  // an ancestor hides
    EXPECT_FALSE(p->IsPlaying());
    EXPECT_EQ(p->GetCurFrame(), 1);
    root->FindChildByName(L"holder")->SetVisible(TRUE);
    EXPECT_TRUE(p->IsPlaying());
    EXPECT_EQ(p->GetCurFrame(), 0);
    p->StopPlayAni(false);

    const int periods = KesMmTimerTesting::GetBegunPeriods();
    KesMmTimerTesting::FailDevCaps(true);
    p->StartPlayAni();
    KesMmTimerTesting::FailDevCaps(false);
    EXPECT_EQ(KesMmTimerTesting::GetBegunPeriods(), periods);
    EXPECT_EQ(Run(p, 6), (std::vector<int>{5}));
    p->StopPlayAni(false);
    EXPECT_EQ(KesMmTimerTesting::GetBegunPeriods(), periods);
}

TEST_F(ApngAniPlayerTest, LateAndFloodedEventsAdvanceAtMostOneFrame) {
    CApngAniPlayer* p = MakePlayer();
    ASSERT_TRUE(p->InitApng(Put("a.png", SolidFrames({{5, 100}, {5, 100}, {10, 100}})).c_str()));
    p->StartPlayAni();
    // The UI thread is held for 30 ticks: one frame on.
    for (int i = 0; i < 30; ++i) {
        KesMmTimerTesting::Step(10);
    }
    Pump();
    EXPECT_EQ(p->GetCurFrame(), 1);
    EXPECT_EQ(p->GetNextInterval(), 50);
    // Events queued before a stop find nothing to do.
    Tick(4);
    KesMmTimerTesting::Step(10);  // due: an event is queued
    p->StopPlayAni(true);
    Pump();
    EXPECT_EQ(p->GetCurFrame(), 1);
    // An event for a destroyed player reaches nobody.
    auto late = std::make_shared<EventUpdateNextFrame>(nullptr);
    late->pTarget = p;
    root->DestroyChild(root->FindChildByName(L"holder"));
    center->FireEventAsync(late);
    Pump();
    EXPECT_EQ(late->handled, 0);
}

TEST_F(ApngAniPlayerTest, PaintedFramesEqualFfmpegsFrames) {
    const std::string path = tmp + "/moving.png";
    ApngTestFiles::Run(
        "ffmpeg -v error -y -f lavfi -i \"color=c=black:s=32x24:r=10:d=1,format=rgba,geq=r='X*8':g='Y*"
        "10':b='128':a='if(between(X,mod(N*5,24),mod(N*5,24)+8)*between(Y,4,16),255,if(between(X,12,"
        "20),100,0))'\" -f apng '" +
        path + "'");
    auto oracle = ApngTestFiles::OracleFrames(path, 32, 24);
    ASSERT_EQ(oracle.size(), 10u);
    CApngAniPlayer* p = MakePlayer(L"0,0,-0,-0");
    root->Move(CRect(0, 0, 32, 24));
    ASSERT_TRUE(p->InitApng(KesWin32::Utf8ToWide(path).c_str()));
    p->StartPlayAni();
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(p->GetCurFrame(), k);
        int w = 0, h = 0;
        std::vector<uint8_t> shown = SUiPainter::PaintToMemory(root, &w, &h);
        ASSERT_EQ(w * h, 32 * 24);
        EXPECT_EQ(ApngTestFiles::CountDiffs(shown.data(), oracle[size_t(k)].data(), 32 * 24), 0u);
        Tick(10);
    }
    EXPECT_EQ(p->GetCurFrame(), 0);
}

// Forty players on the real timer with a fast clock, destroyed one by one at
// random moments from a UI timer; the survivors keep advancing.
TEST_F(ApngAniPlayerTest, ManyPlayersOnTheRealTimerSurviveRandomDestruction) {
    KesMmTimerTesting::Hold(false);
    // Every frame event goes to all players' slots: a faster clock than this
    // floods a sanitized build's UI thread.
    KesClock::SetScaleForTesting(2);
    const std::wstring file = Put("fast.png", SolidFrames({{2, 100}, {3, 100}, {2, 100}}));
    std::wstring xml;
    for (int i = 0; i < 40; ++i) {
        xml += L"<apngAniPlayer name='p" + std::to_wstring(i) + L"' pos='0,0,@8,@6'/>";
    }
    MakeRoot(xml.c_str());
    std::vector<CApngAniPlayer*> players;
    for (int i = 0; i < 40; ++i) {
        players.push_back(root->FindChildByName2<CApngAniPlayer>((L"p" + std::to_wstring(i)).c_str()));
        ASSERT_TRUE(players.back()->InitApng(file.c_str()));
        players.back()->StartPlayAni();
    }
    struct State {
        SWindow* root;
        std::vector<CApngAniPlayer*>* players;
        std::mt19937 rng{29};
        std::vector<int> lastFrame = std::vector<int>(40, -1);
        std::vector<int> changes = std::vector<int>(40, 0);
        int destroyed = 0, calls = 0;
        bool ok = false;
    };
    static State* s_state;
    State state;
    state.root = root;
    state.players = &players;
    s_state = &state;
    auto proc = [](HWND, UINT, UINT_PTR, DWORD) {
        State& st = *s_state;
        ++st.calls;
        auto& ps = *st.players;
        for (size_t i = 0; i < ps.size(); ++i) {
            if (ps[i] && ps[i]->GetCurFrame() != st.lastFrame[i]) {
                st.lastFrame[i] = ps[i]->GetCurFrame();
                ++st.changes[i];
            }
        }
        if (st.destroyed < 30 && st.rng() % 2 == 0) {
            size_t victim = st.rng() % ps.size();
            while (!ps[victim]) {
                victim = (victim + 1) % ps.size();
            }
            st.root->DestroyChild(ps[victim]);
            ps[victim] = nullptr;
            ++st.destroyed;
            std::fill(st.changes.begin(), st.changes.end(), 0);
        }
        bool allMoved = st.destroyed == 30;
        for (size_t i = 0; i < ps.size() && allMoved; ++i) {
            allMoved = !ps[i] || st.changes[i] >= 3;
        }
        if (allMoved || st.calls > 5000) {
            st.ok = allMoved;
            PostQuitMessage(0);
        }
    };
    UINT_PTR timer = SetTimer(nullptr, 0, 15, proc);
    SMessageLoop loop;
    loop.Run();
    KillTimer(nullptr, timer);
    EXPECT_TRUE(state.ok) << "calls " << state.calls;
    delete root;
    root = nullptr;
    KesClock::SetScaleForTesting(1);
    EXPECT_EQ(KesMmTimerTesting::GetEventCount(), 0);
}
