// The teacher's reward dialog and the reward animation dialog, run modally
// and driven as a user would.
#include <gtest/gtest.h>

#include <cJSON.h>

#include <filesystem>

#include "ApngTestFiles.h"
#include "CClassExcitationData.h"
#include "CExcitationAnimationDlg.h"
#include "CExcitationAnimationList.h"
#include "CExcitationDlg.h"
#include "CIniHelper.h"
#include "CTeacherExcitationIni.h"
#include "ClassRewardsFixture.h"
#include "KesClock.h"
#include "SGifPlayer.h"
#include "SImageWnd.h"
#include "STileView.h"
#include "SUiDriver.h"
#include "StringHelper.h"

using classtest::ClassRewardsFixture;
using classtest::ReadIni;
using namespace SOUI;

namespace {

std::string Text(SWindow* root, const wchar_t* name) {
    SWindow* w = root->FindChildByName(name);
    return w ? UnicodeToUtf8(w->GetWindowText().c_str()) : "<none>";
}

bool Visible(SWindow* root, const wchar_t* name) {
    SWindow* w = root->FindChildByName(name);
    return w && w->IsVisible(TRUE);
}

// What the reward animation dialog showed.
struct AnimationSeen {
    bool found = false;
    std::string name;
    std::string moreNames;
    // In order: the background, the image and the text of the further names.
    bool moreShown[3] = {false, false, false};
    bool playing = false;
    bool highFilter = false;
};

// Takes a snapshot of the open animation dialog, found by its window title. If it is not open the
// defaults come back, so callers must check `found` before trusting the other members.
AnimationSeen LookAtAnimation() {
    AnimationSeen seen;
    HWND hwnd = FindWindowW(nullptr, L"ExcitationAnimation");
    SHostWnd* host = hwnd ? SHostWnd::FromHwnd(hwnd) : nullptr;
    if (!host) {
        return seen;
    }
    seen.found = true;
    seen.name = Text(host, L"ExcitationName");
    seen.moreNames = Text(host, L"MoreNameText");
    seen.moreShown[0] = Visible(host, L"MoreNameImgBk");
    seen.moreShown[1] = Visible(host, L"MoreNameImg");
    seen.moreShown[2] = Visible(host, L"MoreNameText");
    if (auto* player = host->FindChildByName2<SGifPlayer>(L"ExAnimateLoading")) {
        seen.playing = player->IsAPNGMode();
        // The skin is asked for only in APNG mode; the short circuit keeps GetAniSkin from being
        // used when no animation is loaded.
        seen.highFilter = player->IsAPNGMode() && player->GetAniSkin()->IsHighFilter();
    }
    return seen;
}

// The text of the first string member `name` anywhere in the JSON.
std::string FindString(const cJSON* node, const char* name) {
    // Searches depth first in document order, so a member nested in an earlier sibling wins over a
    // later one at this level. A null node, such as a failed parse, gives an empty string.
    for (const cJSON* child = node ? node->child : nullptr; child; child = child->next) {
        if (child->string && strcmp(child->string, name) == 0 && cJSON_IsString(child)) {
            // The text is copied into the returned string, so the caller may delete the tree
            // afterwards.
            return child->valuestring;
        }
        std::string inner = FindString(child, name);
        // An empty inner result counts as not found, so a nested member with empty text is passed
        // over and the search goes on.
        if (!inner.empty()) {
            return inner;
        }
    }
    return "";
}

std::string Field(const resttest::SeenRequest& request, const std::string& name) {
    // The form body is looked at first and the query string only if the body lacks the field, so a
    // name present in both yields the body's value.
    for (auto& pair : resttest::DecodeForm(request.body)) {
        if (pair.first == name) {
            return pair.second;
        }
    }
    size_t query = request.target.find('?');
    if (query != std::string::npos) {
        for (auto& pair : resttest::DecodeForm(request.target.substr(query + 1))) {
            if (pair.first == name) {
                return pair.second;
            }
        }
    }
    return "<none>";
}

class RewardDialogsTest : public ClassRewardsFixture {
protected:
    // A teacher's class: the catalogue (7 PNG, 8 JPEG, 9 damaged thumbnail,
    // 10 without thumbnail) and the list file of the lesson.
    void StartTeacher(const std::vector<classtest::Student>& students) {
        Start(1);
        KesClock::SetScaleForTesting(50);
        AttachSender();
        AddUser(kTeacherUid, L"Teacher", 1, 2);
        for (const classtest::Student& s : students) {
            AddUser(s.uid, s.name, 0, 2);
        }
        // Differs from the pupils in the last argument (3, not 2) and must not be offered or
        // counted: the class of one expects no boxes although this user was added.
        AddUser(1099, L"Left", 0, 3);
        WriteFolderFile("a.png", Picture("png"));
        WriteFolderFile("b.jpg", Picture("jpg"));
        std::vector<uint8_t> damaged = Picture("png");
        // Keeps the first third of a valid PNG, so the file exists but its picture cannot be
        // decoded.
        damaged.resize(damaged.size() / 3);
        WriteFolderFile("c.png", damaged);
        WriteFolderFile("a.apng", Picture("apng"));
        AddRecord(7, 1, "a.png", "a.apng");
        // b.apng is not written, so gift 8 has a thumbnail but nothing to play. For gift 10 below,
        // the thumbnail d.png is missing too.
        AddRecord(8, 1, "b.jpg", "b.apng");
        AddRecord(9, 1, "c.png", "c.apng");
        AddRecord(10, 1, "d.png", "d.apng");
        CTeacherExcitationIni* ini = CTeacherExcitationIni::GetInstance();
        // Selects the lesson's list file, so it has to come before the increments.
        ini->InitForLesson(L"LESSON-A");
        ini->Increment(L"7", L"1001");
        ini->Increment(L"7", L"1001");
        ini->Increment(L"9", L"1001");
        // nCount is the student's total and is not raised by the increments above, so it is
        // brought to 2 + 1 = 3 by hand to match gifts 7 and 9.
        for (int i = 0; i < 3; ++i) {
            ini->Increment(L"nCount", L"1001");
        }
    }

    struct TeacherRun {
        std::string title;
        bool sendTitle = false;
        std::vector<std::string> boxes;  // "name uid" of the shown boxes
        AnimationSeen animation;
        uint64_t animationMs = 0;
        // Starts at -1 to differ from the 0 that the tests expect from DoModal.
        INT_PTR result = -1;
    };

    // Opens the dialog for `uid`, checks the boxes, selects the tile (none
    // when -1) and sends; a send that does nothing is followed by a close.
    TeacherRun RunTeacher(int uid, const std::vector<int>& checks, int tile,
                          const std::function<void(CExcitationDlg&)>& look = nullptr) {
        TeacherRun run;
        CExcitationDlg dlg;
        dlg.SetStudentUid(uid);
        // Posted before DoModal and run by its message loop. The captured references stay valid
        // because DoModal does not return until the dialog has ended.
        m_steps->Post([&] {
            run.title = Text(&dlg, L"student_name_title");
            run.sendTitle = Visible(&dlg, L"send_msg_title");
            for (const wchar_t* name : {L"first_student", L"second_student", L"third_student"}) {
                SWindow* box = dlg.FindChildByName(name);
                if (box && box->IsVisible(TRUE)) {
                    run.boxes.push_back(UnicodeToUtf8(box->GetWindowText().c_str()) + " " +
                                        std::to_string(box->GetUserData()));
                }
            }
            // Runs before any box is ticked or anything is sent, so it sees the counts as they
            // were before the award.
            if (look) {
                look(dlg);
            }
            for (int index : checks) {
                const wchar_t* names[] = {L"first_student", L"second_student", L"third_student"};
                EXPECT_TRUE(SUiDriver::Click(&dlg, names[index]));
            }
            if (tile >= 0) {
                EXPECT_TRUE(SUiDriver::SelectTile(&dlg, L"lv_table_tile", tile));
            }
            uint64_t sent = KesClock::NowMs();
            // Queued before the click on purpose. The click does not return while the animation
            // dialog is open, so only a step already waiting in the queue can look at it from
            // inside that dialog's loop.
            m_steps->Post([&] { run.animation = LookAtAnimation(); });
            SUiDriver::Click(&dlg, L"table_msg_send");
            // The time the click took, which includes the whole run of the animation dialog. It is
            // close to 0 when the send did nothing.
            run.animationMs = KesClock::NowMs() - sent;
            // A dialog that is still visible after the click was not closed by sending, so it is
            // closed here; otherwise DoModal would not return.
            if (::IsWindowVisible(dlg.m_hWnd)) {
                m_steps->Post([&] { SUiDriver::Click(&dlg, L"table_btn_close"); });
            }
        });
        run.result = dlg.DoModal(m_window->Window());
        return run;
    }

    // The class reward message that went out, parsed.
    cJSON* SentRewardMessage() {
        // The check records a timeout without stopping, and the search below then ends in nullptr,
        // which the callers test for.
        EXPECT_TRUE(m_sent->WaitFor("excitationmsg"));
        for (const std::string& text : m_sent->Texts()) {
            if (text.find("class_excitation") == std::string::npos) {
                continue;
            }
            cJSON* envelope = cJSON_Parse(text.c_str());
            // The reward is JSON carried as a string inside the envelope, so it is parsed a second
            // time. The envelope can go first, as `inner` is a copy. The caller owns the returned
            // tree and must delete it. With several rewards sent, the first one is returned.
            std::string inner = FindString(envelope, "opParam2");
            cJSON_Delete(envelope);
            return cJSON_Parse(inner.c_str());
        }
        return nullptr;
    }

    // The reward reports the service received, once `count` are there.
    std::vector<resttest::SeenRequest> Reports(size_t count) {
        std::vector<resttest::SeenRequest> found;
        // `seen` is a total over all paths, so other traffic does not end the search early. It
        // gives up at 50 requests or when a wait fails, and the result may then hold fewer than
        // `count` reports.
        for (size_t seen = 1; seen <= 50; ++seen) {
            if (!m_service->WaitRequests(seen)) {
                break;
            }
            // Requests() returns the whole list each time, so reports found in the last round
            // would otherwise be counted twice.
            found.clear();
            for (const resttest::SeenRequest& r : m_service->Requests()) {
                if (r.path == "/incentive/addIncentiveRecord") {
                    found.push_back(r);
                }
            }
            if (found.size() >= count) {
                break;
            }
        }
        return found;
    }
};

}  // namespace

TEST_F(RewardDialogsTest, RewardWithFirstAndThirdCheckedGoesToFileClassServiceAndAnimation) {
    // The comma and quotes in Bo's name test the joined name list and the JSON escaping.
    StartTeacher({{1001, L"Amy"}, {1002, L"Bo, \"B\""}, {1003, L"Cy"}, {1004, L"Di"}});
    struct Tile {
        bool picture;
        bool countShown;
        std::string count;
    };
    std::vector<Tile> tiles;
    int tileCount = -1;
    // Boxes 0 and 2 are Bo and Di, since Amy as the addressed student has no box. Tile 0 is gift
    // 7.
    TeacherRun run = RunTeacher(1001, {0, 2}, 0, [&](CExcitationDlg& dlg) {
        auto* view = dlg.FindChildByName2<STileView>(L"lv_table_tile");
        tileCount = view->GetItemCount();
        for (int i = 0; i < tileCount; ++i) {
            SItemPanel* item = view->GetItemPanel(i);
            auto* icon = item->FindChildByName2<SImageWnd>(L"img_file_icon");
            // A tile counts as having a picture only if it is also drawn with the high quality
            // filter.
            tiles.push_back({icon->GetImage() != nullptr && icon->GetFilterLevel() == kHigh_FilterLevel,
                             Visible(item, L"ExcitationCount") && Visible(item, L"TablePlane"),
                             Text(item, L"ExcitationCount")});
        }
    });
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.title, "Amy|给Ta发送奖励");
    EXPECT_TRUE(run.sendTitle);
    EXPECT_EQ(run.boxes, (std::vector<std::string>{"Bo, \"B\" 1002", "Cy 1003", "Di 1004"}));
    // The record without a thumbnail is not offered; a damaged thumbnail
    // shows no picture but keeps its count; a count of 0 hides its marks.
    ASSERT_EQ(tileCount, 3);
    EXPECT_TRUE(tiles[0].picture);
    EXPECT_TRUE(tiles[0].countShown);
    EXPECT_EQ(tiles[0].count, "2");
    EXPECT_TRUE(tiles[1].picture);
    EXPECT_FALSE(tiles[1].countShown);
    EXPECT_FALSE(tiles[2].picture);
    EXPECT_TRUE(tiles[2].countShown);
    EXPECT_EQ(tiles[2].count, "1");

    auto ini = ReadIni(UnicodeToUtf8(CTeacherExcitationIni::GetInstance()->GetIniPath()));
    // Amy had 2 of gift 7 and a total of 3, so one award gives 3 and 4. Cy's box was not ticked,
    // and no section may be created for that student.
    EXPECT_EQ(ini["1001"]["7"], "3");
    EXPECT_EQ(ini["1001"]["nCount"], "4");
    EXPECT_EQ(ini["1002"]["7"], "1");
    EXPECT_EQ(ini["1002"]["nCount"], "1");
    EXPECT_EQ(ini["1004"]["nCount"], "1");
    EXPECT_EQ(ini.count("1003"), 0u);
    UsIncentiveItem item;
    ASSERT_TRUE(CExcitationAnimationList::GetInstance()->GetStudentAnimation(0, 1001, item));
    // The in-memory list must agree with the file: 3 of gift 7 for Amy.
    EXPECT_EQ(item.rewardCount, 3);

    cJSON* message = SentRewardMessage();
    ASSERT_NE(message, nullptr);
    std::vector<std::string> keys;
    for (cJSON* c = message->child; c; c = c->next) {
        keys.push_back(c->string);
    }
    // Compares the order of the keys as well as their names.
    EXPECT_EQ(keys, (std::vector<std::string>{"MsgType", "ExcitationUid", "GiftID", "type", "data"}));
    EXPECT_EQ(cJSON_GetObjectItem(message, "MsgType")->valueint, 1);
    std::vector<int> uids;
    cJSON* entry = nullptr;
    cJSON_ArrayForEach(entry, cJSON_GetObjectItem(message, "ExcitationUid")) {
        uids.push_back(entry->valueint);
    }
    // The addressed student comes first, then the ticked ones in box order.
    EXPECT_EQ(uids, (std::vector<int>{1001, 1002, 1004}));
    EXPECT_EQ(cJSON_GetObjectItem(message, "GiftID")->valueint, 7);
    EXPECT_EQ(cJSON_GetObjectItem(message, "type")->valueint, 1);
    std::vector<std::pair<int, int>> counts;
    cJSON_ArrayForEach(entry, cJSON_GetObjectItem(message, "data")) {
        counts.push_back({cJSON_GetObjectItem(entry, "uid")->valueint,
                          cJSON_GetObjectItem(entry, "ExcitationNum")->valueint});
    }
    // Unlike ExcitationUid, this lists the whole class, Cy with 0 included. The number is the
    // total over all gifts: Amy has 4 here, although only 3 of gift 7.
    EXPECT_EQ(counts, (std::vector<std::pair<int, int>>{{1001, 4}, {1002, 1}, {1003, 0}, {1004, 1}}));
    cJSON_Delete(message);

    std::vector<resttest::SeenRequest> reports = Reports(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(Field(reports[0], "pkSyllabus"), "LESSON-A");
    EXPECT_EQ(Field(reports[0], "teacherId"), "9000");
    EXPECT_EQ(Field(reports[0], "studentIds"), "1001,1002,1004");
    EXPECT_EQ(Field(reports[0], "incentiveId"), "7");

    ASSERT_TRUE(run.animation.found);
    EXPECT_EQ(run.animation.name, "Amy");
    // Bo's own comma looks the same as the separator, because the names are joined as they are.
    // Amy is shown separately and is not repeated here.
    EXPECT_EQ(run.animation.moreNames, "Bo, \"B\",Di也奖励成功!");
    EXPECT_TRUE(run.animation.moreShown[0] && run.animation.moreShown[1] && run.animation.moreShown[2]);
    EXPECT_TRUE(run.animation.playing);
    EXPECT_TRUE(run.animation.highFilter);
    EXPECT_GE(run.animationMs, 3000u);
    EXPECT_EQ(CClassExcitationData::GetInstance()->GetGiftId(), 7);
}

TEST_F(RewardDialogsTest, FurtherNamesFollowTheCheckedBoxes) {
    StartTeacher({{1001, L"Amy"}, {1002, L"Bo"}, {1003, L"Cy"}, {1004, L"Di"}});
    struct Case {
        std::vector<int> checks;
        // The cases tick the middle box, no box and all boxes, so gaps and the empty list are both
        // covered.
        std::string names;
    } cases[] = {{{1}, "Cy也奖励成功!"}, {{}, ""}, {{0, 1, 2}, "Bo,Cy,Di也奖励成功!"}};
    for (const Case& c : cases) {
        // Tile 1 is gift 8, whose animation file is missing. The names must show regardless, and
        // each pass sends one report, three in all.
        TeacherRun run = RunTeacher(1001, c.checks, 1);
        ASSERT_TRUE(run.animation.found) << c.names;
        EXPECT_EQ(run.animation.moreNames, c.names.empty() ? "" : c.names);
        EXPECT_EQ(run.animation.moreShown[2], !c.names.empty()) << c.names;
        EXPECT_TRUE(run.animation.moreShown[0] == run.animation.moreShown[2]) << c.names;
    }
    // Animation 8 has no animation file: nothing plays, the dialog still ends.
    EXPECT_EQ(Reports(3).size(), 3u);
}

TEST_F(RewardDialogsTest, ClassOfOneAndClassOfSixAndSendWithoutTile) {
    StartTeacher({{1001, L"Amy"}});
    TeacherRun run = RunTeacher(1001, {}, 0);
    // With nobody else in the class there is no one to add, so the heading goes along with the
    // boxes.
    EXPECT_FALSE(run.sendTitle);
    EXPECT_TRUE(run.boxes.empty());
    cJSON* message = SentRewardMessage();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(message, "ExcitationUid")), 1);
    cJSON_Delete(message);
    std::vector<resttest::SeenRequest> reports = Reports(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(Field(reports[0], "studentIds"), "1001");

    // Five others: the first three in list order are offered.
    for (int uid = 1002; uid <= 1006; ++uid) {
        AddUser(uid, L"S" + std::to_wstring(uid), 0, 2);
    }
    // The others are 1001, 1002, 1003, 1005 and 1006. Only three boxes exist, so the last two are
    // not offered, and 1004 is left out as the addressed student.
    run = RunTeacher(1004, {0, 1, 2}, 0);
    EXPECT_EQ(run.boxes, (std::vector<std::string>{"Amy 1001", "S1002 1002", "S1003 1003"}));
    // Waits for both reports and reads the newest. 1004 leads although its uid is the highest,
    // because the addressed student comes before the ticked ones.
    EXPECT_EQ(Field(Reports(2).back(), "studentIds"), "1004,1001,1002,1003");

    // No tile selected: sending does nothing and the dialog stays until closed.
    ASSERT_TRUE(m_sent->WaitFor("class_excitation", 2));
    // Read only after both earlier rewards are known to be out, so a late one cannot be mistaken
    // for a message from the run below.
    size_t sentBefore = m_sent->Texts().size();
    // Tile -1 makes RunTeacher select nothing and then close the dialog itself, which is why the
    // result is still 0.
    run = RunTeacher(1001, {}, -1);
    EXPECT_EQ(run.result, 0);
    EXPECT_FALSE(run.animation.found);
    EXPECT_EQ(m_sent->Texts().size(), sentBefore);
}

TEST_F(RewardDialogsTest, AnimationDialogShowsOwnNameOnStudentSideAndClosesAfterThreeSeconds) {
    Start(0);
    KesClock::SetScaleForTesting(10);
    AddUser(kTeacherOfStudent, L"Teacher", 1, 2);
    AddUser(kOwnUid, L"Ann", 0, 2);
    WriteFolderFile("a.apng", Picture("apng"));
    AddRecord(7, 1, "a.png", "a.apng");

    struct Case {
        int teacherSide;
        int giftId;
        std::string expectedName;
        // The student side shows the user's own name, "Ann", and not the "Zed" it is given; the
        // teacher side shows "Zed". Gift 42 has no record, so nothing plays, yet the dialog must
        // still last its three seconds.
        bool playing;
    } cases[] = {{0, 7, "Ann", true}, {1, 7, "Zed", true}, {1, 42, "Zed", false}};
    for (const Case& c : cases) {
        CClassExcitationData::GetInstance()->SetGiftId(c.giftId);
        CExcitationAnimationDlg dlg;
        dlg.SetTeacherSide(c.teacherSide);
        dlg.SetExcitationName(L"Zed");
        // The student side is given further names on purpose, to show that it does not display
        // them; the teacher side gets none, so all cases expect them hidden.
        dlg.SetMoreNames(c.teacherSide ? L"" : L"Yan也奖励成功!");
        AnimationSeen early, late;
        // Queued before DoModal, so it runs as soon as the dialog's loop starts. The second look
        // comes halfway through the three seconds.
        m_steps->Post([&] { early = LookAtAnimation(); });
        // Still playing just before the end.
        m_steps->After(1500, [&] { late = LookAtAnimation(); });
        uint64_t start = KesClock::NowMs();
        EXPECT_EQ(dlg.DoModal(m_window->Window()), 0);
        uint64_t took = KesClock::NowMs() - start;
        // Only a lower bound, as a busy machine may close the dialog later.
        EXPECT_GE(took, 3000u);
        ASSERT_TRUE(early.found);
        EXPECT_EQ(early.name, c.expectedName);
        EXPECT_FALSE(early.moreShown[0] || early.moreShown[1] || early.moreShown[2]);
        EXPECT_EQ(early.playing, c.playing);
        ASSERT_TRUE(late.found);
        EXPECT_EQ(late.playing, c.playing);
    }
}

// The list file is the user's to edit: a count already at the top of an int
// stays there on the next award instead of wrapping.
TEST_F(RewardDialogsTest, AnAwardOnACountAtTheTopKeepsTheTop) {
    Start(1);
    CTeacherExcitationIni* ini = CTeacherExcitationIni::GetInstance();
    ini->InitForLesson(L"LESSON-TOP");
    // Written directly through the helper, as a user's edit would be, with the key before the
    // value and the section last.
    ASSERT_TRUE(CIniHelper::WriteString(ini->GetIniPath(), L"nCount", L"2147483647", L"1001"));
    // One below the top, so the first of the two awards reaches 2147483647 and the second has to
    // leave it there. nCount starts at the top and must not move at all.
    ASSERT_TRUE(CIniHelper::WriteString(ini->GetIniPath(), L"7", L"2147483646", L"1001"));
    ini->Increment(L"nCount", L"1001");
    ini->Increment(L"7", L"1001");
    ini->Increment(L"7", L"1001");
    auto read = ReadIni(UnicodeToUtf8(ini->GetIniPath()));
    EXPECT_EQ(read["1001"]["nCount"], "2147483647");
    EXPECT_EQ(read["1001"]["7"], "2147483647");
    // Reads the value through the class as well, since the file's text alone would not show how it
    // is turned back into an int.
    EXPECT_EQ(ini->GetInt(L"nCount", L"1001"), 2147483647);
}
