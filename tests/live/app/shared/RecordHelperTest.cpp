// Recorder control against a stand-in recorder program started as
// "Record\bin\32bit\obs32.exe" beside the test program.
#include <windows.h>

#include "CRecordHelper.h"
#include "CChildProcess.h"
#include "CObserverWindow.h"
#include "PrivateBus.h"
#include "StartedProcesses.h"
#include "TestFiles.h"
#include "CCaptureSink.h"
#include "Loglane.h"
#include "ProcessHelper.h"
#include "SafeFileName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string& g_busOfRecordHelperTest = kestest::UsePrivateBus();

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    lines.push_back(text.substr(start));
    return lines;
}

DWORD WaitForRecorderToEnd(DWORD pid) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (process == nullptr) {
        return WAIT_OBJECT_0;  // already gone
    }
    DWORD result = WaitForSingleObject(process, 20000);
    CloseHandle(process);
    return result;
}

class RecordHelperTest : public ::testing::Test {
protected:
    RecordHelperTest() : m_observer(L"KES_OBSERVER_" + std::to_wstring(GetCurrentProcessId())) {}
    void TearDown() override {
        kestest::EndStartedProcesses();
        KesWin32::SetFileNameForTesting(L"obs32.exe", L"");
    }

    // Starts the stand-in recorder through the helper and waits for its window.
    DWORD StartRecorder(CRecordHelper& helper, const std::wstring& arguments,
                        std::vector<std::string>* args) {
        helper.CallObsProcess(arguments);
        auto started = m_observer.WaitFor(100);
        if (!started) {
            ADD_FAILURE() << "the recorder did not start";
            return 0;
        }
        *args = Lines(started->Text());
        return started->senderPid;
    }

    kestest::CObserverWindow m_observer;
};

TEST_F(RecordHelperTest, StartRecordSendsTheSavePathAsUtf16AndTheRecorderReportsBack) {
    CRecordHelper helper;
    Loglane::CCaptureSink log;
    std::vector<std::string> args;
    DWORD recorder = StartRecorder(helper, L" --startrecording --savepath \"Lesson 7\"", &args);
    ASSERT_NE(0u, recorder);
    EXPECT_TRUE(log.Contains("CRecordHelper::CallObsProcess: --startrecording --savepath \"Lesson 7\""));
    EXPECT_TRUE(log.Contains("CRecordHelper::CallObsProcess OK"));
    EXPECT_EQ(CRecordHelper::RECORD_STARTING, helper.GetRecordState());
    ASSERT_EQ(4u, args.size());
    EXPECT_EQ("--startrecording", args[0]);
    EXPECT_EQ("--savepath", args[1]);
    EXPECT_EQ("Lesson 7", args[2]);
    EXPECT_NE(std::string::npos, args[3].rfind("/Record/bin/32bit")) << args[3];
    EXPECT_TRUE(helper.IsObsRunning());

    helper.SetRecordState(CRecordHelper::RECORD_STOPPED);
    ASSERT_TRUE(helper.CallObsStartRecord(L"ab"));
    EXPECT_EQ(CRecordHelper::RECORD_STARTING, helper.GetRecordState());
    auto command = m_observer.WaitFor(102);
    ASSERT_TRUE(command);
    EXPECT_EQ((std::vector<unsigned char>{0x61, 0x00, 0x62, 0x00}), command->bytes);

    // The recorder's own report is accepted; the same report from another
    // process of the user is not.
    auto report = m_observer.WaitFor(CRecordHelper::OBS_REPORT_STARTED);
    ASSERT_TRUE(report);
    EXPECT_EQ(recorder, report->senderPid);
    COPYDATASTRUCT started{CRecordHelper::OBS_REPORT_STARTED, 0, nullptr};
    int code = 0;
    EXPECT_TRUE(helper.AcceptReport(report->sender, &started, &code));
    EXPECT_EQ(3, code);
    COPYDATASTRUCT unknown{9, 0, nullptr};
    EXPECT_FALSE(helper.AcceptReport(report->sender, &unknown, &code));

    kestest::CChildProcess stranger;
    ASSERT_TRUE(stranger.Start(kestest::FixturePath("kes_bus_peer"), {"KesPeer", "STRANGER"}));
    ASSERT_FALSE(stranger.WaitLine("READY").empty());
    std::string observer = "KES_OBSERVER_" + std::to_string(GetCurrentProcessId());
    stranger.Command("forge " + observer + " 3 -");
    auto forged = m_observer.WaitFor(CRecordHelper::OBS_REPORT_STARTED);
    ASSERT_TRUE(forged);
    EXPECT_EQ(static_cast<DWORD>(stranger.Pid()), forged->senderPid);
    EXPECT_FALSE(helper.AcceptReport(forged->sender, &started, &code));
    EXPECT_TRUE(log.Contains("CRecordHelper::AcceptReport: report 3 from process " +
                             std::to_string(stranger.Pid()) + " refused: not the recorder"));

    // Stop, then exit: the recorder ends.
    helper.CallObsStopRecord();
    EXPECT_EQ(CRecordHelper::RECORD_STOPPED, helper.GetRecordState());
    auto stop = m_observer.WaitFor(101);
    ASSERT_TRUE(stop);
    EXPECT_TRUE(stop->bytes.empty());
    helper.CallObsExit();
    EXPECT_EQ(CRecordHelper::RECORD_EXITING, helper.GetRecordState());
    EXPECT_TRUE(m_observer.WaitFor(103));
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForRecorderToEnd(recorder));
}

TEST_F(RecordHelperTest, WithoutARecorderWindowNothingIsSentAndTheStateStays) {
    CRecordHelper helper;
    Loglane::CCaptureSink log;
    helper.SetRecordState(CRecordHelper::RECORD_FAILED);
    EXPECT_FALSE(helper.CallObsStartRecord(L"ab"));
    EXPECT_EQ(CRecordHelper::RECORD_FAILED, helper.GetRecordState());
    EXPECT_TRUE(log.Contains("CRecordHelper::CallObsStartRecord"));
    EXPECT_TRUE(log.Contains("CRecordHelper::SendCopyData error: null window"));
    EXPECT_FALSE(helper.SendCopyData(CRecordHelper::OBS_CMD_STOP, L""));

    // No recorder of ours runs (other programs' may): a restart starts nothing.
    helper.RestartWitnRecording(L" --startrecording --savepath \"x\"");
    EXPECT_TRUE(log.Contains("CRecordHelper::RestartWitnRecording: --startrecording --savepath \"x\""));
    EXPECT_TRUE(KesWin32::GetStartedProcessIds().empty());
    EXPECT_EQ(0u, m_observer.Pending());

    // The program file is missing: logged, state unchanged.
    KesWin32::SetFileNameForTesting(L"obs32.exe", L"obs32-not-there");
    helper.CallObsProcess(L" --startrecording --savepath \"x\"");
    EXPECT_TRUE(log.Contains("CRecordHelper::CallObsProcess error: obs file not exist"));
    EXPECT_EQ(CRecordHelper::RECORD_FAILED, helper.GetRecordState());

    // A close that finds no recorder has nothing to stop or end: no error.
    log.Clear();
    helper.CallObsStopRecord();
    EXPECT_EQ(CRecordHelper::RECORD_STOPPED, helper.GetRecordState());
    EXPECT_TRUE(log.Contains("CRecordHelper::CallObsStopRecord: no recorder window"));
    helper.CallObsExit();
    EXPECT_EQ(CRecordHelper::RECORD_EXITING, helper.GetRecordState());
    EXPECT_TRUE(log.Contains("CRecordHelper::CallObsExit: no recorder window"));
    EXPECT_FALSE(log.Contains("null window"));
}

TEST_F(RecordHelperTest, RestartEndsOnlyTheRecorderThisClientStarted) {
    CRecordHelper helper;
    Loglane::CCaptureSink log;
    std::vector<std::string> args;
    DWORD first = StartRecorder(helper, L" --startrecording --savepath \"one\"", &args);
    ASSERT_NE(0u, first);

    helper.SetRecordState(CRecordHelper::RECORD_STOPPED);
    helper.RestartWitnRecording(L" --startrecording --savepath \"two\"");
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForRecorderToEnd(first));
    auto second = m_observer.WaitFor(100);
    ASSERT_TRUE(second);
    EXPECT_NE(first, second->senderPid);
    EXPECT_EQ("two", Lines(second->Text())[2]);
    EXPECT_EQ(CRecordHelper::RECORD_STARTING, helper.GetRecordState());
    helper.CallObsExit();
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForRecorderToEnd(second->senderPid));

    // A recorder that someone else started is left running.
    std::string program = std::string(KES_BINARY_DIR) + "/tests/live/app/shared/Record/bin/32bit/obs32";
    kestest::CChildProcess foreign;
    ASSERT_TRUE(foreign.Start(program, {"--startrecording"}));
    ASSERT_TRUE(m_observer.WaitFor(100));
    ASSERT_TRUE(helper.IsObsRunning());
    helper.RestartWitnRecording(L"");
    EXPECT_TRUE(log.Contains("was not started by this client"));
    EXPECT_EQ(0, kill(foreign.Pid(), 0));       // still running
    EXPECT_FALSE(m_observer.WaitFor(100, 50));  // and nothing new started
}

TEST_F(RecordHelperTest, LessonNamesBecomeSafeSaveFolders) {
    CRecordHelper helper;
    std::vector<std::string> args;
    // A quote in the lesson name cannot add arguments.
    DWORD recorder =
        StartRecorder(helper, L" --startrecording --savepath \"C++ \"basics\" --evil ..\\x\"", &args);
    ASSERT_NE(0u, recorder);
    ASSERT_EQ(4u, args.size());
    EXPECT_EQ("C__ _basics_ --evil .._x", args[2]);

    ASSERT_TRUE(helper.CallObsStartRecord(L"..\\a/b:c"));
    auto command = m_observer.WaitFor(102);
    ASSERT_TRUE(command);
    // "_a_b_c" as UTF-16LE.
    EXPECT_EQ((std::vector<unsigned char>{'_', 0, 'a', 0, '_', 0, 'b', 0, '_', 0, 'c', 0}), command->bytes);
    helper.CallObsExit();
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForRecorderToEnd(recorder));
}

TEST(SafeFileNameTest, KeepsLettersOfAnyScriptAndReplacesTheRest) {
    const struct {
        std::wstring in;
        std::wstring out;
    } cases[] = {
        {L"Python \u5165\u95e8 (1)", L"Python \u5165\u95e8 (1)"},
        {L"a/b\\c:d*e?f\"g<h>i|j", L"a_b_c_d_e_f_g_h_i_j"},
        {L"..", L"_"},
        {L"  .hidden. ", L"hidden"},
        {L"tab\tnew\nline", L"tab_new_line"},
        {L"", L""},
        {L"%APPDATA%", L"_APPDATA_"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.out, MakeSafeFileName(c.in));
    }
}

}  // namespace
