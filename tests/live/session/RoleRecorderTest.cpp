// The teacher's recording with the stand-in recorder program, which reports
// the arguments it was started with and the commands it receives: a lesson
// name cannot end the save path and start an option of its own.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CDataCenter.h"
#include "CObserverWindow.h"
#include "CRecordHelper.h"
#include "CUILogic.h"
#include "RoleTestSupport.h"
#include "SControlCenter.h"
#include "SafeFileName.h"
#include "StartedProcesses.h"
#include "StringHelper.h"
#include "UICommandId.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    lines.push_back(text.substr(start));
    return lines;
}

class RoleRecorderTest : public roletest::RoleFixture {
protected:
    void TearDown() override {
        kestest::EndStartedProcesses();
        RoleFixture::TearDown();
    }
};

TEST_F(RoleRecorderTest, ALessonNameWithAQuoteAndAnOptionReachesTheRecorderAsOneSaveName) {
    roletest::CStandInProgram program(L"obs32.exe", "Record/bin/32bit", KES_FAKE_RECORDER);
    ASSERT_TRUE(program.Ready());
    kestest::CObserverWindow observer(L"KES_ROLE_RECORDER_" + std::to_wstring(GetCurrentProcessId()));
    SetUpLesson(1);
    const std::wstring lesson = L"A \"quoted\" lesson --x";
    const std::string saveName = UnicodeToUtf8(MakeSafeFileName(lesson));
    m_data->SetLessonName(lesson.c_str());
    CRecordHelper* recorder = SControlCenter::GetInstance()->GetRecordHelper();
    ASSERT_FALSE(recorder->IsObsRunning());

    // Not running: started with the save path on its command line.
    m_role->OnNormalCommand(UINCMD_RECORD, 1, 0);
    auto started = observer.WaitFor(100);
    ASSERT_TRUE(started);
    std::vector<std::string> args = Lines(started->Text());
    ASSERT_EQ(4u, args.size()) << started->Text();
    EXPECT_EQ("--startrecording", args[0]);
    EXPECT_EQ("--savepath", args[1]);
    EXPECT_EQ(saveName, args[2]);
    EXPECT_NE(std::string::npos, args[2].find(" --x"));
    EXPECT_EQ(std::string::npos, args[2].find('"'));

    // Running: the start command carries the same one name.
    m_role->OnNormalCommand(UINCMD_RECORD, 1, 0);
    auto command = observer.WaitFor(100 + CRecordHelper::OBS_CMD_START);
    ASSERT_TRUE(command);
    std::wstring sent;
    for (size_t i = 0; i + 1 < command->bytes.size(); i += 2) {
        sent += static_cast<wchar_t>(command->bytes[i] | (command->bytes[i + 1] << 8));
    }
    EXPECT_EQ(saveName, UnicodeToUtf8(sent));

    m_role->OnNormalCommand(UINCMD_RECORD, 0, 0);
    EXPECT_TRUE(observer.WaitFor(100 + CRecordHelper::OBS_CMD_STOP));
    EXPECT_EQ(3, m_wnd->Count("send 3 1 0"));
    recorder->CallObsExit();
    EXPECT_TRUE(observer.WaitFor(100 + CRecordHelper::OBS_CMD_EXIT));
}

}  // namespace
