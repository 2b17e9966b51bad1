// The resource-name and named-id tables, and the res folder that must hold
// everything they name.
#include <cwchar>
#include <set>

#include "CCaptureSink.h"
#include "Loglane.h"
#include "NamedXmlID.h"
#include "UiResNames.h"
#include "UiTestSupport.h"

using namespace SOUI;

namespace {

// Lookup by name relies on this table, so its order, its ids and the parallel name array are
// checked together.
TEST(ResourceNamesTest, TheNamedIdTableIsSortedUniqueAndNumberedAsAgreed) {
    std::set<int> ids;
    for (int i = 0; i < kNamedXmlIDCount; ++i) {
        EXPECT_LE(wcslen(namedXmlID[i].strName), 51u);
        EXPECT_EQ(namedXmlIDNames[i], namedXmlID[i].strName);
        // Strictly ascending order also rules out a name that occurs twice. wcscmp goes by
        // character code, so capitals come before "_" and small letters.
        if (i > 0) {
            EXPECT_LT(wcscmp(namedXmlID[i - 1].strName, namedXmlID[i].strName), 0) << i;
        }
        ids.insert(namedXmlID[i].value);
    }
    // 65888 - 65535 + 1 = 354, so 354 different ids between these two ends leave no gap in the
    // numbering.
    EXPECT_EQ(ids.size(), 354u);
    EXPECT_EQ(*ids.begin(), 65535);
    EXPECT_EQ(*ids.rbegin(), 65888);

    SNamedID table;
    table.Init(namedXmlID, kNamedXmlIDCount, TRUE);
    // Ids do not follow the name order: "_name_start" has the lowest id, although "BTN_CANCLE"
    // sorts before it.
    EXPECT_EQ(table.Find(L"_name_start"), 65535);
    EXPECT_EQ(table.Find(L"txt_env"), 65536);
    EXPECT_EQ(table.Find(L"LogUpThirdBtn"), 65888);
    EXPECT_EQ(table.Find(L"BTN_CANCLE"), namedXmlID[0].value);
    // A spelling the table does not hold gives 0, which lies below the id range and so cannot be
    // taken for a real id.
    EXPECT_EQ(table.Find(L"btn_CLOSE"), 0);
}

// The counts are written out by hand, so adding or removing a resource means changing them here
// and in the folder test below.
TEST(ResourceNamesTest, GroupsHaveTheirTypesAndSizes) {
    const struct {
        const wchar_t* const* items;
        size_t count;
        const wchar_t* prefix;
    } groups[] = {
        {UIRES::UIDEF, 1, L"UIDEF:"},
        {UIRES::LAYOUT, 73, L"LAYOUT:"},
        {UIRES::PNG, 365, L"PNG:"},
        {UIRES::SMENU, 6, L"SMENU:"},
        {UIRES::values, 3, L"values:"},
        {UIRES::ICON, 1, L"ICON:"},
        {UIRES::translator, 1, L"translator:"},
        {UIRES::GIF, 18, L"GIF:"},
        {UIRES::EXTRA_LAYOUT, 3, L"LAYOUT:"},
    };
    // Holding strings rather than pointers makes equal names collide even when they come from
    // different arrays. A layout listed in both LAYOUT and EXTRA_LAYOUT would leave the set
    // smaller than the total.
    std::set<SStringW> all;
    size_t total = 0;
    for (const auto& g : groups) {
        for (size_t i = 0; i < g.count; ++i) {
            EXPECT_EQ(wcsncmp(g.items[i], g.prefix, wcslen(g.prefix)), 0) << S_CW2A(g.items[i]);
            all.insert(g.items[i]);
            ++total;
        }
    }
    EXPECT_EQ(all.size(), total);  // no name twice
    // Two fixed positions catch a shift inside a group that the prefix and size checks would let
    // through; 17 is the last of the 18 GIF entries.
    EXPECT_EQ(SStringW(UIRES::LAYOUT[4]), L"LAYOUT:XML_LIVEWND");
    EXPECT_EQ(SStringW(UIRES::GIF[17]), L"GIF:gif_face_10");
}

// Gives the tests below the running application object; the table tests above do without it.
class ResFolderTest : public uitest::LiveUiFixture {};

TEST_F(ResFolderTest, EveryNamedResourceExistsAndEveryLayoutBuildsFromKnownClasses) {
    auto check = [&](const wchar_t* const* items, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            SStringW id(items[i]);
            // The first colon parts type from name: "LAYOUT:XML_LIVEWND" is looked up as type
            // "LAYOUT" and name "XML_LIVEWND".
            size_t colon = id.find(L':');
            EXPECT_TRUE(app->GetResProviderMgr()->HasResource(id.substr(0, colon).c_str(),
                                                              id.substr(colon + 1).c_str()))
                << S_CW2A(id);
        }
    };
    // The two layout groups are left out here because building them below already has to load each
    // one.
    check(UIRES::UIDEF, 1);
    check(UIRES::PNG, 365);
    check(UIRES::SMENU, 6);
    check(UIRES::values, 3);
    check(UIRES::ICON, 1);
    check(UIRES::translator, 1);
    check(UIRES::GIF, 18);

    // Capturing starts before the first layout is built, since the proof of a clean build is that
    // nothing was logged meanwhile.
    Loglane::CCaptureSink log;
    // An ASSERT inside the lambda leaves the lambda alone, so one broken layout is reported and
    // the loops go on to the next.
    auto build = [&](const wchar_t* name) {
        pugi::xml_document doc;
        ASSERT_TRUE(app->LoadXmlDocument(doc, name)) << S_CW2A(name);
        SWindow root;
        // A document with a "SOUI" root describes a whole window and needs a host window. Any
        // other root is a fragment, whose content is built under a plain parent window.
        if (doc.child("SOUI")) {
            SHostWnd wnd(name);
            ASSERT_NE(wnd.Create(nullptr, WS_POPUP, 0, 0, 0, 0, 0), nullptr) << S_CW2A(name);
            wnd.DestroyWindow();
        } else {
            root.CreateChildren(doc.document_element());
        }
    };
    for (const wchar_t* name : UIRES::LAYOUT) {
        build(name);
    }
    for (const wchar_t* name : UIRES::EXTRA_LAYOUT) {
        build(name);
    }
    // No unknown class, no missing string or include anywhere.
    EXPECT_TRUE(log.Lines().empty()) << (log.Lines().empty() ? "" : log.Lines().front());

    pugi::xml_document menu;
    ASSERT_TRUE(app->LoadXmlDocument(menu, L"menu_editmenu", L"SMENU"));
    EXPECT_TRUE(menu.child("editmenu"));
    pugi::xml_document box;
    // Here name and type are passed separately, unlike the joined "LAYOUT:..." form used for
    // building.
    ASSERT_TRUE(app->LoadXmlDocument(box, L"XML_MESSAGEBOX", L"LAYOUT"));
    EXPECT_TRUE(SetMsgTemplate(box.child("SOUI")));
}

TEST_F(ResFolderTest, LayoutsHoldTheControlsTheWindowsLookFor) {
    const struct {
        const wchar_t* layout;
        std::vector<const wchar_t*> names;
    } expected[] = {
        {L"LAYOUT:XML_POPUPBROWSER", {L"webcontainer", L"browtitle", L"btn_close"}},
        {L"LAYOUT:XML_CAPTURESELECTWND", {L"lsCaptureItem", L"btn_selectOk", L"btn_close", L"gifLoading"}},
        {L"LAYOUT:XML_LIVEWND",
         {L"videoContainer", L"leftPanel", L"webcontainer", L"btn_recording", L"btn_practice",
          L"btn_shareApp", L"btnSeprate", L"viewTipWnd"}},
        {L"LAYOUT:XML_LIVECONTROLWND", {L"videoContainer", L"btn_classStart"}},
        {L"LAYOUT:XML_LIVETOPCONTROL",
         {L"panelTop", L"btn_top_ppt", L"btn_top_whiteboard", L"btn_top_share", L"btn_top_codeSelf"}},
        {L"LAYOUT:XML_LIVELOADING", {L"errorDes", L"gifLoading", L"buttonOk"}},
        {L"LAYOUT:XML_OBSTIP", {L"obstext_top", L"obstext_bottom", L"Btn_DoErrorState"}},
        {L"LAYOUT:XML_POPUPVIDEOVIEWWND", {L"titleCap", L"videoView", L"btn_close"}},
        {L"LAYOUT:XML_PRACTICEWND_T",
         {L"txtViewContent", L"btn_publish", L"publishTip", L"ctrlEditView", L"txtEditContent"}},
        {L"LAYOUT:XML_PRACTICEWND_S", {L"txtViewContent", L"contentFrame", L"tipFrame"}},
        {L"LAYOUT:XML_MESSAGEBOX",
         {L"msgtext", L"msgtitle", L"msgicon", L"button1st", L"button2nd", L"button3rd"}},
        {L"LAYOUT:XML_LOG_UPLOAD",
         {L"LogUpLoadFirst", L"LogUpLoadSecound", L"LogUpLoadThird", L"uploadprogress", L"LogUpThirdBtn"}},
    };
    // The table is registered before any window is created, so that the ids given to the controls
    // can be compared with it below.
    app->InitXmlNamedID(namedXmlID, kNamedXmlIDCount, TRUE);
    for (const auto& e : expected) {
        SHostWnd wnd(e.layout);
        ASSERT_NE(wnd.Create(nullptr, WS_POPUP, 0, 0, 0, 0, 0), nullptr);
        for (const wchar_t* name : e.names) {
            SWindow* ctl = wnd.FindChildByName(name);
            // This must be an ASSERT because the pointer is used on the next statement.
            ASSERT_NE(ctl, nullptr) << S_CW2A(e.layout) << " " << S_CW2A(name);
            // A name of the table carries the table's id.
            EXPECT_EQ(ctl->GetID(), app->GetNamedID(name)) << S_CW2A(name);
        }
        wnd.DestroyWindow();
    }
    // These pages are fragments meant for inclusion, so they are built through an include element
    // instead of a host window.
    const struct {
        const wchar_t* include;
        std::vector<const wchar_t*> names;
    } pages[] = {
        {L"LAYOUT:PAGE_WEBLOADING_WND", {L"gifLoading", L"loadingError", L"btn_reload"}},
        {L"LAYOUT:PAGE_PLUGIN_LOADING", {L"errorDes", L"gifLoading"}},
        {L"LAYOUT:PAGE_VIDEOSTATUS",
         {L"noStudentStatus", L"liveStatus", L"textDescription", L"focusWnd", L"gifShare", L"watchCode",
          L"liveVideoStatus", L"gifVideoStatus", L"textDescription2"}},
        {L"LAYOUT:PAGE_VIDEOCONTROL",
         {L"btn_microphone", L"btn_gifts_shop", L"btn_popupView", L"gifMedal", L"animationWnd"}},
        {L"LAYOUT:PAGE_VIDEOCONTROL_SMALL",
         {L"btn_microphone", L"studentName", L"statusVoice", L"blockAnimationWnd"}},
        {L"LAYOUT:PAGE_LIVEVIEWTIP",
         {L"shareTipWnd", L"normalTipWnd", L"textTip1", L"textTipUserName", L"textTipend", L"textTip2",
          L"btn_refresh"}},
    };
    for (const auto& p : pages) {
        // A fresh parent for each page keeps a name shared by several pages, such as "gifLoading",
        // from being found in an earlier one.
        SWindow root;
        // For the second page this gives <include src="LAYOUT:PAGE_PLUGIN_LOADING"/>. The first
        // literal is wrapped because two plain wide literals and pointers cannot be joined with
        // "+".
        SStringW xml = SStringW(L"<include src=\"") + p.include + L"\"/>";
        ASSERT_NE(root.CreateChildren(xml.c_str()), nullptr) << S_CW2A(p.include);
        for (const wchar_t* name : p.names) {
            // The pointer is not used afterwards, so EXPECT is enough and one run lists every
            // missing name of the page.
            EXPECT_NE(root.FindChildByName(name), nullptr) << S_CW2A(p.include) << " " << S_CW2A(name);
        }
    }
}

}  // namespace
