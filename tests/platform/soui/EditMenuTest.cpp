// An edit box's notification mask, its cue text and its context menu, which
// a handler of the context-menu event can cancel.
#include "SEventCtxMenu.h"
#include "SRichEdit.h"
#include "SUiDriver.h"
#include "SouiTestSupport.h"

using namespace SOUI;

namespace {

class EditMenuTest : public souitest::AppFixture {};

TEST_F(EditMenuTest, MaskCueTextAndACancellableMenu) {
    SHostWnd host(L"LAYOUT:XML_DLG");
    ASSERT_NE(host.Create(nullptr, WS_POPUP, 0, 0, 0, 0, 0), nullptr);
    auto* edit = sobj_cast<SRichEdit>(host.FindChildByName(L"edit_name"));
    ASSERT_NE(edit, nullptr);

    // EM_SETEVENTMASK answers the mask it replaces.
    EXPECT_EQ(edit->SSendMessage(EM_SETEVENTMASK, 0, ENM_CHANGE), 0);
    EXPECT_EQ(edit->SSendMessage(EM_GETEVENTMASK), static_cast<LRESULT>(ENM_CHANGE));
    EXPECT_EQ(edit->SSendMessage(EM_SETEVENTMASK, 0, 0), static_cast<LRESULT>(ENM_CHANGE));

    EXPECT_TRUE(edit->SetAttribute(L"cueText", L"Your phone number"));
    EXPECT_EQ(edit->GetCueText(), L"Your phone number");

    // Without a handler the menu shows; a handler that cancels keeps it away
    // and sees where the click was.
    EXPECT_TRUE(SUiDriver::RightClick(&host, L"edit_name"));
    EXPECT_EQ(edit->GetMenusShown(), 1);
    int seen = 0;
    edit->subscribeEvent(EVT_CTXMENU, [&](EventArgs* e) {
        auto* menu = sobj_cast<EventCtxMenu>(e);
        ++seen;
        menu->bCancel = TRUE;
        return true;
    });
    EXPECT_FALSE(SUiDriver::RightClick(&host, L"edit_name"));
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(edit->GetMenusShown(), 1);
    // Only edit boxes take the driver's right click.
    EXPECT_FALSE(SUiDriver::RightClick(&host, L"btn_ok"));
    host.DestroyWindow();
}

}  // namespace
