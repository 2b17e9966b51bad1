// The live client's 16 window and skin classes, and its message loop.
#include "CApngAniPlayer.h"
#include "CefProcess.h"
#include "CefWnd.h"
#include "SMsgLoopCef.h"
#include "SWebLoadingWnd.h"
#include "UiTestSupport.h"

using namespace SOUI;

namespace {

// Checks which classes RegisterLiveUiClasses puts into an application and that the application's
// loop gives the browser its turns. The registration tests start from a bare SApplication and call
// the function themselves, so that a class of their own can be registered ahead of it. The loop
// tests need the full set-up of LiveUiFixture, because its message-loop factory supplies the loop.
// Browser turns are read from a running count, so each loop test compares against a value taken
// beforehand.
class UiRegistrationTest : public ::testing::Test {
protected:
    void SetUp() override { app = new SApplication(nullptr, nullptr, L"SOUIHOST"); }
    void TearDown() override { delete app; }
    SApplication* app = nullptr;
};

TEST_F(UiRegistrationTest, RegistersTheSixteenClassesUnderTheirNamesAndKinds) {
    RegisterLiveUiClasses(app);
    const struct {
        const wchar_t* name;
        int type;
    } rows[] = {
        {L"gifplayer", Window},
        {L"gif", Skin},
        {L"apng", Skin},
        {L"liveVideoControl", Window},
        {L"liveVideo", Window},
        {L"videoContainer", Window},
        {L"videoOccupyWnd", Window},
        {L"btnContainerWnd", Window},
        {L"liveViewTipWnd", Window},
        {L"pluginContainer", Window},
        {L"hostwnd", Window},
        {L"webLoadingWnd", Window},
        {L"pluginWrapWnd", Window},
        {L"playAnimationWnd", Window},
        {L"blocksAnimationWnd", Window},
        {L"apngAniPlayer", Window},
    };
    // Name and kind together are the key, so a class registered under the right name as the wrong
    // kind fails at HasFactory. The asserts stop the test before a null object is used.
    for (const auto& row : rows) {
        SObjectInfo info(row.name, row.type);
        ASSERT_TRUE(app->HasFactory(info)) << S_CW2A(row.name);
        SObject* obj = app->CreateObject(info);
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(obj->GetObjectType(), row.type);
        delete obj;
    }
    // The browser window has no name of its own: it stands under the host's.
    SWindow* page = app->CreateWindowByName(L"hostwnd");
    // A cast by SOUI class name could not tell this window from a plain host, so the C++ type is
    // checked.
    EXPECT_NE(dynamic_cast<KESTRIN::CefWnd*>(page), nullptr);
    delete page;
    EXPECT_EQ(app->BaseClassNameOf(SObjectInfo(L"hostwnd", Window)), L"window");
    SWindow* player = app->CreateWindowByName(L"apngAniPlayer");
    EXPECT_NE(sobj_cast<CApngAniPlayer>(player), nullptr);
    delete player;
}

// Declares no class name and so inherits that of SHostWnd: its factory takes the "hostwnd" entry.
class OwnHost : public SHostWnd {};
class OwnGifPlayer : public SWindow {
    SOUI_CLASS_NAME(OwnGifPlayer, SWindow, L"gifplayer")
};

TEST_F(UiRegistrationTest, ExistingClassesAreNotReplacedAndMistypedRowsAreSkipped) {
    // Both must be registered before RegisterLiveUiClasses, since the test is that the earlier
    // factory keeps the name.
    ASSERT_TRUE(app->RegisterFactory(TplSObjectFactory<OwnGifPlayer>()));
    ASSERT_TRUE(app->RegisterFactory(TplSObjectFactory<OwnHost>()));
    RegisterLiveUiClasses(app);
    SWindow* gif = app->CreateWindowByName(L"gifplayer");
    EXPECT_NE(dynamic_cast<OwnGifPlayer*>(gif), nullptr);
    delete gif;
    SWindow* host = app->CreateWindowByName(L"hostwnd");
    EXPECT_EQ(dynamic_cast<KESTRIN::CefWnd*>(host), nullptr);
    delete host;

    // A skin offered as a window, or a window offered as a skin, is skipped.
    EXPECT_FALSE(RegisterLiveUiClass<SSkinGif>(app, Window));
    EXPECT_FALSE(RegisterLiveUiClass<KESTRIN::SWebLoadingWnd>(app, Skin));
    // "webLoadingWnd" is registered by now, but as a Window; the refused call must not have added
    // a second entry of the other kind.
    EXPECT_FALSE(app->HasFactory(SObjectInfo(L"webLoadingWnd", Skin)));
    EXPECT_FALSE(app->HasFactory(SObjectInfo(L"gif", Window)));
}

class LoopTest : public uitest::LiveUiFixture {};

class QuitWhenIdle : public IIdleHandler {
public:
    BOOL OnIdle() override {
        cefTurnsSeen = GetCefMessageLoopWorkCount();
        PostQuitMessage(5);
        return FALSE;
    }
    uint64_t cefTurnsSeen = 0;
};

TEST_F(LoopTest, TheApplicationLoopPumpsTheBrowserWhenIdle) {
    SMessageLoop* loop = app->GetMsgLoop();
    ASSERT_NE(dynamic_cast<KESTRIN::SMsgLoopCef*>(loop), nullptr);
    QuitWhenIdle quit;
    // The loop is given a pointer to a local object, so it is removed again before the test ends.
    loop->AddIdleHandler(&quit);
    uint64_t before = GetCefMessageLoopWorkCount();
    EXPECT_EQ(app->Run(nullptr), 5);
    loop->RemoveIdleHandler(&quit);
    // The browser's turn comes first in the idle step, then the idle handlers.
    EXPECT_EQ(quit.cefTurnsSeen, before + 1);

    KESTRIN::SMsgLoopFactory factory;
    SMessageLoop* made = factory.CreateMsgLoop();
    EXPECT_NE(dynamic_cast<KESTRIN::SMsgLoopCef*>(made), nullptr);
    factory.DestroyMsgLoop(made);
    factory.DestroyMsgLoop(nullptr);
}

// Ends itself on a timer tick once the loop has been idle since it started
// (on a loaded machine a tick can come before the first idle turn), or after
// a bounded number of ticks.
class TimedDialog : public SHostDialog {
public:
    TimedDialog() : SHostDialog(L"LAYOUT:XML_CAPTURESELECTWND") {}
    void OnTimer(UINT_PTR) {
        // The tick is counted only while the browser has had no turn. Ticks 1 to 4999 then return,
        // and tick 5000 ends the dialog anyway, so a loop that never idles fails the test instead
        // of hanging it.
        if (GetCefMessageLoopWorkCount() == m_before && ++m_ticks < kMaxTicks) {
            return;
        }
        KillTimer(1);
        EndDialog(2);
    }
    BOOL OnInitDialog(HWND, LPARAM) {
        SetTimer(1, 1);
        return TRUE;
    }
    BEGIN_MSG_MAP_EX(TimedDialog)
    MSG_WM_INITDIALOG(OnInitDialog)
    MSG_WM_TIMER(OnTimer)
    CHAIN_MSG_MAP(SHostDialog)
    END_MSG_MAP()

private:
    static const int kMaxTicks = 5000;
    // Taken at construction, before DoModal starts the loop, so that every turn of the modal loop
    // counts.
    const uint64_t m_before = GetCefMessageLoopWorkCount();
    int m_ticks = 0;
};

TEST_F(LoopTest, ModalDialogsRunTheLiveLoopToo) {
    TimedDialog dlg;
    uint64_t before = GetCefMessageLoopWorkCount();
    EXPECT_EQ(dlg.DoModal(nullptr), 2);
    // The result 2 also comes back when the ticks run out; only a grown count shows that the
    // browser was pumped.
    EXPECT_GT(GetCefMessageLoopWorkCount(), before);
}

}  // namespace
