// The callback window: events posted from any thread are handled by the
// session's manager on the user-interface thread, in each thread's order;
// records that are not delivered are freed (the leak checker tells).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "CLoginLogic.h"
#include "CSignalMsgMgr.h"
#include "CSignalMsgWnd.h"
#include "CTempFolder.h"
#include "SControlCenter.h"
#include "SignalTestSupport.h"

namespace {

class CThreadCheckingHandler : public CRecordingHandler {
public:
    explicit CThreadCheckingHandler(DWORD uiThread) : m_uiThread(uiThread) {}
    void OnReceiveMsg(std::string text, uint32_t uid) override {
        if (GetCurrentThreadId() != m_uiThread) {
            wrongThread = true;
        }
        std::lock_guard<std::mutex> guard(m_lock);
        received[uid].push_back(std::stoi(text));
        ++count;
        m_changed.notify_all();
    }
    bool WaitCount(int wanted) {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::seconds(30), [&] { return count >= wanted; });
    }
    std::atomic<bool> wrongThread{false};
    std::map<uint32_t, std::vector<int>> received;
    int count = 0;

private:
    DWORD m_uiThread;
    std::mutex m_lock;
    std::condition_variable m_changed;
};

KESTRIN::SignalMessageInstantReceive* Record(uint32_t uid, int i) {
    auto* record = new KESTRIN::SignalMessageInstantReceive();
    record->uid = uid;
    record->msg = std::to_string(i);
    return record;
}

class SignalWndTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        static kestest::CTempFolder folder("kes-signal-wnd");
        static std::string root = folder.Path().string();
        setenv("HOME", root.c_str(), 1);
        setenv("KES_REGISTRY_FILE", (root + "/registry.json").c_str(), 1);
    }
    void TearDown() override { SControlCenter::Destroy(); }
    // Handles what is queued for `window` now, on the user-interface thread.
    void Drain(HWND window) {
        m_ui.Run([window] {
            MSG msg;
            while (PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) {
                DispatchMessageW(&msg);
            }
        });
    }
    CUiThread m_ui;
};

}  // namespace

TEST_F(SignalWndTest, EventsFromFourThreadsAreHandledOnTheUiThreadInEachThreadsOrder) {
    SControlCenter* center = SControlCenter::Create(L"identity=1,");
    ASSERT_NE(center, nullptr);
    std::shared_ptr<CSignalMsgMgr> manager = center->GetLoginLogic()->GetSignalMsgMgr();
    ASSERT_TRUE(manager);
    auto handler = std::make_shared<CThreadCheckingHandler>(m_ui.ThreadId());
    manager->SetEventHandler(handler);
    m_ui.Run([&] {
        manager->OpenCallBackWnd();
        manager->OpenCallBackWnd();
    });
    CSignalMsgWnd* window = CSignalMsgWnd::GetInstance();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(CSignalMsgWnd::CreateInstance(), window);  // one window

    constexpr int kThreads = 4;
    constexpr int kEach = 250;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([window, t] {
            for (int i = 0; i < kEach; ++i) {
                window->OnCallBack(WM_SIGNAL_INSTANT_RECEIVE, reinterpret_cast<WPARAM>(Record(100 + t, i)),
                                   0);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    ASSERT_TRUE(handler->WaitCount(kThreads * kEach));
    EXPECT_FALSE(handler->wrongThread);
    for (int t = 0; t < kThreads; ++t) {
        const std::vector<int>& got = handler->received[100 + t];
        ASSERT_EQ(got.size(), static_cast<size_t>(kEach));
        for (int i = 0; i < kEach; ++i) {
            ASSERT_EQ(got[i], i) << "thread " << t;
        }
    }
    m_ui.Run([&] {
        manager->CloseCallBackWnd();
        manager->CloseCallBackWnd();  // the second does nothing
    });
    EXPECT_EQ(CSignalMsgWnd::GetInstance(), nullptr);
    CSignalMsgWnd::DestroyInstance();  // nothing to destroy
}

TEST_F(SignalWndTest, RecordsNotDeliveredAreFreed) {
    SControlCenter* center = SControlCenter::Create(L"identity=1,");
    auto handler = std::make_shared<CRecordingHandler>();
    center->GetLoginLogic()->GetSignalMsgMgr()->SetEventHandler(handler);
    CSignalMsgWnd window;
    m_ui.Run([&] {
        ASSERT_TRUE(window.Create());
        // Queued when the window goes: freed by the window's destruction.
        for (int i = 0; i < 10; ++i) {
            window.OnCallBack(WM_SIGNAL_INSTANT_RECEIVE, reinterpret_cast<WPARAM>(Record(7, i)), 0);
        }
        window.Close();
        window.Close();  // nothing more
    });
    // After Close: freed at once.
    window.OnCallBack(WM_SIGNAL_CHANNEL_RECEIVE,
                      reinterpret_cast<WPARAM>(new KESTRIN::SignalMessageChannelReceive()), 0);
    EXPECT_TRUE(handler->lines.Lines().empty());

    // Without a manager in the session: freed by the window procedure.
    SControlCenter::Destroy();
    CSignalMsgWnd orphan;
    m_ui.Run([&] { ASSERT_TRUE(orphan.Create()); });
    orphan.OnCallBack(WM_SIGNAL_LOGOUT, reinterpret_cast<WPARAM>(new KESTRIN::SignalLogout()), 0);
    orphan.OnCallBack(WM_SIGNAL_LOGIN_SUCCESS, 0, 0);
    Drain(orphan.GetHwnd());
    m_ui.Run([&] { orphan.Close(); });
    EXPECT_TRUE(handler->lines.Lines().empty());
}
