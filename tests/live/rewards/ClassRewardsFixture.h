// The class rewards and the shop against loopback services: the REST service,
// a file service for catalogue files and shop pictures (a name it does not
// hold answers 404), the real composition root of a teacher or a student,
// the UI application over the program's res folder, and a runner of UI steps
// inside modal loops. Each test is a process of its own and the tests of this
// program run one at a time: they share the catalogue folder beside it.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CLoopbackHttpServer.h"
#include "RestTestSupport.h"
#include "RewardsServiceFixture.h"
#include "souistd.h"

namespace classtest {

class CFileService {
public:
    CFileService();
    ~CFileService();
    std::string Url(const std::string& name) const { return m_server.Url("/files/" + name); }
    void Put(const std::string& name, const std::vector<uint8_t>& bytes);
    int Hits(const std::string& name);
    int TotalHits();
    // Each request for `name` is answered only once `count` of them have
    // arrived (bounded), so that clients fetching it are in flight together.
    void HoldUntil(const std::string& name, int count);

private:
    kestest::CLoopbackHttpServer m_server;
    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::map<std::string, int> m_holds;
    std::map<std::string, std::vector<uint8_t>> m_files;
    std::map<std::string, int> m_hits;
};

// Runs steps on the test thread's message loop, also inside modal loops.
class CUiSteps {
public:
    CUiSteps();
    ~CUiSteps();
    void Post(std::function<void()> step);
    // The step runs after `clockMs` of clock time, from a timer.
    void After(UINT clockMs, std::function<void()> step);

private:
    static LRESULT CALLBACK _Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND m_window = nullptr;
    std::map<UINT_PTR, std::function<void()>> m_timed;
    UINT_PTR m_nextTimer = 1;
};

// The classroom messages the session hands to its sender.
class CSent {
public:
    void Add(const std::string& text);
    bool WaitFor(const std::string& needle, size_t count = 1);
    std::vector<std::string> Texts();

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_texts;
};

struct Student {
    int uid;
    std::wstring name;
};

class ClassRewardsFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void TearDown() override;

    // identity 1 teacher (own uid kTeacherUid), 0 student (own uid kOwnUid).
    void Start(int identity);
    void AddUser(int uid, const std::wstring& name, int role, int state);
    // A catalogue record with files on the file service; `thumbnailHere`
    // writes the thumbnail into the catalogue folder as if downloaded.
    void AddRecord(int id, int type, const std::string& image, const std::string& animation);
    std::string Folder();
    void WriteFolderFile(const std::string& name, const std::vector<uint8_t>& bytes);
    void AttachSender();
    // Pictures made by ffmpeg in a temporary folder: "png", "jpg", "apng".
    std::vector<uint8_t> Picture(const std::string& kind);

    static constexpr int kTeacherUid = 9000;
    static constexpr int kOwnUid = 4100;
    static constexpr int kTeacherOfStudent = 7;
    std::unique_ptr<resttest::CRestService> m_service;
    std::unique_ptr<CFileService> m_files;
    std::unique_ptr<rewardstest::CRewardsWindow> m_window;
    std::shared_ptr<CSent> m_sent;
    SOUI::SApplication* m_app = nullptr;
    std::unique_ptr<CUiSteps> m_steps;
    std::string m_tmp;
};

// A Windows ini file read as text: section -> key -> value.
std::map<std::string, std::map<std::string, std::string>> ReadIni(const std::string& path);

}  // namespace classtest
