// Windows, posted and sent messages, the loop step and timers, with real
// threads.
#include <windows.h>

#include "KesClock.h"
#include "WindowThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <csignal>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

const UINT WM_TEST_RECORD = WM_USER + 1;
const UINT WM_TEST_PING = WM_USER + 2;
const UINT WM_TEST_START = WM_USER + 3;

struct Record {
    int sender;
    int sequence;
};

TEST(Win32Messages, RecordsFromFourThreadsArriveOnceInOrderAndAreFreed) {
    const int kSenders = 4;
    const int kPerSender = 400;
    std::vector<int> nextExpected(kSenders, 0);
    std::atomic<int> received{0};
    std::atomic<int> outOfOrder{0};
    std::atomic<int> wrongThread{0};
    DWORD receiverThread = 0;
    CWindowThread receiver([&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message != WM_TEST_RECORD) {
            return std::nullopt;
        }
        auto* record = reinterpret_cast<Record*>(lParam);
        if (GetCurrentThreadId() != receiverThread) {
            ++wrongThread;
        }
        if (record->sequence != nextExpected[record->sender]) {
            ++outOfOrder;
        }
        nextExpected[record->sender] = record->sequence + 1;
        delete record;  // the receiver owns a posted record
        if (++received == kSenders * kPerSender) {
            PostQuitMessage(0);
        }
        return 0;
    });
    receiverThread = receiver.ThreadId();
    HWND window = receiver.Window();

    struct Sender {
        HWND window;
        int index;
        int count;
    };
    auto send = [](LPVOID param) -> DWORD {
        auto* sender = static_cast<Sender*>(param);
        for (int i = 0; i < sender->count; ++i) {
            auto* record = new Record{sender->index, i};
            if (!PostMessageW(sender->window, WM_TEST_RECORD, 0, reinterpret_cast<LPARAM>(record))) {
                delete record;  // nobody took it
            }
        }
        return 0;
    };
    std::vector<Sender> senders;
    for (int i = 0; i < kSenders; ++i) {
        senders.push_back(Sender{window, i, kPerSender});
    }
    std::vector<HANDLE> threads;
    for (auto& sender : senders) {
        threads.push_back(CreateThread(nullptr, 0, send, &sender, 0, nullptr));
    }
    EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(kSenders, threads.data(), TRUE, 10000));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(receiver.Thread(), 10000));
    for (HANDLE thread : threads) {
        CloseHandle(thread);
    }
    EXPECT_EQ(kSenders * kPerSender, received.load());
    EXPECT_EQ(0, outOfOrder.load());
    EXPECT_EQ(0, wrongThread.load());
    for (int next : nextExpected) {
        EXPECT_EQ(kPerSender, next);
    }
}

std::vector<std::pair<HWND, UINT>> g_discarded;

void RecordDiscard(HWND window, UINT message, WPARAM, LPARAM lParam) {
    g_discarded.emplace_back(window, message);
    delete reinterpret_cast<Record*>(lParam);
}

TEST(Win32Messages, DestroyedWindowRefusesPostsAndItsQueuedRecordsAreDiscarded) {
    KesSetDiscardProc(WM_TEST_RECORD, WM_TEST_RECORD, RecordDiscard);
    g_discarded.clear();
    std::vector<std::string> events;
    WindowHandler handler = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_DESTROY) {
            events.push_back("destroy");
        } else if (message == WM_NCDESTROY) {
            events.push_back("ncdestroy");
        }
        return std::nullopt;
    };
    HWND parent = CreateTestWindow(&handler, L"parent");
    WindowHandler childHandler = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_DESTROY) {
            events.push_back("child destroy");
        }
        return std::nullopt;
    };
    HWND child = CreateTestWindow(&childHandler, L"child", parent, WS_CHILD);
    ASSERT_TRUE(IsWindow(parent));
    EXPECT_EQ(parent, GetParent(child));

    // Queued but never dispatched: the discard procedure frees the record.
    ASSERT_TRUE(PostMessageW(parent, WM_TEST_RECORD, 0, reinterpret_cast<LPARAM>(new Record{0, 0})));
    ASSERT_TRUE(DestroyWindow(parent));
    EXPECT_EQ((std::vector<std::string>{"destroy", "child destroy", "ncdestroy"}), events);
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_FALSE(IsWindow(child));
    ASSERT_EQ(1u, g_discarded.size());
    EXPECT_EQ(parent, g_discarded[0].first);

    SetLastError(0);
    auto* record = new Record{0, 1};
    EXPECT_FALSE(PostMessageW(parent, WM_TEST_RECORD, 0, reinterpret_cast<LPARAM>(record)));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
    delete record;  // refused, so still the sender's
    EXPECT_EQ(0, SendMessageW(parent, WM_TEST_PING, 0, 0));
    EXPECT_FALSE(DestroyWindow(parent));

    // The thread's own queue stays usable and empty.
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

// A loop takes the queued messages out together; those it has not handled
// yet still come first, in order, for a filter, a destroyed window and the
// thread's end alike.
TEST(Win32Messages, MessagesTakenOutTogetherKeepOrderFiltersAndDiscards) {
    KesSetDiscardProc(WM_TEST_RECORD, WM_TEST_RECORD, RecordDiscard);
    g_discarded.clear();
    WindowHandler handler = [](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> { return std::nullopt; };
    HWND a = CreateTestWindow(&handler, L"a");
    HWND b = CreateTestWindow(&handler, L"b");
    ASSERT_TRUE(PostMessageW(a, WM_TEST_RECORD, 0, reinterpret_cast<LPARAM>(new Record{0, 0})));
    ASSERT_TRUE(PostMessageW(b, WM_TEST_PING, 1, 0));
    ASSERT_TRUE(PostMessageW(a, WM_TEST_RECORD, 0, reinterpret_cast<LPARAM>(new Record{0, 1})));
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_TEST_PING, 2, 0));

    MSG msg;
    ASSERT_GT(GetMessageW(&msg, nullptr, 0, 0), 0);
    ASSERT_EQ(a, msg.hwnd);
    ASSERT_EQ(static_cast<UINT>(WM_TEST_RECORD), msg.message);
    delete reinterpret_cast<Record*>(msg.lParam);
    std::thread poster([b] { PostMessageW(b, WM_TEST_PING, 3, 0); });
    poster.join();

    // A filter finds the older message first, then the one posted since.
    ASSERT_TRUE(PeekMessageW(&msg, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(1u, msg.wParam);
    ASSERT_TRUE(PeekMessageW(&msg, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(3u, msg.wParam);
    // The destroyed window's record is freed at once, never delivered.
    ASSERT_TRUE(DestroyWindow(a));
    ASSERT_EQ(1u, g_discarded.size());
    EXPECT_EQ(a, g_discarded[0].first);
    EXPECT_EQ(KES_LOOP_MESSAGE, KesGetMessageTimeout(&msg, 0));
    EXPECT_EQ(nullptr, msg.hwnd);
    EXPECT_EQ(2u, msg.wParam);
    EXPECT_EQ(KES_LOOP_IDLE, KesGetMessageTimeout(&msg, 0));
    DestroyWindow(b);

    // A thread that ends with messages taken out but not handled frees them.
    g_discarded.clear();
    std::thread ending([] {
        WindowHandler own = [](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> { return std::nullopt; };
        HWND window = CreateTestWindow(&own, L"ending");
        for (int i = 0; i < 3; ++i) {
            PostMessageW(window, WM_TEST_RECORD, 0, reinterpret_cast<LPARAM>(new Record{1, i}));
        }
        MSG first;
        if (GetMessageW(&first, nullptr, 0, 0) > 0) {
            delete reinterpret_cast<Record*>(first.lParam);
        }
    });
    ending.join();
    EXPECT_EQ(2u, g_discarded.size());
}

TEST(Win32Messages, WindowFactsAndFindWindow) {
    WindowHandler handler;
    HWND window = CreateTestWindow(&handler, L"KESTRIN_TEST_MAIN");
    ASSERT_NE(nullptr, window);
    EXPECT_TRUE(IsWindow(GetDesktopWindow()));
    EXPECT_EQ(nullptr,
              CreateWindowExW(0, L"NoSuchClass", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr));

    wchar_t text[64];
    EXPECT_EQ(13, GetClassNameW(window, text, 64));
    EXPECT_STREQ(L"KesTestWindow", text);
    EXPECT_EQ(4, GetClassNameW(window, text, 5));  // truncated, terminated
    EXPECT_STREQ(L"KesT", text);
    EXPECT_EQ(window, FindWindowW(L"kestestwindow", L"KESTRIN_TEST_MAIN"));
    EXPECT_EQ(window, FindWindowW(nullptr, L"KESTRIN_TEST_MAIN"));
    EXPECT_EQ(nullptr, FindWindowW(L"KesTestWindow", L"other"));

    EXPECT_TRUE(SetWindowTextW(window, L"renamed"));
    EXPECT_EQ(7, GetWindowTextW(window, text, 64));
    EXPECT_STREQ(L"renamed", text);
    EXPECT_EQ(nullptr, FindWindowW(nullptr, L"KESTRIN_TEST_MAIN"));

    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_FALSE(ShowWindow(window, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_TRUE(ShowWindow(window, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(window));

    ShowWindow(window, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(window));
    ShowWindow(window, SW_RESTORE);
    EXPECT_FALSE(IsIconic(window));
    EXPECT_TRUE(SetForegroundWindow(window));
    EXPECT_EQ(window, GetForegroundWindow());
    EXPECT_EQ(RegisterWindowMessageW(L"KesTestMessage"), RegisterWindowMessageW(L"KesTestMessage"));
    EXPECT_GE(RegisterWindowMessageW(L"KesTestMessage"), 0xC000u);

    // Children: found by enumeration, placed relative to their parent, and
    // told about focus changes.
    std::vector<UINT> childEvents;
    WindowHandler childHandler = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_SETFOCUS || message == WM_KILLFOCUS || message == WM_SIZE) {
            childEvents.push_back(message);
        }
        return std::nullopt;
    };
    HWND child = CreateTestWindow(&childHandler, L"child", window, WS_CHILD | WS_VISIBLE);
    EXPECT_TRUE(MoveWindow(window, 100, 50, 300, 200, TRUE));
    EXPECT_TRUE(MoveWindow(child, 10, 20, 30, 40, TRUE));
    POINT point{1, 2};
    EXPECT_TRUE(ClientToScreen(child, &point));
    EXPECT_EQ(111, point.x);
    EXPECT_EQ(72, point.y);
    RECT rect;
    EXPECT_TRUE(GetClientRect(child, &rect));
    EXPECT_EQ(30, rect.right);
    EXPECT_EQ(40, rect.bottom);
    std::vector<HWND> children;
    EnumChildWindows(
        window,
        [](HWND found, LPARAM param) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(param)->push_back(found);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    EXPECT_EQ(std::vector<HWND>{child}, children);
    EXPECT_TRUE(IsWindowVisible(child));
    ShowWindow(window, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(child));  // hidden with its parent
    SetFocus(child);
    SetFocus(window);
    EXPECT_EQ((std::vector<UINT>{WM_SIZE, WM_SETFOCUS, WM_KILLFOCUS}), childEvents);

    LONG_PTR previous = SetWindowLongPtrW(window, GWLP_USERDATA, 1234);
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(&handler), previous);
    EXPECT_EQ(1234, GetWindowLongPtrW(window, GWLP_USERDATA));
    SetWindowLongPtrW(window, GWLP_USERDATA, previous);
    DestroyWindow(window);
    EXPECT_EQ(0, GetWindowTextW(window, text, 64));
}

TEST(Win32Messages, LoopStepReportsIdleMessagesAndQuit) {
    MSG msg;
    EXPECT_EQ(KES_LOOP_IDLE, KesGetMessageTimeout(&msg, 0));
    EXPECT_EQ(KES_LOOP_IDLE, KesGetMessageTimeout(&msg, 20));

    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_TEST_PING, 7, 0));
    ASSERT_TRUE(PostMessageW(nullptr, WM_TEST_PING, 8, 0));
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(7u, msg.wParam);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_TEST_START, WM_TEST_START, PM_REMOVE));
    EXPECT_EQ(KES_LOOP_MESSAGE, KesGetMessageTimeout(&msg, 0));
    EXPECT_EQ(7u, msg.wParam);
    EXPECT_EQ(KES_LOOP_MESSAGE, KesGetMessageTimeout(&msg, INFINITE));
    EXPECT_EQ(8u, msg.wParam);

    PostQuitMessage(3);
    EXPECT_EQ(KES_LOOP_QUIT, KesGetMessageTimeout(&msg, 0));
    EXPECT_EQ(static_cast<UINT>(WM_QUIT), msg.message);
    EXPECT_EQ(3u, msg.wParam);
    EXPECT_EQ(KES_LOOP_IDLE, KesGetMessageTimeout(&msg, 0));

    // A message posted from another thread wakes a waiting loop step.
    DWORD self = GetCurrentThreadId();
    std::thread poster([self] { PostThreadMessageW(self, WM_TEST_PING, 9, 0); });
    EXPECT_EQ(KES_LOOP_MESSAGE, KesGetMessageTimeout(&msg, 10000));
    EXPECT_EQ(9u, msg.wParam);
    poster.join();
}

TEST(Win32Messages, CrossThreadSendRunsOnOwnerThreadAndReturnsItsResult) {
    DWORD handledOn = 0;
    CWindowThread owner([&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_TEST_PING) {
            handledOn = GetCurrentThreadId();
            return static_cast<LRESULT>(wParam) * 2 + lParam;
        }
        if (message == WM_COPYDATA) {
            auto* data = reinterpret_cast<COPYDATASTRUCT*>(lParam);
            return static_cast<LRESULT>(data->dwData * 100 + data->cbData);
        }
        return std::nullopt;
    });
    EXPECT_EQ(43, SendMessageW(owner.Window(), WM_TEST_PING, 21, 1));
    EXPECT_EQ(owner.ThreadId(), handledOn);
    EXPECT_NE(GetCurrentThreadId(), handledOn);

    wchar_t path[] = L"lesson";
    COPYDATASTRUCT data{2, static_cast<DWORD>(sizeof(path) - sizeof(wchar_t)), path};
    EXPECT_EQ(2 * 100 + 6 * static_cast<LRESULT>(sizeof(wchar_t)),
              SendMessageW(owner.Window(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)));

    // Another thread's window text is readable without a send.
    SendMessageW(owner.Window(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"owner"));
    wchar_t text[16];
    EXPECT_EQ(5, GetWindowTextW(owner.Window(), text, 16));
    EXPECT_FALSE(DestroyWindow(owner.Window()));  // not the owner thread
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
}

TEST(Win32Messages, TwoThreadsSendingToEachOtherFinish) {
    HWND windows[2] = {nullptr, nullptr};
    HANDLE answered[2] = {CreateEventW(nullptr, TRUE, FALSE, nullptr),
                          CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    auto makeHandler = [&](int self) {
        return [&, self](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message == WM_TEST_START) {
                // Both threads block here in a send to each other at once.
                if (SendMessageW(windows[1 - self], WM_TEST_PING, 0, 0) == 100 + (1 - self)) {
                    SetEvent(answered[self]);
                }
                return 0;
            }
            if (message == WM_TEST_PING) {
                return 100 + self;
            }
            return std::nullopt;
        };
    };
    CWindowThread first(makeHandler(0));
    CWindowThread second(makeHandler(1));
    windows[0] = first.Window();
    windows[1] = second.Window();
    PostMessageW(windows[0], WM_TEST_START, 0, 0);
    PostMessageW(windows[1], WM_TEST_START, 0, 0);
    EXPECT_EQ(101, SendMessageW(windows[1], WM_TEST_PING, 0, 0));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, answered, TRUE, 10000));
    EXPECT_TRUE(first.Stop());
    EXPECT_TRUE(second.Stop());
    CloseHandle(answered[0]);
    CloseHandle(answered[1]);
}

TEST(Win32Messages, SendToWindowOfEndedThreadReturnsZero) {
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE created = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    struct Context {
        HANDLE release;
        HANDLE created;
        HWND window;
        WindowHandler handler;
    } context{release, created, nullptr, [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
                  return message == WM_TEST_PING ? std::optional<LRESULT>(5) : std::nullopt;
              }};
    // The owner never pumps its queue and then ends.
    HANDLE owner = CreateThread(
        nullptr, 0,
        [](LPVOID param) -> DWORD {
            auto* c = static_cast<Context*>(param);
            c->window = CreateTestWindow(&c->handler);
            SetEvent(c->created);
            WaitForSingleObject(c->release, 10000);
            return 0;
        },
        &context, 0, nullptr);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(created, 10000));
    DWORD_PTR answer = 99;
    EXPECT_EQ(0, SendMessageTimeoutW(context.window, WM_TEST_PING, 0, 0, SMTO_NORMAL, 30, &answer));
    EXPECT_EQ(static_cast<DWORD>(ERROR_TIMEOUT), GetLastError());
    std::atomic<LRESULT> result{-1};
    std::thread sender([&] { result = SendMessageW(context.window, WM_TEST_PING, 0, 0); });
    SetEvent(release);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(owner, 10000));
    sender.join();
    EXPECT_EQ(0, result.load());
    EXPECT_FALSE(IsWindow(context.window));
    EXPECT_EQ(0, SendMessageW(context.window, WM_TEST_PING, 0, 0));
    EXPECT_FALSE(PostMessageW(context.window, WM_TEST_PING, 0, 0));
    CloseHandle(owner);
    CloseHandle(created);
    CloseHandle(release);
}

// A thread that waits for a worker with its window's sends handled: the
// worker's send to that window comes back with its answer, and the wait ends
// when the worker signals; a time-out and a refused wait-all besides.
TEST(Win32Messages, MessageWaitOnAnObjectHandlesSendsUntilItIsSignalled) {
    std::atomic<int> handled{0};
    WindowHandler handler = [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_TEST_PING) {
            ++handled;
            return static_cast<LRESULT>(wParam) + 1;
        }
        return std::nullopt;
    };
    HWND window = CreateTestWindow(&handler);
    HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(WAIT_TIMEOUT, MsgWaitForMultipleObjects(1, &ended, FALSE, 0, QS_SENDMESSAGE));
    EXPECT_EQ(WAIT_TIMEOUT, MsgWaitForMultipleObjects(1, &ended, FALSE, 30, QS_SENDMESSAGE));
    EXPECT_EQ(WAIT_FAILED, MsgWaitForMultipleObjects(1, &ended, TRUE, 0, QS_SENDMESSAGE));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());

    std::atomic<LRESULT> answers{0};
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
            answers += SendMessageW(window, WM_TEST_PING, 10, 0);
        }
        SetEvent(ended);
    });
    DWORD result = WAIT_FAILED;
    while ((result = MsgWaitForMultipleObjects(1, &ended, FALSE, INFINITE, QS_SENDMESSAGE)) ==
           WAIT_OBJECT_0 + 1) {
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    worker.join();
    EXPECT_EQ(WAIT_OBJECT_0, result);
    EXPECT_EQ(3, handled.load());
    EXPECT_EQ(33, answers.load());
    DestroyWindow(window);
    CloseHandle(ended);
}

std::atomic<DWORD> g_timerProcThread{0};

void CALLBACK OnThreadTimer(HWND, UINT, UINT_PTR id, DWORD) {
    g_timerProcThread = GetCurrentThreadId();
    KillTimer(nullptr, id);
}

TEST(Win32Messages, TimersFireOnTheOwnerThread) {
    std::atomic<int> ticks{0};
    std::atomic<DWORD> tickThread{0};
    std::atomic<UINT_PTR> tickId{0};
    CWindowThread owner([&](HWND window, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_TEST_START) {
            SetTimer(window, 7, 20, nullptr);
            SetTimer(nullptr, 0, 20, OnThreadTimer);
            return 0;
        }
        if (message == WM_TIMER) {
            tickThread = GetCurrentThreadId();
            tickId = wParam;
            if (++ticks == 3) {
                KillTimer(window, 7);
                PostQuitMessage(0);
            }
            return 0;
        }
        return std::nullopt;
    });
    ASSERT_TRUE(PostMessageW(owner.Window(), WM_TEST_START, 0, 0));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(owner.Thread(), 10000));
    EXPECT_EQ(3, ticks.load());
    EXPECT_EQ(7u, tickId.load());
    EXPECT_EQ(owner.ThreadId(), tickThread.load());
    EXPECT_EQ(owner.ThreadId(), g_timerProcThread.load());
    EXPECT_EQ(0u, SetTimer(reinterpret_cast<HWND>(0x7777), 1, 10, nullptr));
}

struct ClockScale {
    explicit ClockScale(uint32_t factor) { KesClock::SetScaleForTesting(factor); }
    ~ClockScale() { KesClock::SetScaleForTesting(1); }
};

TEST(Win32Messages, ThirtySecondsOfClockTimeRunInWellUnderASecond) {
    auto start = std::chrono::steady_clock::now();
    {
        ClockScale fast(1000);
        ULONGLONG ticksBefore = GetTickCount64();
        HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 30000));
        CloseHandle(event);

        WindowHandler handler;
        HWND window = CreateTestWindow(&handler);
        SetTimer(window, 1, 30000, nullptr);
        MSG msg;
        ASSERT_TRUE(GetMessageW(&msg, window, WM_TIMER, WM_TIMER));
        EXPECT_EQ(1u, msg.wParam);
        DestroyWindow(window);

        Sleep(30000);
        EXPECT_GE(GetTickCount64() - ticksBefore, 90000u);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
}

TEST(Win32Messages, InterruptSignalClosesTopLevelWindow) {
    std::atomic<int> closes{0};
    CWindowThread main([&](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_CLOSE) {
            ++closes;
            DestroyWindow(window);
            PostQuitMessage(0);
            return 0;
        }
        return std::nullopt;
    });
    ShowWindow(main.Window(), SW_SHOW);
    raise(SIGINT);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(main.Thread(), 10000));
    EXPECT_EQ(1, closes.load());
    EXPECT_FALSE(IsWindow(main.Window()));
}

TEST(Win32Messages, InterruptGoesToTheMainWindowAloneOrAnswersTheOpenQuestion) {
    struct Seen {
        std::mutex lock;
        std::vector<std::pair<UINT, WPARAM>> messages;
        HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        ~Seen() { CloseHandle(event); }
        WindowHandler Handler(UINT watched) {
            return [this, watched](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
                if (message != WM_CLOSE && message != watched) {
                    return std::nullopt;
                }
                {
                    std::lock_guard<std::mutex> guard(lock);
                    messages.emplace_back(message, wParam);
                }
                SetEvent(event);
                return 0;  // nothing closes
            };
        }
        size_t Count() {
            std::lock_guard<std::mutex> guard(lock);
            return messages.size();
        }
    };
    const UINT kAnswer = WM_USER + 21;
    const UINT kMarker = WM_USER + 22;
    Seen main, other, box;
    CWindowThread mainWnd(main.Handler(kMarker), L"SIGNAL_MAIN");
    CWindowThread otherWnd(other.Handler(kMarker), L"SIGNAL_OTHER");
    auto boxWnd = std::make_unique<CWindowThread>(box.Handler(kAnswer), L"SIGNAL_BOX");
    ShowWindow(mainWnd.Window(), SW_HIDE);  // the main window need not be visible
    ShowWindow(otherWnd.Window(), SW_SHOW);
    ShowWindow(boxWnd->Window(), SW_SHOW);

    KesSetCloseOnSignalWindow(mainWnd.Window());
    raise(SIGINT);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(main.event, 10000));
    KesAddInterruptAnswer(boxWnd->Window(), kAnswer, 42, 0);
    raise(SIGINT);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(box.event, 10000));
    // A question gone without being taken off no longer takes the signal.
    ASSERT_TRUE(boxWnd->Stop());
    boxWnd.reset();
    raise(SIGINT);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(main.event, 10000));
    // The watcher handles signals in turn: everything it posted is queued
    // before the marker posted now.
    ASSERT_TRUE(PostMessageW(otherWnd.Window(), kMarker, 0, 0));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(other.event, 10000));
    KesSetCloseOnSignalWindow(nullptr);

    EXPECT_EQ(2u, main.Count());
    EXPECT_EQ((std::vector<std::pair<UINT, WPARAM>>{{kAnswer, 42}}), box.messages);
    EXPECT_EQ((std::vector<std::pair<UINT, WPARAM>>{{kMarker, 0}}), other.messages);
}

TEST(Win32Messages, AQuestionOpenedByTheSignalsOwnCloseIsAnsweredAtOnce) {
    const UINT kAnswer = WM_USER + 23;
    std::mutex lock;
    std::vector<WPARAM> answers;
    HANDLE answered = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE closed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    CWindowThread box(
        [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
            if (message != kAnswer) {
                return std::nullopt;
            }
            {
                std::lock_guard<std::mutex> guard(lock);
                answers.push_back(wParam);
            }
            SetEvent(answered);
            return 0;
        },
        L"SIGNAL_CLOSE_BOX");
    // Closing asks a question each time, as a window that confirms leaving.
    int closes = 0;
    CWindowThread main(
        [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message != WM_CLOSE) {
                return std::nullopt;
            }
            KesAddInterruptAnswer(box.Window(), kAnswer, ++closes, 0);
            KesRemoveInterruptAnswer(box.Window());
            SetEvent(closed);
            return 0;
        },
        L"SIGNAL_CLOSE_MAIN");
    KesSetCloseOnSignalWindow(main.Window());
    // A close of the user's own leaves the question to the user.
    ASSERT_TRUE(PostMessageW(main.Window(), WM_CLOSE, 0, 0));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(closed, 10000));
    raise(SIGTERM);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(answered, 10000));
    KesSetCloseOnSignalWindow(nullptr);
    {
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_EQ((std::vector<WPARAM>{2}), answers);
    }
    CloseHandle(answered);
    CloseHandle(closed);
}

}  // namespace
