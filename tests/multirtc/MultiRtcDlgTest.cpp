// The helper's dialog in this process: before its first tick has found a
// homework client, no WM_COPYDATA is obeyed, whoever sends it; the tick
// that finds none closes the dialog. And the media handler's switch that
// the helper turns on.
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "AfxResources.h"
#include "CAGEngineEventHandler.h"
#include "CLineWaiter.h"
#include "CMultiRtcDlg.h"
#include "PrivateBus.h"
#include "WindowThread.h"

namespace {

const AFX_DLGTEMPLATE kDialogs[] = {
    {IDD_MULTIRTC_DIALOG, WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_APPWINDOW, 0, 0, 320, 200, L"MultiRtc",
     L"MS Shell Dlg", 9, nullptr, 0},
};
const AfxResourceRegistrar g_resources(kDialogs, 1, nullptr, 0);

constexpr uint64_t kWaitClockMs = 20000;

TEST(MultiRtcDlg, BeforeAHomeworkClientIsFoundNoCommandIsObeyed) {
    kestest::UsePrivateBus();
    kestest::CLineWaiter opened("CMultiRtcDlg::OnInitDialog()");
    kestest::CLineWaiter ignored("code 5 from process");
    kestest::CLineWaiter requests("CMultiRtcDlg::OnJoinOrLeave");
    kestest::CLineWaiter gone("the homework client is gone");
    CWindowThread sender([](HWND, UINT, WPARAM, LPARAM) { return std::nullopt; }, L"sender");

    INT_PTR result = 0;
    std::thread dialog([&result] {
        CMultiRtcDlg dlg;
        result = dlg.DoModal();
    });
    ASSERT_TRUE(opened.Wait(1, kWaitClockMs));
    HWND window = FindWindowW(L"#32770", L"MultiRtc");
    ASSERT_NE(window, nullptr);
    COPYDATASTRUCT join{5, 0, nullptr};
    EXPECT_EQ(SendMessageW(window, WM_COPYDATA, reinterpret_cast<WPARAM>(sender.Window()),
                           reinterpret_cast<LPARAM>(&join)),
              0);
    EXPECT_TRUE(ignored.Wait(1, kWaitClockMs));
    EXPECT_TRUE(gone.Wait(1, kWaitClockMs));
    dialog.join();
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(requests.Count(), 0);
}

// The helper turns on the shared media handler's one difference: the
// remote video's statistics become a debug line (the log, here).
TEST(MultiRtcDlg, RemoteVideoStatisticsLineIsTheHelpersSwitch) {
    kestest::CLineWaiter line("remote video 4321: 720 x 960");
    agora::rtc::RemoteVideoStats stats{4321, 40, 720, 960, 900, 15, agora::rtc::REMOTE_VIDEO_STREAM_HIGH};
    CAGEngineEventHandler& handler = GetAgoraEventHandler();
    handler.onRemoteVideoStats(stats);
    EXPECT_EQ(line.Count(), 0);
    handler.SetRemoteVideoStatsLine(true);
    handler.onRemoteVideoStats(stats);
    handler.SetRemoteVideoStatsLine(false);
    EXPECT_EQ(line.Count(), 1);
}

}  // namespace
