// A whole lesson on this machine: the lesson service, a private broker and
// KestrinLive for the teacher and two students as processes of their own,
// with the real browser engine. The teacher's courseware page turns the
// slides through the page bridge; everything is asserted from the clients'
// logs and the pages' own log lines (which the service prints):
//   - everybody enters and sees the others join (media and signalling);
//   - the teacher starts the class: his camera comes on for everybody and
//     his machine's recorder starts;
//   - the teacher's commands reach every student in order, each once, and
//     switch the students' pages; the reward on a slide plays its animation
//     for the student it names;
//   - a student who comes late gets the teacher's slides back;
//   - the broker restarts in the middle: everybody reconnects and the
//     lesson goes on;
//   - a student who minimises his window draws no video while it is
//     minimised, though frames keep coming, and draws again when he
//     restores it;
//   - a teacher's classroom command forged by a student's account is
//     refused by the broker (under the teacher's name) and by the other
//     clients (under his own) and changes no view;
//   - closing ends every process with its exit code and leaves nothing
//     behind.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CClient.h"
#include "CefTestLoop.h"
#include "CLessonPictures.h"
#include "CLessonRun.h"
#include "CStudentMachine.h"
#include "CTempFolder.h"
#include "TestFiles.h"
#include "RtcNetNames.h"

namespace {

using kestest::CLessonPictures;
using kestest::CLessonRun;
using kestest::CProgramRun;
using kestest::ScreenPicture;

const uint32_t kTeacher = 20001;
const uint32_t kStudent1 = 20002;

// The message id of a classroom text in a log line, "" when none.
std::string MessageId(const std::string& text) {
    const std::string key = "\"msgID\":\"";
    size_t at = text.find(key);
    if (at == std::string::npos) {
        return std::string();
    }
    at += key.size();
    return text.substr(at, text.find('"', at) - at);
}

// The ids the teacher sent, in order.
std::vector<std::string> SentIds(CProgramRun& teacher) {
    std::vector<std::string> ids;
    for (const std::string& line : teacher.Messages("CLoginLogic::_SendMsgThread[")) {
        ids.push_back(MessageId(line));
    }
    return ids;
}

// The ids a client handled, in order.
std::vector<std::string> HandledIds(CProgramRun& client) {
    std::vector<std::string> ids;
    const std::string key = "DealMsg( msgId = ";
    for (const std::string& line : client.Messages(key)) {
        if (line.rfind(key, 0) == 0) {
            ids.push_back(line.substr(key.size(), line.find(')') - key.size()));
        }
    }
    return ids;
}

// The processes whose parent is this one (orphans of our children come here
// too: this process is their subreaper).
std::set<pid_t> Children() {
    std::set<pid_t> children;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) {
        return children;
    }
    while (dirent* entry = readdir(proc)) {
        pid_t pid = static_cast<pid_t>(atoi(entry->d_name));
        if (pid <= 0) {
            continue;
        }
        std::string text = kestest::ReadProcFile("/proc/" + std::string(entry->d_name) + "/stat");
        size_t close = text.rfind(')');
        int parent = 0;
        char state = 0;
        if (close != std::string::npos && sscanf(text.c_str() + close + 1, " %c %d", &state, &parent) == 2 &&
            parent == getpid()) {
            if (state == 'Z') {
                waitpid(pid, nullptr, WNOHANG);
            } else {
                children.insert(pid);
            }
        }
    }
    closedir(proc);
    return children;
}

// The one error this lesson causes on purpose: the forged command refused
// by the others' clients. The broker's restart is a network failure that
// the clients ride out, and a failed download of a reward picture, a page or
// a configuration is a fault.
bool ErrorOfTheForgery(const std::string& message) {
    return message == "CLoginLogic::ReadOpMessage refused whiteBoard from 20002 (not the teacher)";
}

const char* const kRoles[] = {"teacher", "student1", "student2"};
// The wide display that the clients share (main starts it).
int g_lessonDisplay = -1;

// Where the run's pictures are kept (in the build folder, so that they stay).
std::string PictureFolder() {
    const std::string folder = std::string(KES_BINARY_DIR) + "/lesson-pictures";
    mkdir(folder.c_str(), 0755);
    return folder;
}

// Saves the clients' parts of the screen as <moment>-<role>.png.
void SavePictures(const std::string& moment, const std::vector<ScreenPicture>& parts) {
    for (int part = 0; part < 3; ++part) {
        const std::string path = PictureFolder() + "/" + moment + "-" + kRoles[part] + ".png";
        EXPECT_TRUE(CLessonPictures::SavePng(parts[part], path) &&
                    CLessonPictures::ReadablePng(path, CLessonPictures::kPartWidth, CLessonPictures::kHeight))
            << path;
    }
}

// Takes every client's part of the screen until `done` holds for the parts
// taken (a bounded number of looks, 30 s at most), and saves them as
// <moment>-<role>.png. The parts of the last look.
std::vector<ScreenPicture> TakePictures(const std::string& moment,
                                        const std::function<bool(const std::vector<ScreenPicture>&)>& done) {
    std::vector<ScreenPicture> parts(3);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
        for (int part = 0; part < 3; ++part) {
            CLessonPictures::Take(part, &parts[part]);
        }
    } while (!done(parts) && std::chrono::steady_clock::now() < end);
    SavePictures(moment, parts);
    return parts;
}

// The slide number that student 1's slides page shows: the pips under its
// number in the block of its fixed colour (-1 when no block shows).
int SlidePips(const ScreenPicture& part) {
    auto near = [](uint32_t pixel, uint32_t want) {
        for (int shift = 0; shift < 24; shift += 8) {
            if (std::abs(int((pixel >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 24) {
                return false;
            }
        }
        return true;
    };
    int left = part.width, top = part.height, right = -1, bottom = -1;
    for (int y = 50; y < part.height; ++y) {
        for (int x = 0; x < part.width - 260; ++x) {
            if (near(part.At(x, y), 0x2060C0)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    }
    if (right - left < 100 || bottom - top < 100) {
        return -1;
    }
    const int row = top + 131;
    int pips = 0;
    bool inPip = false;
    for (int x = left; x <= right; ++x) {
        const bool white = near(part.At(x, row), 0xFFFFFF);
        pips += white && !inPip ? 1 : 0;
        inPip = white;
    }
    return pips;
}

// What a client's render target logged of its counts.
struct DrawnCounts {
    unsigned long long drawn = 0;
    unsigned long long received = 0;
};

// "video: window <w> ... (<drawn> of <received> frames drawn)" or "video:
// window <w> drew <drawn> of <received> frames": the window and its counts.
bool ParseCounts(const std::string& message, std::string* window, DrawnCounts* counts) {
    const std::string key = "video: window ";
    size_t at = message.find(key);
    if (at == std::string::npos) {
        return false;
    }
    at += key.size();
    const size_t end = message.find(' ', at);
    const size_t of = message.find(" of ", end);
    if (end == std::string::npos || of == std::string::npos) {
        return false;
    }
    *window = message.substr(at, end - at);
    const size_t start = message.find_last_of(" (", of - 1) + 1;
    return sscanf(message.c_str() + start, "%llu of %llu", &counts->drawn, &counts->received) == 2;
}

// The counts of the client's lines that hold `what`, from its `from`-th such
// line on, by window (the last line of each).
std::map<std::string, DrawnCounts> TargetCounts(CProgramRun& client, const std::string& what, size_t from) {
    std::map<std::string, DrawnCounts> byWindow;
    const std::vector<std::string> lines = client.Messages(what);
    for (size_t k = from; k < lines.size(); ++k) {
        std::string window;
        DrawnCounts counts;
        if (ParseCounts(lines[k], &window, &counts)) {
            byWindow[window] = counts;
        }
    }
    return byWindow;
}

const char kStopsDrawing[] = "stops drawing, hidden or minimised";
const char kDrawsAgain[] = " draws again (";

// The video column: the right part of a client's window.
std::map<uint32_t, int> ColumnCodes(const ScreenPicture& part) {
    return CLessonPictures::ReadScreenCodes(part, part.width - 260, part.width);
}

// The pixels of the medal's award animation in the rows [top, bottom) of the
// video column: its magenta, which nothing else on the lesson's screens
// draws (the frames around the tiles are blue or gold, the medal's icon is
// gold).
int MedalPixels(const ScreenPicture& tile) {
    int count = 0;
    for (uint32_t pixel : tile.rgb) {
        const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        count += std::abs(r - 0xE6) <= 24 && std::abs(g - 0x28) <= 24 && std::abs(b - 0xC8) <= 24 ? 1 : 0;
    }
    return count;
}

// The medal's award picture as the lesson service serves it; the client
// plays the copy it downloaded.
const char kMedalPicture[] = KES_SOURCE_DIR "/res/Resources/Images/medal_first_lesson.png";
// What a tile's (and the gift dialog's) player logs when it starts an
// animation, the local picture after " -> ".
const char kAwardStart[] = "pAnimatePlayer->PlayAPNGFile(";

bool SameBytes(const std::string& a, const std::string& b) {
    std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
    const std::string x((std::istreambuf_iterator<char>(first)), std::istreambuf_iterator<char>());
    const std::string y((std::istreambuf_iterator<char>(second)), std::istreambuf_iterator<char>());
    return !x.empty() && x == y;
}

// The looks at the screens while student 1's medal award plays. The award
// lasts 3 s and comes while the lesson goes on (the broker restarts, a
// student comes late), so a thread of its own waits for the moment his
// client starts playing the medal's picture and then looks at once: until
// the medal shows over his tile and has gone again (the looks end early).
class CAwardLooks {
public:
    static constexpr int kShown = 2000;  // the badge at its smallest is far more
    static constexpr int kGone = 50;

    CAwardLooks(CProgramRun& client, int top, int bottom)
        : m_client(client), m_top(top), m_bottom(bottom), m_thread([this] { _Run(); }) {}
    ~CAwardLooks() {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stop = true;
        }
        m_stopped.notify_all();
        Join();
    }
    void Join() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    // After Join: whether the award started, the most medal pixels seen over
    // the tile and the parts of that look.
    bool Started() const { return m_started; }
    int Medal() const { return m_medal; }
    const std::vector<ScreenPicture>& Parts() const { return m_parts; }

private:
    void _Run() {
        // The other animations this client plays (the frame put on, a gift)
        // log the same words: the award is the line that names the medal's
        // picture.
        size_t seen = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(4);
        while (!m_started && !m_stop && std::chrono::steady_clock::now() < until) {
            if (!m_client.WaitFor(kAwardStart, static_cast<int>(seen) + 1, std::chrono::seconds(1))) {
                continue;
            }
            const std::vector<std::string> lines = m_client.Messages(kAwardStart);
            for (; seen < lines.size() && !m_started; ++seen) {
                const size_t at = lines[seen].rfind(" -> ");
                m_started = at != std::string::npos && SameBytes(lines[seen].substr(at + 4), kMedalPicture);
            }
        }
        if (!m_started) {
            return;
        }
        // It plays for 3 s, 5 s at most on a slow machine: looks for 15 s,
        // at student 1's tile only, a few times a frame (a frame lasts
        // 100 ms). Looks one after the other would keep a processor and the
        // display busy, and on a machine of two processors hold up the very
        // drawing they look for. The whole parts are taken beside the best
        // look.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        m_parts.assign(3, ScreenPicture());
        ScreenPicture tile;
        while (!m_stop && !m_gone && std::chrono::steady_clock::now() < end) {
            CLessonPictures::TakeRegion(1, CLessonPictures::kPartWidth - kTileWidth, m_top, kTileWidth,
                                        m_bottom - m_top, &tile);
            const int medal = MedalPixels(tile);
            if (medal > m_medal || m_parts[1].rgb.empty()) {
                m_medal = medal;
                CLessonPictures::Take(1, &m_parts[1]);
                if (medal >= kShown && m_parts[0].rgb.empty()) {
                    CLessonPictures::Take(0, &m_parts[0]);
                    CLessonPictures::Take(2, &m_parts[2]);
                }
            }
            m_gone = m_medal >= kShown && medal <= kGone;
            std::unique_lock<std::mutex> lock(m_lock);
            m_stopped.wait_for(lock, kLookPeriod, [this] { return m_stop.load(); });
        }
        for (int part : {0, 2}) {
            if (m_parts[part].rgb.empty()) {
                CLessonPictures::Take(part, &m_parts[part]);
            }
        }
    }

    static constexpr int kTileWidth = 260;
    static constexpr std::chrono::milliseconds kLookPeriod{30};

    CProgramRun& m_client;
    const int m_top;
    const int m_bottom;
    std::mutex m_lock;
    std::condition_variable m_stopped;
    std::atomic<bool> m_stop{false};  // set under m_lock, so that a look waiting on it wakes
    bool m_started = false;
    int m_medal = 0;
    bool m_gone = false;
    std::vector<ScreenPicture> m_parts;
    std::thread m_thread;  // last: it uses the members above
};

class LessonRunTest : public ::testing::Test {
protected:
    // Where the lesson is, with the time since the start: a slow run shows
    // which step took the time.
    void Step(const char* what) {
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        printf("[lesson] +%.1f s: %s\n", seconds, what);
        fflush(stdout);
    }
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();

    static void SetUpTestSuite() {
        // Whatever the clients leave behind is handed to this process.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
    }

    void ExpectHandledInOrderOnce(CProgramRun& student, const std::vector<std::string>& sent) {
        SCOPED_TRACE(student.Name());
        std::vector<std::string> handled = HandledIds(student);
        std::vector<std::string> fromTeacher;
        for (const std::string& id : handled) {
            if (std::find(sent.begin(), sent.end(), id) != sent.end()) {
                fromTeacher.push_back(id);
            }
        }
        std::set<std::string> unique(fromTeacher.begin(), fromTeacher.end());
        EXPECT_EQ(unique.size(), fromTeacher.size()) << "a teacher's message was handled twice";
        // In the teacher's order.
        std::vector<size_t> positions;
        for (const std::string& id : fromTeacher) {
            positions.push_back(static_cast<size_t>(std::find(sent.begin(), sent.end(), id) - sent.begin()));
        }
        EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    }
};

TEST_F(LessonRunTest, TeacherAndTwoStudentsThroughTheBrokerTheServiceAndTheCourseware) {
    kestest::LessonRunOptions options;
    // The courseware's first slide 6 s after its page loads, then a step
    // every 2.5 s: slide 4 comes 22.5 s after slide 3, after the broker's
    // restart and the late student's entry.
    options.pageQuery = "delayMs=6000&stepMs=2500";
    // Side by side on the test's display, each camera showing its role.
    for (int part = 0; part < 3; ++part) {
        options.clientEnv[kRoles[part]].push_back(
            CLessonPictures::FactsEnv(PictureFolder(), part, 3, kRoles[part]));
    }
    // The people at the keyboards: the teacher starts the class once
    // everybody is in, student 2 minimises his window for a while. The test
    // tells them when, by the files their steps wait for.
    kestest::CTempFolder people("kes-lesson-people");
    const std::string classStart = people.File("class-start");
    const std::string minimise = people.File("minimise");
    const std::string restore = people.File("restore");
    const std::string teacherScript =
        people.Write("teacher.json", R"({"program": "KestrinLive", "steps": [{"window": "XML_LIVECONTROLWND",
        "control": "btn_classStart", "action": "click", "whenFile": ")" +
                                         classStart + R"(", "timeout": 600000}]})");
    const std::string studentScript = people.Write("student2.json", R"({"program": "KestrinLive", "steps": [
        {"window": "XML_LIVEWND", "control": "btn_min", "action": "click", "whenFile": ")" +
                                                                        minimise + R"(", "timeout": 600000},
        {"window": "XML_LIVEWND", "action": "restore", "whenFile": ")" + restore +
                                                                        R"(", "timeout": 600000}]})");
    // The teacher's machine has the recorder that starting the class starts;
    // it reports to his live window.
    options.recorder["teacher"] = KES_FAKE_RECORDER;
    options.clientEnv["teacher"].insert(
        options.clientEnv["teacher"].end(),
        {"KES_UI_SCRIPT=" + teacherScript, "KES_FIXTURE_OBSERVER=live", "KES_FAKE_RECORDER_TRAY=1"});
    options.clientEnv["student2"].push_back("KES_UI_SCRIPT=" + studentScript);
    // A recorder of another run on the same computer when the class starts:
    // the teacher's client does not take it for his machine's. (Only that
    // long: to a client of unmarked names the stand-in is a recorder.)
    kestest::CProgramRun elsewhere("elsewhere");
    const std::string elsewhereRecorder = people.File("elsewhere/obs32");
    std::filesystem::create_directories(people.File("elsewhere"));
    ASSERT_TRUE(kestest::CStudentMachine::PlaceFile("/bin/sleep", elsewhereRecorder));
    ASSERT_TRUE(elsewhere.Start(elsewhereRecorder, {"3600"}, {}));
    CLessonRun run(options);
    ASSERT_TRUE(run.Start()) << run.Error();

    Step("service and broker up");
    CProgramRun* teacher = run.StartClient("teacher");
    CProgramRun* student1 = run.StartClient("student1");
    ASSERT_NE(nullptr, teacher) << run.Error();
    ASSERT_NE(nullptr, student1);

    // Everybody enters and sees the others: media and signalling.
    ASSERT_TRUE(teacher->WaitFor("CLiveDlg::OnEIDJoinChannelSuccess(20001)")) << teacher->Lines().AllText();
    ASSERT_TRUE(student1->WaitFor("CLiveDlg::OnEIDJoinChannelSuccess(20002)")) << student1->Lines().AllText();
    ASSERT_TRUE(teacher->WaitFor("CLiveDlg::OnEIDUserJoined(20002)"));
    ASSERT_TRUE(student1->WaitFor("CLiveDlg::OnEIDUserJoined(20001)"));
    ASSERT_TRUE(teacher->WaitFor("CSignalMsgMgr::onSignalChannelJoined("));
    ASSERT_TRUE(student1->WaitFor("CSignalMsgMgr::onSignalChannelJoined("));

    // Everybody is in: the teacher starts the class. His entry switched his
    // camera and microphone off; starting the class switches them on again
    // and starts his machine's recorder (whose reports to his live window
    // are refused unless they come from it: the end finds no error).
    Step("everybody in; the teacher starts the class");
    people.Write("class-start", "");
    ASSERT_TRUE(teacher->WaitFor("user: step 1 clicks \"btn_classStart\"")) << teacher->Lines().AllText();
    ASSERT_TRUE(teacher->WaitFor("CLiveControlDlg::OnClassStart"));
    EXPECT_TRUE(teacher->WaitFor("CRecordHelper::CallObsProcess OK")) << teacher->Lines().AllText();
    EXPECT_EQ(1u, run.Recorders().size());
    EXPECT_EQ(CProgramRun::kStillRunning, elsewhere.WaitExit(std::chrono::milliseconds(0)));
    elsewhere.Kill();
    // On the screen: the teacher's column shows his own preview and student
    // 1's camera, student 1's the teacher's camera, each told by the code its
    // picture carries.
    ASSERT_TRUE(teacher->WaitFor("CLiveDlg::OnFirstRemoteVideoFrame(20002)"));
    std::vector<ScreenPicture> everybodyIn =
        TakePictures("everybody-in", [](const std::vector<ScreenPicture>& parts) {
            const std::map<uint32_t, int> codes = ColumnCodes(parts[0]);
            return codes.count(kStudent1) != 0 && codes.count(kTeacher) != 0 &&
                   ColumnCodes(parts[1]).count(kTeacher) != 0;
        });
    {
        const std::map<uint32_t, int> codes = ColumnCodes(everybodyIn[0]);
        EXPECT_EQ(1u, codes.count(kStudent1)) << "student 1's tile in the teacher's window";
        EXPECT_EQ(1u, codes.count(kTeacher)) << "the teacher's own preview in his window";
        EXPECT_EQ(1u, ColumnCodes(everybodyIn[1]).count(kTeacher))
            << "the teacher's tile in student 1's window";
    }
    // The courseware turns to slides 2 and 3; the student's page follows.
    ASSERT_TRUE(run.WaitService("page teacher/courseware: courseware loaded", 1, 90));
    for (int page : {2, 3}) {
        std::string control = "controlPage {\"page\":" + std::to_string(page) + "}";
        ASSERT_TRUE(run.WaitService("page student1/slides: " + control, 1, 60)) << page;
        // The client logs the call before the page has it, but its output
        // and the service's are read apart: on a busy machine its line may
        // be read later.
        const std::string call = "CLiveDlg::ControlPage({\"page\":" + std::to_string(page) + "})";
        EXPECT_TRUE(student1->WaitFor(call, 1, std::chrono::seconds(30))) << page;
        EXPECT_EQ(1, student1->Count(call)) << page;
    }
    // On student 1's screen his slides area shows slide 3.
    std::vector<ScreenPicture> slide3 = TakePictures(
        "slide-3", [](const std::vector<ScreenPicture>& parts) { return SlidePips(parts[1]) == 3; });
    EXPECT_EQ(3, SlidePips(slide3[1]));
    // Where student 1's own camera shows in his window: the rows of his tile
    // (about 130), from the code of a picture where no animation covers it,
    // which the camera draws at 62% of its height (the whole column when
    // none could be read).
    int ownTileTop = 0, ownTileBottom = CLessonPictures::kHeight;
    for (const ScreenPicture* picture : {&slide3[1], &everybodyIn[1]}) {
        const std::map<uint32_t, int> ownColumn = ColumnCodes(*picture);
        if (ownColumn.count(kStudent1) != 0) {
            ownTileTop = ownColumn.at(kStudent1) - 85;
            ownTileBottom = ownColumn.at(kStudent1) + 52;
            break;
        }
    }
    ASSERT_GE(SentIds(*teacher).size(), 3u);
    // The courseware's reward comes before slide 4, in the middle of what
    // follows: the looks at it start now.
    CAwardLooks award(*student1, ownTileTop, ownTileBottom);

    // The broker restarts in the middle of the lesson: every client
    // connects again, media and signalling.
    Step("slides 2 and 3 followed; the broker restarts");
    const char* const kBack[] = {"CSingleCallBack::onReconnected", "CLiveDlg::OnEIDRejoinChannelSuccess("};
    int before[2][2];
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            before[i][j] = (i == 0 ? teacher : student1)->Count(kBack[j]);
        }
    }
    ASSERT_TRUE(run.Broker().Restart());
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            CProgramRun* client = i == 0 ? teacher : student1;
            EXPECT_TRUE(client->WaitFor(kBack[j], before[i][j] + 1)) << client->Name() << ": " << kBack[j];
        }
    }

    // A student who comes late, after the teacher's first commands: the
    // teacher brings him to the slides.
    Step("everybody is back; a student comes late");
    CProgramRun* student2 = run.StartClient("student2");
    ASSERT_NE(nullptr, student2);
    ASSERT_TRUE(student2->WaitFor("CLiveDlg::OnEIDUserJoined(20001)"));
    ASSERT_TRUE(teacher->WaitFor("CLiveDlg::OnEIDUserJoined(20003)"));
    ASSERT_TRUE(student2->WaitFor("OnMutexCommand(id[1])")) << student2->Lines().AllText();
    ASSERT_TRUE(run.WaitService("page student2/slides: loaded for student2", 1, 60));

    // The lesson goes on with student 2's window minimised: each of his video
    // tiles stops drawing (the log tells its counts); slide 4 reaches both
    // students all the same.
    Step("the late student is on the slides and minimises his window");
    const size_t stopsBefore = student2->Messages(kStopsDrawing).size();
    people.Write("minimise", "");
    ASSERT_TRUE(student2->WaitFor("user: step 1 clicks \"btn_min\"")) << student2->Lines().AllText();
    ASSERT_TRUE(student2->WaitFor(kStopsDrawing, static_cast<int>(stopsBefore) + 2))
        << student2->Lines().AllText();

    // The courseware's reward for student 1 has come meanwhile (or comes
    // now): from the moment his client starts playing the medal's award, its
    // badge covers his tile, the camera showing around it.
    award.Join();
    EXPECT_TRUE(award.Started()) << "student 1's client played no medal award\n"
                                 << student1->Lines().AllText();
    if (award.Started()) {
        SavePictures("reward", award.Parts());
    }
    EXPECT_GE(award.Medal(), CAwardLooks::kShown) << "the medal over student 1's tile";
    Step("the reward played");
    std::string slide4 = "controlPage {\"page\":4}";
    ASSERT_TRUE(run.WaitService("page student1/slides: " + slide4, 1, 90)) << student1->Lines().AllText();
    ASSERT_TRUE(run.WaitService("page student2/slides: " + slide4, 1, 30)) << student2->Lines().AllText();

    // The courseware's reward slide names student 1: his page hands the
    // lesson's award to his client, which fetches it and plays its
    // animation; the other student's page leaves it.
    EXPECT_TRUE(student1->WaitFor("CLiveDlg::OnWebNotifyExcitationMsg -> accountMedalId = 501"))
        << student1->Lines().AllText();
    EXPECT_EQ(0, student2->Count("CLiveDlg::OnWebNotifyExcitationMsg"));

    Step("slide 4 followed");
    // Student 1's signalling account (its password is the token the
    // service handed him) forges the teacher's "open the whiteboard": under
    // the teacher's name the broker refuses it; under his own the others'
    // clients refuse it, and nobody's view changes.
    KesRtcNet::Account forger;
    std::string forgerPassword;
    for (const auto& account : run.Accounts()) {
        KesRtcNet::Account parsed;
        if (KesRtcNet::Account::FromUserName(account.first, parsed) &&
            parsed.service == KesRtcNet::kServiceAgoraSignal && parsed.account == std::to_string(kStudent1)) {
            forger = parsed;
            forgerPassword = account.second;
        }
    }
    ASSERT_FALSE(forgerPassword.empty());
    KesRtcNet::Account teacherAccount{KesRtcNet::kServiceAgoraSignal, forger.app, std::to_string(kTeacher)};
    std::string room;
    for (const std::string& line : teacher->Messages("CSignalMsgMgr::onSignalChannelJoined(")) {
        size_t at = line.find("channelId=[");
        if (at != std::string::npos) {
            at += 11;
            room = line.substr(at, line.find(']', at) - at);
        }
    }
    ASSERT_FALSE(room.empty());
    const std::string forged =
        "{\"opVersion\":1,\"platform\":\"win32\",\"opClientVersion\":\"1.0.0\",\"msgID\":\"FORGED-1\","
        "\"opType1\":\"whiteBoard\",\"opParam1\":{\"opType2\":\"open\"}}";
    CProgramRun* others[] = {teacher, student2};
    int commandsBefore[2] = {teacher->Count("_ExcuteCmd("), student2->Count("_ExcuteCmd(")};
    {
        KesRtcNet::ClientConfig config;
        config.userName = forger.UserName();
        config.password = forgerPassword;
        config.address = run.Broker().Address();
        KesRtcNet::CClient client(config, nullptr);
        ASSERT_TRUE(client.Open());
        ASSERT_TRUE(client.WaitConnected(10000));
        EXPECT_EQ(135, client.Publish(KesRtcNet::RoomTopic(forger, room, 'm', teacherAccount.UserName()),
                                      forged, false));
        int own = client.Publish(KesRtcNet::RoomTopic(forger, room, 'm', forger.UserName()), forged, false);
        EXPECT_TRUE(own >= 0 && own < 128) << own;
        client.Close();
    }
    for (CProgramRun* other : others) {
        EXPECT_TRUE(
            other->WaitFor("CLoginLogic::ReadOpMessage refused whiteBoard from 20002 (not the teacher)"))
            << other->Name();
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(commandsBefore[i], others[i]->Count("_ExcuteCmd(")) << others[i]->Name();
    }
    for (CProgramRun* client : {teacher, student1, student2}) {
        EXPECT_EQ(0, client->Count("DealMsg( msgId = FORGED-1)")) << client->Name();
    }

    Step("forgeries refused; student 2 restores his window");
    // While his window was minimised, frames kept coming to his tiles and
    // none was drawn; restored, they draw again.
    const std::map<std::string, DrawnCounts> stopped = TargetCounts(*student2, kStopsDrawing, stopsBefore);
    ASSERT_GE(stopped.size(), 2u);
    const size_t againBefore = student2->Messages(kDrawsAgain).size();
    people.Write("restore", "");
    ASSERT_TRUE(student2->WaitFor("user: step 2 restores \"XML_LIVEWND\"")) << student2->Lines().AllText();
    ASSERT_TRUE(student2->WaitFor(kDrawsAgain, static_cast<int>(againBefore + stopped.size())))
        << student2->Lines().AllText();
    const std::map<std::string, DrawnCounts> again = TargetCounts(*student2, kDrawsAgain, againBefore);
    for (const auto& tile : stopped) {
        SCOPED_TRACE(tile.first);
        ASSERT_EQ(1u, again.count(tile.first));
        const DrawnCounts& back = again.at(tile.first);
        EXPECT_EQ(tile.second.drawn, back.drawn) << "drawn while minimised";
        // Slide 4 and the reward took seconds: frames kept coming (beyond the
        // two that told the change).
        EXPECT_GE(back.received, tile.second.received + 10) << "frames came while minimised";
        // A later count of the window's: it draws again.
        EXPECT_TRUE(student2->Lines().WaitForMatch(
            [&](const std::string& line) {
                const std::string message = kestest::LogMessage(line);
                std::string window;
                DrawnCounts counts;
                return message.find(" drew ") != std::string::npos &&
                       ParseCounts(message, &window, &counts) && window == tile.first &&
                       counts.drawn > back.drawn;
            },
            1, 30));
    }

    // The courseware ends; then everybody closes.
    ASSERT_TRUE(run.WaitService("page teacher/courseware: courseware ended", 1, 60));
    std::vector<std::string> sent = SentIds(*teacher);
    for (CProgramRun* student : {student1, student2}) {
        ExpectHandledInOrderOnce(*student, sent);
        EXPECT_EQ(1, student->Count("CLiveDlg::ControlPage({\"page\":4})")) << student->Name();
    }

    TakePictures("end", [](const std::vector<ScreenPicture>&) { return true; });
    Step("courseware ended, closing");
    for (CProgramRun* client : {teacher, student1, student2}) {
        client->Signal(SIGTERM);
    }
    for (CProgramRun* client : {teacher, student1, student2}) {
        SCOPED_TRACE(client->Name());
        EXPECT_EQ(1, client->WaitExit(std::chrono::seconds(120)));
        EXPECT_TRUE(client->WaitFor("main::leave", 1, std::chrono::seconds(1)));
        // The scripted users (the teacher's, student 2's) read their windows
        // before each step: no resource name stood where a text belongs.
        EXPECT_EQ(0, client->Count("user: sees a resource name"));
        // Nothing but the forgery goes amiss in this lesson.
        for (const std::string& line : client->Lines().Lines()) {
            if (line.find(" ERROR ") != std::string::npos) {
                EXPECT_TRUE(ErrorOfTheForgery(kestest::LogMessage(line))) << line;
            }
        }
    }
    Step("every client ended");
    // The recorder outlives the live client; the teacher's main client would
    // end it after the lesson, here the test does, as closing its window.
    EXPECT_TRUE(run.EndRecorders());
    // Nothing of the clients is left: their browser processes end with them
    // (bounded; what is still there then is a failure, and is killed).
    for (pid_t child : Children()) {
        std::string name = kestest::ReadProcFile("/proc/" + std::to_string(child) + "/comm");
        // The broker, the service and this program's own display stay.
        if (child == run.Broker().Pid() || name.find("kes_lesson") == 0 ||
            child == KesCefTesting::OwnDisplayPid() || child == g_lessonDisplay) {
            continue;
        }
        int handle = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
        pollfd ended{handle, POLLIN, 0};
        if (handle >= 0 && poll(&ended, 1, 15000) == 1) {
            waitpid(child, nullptr, 0);
        } else {
            ADD_FAILURE() << "left behind: pid " << child << " (" << name << ")";
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        if (handle >= 0) {
            close(handle);
        }
    }
}

// The same lesson on the other SDKs: ZEGO media and both NetEase IM channels
// (the chat room and the team) in place of Agora's.
TEST_F(LessonRunTest, ZegoMediaAndBothNetEaseChannelsCarryTheLesson) {
    kestest::LessonRunOptions options;
    options.pageQuery = "delayMs=6000&stepMs=2500";
    options.serviceArgs = {"--rtc", "zego", "--signal", "nim-room,nim-team"};
    CLessonRun run(options);
    ASSERT_TRUE(run.Start()) << run.Error();

    Step("service and broker up");
    CProgramRun* teacher = run.StartClient("teacher");
    CProgramRun* student1 = run.StartClient("student1");
    ASSERT_NE(nullptr, teacher);
    ASSERT_NE(nullptr, student1);
    ASSERT_TRUE(teacher->WaitFor("CLiveDlg::OnEIDJoinChannelSuccess(20001)")) << teacher->Lines().AllText();
    ASSERT_TRUE(student1->WaitFor("CLiveDlg::OnEIDJoinChannelSuccess(20002)")) << student1->Lines().AllText();
    ASSERT_TRUE(teacher->WaitFor("CLiveDlg::OnEIDUserJoined(20002)")) << teacher->Lines().AllText();
    ASSERT_TRUE(student1->WaitFor("CLiveDlg::OnEIDUserJoined(20001)")) << student1->Lines().AllText();
    for (CProgramRun* client : {teacher, student1}) {
        for (const char* channel : {"signal=[1]", "signal=[2]"}) {
            EXPECT_TRUE(client->WaitFor(std::string("CSignalMsgMgr::onSignalChannelJoined(") + channel))
                << client->Name() << " " << channel << "\n"
                << client->Lines().AllText();
        }
        EXPECT_EQ(0, client->Count("CSignalMsgMgr::onSignalChannelJoined(signal=[0]")) << client->Name();
    }

    Step("everybody in");
    ASSERT_TRUE(run.WaitService("page teacher/courseware: courseware loaded", 1, 90));
    for (int page : {2, 3, 4}) {
        std::string control = "controlPage {\"page\":" + std::to_string(page) + "}";
        ASSERT_TRUE(run.WaitService("page student1/slides: " + control, 1, 90)) << page;
    }
    ASSERT_TRUE(run.WaitService("page teacher/courseware: courseware ended", 1, 60));
    ExpectHandledInOrderOnce(*student1, SentIds(*teacher));
    for (int page : {2, 3, 4}) {
        EXPECT_EQ(1, student1->Count("CLiveDlg::ControlPage({\"page\":" + std::to_string(page) + "})"))
            << page;
    }

    Step("courseware ended, closing");
    for (CProgramRun* client : {teacher, student1}) {
        client->Signal(SIGTERM);
    }
    for (CProgramRun* client : {teacher, student1}) {
        SCOPED_TRACE(client->Name());
        EXPECT_EQ(1, client->WaitExit(std::chrono::seconds(120)));
        EXPECT_TRUE(client->WaitFor("main::leave", 1, std::chrono::seconds(1)));
        // A lesson that goes as planned logs no error.
        for (const std::string& line : client->Lines().Lines()) {
            EXPECT_EQ(line.find(" ERROR "), std::string::npos) << line;
        }
    }
}

}  // namespace

// The clients' browser needs a display: run by plain ctest without one, the
// test program starts a private one first, as the browser test programs do.
namespace {
int NoRenderProcess(int, char**) {
    return 1;  // this program is never a render process
}
}  // namespace

int main(int argc, char** argv) {
    bool listing = false;
    for (int k = 1; k < argc; ++k) {
        listing =
            listing || strcmp(argv[k], "--gtest_list_tests") == 0 || strncmp(argv[k], "--type=", 7) == 0;
    }
    if (!listing) {
        g_lessonDisplay = CLessonPictures::StartDisplay(3);
        if (g_lessonDisplay < 0) {
            fprintf(stderr, "lesson tests: the virtual display did not start\n");
            return 1;
        }
    }
    const int result = KesCefTesting::TestMain(argc, argv, NoRenderProcess);
    CLessonPictures::StopDisplay(g_lessonDisplay);
    return result;
}
