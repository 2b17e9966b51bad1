// The control tree: finding controls, attributes, events and clicks, the
// object factory, resources and list views.
#include <vector>

#include <algorithm>
#include <functional>

#include "CCaptureSink.h"
#include "Loglane.h"
#include "SUiPainter.h"
#include "SouiTestSupport.h"

using namespace SOUI;

namespace {

// Builds small control trees, some from layouts in a native host window and some from inline XML
// under a bare root, then drives them and compares names, rectangles, texts, events and log lines.
// The fixture gives each of its tests a fresh application with the resource folder attached, so a
// class or id table registered in one test is absent from the next. User actions go through
// SUiDriver, and a log sink placed ahead of the action catches what bad input reports. Tests that
// need positions give the root a scale container before its first Move, because there is no host
// to supply the scale. The tests declared with plain TEST need no fixture: one sets up an
// application itself, the others check text formatting and number parsing.
class WindowTreeTest : public souitest::AppFixture {};

// A host whose event map records the clicks that reach it.
class RecordingHost : public SHostWnd {
public:
    explicit RecordingHost(const wchar_t* layout) : SHostWnd(layout) {}
    // One entry is added for each command that gets as far as the event map; a command that a
    // subscriber has handled leaves the size as it was.
    std::vector<SStringW> clicks;
    void OnOk() { clicks.push_back(L"btn_ok"); }

    EVENT_MAP_BEGIN()
    EVENT_NAME_COMMAND(L"btn_ok", OnOk)
    EVENT_MAP_END()
};

TEST_F(WindowTreeTest, FindChildByNameReachesThreeLevelsDownAndTheTypedFormChecksTheClass) {
    SHostWnd host(L"LAYOUT:XML_NESTED");
    ASSERT_NE(host.Create(nullptr, WS_POPUP, 0, 0, 0, 400, 300), nullptr);
    SWindow* deep = host.FindChildByName(L"deep_btn");
    ASSERT_NE(deep, nullptr);
    // Three GetParent steps from the button lead to "outer", which is why the search limited to
    // depth 2 further down comes back empty.
    EXPECT_EQ(deep->GetParent()->GetParent()->GetParent()->GetName(), SStringW(L"outer"));
    EXPECT_EQ(host.FindChildByName2<SButton>(L"deep_btn"), deep);
    // The typed search gives null when the control exists under that name but is of another class,
    // so a null result does not prove that the name is missing.
    EXPECT_EQ(host.FindChildByName2<SStatic>(L"deep_btn"), nullptr);
    EXPECT_EQ(host.FindChildByName2<SWindow>(L"deep_btn"), deep);  // a button is a window
    EXPECT_EQ(host.FindChildByName(L"deep_btn", 2), nullptr);      // depth limit
    EXPECT_EQ(host.FindChildByName(L"no_such"), nullptr);
    EXPECT_EQ(deep->GetWindowText(), L"Hello");  // "@string/hello"
    host.DestroyWindow();
}

TEST_F(WindowTreeTest, NamedControlsTakeTheirIdsFromTheNameTable) {
    // The entries stand in ascending order of name, not of id, and the count passed below must
    // match them. A new entry belongs at its place in that order.
    static const SNamedID_Value ids[] = {{L"chk", 70001}, {L"deep_btn", 70000}, {L"outer", 70002}};
    // The table goes in before the host is created, so that it is there when the layout's controls
    // look up their ids.
    app->InitXmlNamedID(ids, 3, TRUE);
    SHostWnd host(L"LAYOUT:XML_NESTED");
    ASSERT_NE(host.Create(nullptr, WS_POPUP, 0, 0, 0, 400, 300), nullptr);
    EXPECT_EQ(host.FindChildByID(70000), host.FindChildByName(L"deep_btn"));
    // "middle" has a name but no row in the table, and so keeps id 0. The lookup is case-sensitive
    // as well: "Outer" gives 0 although "outer" gives 70002.
    EXPECT_EQ(host.FindChildByName(L"middle")->GetID(), 0);
    EXPECT_EQ(app->GetNamedID(L"outer"), 70002);
    EXPECT_EQ(app->GetNamedID(L"Outer"), 0);
    host.DestroyWindow();
}

TEST_F(WindowTreeTest, AClickReachesSubscribersFirstThenTheHostsEventMap) {
    RecordingHost host(L"LAYOUT:XML_DLG");
    ASSERT_NE(host.Create(nullptr, WS_POPUP, 0, 0, 0, 0, 0), nullptr);
    EXPECT_TRUE(SUiDriver::Click(&host, L"btn_ok"));
    EXPECT_EQ(host.clicks.size(), 1u);

    int seen = 0;
    SWindow* ok = host.FindChildByName(L"btn_ok");
    // The lambda holds seen and ok by reference, so both must outlive the last event the button
    // can fire.
    ok->subscribeEvent(EVT_CMD, [&](EventArgs* e) {
        ++seen;
        EXPECT_EQ(e->sender, ok);
        return true;  // handled: the event map does not see it
    });
    EXPECT_TRUE(SUiDriver::Click(&host, L"btn_ok"));
    EXPECT_EQ(seen, 1);
    // The size is still 1 from the first click: the second one ended at the subscriber, which
    // returned true.
    EXPECT_EQ(host.clicks.size(), 1u);

    ok->EnableWindow(FALSE);
    EXPECT_FALSE(SUiDriver::Click(&host, L"btn_ok"));
    // The button is enabled again before it is hidden, so that the next refusal can come from its
    // being invisible and from nothing else.
    ok->EnableWindow(TRUE);
    ok->SetVisible(FALSE);
    EXPECT_FALSE(SUiDriver::Click(&host, L"btn_ok"));
    EXPECT_EQ(seen, 1);
    EXPECT_FALSE(SUiDriver::Click(&host, L"no_such"));
    host.DestroyWindow();
}

TEST_F(WindowTreeTest, TypingIntoAnEditChangesItsTextAndNotifies) {
    SHostWnd host(L"LAYOUT:XML_DLG");
    ASSERT_NE(host.Create(nullptr, WS_POPUP, 0, 0, 0, 0, 0), nullptr);
    int changes = 0;
    host.FindChildByName(L"edit_name")->subscribeEvent(EVT_RE_NOTIFY, [&](EventArgs* e) {
        // The comparison adds 1 for EN_CHANGE and 0 for other notifications. Typing "ab" and then
        // "c" gives 2 in total, one per Type call and not one per character.
        changes += static_cast<EventRENotify*>(e)->iNotify == EN_CHANGE;
        return true;
    });
    EXPECT_TRUE(SUiDriver::Type(&host, L"edit_name", L"ab"));
    EXPECT_TRUE(SUiDriver::Type(&host, L"edit_name", L"c"));
    EXPECT_EQ(host.FindChildByName(L"edit_name")->GetWindowText(), L"abc");
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(SUiDriver::Type(&host, L"btn_ok", L"x"));  // not an edit box
    host.DestroyWindow();
}

TEST_F(WindowTreeTest, AnEditsLimitStopsTypingAndPastingAndTheSelectionIsReplaced) {
    SHostWnd host(L"LAYOUT:XML_DLG");
    ASSERT_NE(host.Create(nullptr, WS_POPUP, 0, 0, 0, 0, 0), nullptr);
    auto* edit = sobj_cast<SRichEdit>(host.FindChildByName(L"edit_name"));
    ASSERT_NE(edit, nullptr);
    int changes = 0;
    // Every notification counts here, whatever its code. The total of 1 further down therefore
    // also shows that SetWindowText and the refused input sent none.
    edit->subscribeEvent(EVT_RE_NOTIFY, [&](EventArgs*) {
        ++changes;
        return true;
    });
    EXPECT_TRUE(edit->SetAttribute(L"maxBuf", L"5"));
    // The program's own text is not limited; the caret stands at its end.
    edit->SetWindowText(L"abc");
    EXPECT_EQ(edit->GetCaret(), 3);
    // Three characters are in the box and the limit is 5, so "defg" is cut to "de" and the text
    // becomes "abcde". Type still reports success when part of the text, or all of it, finds no
    // room.
    EXPECT_TRUE(SUiDriver::Type(&host, L"edit_name", L"defg"));
    EXPECT_EQ(edit->GetWindowText(), L"abcde");
    EXPECT_EQ(edit->GetCaret(), 5);
    // At the limit nothing more goes in, and nothing changed.
    EXPECT_TRUE(SUiDriver::Type(&host, L"edit_name", L"x"));
    edit->Paste(L"yz");
    EXPECT_EQ(edit->GetWindowText(), L"abcde");
    EXPECT_EQ(changes, 1);
    // All selected with the caret at the start: a paste replaces it all,
    // cut to the limit.
    edit->SetSel(-1, 0);
    long start = -1, end = -1;
    // SetSel(-1, 0) puts the fixed end after the last character and the caret at 0. GetSel returns
    // the two in ascending order, 0 and 5, so the caret's side has to be read with GetCaret.
    edit->GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 5);
    EXPECT_EQ(edit->GetCaret(), 0);
    edit->Paste(L"0123456789");
    EXPECT_EQ(edit->GetWindowText(), L"01234");
    EXPECT_EQ(changes, 2);
    // A selection in the middle leaves room for as much as it held.
    edit->SetSel(1, 3);
    // Characters 1 to 3 of "01234" are "12". Replacing them leaves three characters and room for
    // two, so "abc" goes in as "ab" and the result is "0ab34".
    EXPECT_TRUE(SUiDriver::Type(&host, L"edit_name", L"abc"));
    EXPECT_EQ(edit->GetWindowText(), L"0ab34");
    // No limit: "0" lifts it.
    EXPECT_TRUE(edit->SetAttribute(L"maxBuf", L"0"));
    // The caret stands at 3, just after the "ab" typed before, so "more" lands between "0ab" and
    // "34".
    EXPECT_TRUE(SUiDriver::Type(&host, L"edit_name", L"more"));
    EXPECT_EQ(edit->GetWindowText(), L"0abmore34");
    host.DestroyWindow();
}

TEST_F(WindowTreeTest, AWindowPlacedBeforeItsNextSiblingFollowsIt) {
    // At scale 100 one dp is one pixel, so the expected rectangles can be read straight from the
    // pos values.
    souitest::ScaleContainer scale(100);
    SWindow root;
    root.SetContainer(&scale);
    root.Move(CRect(0, 0, 400, 50));
    root.CreateChildren(
        L"<window name=\"a\" pos=\"10,0,@50,-0\"/>"
        L"<window name=\"b\" pos=\"]0dp,0dp\" width=\"80\" height=\"30\"/>"
        L"<window name=\"c\" pos=\"-100,0,@40,-0\"/>");
    // c starts 100 from the right edge, at 300 of 400. The "]0dp" of b puts its right edge there,
    // and its width of 80 gives 220 as the left. With a root 600 wide, c starts at 500 and b spans
    // 420 to 500. b therefore depends on a sibling that comes after it in the XML.
    EXPECT_EQ(root.FindChildByName(L"b")->GetWindowRect(), CRect(220, 0, 300, 30));
    root.Move(CRect(0, 0, 600, 50));
    EXPECT_EQ(root.FindChildByName(L"b")->GetWindowRect(), CRect(420, 0, 500, 30));
}

// Two neighbours measured from each other have no layout: the fault is
// logged once, and every pass gives both the same rectangles, the first one
// its own width.
TEST_F(WindowTreeTest, NeighboursMeasuredFromEachOtherAreReportedOnceAndKeepTheirPlace) {
    // The sink is created before the tree, so the count at the end covers the first layout as well
    // as the repeated passes.
    Loglane::CCaptureSink log;
    souitest::ScaleContainer scale(100);
    SWindow root;
    root.SetContainer(&scale);
    root.Move(CRect(0, 0, 400, 50));
    root.CreateChildren(
        L"<window name=\"a\" pos=\"]0dp,0dp\" width=\"80\" height=\"30\"/>"
        L"<window name=\"b\" pos=\"[4,0,@60,-0\"/>"
        L"<window name=\"c\" pos=\"[4,0,@60,-0\"/>");
    SWindow* a = root.FindChildByName(L"a");
    SWindow* b = root.FindChildByName(L"b");
    const CRect firstA = a->GetWindowRect(), firstB = b->GetWindowRect();
    EXPECT_EQ(80, firstA.Width());
    // a asks to end where b starts, and b asks to start 4 after a; both cannot hold. The result
    // keeps a's demand, a gap of 0, and drops b's gap of 4.
    EXPECT_EQ(firstA.right, firstB.left);
    // A cycle settled from the previous positions could drift a little on each pass. Fifty
    // identical layouts compared with the first would show such a drift.
    for (int pass = 0; pass < 50; ++pass) {
        root.Move(CRect(0, 0, 400, 50));
        ASSERT_EQ(firstA, a->GetWindowRect()) << "pass " << pass;
        ASSERT_EQ(firstB, b->GetWindowRect()) << "pass " << pass;
    }
    // Its other neighbour is measured from it as before.
    EXPECT_EQ(firstB.right + 4, root.FindChildByName(L"c")->GetWindowRect().left);
    int reports = 0;
    for (const std::string& line : log.Lines()) {
        reports += line.find("\"a\" and \"b\" refer to each other") != std::string::npos;
    }
    EXPECT_EQ(1, reports);
}

TEST_F(WindowTreeTest, ChildrenFromTextIncludesAndMovesBetweenParents) {
    souitest::ScaleContainer scale(100);
    SWindow root;
    root.SetContainer(&scale);
    root.Move(CRect(0, 0, 100, 100));
    // CreateChildren returns the first window it made, here "a", and not the parent or the last
    // sibling.
    SWindow* first = root.CreateChildren(
        L"<window name=\"a\" pos=\"0,0,50,50\"><check name=\"c1\"/><check name=\"c2\"/></window>"
        L"<window name=\"b\" pos=\"50,0,-0,-0\" data=\"0x0x7f00ab\" visible=\"0\"/>");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetName(), SStringW(L"a"));
    SWindow* b = root.FindChildByName(L"b");
    EXPECT_EQ(b->GetUserData(), 0x7f00abu);  // "0x%p" as this platform prints it
    EXPECT_FALSE(b->IsVisible());

    // An include makes the included layout's windows in place.
    SWindow* part = b->CreateChildren(L"<include src=\"LAYOUT:PAGE_PART\"/>");
    ASSERT_NE(part, nullptr);
    // The include element leaves no window of its own: the returned window is the root of the
    // included layout.
    EXPECT_EQ(part->GetName(), SStringW(L"part_root"));
    // With TRUE the ancestors count too, and b was created with visible="0", so what lies inside
    // it is not visible.
    EXPECT_FALSE(root.FindChildByName(L"part_text")->IsVisible(TRUE));

    // Check boxes toggle and radios exclude each other on click.
    SWindow* c1 = root.FindChildByName(L"c1");
    c1->FireCommand();
    EXPECT_TRUE(c1->IsChecked());
    c1->FireCommand();
    EXPECT_FALSE(c1->IsChecked());

    // A window moved to another parent is laid out there.
    SWindow* a = root.FindChildByName(L"a");
    // RemoveChild detaches the window without destroying it: the pointer stays usable, and the
    // subtree travels along, as the check on the parent of c2 shows.
    ASSERT_TRUE(a->GetParent()->RemoveChild(a));
    b->InsertChild(a);
    a->SetAttribute(L"pos", L"0,0,@10,@10");
    // Window rectangles are in the root's coordinates. b starts at x = 50, so pos "0,0,@10,@10"
    // inside it gives 50,0 to 60,10.
    EXPECT_EQ(a->GetWindowRect(), CRect(50, 0, 60, 10));
    EXPECT_EQ(root.FindChildByName(L"c2")->GetParent(), a);

    int hovers = 0;
    // Both handlers return true while hover and leave come in pairs: the count goes to 1 and back
    // to 0. A leave without a hover before it would make it -1.
    a->subscribeEvent(EVT_MOUSE_HOVER, [&](EventArgs*) { return ++hovers > 0; });
    a->subscribeEvent(EVT_MOUSE_LEAVE, [&](EventArgs*) { return --hovers >= 0; });
    // a now lives inside b, which has been hidden since its creation, so b must be shown before
    // the pointer can come over a.
    b->SetVisible(TRUE);
    EXPECT_TRUE(SUiDriver::Hover(&root, L"a", TRUE));
    EXPECT_EQ(hovers, 1);
    EXPECT_TRUE(SUiDriver::Hover(&root, L"a", FALSE));
    EXPECT_EQ(hovers, 0);
}

TEST_F(WindowTreeTest, BadLayoutInputIsLoggedAndLosesNothing) {
    Loglane::CCaptureSink log;
    SWindow root;
    // Text that is not well-formed XML creates nothing at all, whereas an unknown class in
    // well-formed text costs just that element: its sibling "z" is still made and is the window
    // returned.
    EXPECT_EQ(root.CreateChildren(L"<window name=\"x\"><unclosed></window>"), nullptr);
    EXPECT_TRUE(log.Contains("malformed layout text"));
    EXPECT_EQ(root.CreateChildren(L"<nosuchclass name=\"y\"/><window name=\"z\"/>")->GetName(),
              SStringW(L"z"));
    EXPECT_TRUE(log.Contains("unknown window class \"nosuchclass\""));
    EXPECT_EQ(root.CreateChildren(L"<include src=\"LAYOUT:NO_SUCH\"/>"), nullptr);
    // This check has to come before the host further down is created, since a log line about
    // "LAYOUT:NO_SUCH_WND" would contain the same characters.
    EXPECT_TRUE(log.Contains("LAYOUT:NO_SUCH"));
    root.FindChildByName(L"z")->SetAttribute(L"pos", L"1,2,x");
    EXPECT_TRUE(log.Contains("bad pos"));

    pugi::xml_document doc;
    EXPECT_FALSE(app->LoadXmlDocument(doc, L"LAYOUT:XML_BROKEN"));
    EXPECT_FALSE(app->LoadXmlDocument(doc, L"XML_NESTED"));        // no type
    EXPECT_TRUE(app->LoadXmlDocument(doc, L"layout:XML_NESTED"));  // types ignore case

    EXPECT_EQ(SApplication::ResolveText(L"@string/count"), L"%d of %d");
    EXPECT_EQ(SApplication::ResolveText(L"plain"), L"plain");
    // A missing string yields an empty text and a log line, so the resource name does not end up
    // on the screen.
    EXPECT_EQ(SApplication::ResolveText(L"@string/missing"), L"");
    EXPECT_TRUE(log.Contains("string \"missing\" not found"));

    SHostWnd host(L"LAYOUT:NO_SUCH_WND");
    ASSERT_NE(host.Create(nullptr, WS_POPUP, 0, 0, 0, 10, 10), nullptr);  // an empty window, logged
    EXPECT_EQ(host.GetChildrenCount(), 0);
    EXPECT_TRUE(log.Contains("NO_SUCH_WND"));
    host.DestroyWindow();
}

bool Holds(const std::vector<SStringW>& texts, const wchar_t* text) {
    // Whole texts are compared, so a painted "Hello there" would not count as "Hello".
    return std::find(texts.begin(), texts.end(), SStringW(text)) != texts.end();
}

// A string resource's name reaches no screen, whichever way a text is set;
// what a user types stays as typed.
TEST_F(WindowTreeTest, EveryWayOfSettingATextShowsTheStringAndNeverItsName) {
    SHostWnd host(L"LAYOUT:XML_TEXTS");
    ASSERT_NE(host.Create(nullptr, WS_POPUP, 0, 0, 0, 0, 0), nullptr);
    wchar_t title[64] = {0};
    GetWindowTextW(host.m_hWnd, title, 63);
    EXPECT_EQ(SStringW(title), L"Hello");
    SWindow* label = host.FindChildByName(L"label");
    SRichEdit* edit = host.FindChildByName2<SRichEdit>(L"edit_hint");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(label->GetToolTipText(), L"%d of %d");
    EXPECT_EQ(edit->GetCueText(), L"Hello");
    EXPECT_EQ(host.FindChildByName(L"btn_plain")->GetWindowText(), L"%d of %d");

    // The empty box's hint is drawn as its text (the attribute keeps the name).
    std::vector<SStringW> painted = SUiPainter::PaintedTexts(&host);
    EXPECT_TRUE(Holds(painted, L"Hello"));
    for (const SStringW& text : painted) {
        EXPECT_FALSE(SUiActions::IsResourceName(text)) << S_CW2A(text).c_str();
    }

    // The program's setters, at run time.
    struct Case {
        // Each case pairs a setter with the getter that reads the same text back, so one loop can
        // put every route through the same inputs.
        const wchar_t* what;
        std::function<void(const wchar_t*)> set;
        std::function<SStringW()> shown;
    };
    const Case cases[] = {
        {L"label text", [&](const wchar_t* t) { label->SetWindowText(t); },
         [&] { return label->GetWindowText(); }},
        {L"tip", [&](const wchar_t* t) { label->SetToolTipText(t); },
         [&] { return label->GetToolTipText(); }},
        {L"tip attribute", [&](const wchar_t* t) { label->SetAttribute(L"tip", t); },
         [&] { return label->GetToolTipText(); }},
        {L"edit text", [&](const wchar_t* t) { edit->SetWindowText(t); },
         [&] { return edit->GetWindowText(); }},
        {L"cue text", [&](const wchar_t* t) { edit->SetAttribute(L"cueText", t); },
         [&] { return edit->GetCueText(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(S_CW2A(c.what).c_str());
        c.set(L"@string/hello");
        EXPECT_EQ(c.shown(), L"Hello");
        c.set(L"plain");
        EXPECT_EQ(c.shown(), L"plain");
        // A leading "@" alone does not make a resource name: without the "type/" part the text is
        // shown as it is.
        c.set(L"@teacher: look");
        EXPECT_EQ(c.shown(), L"@teacher: look");
    }

    // What a user types into the box is data, never looked up.
    edit->SetWindowText(L"");
    // The box was emptied first because Type adds to what is there. The same characters that
    // SetWindowText turned into "Hello" now stay as they are, so the lookup belongs to the setters
    // and not to the input path.
    EXPECT_TRUE(SUiDriver::Type(&host, L"edit_hint", L"@string/hello"));
    EXPECT_EQ(edit->GetWindowText(), L"@string/hello");

    // A password box draws a dot for each character, never what was typed.
    edit->SetAttribute(L"password", L"1");
    std::vector<SStringW> masked = SUiPainter::PaintedTexts(&host);
    EXPECT_FALSE(Holds(masked, L"@string/hello"));
    // "@string/hello" has 13 characters, hence 13 dots in a single painted text.
    EXPECT_TRUE(Holds(masked, std::wstring(13, L'\u25CF').c_str()));
    host.DestroyWindow();
}

TEST_F(WindowTreeTest, TheShownTextsOfATreeAndWhichOfThemAreResourceNames) {
    SHostWnd host(L"LAYOUT:XML_TEXTS");
    ASSERT_NE(host.Create(nullptr, WS_POPUP, 0, 0, 0, 0, 0), nullptr);
    host.FindChildByName(L"btn_plain")->SetVisible(FALSE);
    std::vector<SStringW> shown;
    // The entries come in tree order, and one control can give several: label contributes its text
    // and then its tip. That puts edit_hint at index 2, which the check after SetWindowText relies
    // on.
    for (const SUiActions::ShownText& seen : SUiActions::ShownTexts(&host)) {
        shown.push_back(seen.control + L"=" + seen.text);
    }
    // The hint stands in an empty box; hidden controls show nothing.
    EXPECT_EQ(shown, (std::vector<SStringW>{L"label=Hello", L"label=%d of %d", L"edit_hint=Hello",
                                            L"mention=@teacher hello"}));
    host.FindChildByName2<SRichEdit>(L"edit_hint")->SetWindowText(L"typed");
    EXPECT_EQ(SUiActions::ShownTexts(&host)[2].text, L"typed");

    struct Case {
        const wchar_t* text;
        bool name;
    };
    // The cases fix the rule: "@" must come first, a type name must follow it, and then a slash.
    // "@/x" has no type, "@string" has no slash, and in "mail@string/x" the "@" is not at the
    // start.
    const Case cases[] = {{L"@string/login_edit_hint_account", true},
                          {L"@color/white", true},
                          {L"@teacher hello", false},
                          {L"@/x", false},
                          {L"@", false},
                          {L"@string", false},
                          {L"mail@string/x", false},
                          {L"", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(SUiActions::IsResourceName(c.text) != FALSE, c.name) << S_CW2A(c.text).c_str();
    }
    host.DestroyWindow();
}

TEST_F(WindowTreeTest, AMessageBoxShowsTheTextsOfTheResourcesItIsGiven) {
    pugi::xml_document doc;
    ASSERT_TRUE(app->LoadXmlDocument(doc, L"XML_MSGBOX", L"LAYOUT"));
    // The template is set before the box is opened, because msgtext, msgtitle and button1st are
    // controls of that layout.
    ASSERT_TRUE(SetMsgTemplate(doc.child("SOUI")));
    SNotifyCenter center;
    SStringW text, caption;
    // SMessageBox does not return until the box is closed, so the work inside the box is queued
    // first and runs from the box's own message loop. Its last step clicks the button, which ends
    // the loop and lets the call return IDOK.
    center.RunOnUIAsync([&] {
        SHostWnd* box = SHostWnd::FromHwnd(FindWindowW(L"SOUIHOST", nullptr));
        ASSERT_NE(box, nullptr);
        text = box->FindChildByName(L"msgtext")->GetWindowText();
        caption = box->FindChildByName(L"msgtitle")->GetWindowText();
        EXPECT_TRUE(SUiDriver::Click(box, L"button1st"));
    });
    EXPECT_EQ(SMessageBox(nullptr, L"@string/hello", L"@string/count", MB_OK), IDOK);
    EXPECT_EQ(text, L"Hello");
    EXPECT_EQ(caption, L"%d of %d");
}

// A window class with its own message map, as the program's controls have.
class MappedWnd : public SWindow {
    // The last argument is the tag under which layouts create this class, once it has been
    // registered with the application.
    SOUI_CLASS_NAME(MappedWnd, SWindow, L"mappedWnd")
public:
    // This runs while the window is being created, before the children from the XML are added, so
    // "made_on_create" takes index 0 and "from_xml" follows it.
    int OnCreate(LPCREATESTRUCTW) {
        CreateChildren(L"<text name=\"made_on_create\"/>");
        SetMsgHandled(FALSE);  // the default creation goes on
        return 0;
    }
    LRESULT OnPrivate(UINT, WPARAM wParam, LPARAM) {
        lastPrivate = static_cast<int>(wParam);
        return 1;
    }
    // -1 means that no private message has arrived yet; the test sends 1, which cannot be mistaken
    // for it.
    int lastPrivate = -1;

    SOUI_MSG_MAP_BEGIN()
    MSG_WM_CREATE(OnCreate)
    MESSAGE_HANDLER_EX(WM_USER + 62, OnPrivate)
    SOUI_MSG_MAP_END()
};

TEST_F(WindowTreeTest, WindowClassesHandleMessagesThroughTheirMaps) {
    ASSERT_TRUE(app->RegisterWindowClass<MappedWnd>());
    SWindow root;
    auto* w = sobj_cast<MappedWnd>(
        root.CreateChildren(L"<mappedWnd name=\"m\"><text name=\"from_xml\"/></mappedWnd>"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetChildrenCount(), 2);
    EXPECT_EQ(w->GetChild(0)->GetName(), SStringW(L"made_on_create"));
    BOOL handled = FALSE;
    EXPECT_EQ(w->SSendMessage(WM_USER + 62, 1, 0, &handled), 1);
    EXPECT_TRUE(handled);
    EXPECT_EQ(w->lastPrivate, 1);
    // No map entry exists for WM_USER + 63, so the result is 0. handled was TRUE from the call
    // before, so finding FALSE here shows that SSendMessage writes it each time.
    EXPECT_EQ(w->SSendMessage(WM_USER + 63, 0, 0, &handled), 0);
    EXPECT_FALSE(handled);
}

// Its declared kind is Skin. The factory test uses it to show that the kind decides which
// registration accepts a class.
class SkinLike : public SObject {
    SOUI_CLASS_NAME(SkinLike, SObject, L"skinlike")
    SOUI_CLASS_TYPE(Skin)
};

// Takes the tag "button", which the application already has for SButton, to provoke a name clash.
class OtherButton : public SWindow {
    SOUI_CLASS_NAME(OtherButton, SWindow, L"button")
};

TEST_F(WindowTreeTest, TheFactoryNeverReplacesAClassAndChecksKinds) {
    EXPECT_FALSE(app->RegisterWindowClass<OtherButton>());  // "button" exists
    SWindow* made = app->CreateWindowByName(L"button");
    EXPECT_NE(dynamic_cast<SButton*>(made), nullptr);
    // The window was never inserted into a tree, so no parent will destroy it and the test has to.
    delete made;
    EXPECT_FALSE(app->RegisterWindowClass<SkinLike>());  // a skin is no window
    EXPECT_TRUE(app->RegisterSkinClass<SkinLike>());
    EXPECT_FALSE(app->RegisterSkinClass<SkinLike>());
    // Names are looked up within a kind: "skinlike" is registered as a skin, and asking for a
    // window of that name gives null.
    EXPECT_EQ(app->CreateWindowByName(L"skinlike"), nullptr);
    EXPECT_EQ(app->BaseClassNameOf(SObjectInfo(L"imgbtn", Window)), L"button");
}

class RowAdapter : public SAdapterBase {
public:
    int getCount() override { return 3; }
    void getView(int position, SWindow* pItem, pugi::xml_node xmlTemplate) override {
        // The template is expanded just once per panel. getView runs again for a row after
        // notifyItemDataChanged, and without this test each refresh would add another set of
        // children.
        if (pItem->GetChildrenCount() == 0) {
            pItem->CreateChildren(xmlTemplate);
        }
        pItem->FindChildByName(L"row_text")->SetWindowText(SStringW::Fmt(L"row %d", position).c_str());
        pItem->FindChildByName(L"row_check")->SetCheck(position == selected);
    }
    // No position equals -1, so no row is checked until the selection handler stores one.
    int selected = -1;
};

TEST_F(WindowTreeTest, AListViewBuildsRowsFromItsTemplateAndSelectsOnClick) {
    SHostWnd host(L"LAYOUT:XML_LIST");
    ASSERT_NE(host.Create(nullptr, WS_POPUP, 0, 0, 0, 0, 0), nullptr);
    auto* list = host.FindChildByName2<SListView>(L"lst");
    ASSERT_NE(list, nullptr);
    auto* adapter = new RowAdapter();
    list->SetAdapter(adapter);
    list->subscribeEvent(EVT_LV_SELCHANGED, [&](EventArgs* e) {
        auto* evt = static_cast<EventLVSelChanged*>(e);
        // The new index must be stored before the notifications, because getView compares each
        // position with it. Going from row 1 to row 2, row 1 is rebuilt unchecked and row 2
        // checked; in the other order both would be drawn from the old value.
        adapter->selected = evt->iNewSel;
        adapter->notifyItemDataChanged(evt->iOldSel);
        adapter->notifyItemDataChanged(evt->iNewSel);
        return true;
    });
    // Gives up the creation reference. The list holds its own from SetAdapter, and that one keeps
    // the adapter alive for the handler and the checks below.
    adapter->Release();
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(list->GetItemPanel(2)->FindChildByName(L"row_text")->GetWindowText(), L"row 2");
    // Rows are 20 high and 300 wide, so row 1 spans 20 to 40.
    EXPECT_EQ(list->GetItemPanel(1)->GetWindowRect(), CRect(0, 20, 300, 40));

    // The command is fired on a text inside the row and not on the row itself, yet it selects the
    // row that contains it.
    list->GetItemPanel(1)->FindChildByName(L"row_text")->FireCommand();
    EXPECT_EQ(list->GetSel(), 1);
    EXPECT_TRUE(list->GetItemPanel(1)->FindChildByName(L"row_check")->IsChecked());
    EXPECT_TRUE(SUiDriver::SelectRow(&host, L"lst", 2));
    EXPECT_FALSE(list->GetItemPanel(1)->FindChildByName(L"row_check")->IsChecked());
    EXPECT_TRUE(list->GetItemPanel(2)->FindChildByName(L"row_check")->IsChecked());
    host.DestroyWindow();
}

TEST(ApplicationSetUpTest, TheUsualSetUpReadsTheProgramResourcesFromTheDefaultFolder) {
    SStringW dir = souitest::FixtureResDir();
    // The variable is set before the provider is initialised, as the RES_PE provider takes its
    // folder from there and not from the handle passed to Init.
    setenv("KES_RES_DIR", S_CW2A(dir).c_str(), 1);
    SComMgr loader(L"imgdecoder-png");
    SAutoRefPtr<IRenderFactory> render;
    SAutoRefPtr<IImgDecoderFactory> decoder;
    ASSERT_TRUE(loader.CreateRender_Skia(reinterpret_cast<IObjRef**>(&render)));
    ASSERT_TRUE(loader.CreateImgDecoder(reinterpret_cast<IObjRef**>(&decoder)));
    render->SetImgDecoderFactory(decoder);
    {
        // The inner scope ends the application while the render factory, the decoder and the
        // loader still exist, and before the variable is removed.
        SApplication theApp(render, nullptr, L"SOUIHOST", SObjectDefaultRegister());
        // Set before the window is created, which then reports 125 as its own scale.
        theApp.SetDefaultScale(125);
        SAutoRefPtr<IResProvider> res;
        ASSERT_TRUE(CreateResProvider(RES_PE, reinterpret_cast<IObjRef**>(&res)));
        int notAFolder = 0;  // a module handle says nothing about the folder
        ASSERT_TRUE(res->Init(reinterpret_cast<WPARAM>(&notAFolder), 0));
        theApp.GetResProviderMgr()->AddResProvider(res, L"uidef:xml_init");
        EXPECT_EQ(theApp.GetString(L"hello"), L"Hello");
        SHostWnd wnd(L"LAYOUT:XML_DLG");
        ASSERT_NE(wnd.Create(nullptr, 0, 0, 0, 0), nullptr);
        EXPECT_EQ(wnd.GetScale(), 125);
        EXPECT_NE(wnd.FindChildByName(L"btn_ok"), nullptr);
        wnd.DestroyWindow();
    }
    unsetenv("KES_RES_DIR");
    SAutoRefPtr<IResProvider> files;
    ASSERT_TRUE(CreateResProvider(RES_FILE, reinterpret_cast<IObjRef**>(&files)));
    EXPECT_FALSE(files->Init(reinterpret_cast<WPARAM>(L"/no/such/folder"), 0));
}

TEST(SStringWTest, FormatsWithTheWindowsMeaningOfConversions) {
    // %s takes wide text and %S narrow text, the reverse of what standard C does with %s in a wide
    // format. 1 shifted left by 40 is 1099511627776, too large for 32 bits, hence %I64d. 2.25 lies
    // exactly between two one-digit values and rounds to the even 2.2, padded to five places.
    EXPECT_EQ(SStringW::Fmt(L"%s|%S|%c|%d|%I64d|%5.1f|%%", L"wide", "narrow", L'w', 42,
                            static_cast<long long>(1) << 40, 2.25),
              L"wide|narrow|w|42|1099511627776|  2.2|%");
    EXPECT_EQ(SStringW::Fmt(L"%ls and %hs", L"a", "b"), L"a and b");
    EXPECT_EQ(SStringW::Fmt(nullptr), L"");
    EXPECT_EQ(S_CA2W(S_CW2A(L"中文 ok")), L"中文 ok");
    // The expected text is written as two literals because "A" is a hex digit and would otherwise
    // be read as part of the \xFFFD escape.
    EXPECT_EQ(S_CA2W("\xff\x41"),
              L"\xFFFD"
              L"A");  // a bad byte becomes U+FFFD, nothing is lost after it
}

TEST(ParseAttrIntegerTest, PointersWrittenAsHexRoundTrip) {
    int object = 0;
    char text[64];
    // Where %p already prints a "0x", as glibc does, the text starts with "0x0x", and the parser
    // has to accept the doubled prefix.
    snprintf(text, sizeof(text), "0x%p", static_cast<void*>(&object));
    long long v = 0;
    ASSERT_TRUE(ParseAttrInteger(S_CA2W(text), &v));
    EXPECT_EQ(reinterpret_cast<int*>(static_cast<uintptr_t>(v)), &object);
    // glibc prints a null pointer as "(nil)", so the text can be "0x(nil)"; it must parse as 0 and
    // not be refused.
    snprintf(text, sizeof(text), "0x%p", static_cast<void*>(nullptr));
    ASSERT_TRUE(ParseAttrInteger(S_CA2W(text), &v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(ParseAttrInteger(L"-12", &v));
    EXPECT_EQ(v, -12);
    // The whole text must be a number: trailing letters are refused instead of giving 12, and a
    // prefix without digits is refused too.
    EXPECT_FALSE(ParseAttrInteger(L"12abc", &v));
    EXPECT_FALSE(ParseAttrInteger(L"0x", &v));
}

}  // namespace

TEST_F(WindowTreeTest, AMovedChildKeepsItsPlaceUntilGivenANewPos) {
    souitest::ScaleContainer scale(100);
    SWindow root;
    root.SetContainer(&scale);
    root.Move(CRect(0, 0, 200, 100));
    root.CreateChildren(L"<window name=\"a\" pos=\"0,0,50,50\"/>");
    SWindow* a = root.FindChildByName(L"a");
    a->Move(CRect(120, 10, 170, 60));
    // The new width makes the parent lay out its children again. If the old pos were applied, a
    // would go back to 0,0,50,50, so this shows that Move takes precedence over it.
    root.Move(CRect(0, 0, 300, 100));  // the parent is laid out again
    EXPECT_EQ(a->GetWindowRect(), CRect(120, 10, 170, 60));
    a->SetAttribute(L"pos", L"10,10,@20,@20", FALSE);
    // The new pos replaces the place given by Move: "@20" is a size, so the edges are 10 and 10 +
    // 20 = 30.
    EXPECT_EQ(a->GetWindowRect(), CRect(10, 10, 30, 30));
}
