// The share-target picker, the exercise windows, the tips and the loading
// window, driven as a user would.
#include "SatelliteFixture.h"

#include "CAdapterCaptureList.h"
#include "CCaptureSelectDlg.h"
#include "CChildProcess.h"
#include "CObserverWindow.h"
#include "StartedProcesses.h"
#include "CCaptureSink.h"
#include "CCommonTipGuideDlg.h"
#include "CEasyTips.h"
#include "CLiveLoadingDlg.h"
#include "CLivePracticeDlg_S.h"
#include "CLivePracticeDlg_T.h"
#include "CObsStateTip.h"
#include "CRecordHelper.h"
#include "MachineFacts.h"
#include "PrivateBus.h"
#include "SListView.h"
#include "SRichEdit.h"
#include "TestFiles.h"
#include "WindowThread.h"

#include <functional>

namespace {

using satellite::SatelliteFixture;

// Bound during static initialization, so the call comes before the first SetUp and before the
// picker test starts its peer process.
const std::string& g_busOfSatelliteDialogsTest = kestest::UsePrivateBus();

// A picker whose test acts once the list has arrived or as soon as it opens.
class TestPicker : public CCaptureSelectDlg {
public:
    // Both callbacks run after the dialog's own handling of the message, so they see its finished
    // state. They are called on the dialog's thread, inside DoModal.
    std::function<void(TestPicker*)> onOpen;
    std::function<void(TestPicker*)> onReady;
    // Raised before the dialog handles the list message, so it tells whether the message arrived
    // at all.
    int listsReady = 0;

    // The two tests stand ahead of the chain entry and call the base class themselves. They then
    // return TRUE, because falling through to the chain would let the base handle the same message
    // twice.
    BEGIN_MSG_MAP_EX(TestPicker)
    if (uMsg == WM_INITDIALOG) {
        // The base goes first, so the controls a callback looks up are set up by then.
        CCaptureSelectDlg::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult);
        if (onOpen)
            onOpen(this);
        return TRUE;
    }
    if (uMsg == WM_CAPTURE_LIST_READY) {
        ++listsReady;
        CCaptureSelectDlg::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult);
        if (onReady)
            onReady(this);
        return TRUE;
    }
    CHAIN_MSG_MAP(CCaptureSelectDlg)
    END_MSG_MAP()
};

// Searches the rows from the top and returns the first whose title matches exactly, or -1. Rows
// without a title cell are skipped. Tests go by title because the list also holds whatever other
// windows are open on the machine.
int RowOf(SOUI::SListView* list, const wchar_t* title) {
    for (int i = 0; i < list->GetItemCount(); ++i) {
        SOUI::SWindow* cell = list->GetItemPanel(i)->FindChildByName(L"wndTitle");
        if (cell != nullptr && cell->GetWindowText() == title)
            return i;
    }
    return -1;
}

// The row must exist, as the panel and the radio button are used unchecked; callers assert the
// result of RowOf first.
bool RadioOn(SOUI::SListView* list, int row) {
    return list->GetItemPanel(row)->FindChildByName(L"rdCheck")->IsChecked() != FALSE;
}

class PickerTest : public SatelliteFixture {
protected:
    void SetUp() override { Start(L"identity=1,"); }
};

// Covers the whole way through the picker: the list is filled while OK is disabled, a row is
// chosen and changed, and OK returns the handle of the row chosen last.
TEST_F(PickerTest, ListsAnotherProcessesWindowMovesTheRadioAndAnswersTheChosenHandle) {
    kestest::CChildProcess peer;
    ASSERT_TRUE(peer.Start(kestest::FixturePath("kes_bus_peer"), {"KesPeer", "PEER_SHARED"}));
    ASSERT_FALSE(peer.WaitLine("READY").empty());
    // Found by title only after the peer has reported READY. This handle is the reference the
    // picker's answer is compared with at the end.
    HWND remote = FindWindowW(nullptr, L"PEER_SHARED");
    ASSERT_NE(nullptr, remote);
    // Returning nullopt leaves every message to the default handling. The handler is passed by
    // address, so it has to live as long as the window does.
    WindowHandler handler = [](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> { return std::nullopt; };
    HWND local = CreateTestWindow(&handler, L"Local editor", nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE);

    TestPicker picker;
    // Set near the end of the callback. A failed ASSERT leaves only the lambda, so this flag shows
    // that all the checks inside were reached.
    bool checked = false;
    picker.onOpen = [](TestPicker* dlg) {
        // Busy until the list is there.
        EXPECT_TRUE(dlg->FindChildByName(L"btn_selectOk")->IsDisabled());
    };
    picker.onReady = [&](TestPicker* dlg) {
        auto* list = dlg->FindChildByName2<SOUI::SListView>(L"lsCaptureItem");
        ASSERT_NE(nullptr, list);
        EXPECT_FALSE(dlg->FindChildByName(L"btn_selectOk")->IsDisabled());
        int remoteRow = RowOf(list, L"PEER_SHARED");
        int localRow = RowOf(list, L"Local editor");
        ASSERT_GE(remoteRow, 0);
        ASSERT_GE(localRow, 0);
        EXPECT_NE(std::wstring::npos,
                  std::wstring(
                      list->GetItemPanel(remoteRow)->FindChildByName(L"wndProcess")->GetWindowText().c_str())
                      .find(L"]:"));
        // Selecting the local row first gives the radio button a place to move from. The second
        // selection must then switch it off here and on in the other row.
        ASSERT_TRUE(SOUI::SUiDriver::SelectRow(dlg, L"lsCaptureItem", localRow));
        EXPECT_TRUE(RadioOn(list, localRow));
        ASSERT_TRUE(SOUI::SUiDriver::SelectRow(dlg, L"lsCaptureItem", remoteRow));
        EXPECT_TRUE(RadioOn(list, remoteRow));
        EXPECT_FALSE(RadioOn(list, localRow));
        checked = true;
        EXPECT_TRUE(SOUI::SUiDriver::Click(dlg, L"btn_selectOk"));
    };
    // Runs its own message loop until a button ends the dialog, so both callbacks have finished
    // when it returns. OK answers 1 and the close button 2.
    EXPECT_EQ(1, picker.DoModal(nullptr));
    EXPECT_TRUE(checked);
    EXPECT_EQ(remote, picker.GetSelectedHwnd());
    EXPECT_FALSE(CCaptureSelectDlg::IsPickerOpen());
    DestroyWindow(local);
}

// The answer 1 says only that OK was clicked. The handle may still be null or name a window that
// no longer exists, so a caller has to check it as well.
TEST_F(PickerTest, OkWithoutARowCloseAndAClosedListingAnswerAsTheyShould) {
    WindowHandler handler = [](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> { return std::nullopt; };
    HWND gone = CreateTestWindow(&handler, L"Gone before OK", nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    {
        // OK with no row selected: 1 and no window.
        TestPicker picker;
        // Clicks OK as soon as it is enabled, without selecting a row first.
        picker.onReady = [](TestPicker* dlg) { SOUI::SUiDriver::Click(dlg, L"btn_selectOk"); };
        EXPECT_EQ(1, picker.DoModal(nullptr));
        EXPECT_EQ(nullptr, picker.GetSelectedHwnd());
    }
    {
        // A window that went away between listing and OK: the handle comes
        // back and no longer names a window, so the live window drops it.
        TestPicker picker;
        // The order matters: the row is selected while the window exists, and the window is
        // destroyed before OK reads the selection.
        picker.onReady = [&](TestPicker* dlg) {
            auto* list = dlg->FindChildByName2<SOUI::SListView>(L"lsCaptureItem");
            int row = RowOf(list, L"Gone before OK");
            ASSERT_GE(row, 0);
            SOUI::SUiDriver::SelectRow(dlg, L"lsCaptureItem", row);
            DestroyWindow(gone);
            SOUI::SUiDriver::Click(dlg, L"btn_selectOk");
        };
        EXPECT_EQ(1, picker.DoModal(nullptr));
        // Only the value is compared. The picker returns what was selected and does not replace a
        // dead handle with null.
        EXPECT_EQ(gone, picker.GetSelectedHwnd());
        EXPECT_FALSE(IsWindow(picker.GetSelectedHwnd()));
    }
    {
        // Closed while the list is being built: no list message, the worker
        // is joined with the dialog.
        TestPicker picker;
        // Clicked while the dialog is still opening, so the listing cannot have been delivered
        // yet.
        picker.onOpen = [](TestPicker* dlg) { SOUI::SUiDriver::Click(dlg, L"btn_close"); };
        EXPECT_EQ(2, picker.DoModal(nullptr));
        // Handles whatever is still queued, so a list message posted late would be counted before
        // the check below.
        Drain();
        EXPECT_EQ(0, picker.listsReady);
        EXPECT_FALSE(CCaptureSelectDlg::IsPickerOpen());
    }
}

class PracticeTest : public SatelliteFixture {
protected:
    void SetUp() override { Start(L"identity=1,"); }

    // Creates a window with no owner and sends WM_INITDIALOG by hand, as no modal loop does it
    // here. It takes the common base class, so the editor, the viewer and the tips all open the
    // same way.
    void Open(SOUI::SHostWnd& wnd) {
        ASSERT_NE(nullptr, wnd.Create(nullptr, CW_USEDEFAULT, 0, 0, 0));
        wnd.SendMessage(WM_INITDIALOG);
    }
};

// The limit applies to the UTF-8 form, not to the number of characters. An accepted text raises
// the lesson's exercise id by one and is stored; a rejected one changes neither.
TEST_F(PracticeTest, EditorSendsUpTo2000Utf8BytesAndNumbersFromTheLessonsId) {
    CLivePracticeDlg_T editor;
    Open(editor);
    editor.Show(true, true);  // a teacher gets no notice of the own exercise
    EXPECT_FALSE(IsWindowVisible(editor.m_hWnd));
    // Set to active first, so the false below is the editor's doing. Hiding the editor at the end
    // makes the role active again.
    Role()->SetActive(true);
    editor.Show(true, false);
    EXPECT_TRUE(IsWindowVisible(editor.m_hWnd));
    EXPECT_FALSE(Role()->IsActive());
    EXPECT_TRUE(editor.FindChildByName(L"btn_publish")->IsDisabled());

    // 666 three-byte characters and two letters: 2000 bytes in 668 characters.
    std::wstring text(666, L'\u4e2d');
    text += L"ab";
    // The first case is exactly 2000 bytes: the id goes from 0 to 1 and no box appears. The second
    // adds one letter, 2001 bytes: the id stays 1 and one box is shown.
    struct Case {
        const wchar_t* extra;
        int idAfter;
        size_t boxes;
    } cases[] = {{L"", 1, 0}, {L"c", 1, 1}};
    for (const Case& c : cases) {
        ASSERT_TRUE(SOUI::SUiDriver::Click(&editor, L"btn_editContent"));
        SOUI::SWindow* edit = editor.FindChildByName(L"txtEditContent");
        // Opening the editor fills it with the text on view, which in the second round is the
        // exercise just published. It is emptied so that only the typed text counts.
        edit->SetWindowText(L"");
        ASSERT_TRUE(SOUI::SUiDriver::Type(&editor, L"txtEditContent", (text + c.extra).c_str()));
        EXPECT_FALSE(editor.FindChildByName(L"btn_publish")->IsDisabled());
        ASSERT_TRUE(SOUI::SUiDriver::Click(&editor, L"btn_publish"));
        EXPECT_EQ(c.idAfter, Data()->GetPracticeId());
        // The list of boxes grows over both rounds, so the expected number is a running total.
        EXPECT_EQ(c.boxes, asked.size());
    }
    EXPECT_EQ(L"The text is too long. Shorten it and send it again.", asked[0].text);
    EXPECT_TRUE(editor.IsEditing());  // the long text stays in the editor
    // The stored content is still that of the first round, without the extra letter.
    EXPECT_EQ(text, std::wstring(Data()->GetPracticeContent()));
    EXPECT_FALSE(std::wstring(Data()->GetPracticeTime()).empty());
    EXPECT_EQ(text, std::wstring(editor.FindChildByName(L"txtViewContent")->GetWindowText().c_str()));

    // The next one counts on from the lesson's id.
    Data()->SetPracticeId(41);
    // The editor is still open with the rejected text, so it is only emptied and needs no click on
    // the edit button.
    editor.FindChildByName(L"txtEditContent")->SetWindowText(L"");
    ASSERT_TRUE(SOUI::SUiDriver::Type(&editor, L"txtEditContent", L"short"));
    ASSERT_TRUE(SOUI::SUiDriver::Click(&editor, L"btn_publish"));
    // Counting from the stored id gives 41 + 1 = 42. A counter kept by the editor itself would
    // have given 2.
    EXPECT_EQ(42, Data()->GetPracticeId());
    EXPECT_EQ(42, editor.GetPublishedId());
    EXPECT_TRUE(editor.FindChildByName(L"publishTip")->IsVisible());

    editor.Show(false, false);
    EXPECT_TRUE(Role()->IsActive());
}

// Opening the editor copies the text on view and selects it, so typing replaces it and Escape can
// tell whether anything changed.
TEST_F(PracticeTest, EditingSelectsTheWholeTextFromItsStartAndStopsAt2000Characters) {
    CLivePracticeDlg_T editor;
    Open(editor);
    editor.Show(true, false);
    editor.FindChildByName(L"txtViewContent")->SetWindowText(L"old exercise");
    ASSERT_TRUE(SOUI::SUiDriver::Click(&editor, L"btn_editContent"));
    auto* edit = SOUI::sobj_cast<SOUI::SRichEdit>(editor.FindChildByName(L"txtEditContent"));
    ASSERT_NE(nullptr, edit);
    EXPECT_EQ(L"old exercise", std::wstring(edit->GetWindowText().c_str()));
    EXPECT_TRUE(edit->IsFocused());
    // Starts at values no selection has, so the checks cannot pass unless GetSel writes both.
    long start = -1, end = -1;
    edit->GetSel(start, end);
    EXPECT_EQ(0, start);
    // The twelve characters of the old text, so the selection covers all of it. The caret is at 0
    // and not at 12, which keeps the start of a long text in view.
    EXPECT_EQ(12, end);
    EXPECT_EQ(0, edit->GetCaret());
    // Typing replaces the selected text; a paste past the limit is cut, and
    // typing at the limit adds nothing.
    ASSERT_TRUE(SOUI::SUiDriver::Type(&editor, L"txtEditContent", L"new"));
    EXPECT_EQ(L"new", std::wstring(edit->GetWindowText().c_str()));
    edit->Paste(std::wstring(2100, L'x').c_str());
    // This limit counts characters, while publishing counts UTF-8 bytes. A text can therefore fit
    // in the control and still be refused when it is sent.
    EXPECT_EQ(2000, edit->GetWindowText().GetLength());
    ASSERT_TRUE(SOUI::SUiDriver::Type(&editor, L"txtEditContent", L"y"));
    EXPECT_EQ(2000, edit->GetWindowText().GetLength());
    // The letter was refused, not swapped in for another one, which the length alone would not
    // show.
    EXPECT_EQ(std::wstring::npos, std::wstring(edit->GetWindowText().c_str()).find(L'y'));
}

// Escape and the close button both leave the editor, and each asks first if the text differs from
// the one on view. Escape returns to the view, while the close button also hides the window.
TEST_F(PracticeTest, LeavingTheEditorAsksOnlyForChangedText) {
    CLivePracticeDlg_T editor;
    Open(editor);
    editor.Show(true, false);
    // Escape with unchanged text: back to the view without a question.
    ASSERT_TRUE(SOUI::SUiDriver::Click(&editor, L"btn_editContent"));
    // The key goes straight to the window, so the result does not depend on which window has the
    // focus on the machine.
    editor.SendMessage(WM_KEYDOWN, VK_ESCAPE);
    EXPECT_FALSE(editor.IsEditing());
    EXPECT_TRUE(asked.empty());

    // Changed text and Cancel: editing goes on; then OK leaves.
    ASSERT_TRUE(SOUI::SUiDriver::Click(&editor, L"btn_editContent"));
    ASSERT_TRUE(SOUI::SUiDriver::Type(&editor, L"txtEditContent", L"draft"));
    // Queues the answer for the next box only; the question raised by the close button further
    // down gets OK.
    answers = {IDCANCEL};
    editor.SendMessage(WM_KEYDOWN, VK_ESCAPE);
    EXPECT_TRUE(editor.IsEditing());
    ASSERT_EQ(1u, asked.size());
    EXPECT_EQ(L"Close the editor? Your changes will be lost.", asked[0].text);
    EXPECT_TRUE(SOUI::SUiDriver::Click(&editor, L"btn_close"));
    EXPECT_FALSE(editor.IsEditing());
    EXPECT_FALSE(IsWindowVisible(editor.m_hWnd));
    EXPECT_EQ(0, Data()->GetPracticeId());  // nothing was published
}

// The same window has two faces: a small notice under the anchor, and the content. A new exercise
// brings up the notice unless the content is already on show, in which case the text is replaced
// in place.
TEST_F(PracticeTest, ViewerShowsTheNoticeUnderTheAnchorAndTheContentBesideIt) {
    CLivePracticeDlg_S viewer;
    Open(viewer);
    RECT anchor = {600, 40, 680, 80};
    viewer.SetAnchorRect(anchor);
    Data()->SetPracticeContent(L"first exercise");
    // The size comes from the layout, so it is measured and the expected positions are worked out
    // from it.
    RECT size = WindowRect(viewer);
    int width = size.right - size.left;

    viewer.Show(true, true);
    RECT rc = WindowRect(viewer);
    // The right edge sits at the middle of the anchor, 600 + 40 = 640, and the top at its bottom,
    // 80.
    EXPECT_EQ(600 + 40 - width, rc.left);
    EXPECT_EQ(80, rc.top);
    EXPECT_TRUE(viewer.FindChildByName(L"tipFrame")->IsVisible());
    EXPECT_FALSE(viewer.FindChildByName(L"contentFrame")->IsVisible());

    viewer.Show(true, false);
    rc = WindowRect(viewer);
    // The content reaches 20 past the anchor's right side, so its right edge is at 700.
    EXPECT_EQ(680 - width + 20, rc.left);
    EXPECT_EQ(80, rc.top);
    EXPECT_FALSE(viewer.FindChildByName(L"tipFrame")->IsVisible());
    EXPECT_EQ(L"first exercise",
              std::wstring(viewer.FindChildByName(L"txtViewContent")->GetWindowText().c_str()));

    // A newer exercise while the content is on show: the new text at once.
    Data()->SetPracticeContent(L"second exercise");
    // The same call that showed the notice above now keeps the content frame, because the viewer
    // looks at what is on show and not only at the argument.
    viewer.Show(true, true);
    EXPECT_TRUE(viewer.FindChildByName(L"contentFrame")->IsVisible());
    EXPECT_FALSE(viewer.FindChildByName(L"tipFrame")->IsVisible());
    EXPECT_EQ(L"second exercise",
              std::wstring(viewer.FindChildByName(L"txtViewContent")->GetWindowText().c_str()));

    ASSERT_TRUE(SOUI::SUiDriver::Click(&viewer, L"btn_close"));
    EXPECT_FALSE(IsWindowVisible(viewer.m_hWnd));
}

// Adds nothing of its own; it reuses SetUp and Open and gives the tip tests their own suite name.
class TipsTest : public PracticeTest {};

TEST_F(TipsTest, GuideTipEndsOrStartsAtThePointAndTheStartedNoteShowsOnce) {
    CCommonTipGuideDlg guide;
    Open(guide);
    // With 2 the window's top right corner is put at the point, so it extends to the left. With 1,
    // used below, the top left corner is put there.
    guide.ShowAt(POINT{500, 300}, 2, L"look here", false);
    RECT rc = WindowRect(guide);
    EXPECT_EQ(500, rc.right);
    EXPECT_EQ(300, rc.top);
    EXPECT_TRUE(IsWindowVisible(guide.m_hWnd));
    EXPECT_EQ(L"look here", std::wstring(guide.FindChildByName(L"tipText")->GetWindowText().c_str()));
    guide.ShowAt(POINT{500, 300}, 1, L"look here", true);
    EXPECT_EQ(500, WindowRect(guide).left);
    guide.Hide();
    EXPECT_FALSE(IsWindowVisible(guide.m_hWnd));

    // At 150 % the 5 dp gap is 8 pixels; the anchor's bottom is pixels.
    struct Case {
        // The gap is scaled and rounded: 5 at 150 % is 7.5 and becomes 8.
        int scale;
        int gap;
    } cases[] = {{100, 5}, {150, 8}};
    for (const Case& c : cases) {
        // A new window for each scale, because one that has been shown once does not show again.
        CEasyTips note;
        Open(note);
        note.SetScale(c.scale);
        // Measured after SetScale, since the scale changes the window's size.
        int width = WindowRect(note).right - WindowRect(note).left;
        note.ShowBelow(100, 10, 300, 400);
        RECT at = WindowRect(note);
        // 200 is the middle between 100 and 300, and the point 110/176 across the window is placed
        // there. A window 264 wide would start at 200 - 165 = 35.
        EXPECT_EQ(200 - width * 110 / 176, at.left);
        EXPECT_EQ(400 - c.gap, at.top);
        EXPECT_TRUE(IsWindowVisible(note.m_hWnd));
        ASSERT_TRUE(SOUI::SUiDriver::Click(&note, L"Btn_DoClose"));
        EXPECT_FALSE(IsWindowVisible(note.m_hWnd));
        // Has no effect: the window stays hidden, and the unchanged left edge shows that it was
        // not moved either.
        note.ShowBelow(0, 0, 10, 10);  // once per window
        EXPECT_FALSE(IsWindowVisible(note.m_hWnd));
        EXPECT_EQ(at.left, WindowRect(note).left);
    }
}

// The retry button's action depends on the notice's value and kind and on the recorder's state.
// Value 1 starts the recorder, value 0 with kind 2 restarts it, and the other pairs tried here
// only hide the notice.
TEST_F(TipsTest, RecorderNoticeSitsInTheCornerAndItsRetryStartsOrRestartsTheRecorder) {
    Data()->SetLessonName(L"Lesson 7/..\\x");
    CObsStateTip tip;
    Open(tip);
    // A null lower text must be accepted. The second call then sets it, and that is the text read
    // back below.
    tip.SetTexts(L"upper", nullptr);
    tip.SetTexts(L"upper", L"lower");
    tip.ShowAtCorner();
    RECT work = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT rc = WindowRect(tip);
    // The work area leaves out the taskbar, so the notice sits above it and not behind it.
    EXPECT_EQ(work.right, rc.right);
    EXPECT_EQ(work.bottom, rc.bottom);
    EXPECT_EQ(L"lower", std::wstring(tip.FindChildByName(L"obstext_bottom")->GetWindowText().c_str()));

    CRecordHelper* recorder = center->GetRecordHelper();
    {
        // Value 1 starts the stand-in recorder, which tells its arguments.
        kestest::CObserverWindow observer(L"KES_OBSERVER_" + std::to_wstring(GetCurrentProcessId()));
        // The observer window exists before the click, because the started process reports its
        // arguments to it and would otherwise find no receiver.
        tip.SetNoticeValue(1);
        tip.SetNoticeKind(0);
        ASSERT_TRUE(SOUI::SUiDriver::Click(&tip, L"Btn_DoErrorState"));
        auto started = observer.WaitFor(100);
        ASSERT_TRUE(started.has_value());
        std::string args = started->Text();
        // The arguments arrive one per line. A result of 0 means they begin with this text, so
        // nothing stands before the switch and the lesson name follows the path switch.
        EXPECT_EQ(0u, args.find("--startrecording\n--savepath\nLesson 7")) << args;
        EXPECT_EQ(std::string::npos, args.find("/..")) << args;
        EXPECT_EQ(CRecordHelper::RECORD_STARTING, recorder->GetRecordState());
        // Ends this process before the table below, whose first row starts the recorder again.
        kestest::EndStartedProcesses();
    }
    struct Case {
        int value, kind, state;
        const char* expected;  // the log line of the helper call, null for none
    } cases[] = {
        {1, 0, 0, "CRecordHelper::CallObsProcess: --startrecording --savepath \"Lesson 7"},
        {0, 2, CRecordHelper::RECORD_RECORDING, "CRecordHelper::RestartWitnRecording: --startrecording"},
        {0, 2, CRecordHelper::RECORD_FAILED_WHILE_RECORDING,
         "CRecordHelper::RestartWitnRecording: --startrecording"},
        {0, 2, CRecordHelper::RECORD_FAILED, "CRecordHelper::RestartWitnRecording:"},
        {0, 1, CRecordHelper::RECORD_RECORDING, nullptr},
        {2, 2, CRecordHelper::RECORD_RECORDING, nullptr},
    };
    for (const Case& c : cases) {
        // A new capture for each row, so a call logged by the previous row is not taken for one of
        // this row.
        Loglane::CCaptureSink log;
        // Set just before the click, because starting or restarting in an earlier row changes the
        // state as well.
        recorder->SetRecordState(c.state);
        tip.SetNoticeValue(c.value);
        tip.SetNoticeKind(c.kind);
        // The click hides the notice whatever it does, so each row has to show it again.
        tip.ShowAtCorner();
        ASSERT_TRUE(SOUI::SUiDriver::Click(&tip, L"Btn_DoErrorState"));
        EXPECT_FALSE(IsWindowVisible(tip.m_hWnd));
        bool called = log.Contains("CRecordHelper::CallObsProcess") ||
                      log.Contains("CRecordHelper::RestartWitnRecording");
        EXPECT_EQ(c.expected != nullptr, called) << c.value << "/" << c.kind << "/" << c.state;
        if (c.expected != nullptr) {
            EXPECT_TRUE(log.Contains(c.expected)) << c.expected;
            // The lesson name keeps only safe file-name characters.
            EXPECT_FALSE(log.Contains("/..\\x")) << c.expected;
        }
        // From this state the helper is called without the start switch. The expected text in the
        // table is only the common beginning of the line, so the missing switch is checked here.
        if (c.state == CRecordHelper::RECORD_FAILED) {
            EXPECT_FALSE(log.Contains("RestartWitnRecording: --startrecording"));
        }
    }
    kestest::EndStartedProcesses();
}

// The code passed with an error decides what OK does: 0 only hides the loading window, any other
// value, here 7, also closes the live window.
TEST_F(TipsTest, LoadingErrorWithACodeClosesTheLiveWindowOnOkAndOneWithoutOnlyHides) {
    std::vector<UINT> seen;
    // Records WM_CLOSE and returns 0, which keeps the default handling from destroying the window.
    // It therefore still exists for the second half of the test and for DestroyWindow at the end.
    WindowHandler handler = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_CLOSE) {
            seen.push_back(message);
            return 0;
        }
        return std::nullopt;
    };
    HWND live = CreateTestWindow(&handler, L"live");
    CLiveLoadingDlg loading;
    Open(loading);
    loading.SetLiveWnd(live);
    loading.ShowWindow(SW_SHOW);
    loading.ShowLoading(L"entering");
    EXPECT_TRUE(loading.FindChildByName(L"gifLoading")->IsVisible());
    EXPECT_FALSE(loading.FindChildByName(L"buttonOk")->IsVisible());

    loading.ShowError(L"failed", 0, nullptr);
    EXPECT_FALSE(loading.FindChildByName(L"gifLoading")->IsVisible());
    ASSERT_TRUE(SOUI::SUiDriver::Click(&loading, L"buttonOk"));
    // The close would be posted, not sent, so the queue has to be emptied before an empty list
    // proves anything.
    Drain();
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(IsWindowVisible(loading.m_hWnd));

    // The first OK hid the window, so it is shown again for the second error.
    loading.ShowWindow(SW_SHOW);
    loading.ShowError(L"kicked out", 7, L"Leave");
    loading.SetBlocking(true);
    EXPECT_EQ(L"Leave", std::wstring(loading.FindChildByName(L"buttonOk")->GetWindowText().c_str()));
    ASSERT_TRUE(SOUI::SUiDriver::Click(&loading, L"buttonOk"));
    Drain();
    // Compares the whole list, so it also fails if the close arrives twice.
    EXPECT_EQ(std::vector<UINT>{WM_CLOSE}, seen);
    // OK also lifts the block set above, so the window can show a later status.
    EXPECT_FALSE(loading.IsBlocking());
    DestroyWindow(live);
}

}  // namespace
