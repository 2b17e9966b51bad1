// The sample lesson's pages in the real browser engine, served by the lesson
// service as a real process: the teacher's courseware and whiteboard drive
// the lesson through the page bridge on their timers, in order, and the
// students' pages log what the client runs in them back to the service.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BrowserTestSupport.h"
#include "CChildProcess.h"
#include "CefProcess.h"

using namespace browsertest;

namespace {

const char kPrefix[] = "kes_lesson_service: ";

// The service, with the lines of its log read as they come, without
// blocking the browser's loop.
class CService {
public:
    CService() {
        m_process.Start(KES_LESSON_SERVICE, {});
        std::string line = m_process.WaitLine(std::string(kPrefix) + "address ");
        m_base = line.empty() ? "" : "http://" + line.substr(line.rfind(' ') + 1);
    }
    const std::string& Base() const { return m_base; }
    // Ends it cleanly (before the browser's check that nothing it started
    // still runs); its exit code.
    int Stop() {
        kill(m_process.Pid(), SIGTERM);
        return m_process.Finish();
    }
    bool Logged(const std::string& text) {
        std::string line;
        while (m_process.NextLine(line, 10) == kestest::CChildProcess::ReadResult::Line) {
            m_lines.push_back(line);
        }
        return std::find(m_lines.begin(), m_lines.end(), kPrefix + text) != m_lines.end();
    }
    std::string Log() const {
        std::string all;
        for (const std::string& line : m_lines) {
            all += line + "\n";
        }
        return all;
    }

private:
    kestest::CChildProcess m_process;
    std::string m_base;
    std::vector<std::string> m_lines;
};

std::vector<std::string> Calls(const CRecordingClient& client) {
    std::vector<std::string> calls;
    for (const Received& r : client.received) {
        calls.push_back(r.name + " " + (r.texts.empty() ? std::string() : r.texts[0]));
    }
    return calls;
}

}  // namespace

TEST(LessonPages, TheTeachersPagesDriveTheLessonThroughThePageBridgeInOrder) {
    CService service;
    ASSERT_FALSE(service.Base().empty());
    ASSERT_TRUE(InitCef());
    CProbeLoop loop;
    CefRefPtr<CRecordingClient> courseware = new CRecordingClient(&loop);
    CefRefPtr<CRecordingClient> whiteboard = new CRecordingClient(&loop);
    const std::string timing = "&delayMs=0&stepMs=40";
    CefRefPtr<CefBrowser> slides =
        OpenBrowser(courseware.get(), service.Base() + "/pages/teacher/slides.html?who=teacher" + timing);
    CefRefPtr<CefBrowser> board =
        OpenBrowser(whiteboard.get(), service.Base() + "/pages/teacher/whiteboard.html?who=teacher" + timing);
    ASSERT_NE(slides, nullptr);
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(loop.RunUntil(
        [&] {
            // The bridge and the page's log travel apart: wait for both.
            return service.Logged("page teacher/courseware: courseware ended") &&
                   courseware->received.size() >= 8 && whiteboard->received.size() >= 2;
        },
        30000))
        << service.Log() << ::testing::PrintToString(Calls(*courseware));

    EXPECT_EQ(Calls(*courseware),
              (std::vector<std::string>{
                  "JsCallNativeFunPPT {\"page\":2}",
                  "JsCallNativeFunPPT {\"page\":3}",
                  "CallLiveClient {\"step\":\"showWhiteBoard\"}",
                  "CallLiveClient {\"step\":\"shareTeacher\"}",
                  "JsCallNativeFunPPT {\"page\":3,\"reward\":{\"who\":\"student1\",\"awards\":[501]}}",
                  "CallLiveClient {\"step\":\"shareTeacherOff\"}",
                  "JsCallNativeFunPPT {\"page\":4}",
                  "CallLiveClient {\"step\":\"end\"}",
              }));
    std::vector<std::string> strokes = whiteboard->TextsOf("JsCallNativeFun");
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_EQ(strokes[0], "{\"color\":\"#d33\",\"points\":[[40,200],[120,60],[200,200]]}");
    // What the pages did is on the service's log too.
    EXPECT_TRUE(service.Logged("page teacher/courseware: step 8/8: end"));

    slides->GetHost()->CloseBrowser(true);
    board->GetHost()->CloseBrowser(true);
    EXPECT_EQ(service.Stop(), 0);
    EXPECT_TRUE(ShutdownLeavesNothing());
}

TEST(LessonPages, TheStudentsPagesLogWhatTheClientRunsInThem) {
    CService service;
    ASSERT_FALSE(service.Base().empty());
    ASSERT_TRUE(InitCef());
    CProbeLoop loop;
    CefRefPtr<CRecordingClient> client = new CRecordingClient(&loop);
    CefRefPtr<CRecordingClient> boardClient = new CRecordingClient(&loop);
    CefRefPtr<CefBrowser> slides =
        OpenBrowser(client.get(), service.Base() + "/pages/student/slides.html?who=student1");
    CefRefPtr<CefBrowser> board =
        OpenBrowser(boardClient.get(), service.Base() + "/pages/student/whiteboard.html?who=student1");
    ASSERT_NE(slides, nullptr);
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(loop.RunUntil(
        [&] {
            return service.Logged("page student1/slides: loaded for student1") &&
                   service.Logged("page student1/whiteboard: loaded for student1");
        },
        30000))
        << service.Log();

    // What the live window runs in the pages (values as JSON written again).
    slides->GetMainFrame()->ExecuteJavaScript("controlPage({\"page\":2})", "", 0);
    // A slide that rewards another student, then one that rewards this one.
    slides->GetMainFrame()->ExecuteJavaScript(
        "controlPage({\"page\":2,\"reward\":{\"who\":\"student2\",\"awards\":[501]}})", "", 0);
    slides->GetMainFrame()->ExecuteJavaScript(
        "controlPage({\"page\":2,\"reward\":{\"who\":\"student1\",\"awards\":[501]}})", "", 0);
    slides->GetMainFrame()->ExecuteJavaScript("shutPanel(0)", "", 0);
    slides->GetMainFrame()->ExecuteJavaScript(
        "ListenClientCmd('{\"msg\":\"ClientHideCurrentWebPage\", \"data\":{}}')", "", 0);
    board->GetMainFrame()->ExecuteJavaScript("paint({\"color\":\"#36c\",\"points\":[[1,2],[30,40]]})", "", 0);
    board->GetMainFrame()->ExecuteJavaScript("paint({\"points\":\"not a stroke\"})", "", 0);
    board->GetMainFrame()->ExecuteJavaScript("shutPanel(1)", "", 0);
    ASSERT_TRUE(loop.RunUntil(
        [&] {
            return service.Logged("page student1/slides: controlPage {\"page\":2}") &&
                   service.Logged("page student1/slides: shutPanel 0") &&
                   service.Logged(
                       "page student1/slides: ListenClientCmd {\"msg\":\"ClientHideCurrentWebPage\", "
                       "\"data\":{}}") &&
                   service.Logged(
                       "page student1/whiteboard: paint {\"color\":\"#36c\",\"points\":[[1,2],[30,40]]}") &&
                   service.Logged("page student1/whiteboard: paint {\"points\":\"not a stroke\"}") &&
                   service.Logged("page student1/whiteboard: shutPanel 1") && !client->received.empty();
        },
        30000))
        << service.Log();
    // A student's pages only listen, but for the award that names him.
    EXPECT_EQ(Calls(*client),
              (std::vector<std::string>{
                  "NotifyExcitation {\"data\":[{\"targetType\":1,\"op\":1,\"ids\":[501]}]}"}));
    EXPECT_TRUE(boardClient->received.empty());

    slides->GetHost()->CloseBrowser(true);
    board->GetHost()->CloseBrowser(true);
    EXPECT_EQ(service.Stop(), 0);
    EXPECT_TRUE(ShutdownLeavesNothing());
}
