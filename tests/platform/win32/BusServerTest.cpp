// The answering side of the window bus under peers that misbehave: a slow
// or idle client holds no one else, and the workers that answer are joined
// as soon as they end. The test talks to its own process's bus socket.
#include <windows.h>

#include "CBusWire.h"
#include "KesBusProbe.h"
#include "KesClock.h"
#include "WindowThread.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using KesWin32::CBusWriter;
using KesWin32::EBusKind;

int ConnectToOwnBus() {
    std::string path = KesWin32::BusFolder() + "/" + std::to_string(getpid()) + ".sock";
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const std::string& bytes) {
    return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// Reads one answer frame within `realMs`; false when none came in time.
bool ReadAnswer(int fd, int realMs, EBusKind* kind, std::vector<uint8_t>* body) {
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, realMs) != 1) {
        return false;
    }
    return KesWin32::BusReadFrame(fd, kind, body);
}

std::string FindFrame(const std::wstring& title) {
    CBusWriter writer;
    writer.U8(0);
    writer.Text(L"");
    writer.U8(1);
    writer.Text(title);
    return writer.Frame(EBusKind::Find);
}

class BusServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(m_window.Window(), nullptr);
        ASSERT_FALSE(KesWin32::BusFolder().empty());
    }
    void TearDown() override {
        KesWin32::HoldAnsweredBusWorkers(false);
        KesClock::SetScaleForTesting(1);
    }

    CWindowThread m_window{[](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> { return std::nullopt; },
                           L"BUS_SERVER_WINDOW"};
};

TEST_F(BusServer, AnIdleClientHoldsNoOtherLookup) {
    int idle = ConnectToOwnBus();
    ASSERT_GE(idle, 0);
    ASSERT_TRUE(SendAll(idle, "K"));  // the start of a header, and then nothing
    int asking = ConnectToOwnBus();
    ASSERT_GE(asking, 0);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(SendAll(asking, FindFrame(L"BUS_SERVER_WINDOW")));
    EBusKind kind{};
    std::vector<uint8_t> body;
    EXPECT_TRUE(ReadAnswer(asking, 2000, &kind, &body)) << "the lookup waited for the idle client";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(kind, EBusKind::Find);
    close(asking);
    close(idle);
}

TEST_F(BusServer, AClientSendingAByteAtATimeIsCutAtTheRequestDeadline) {
    // Five seconds of clock time for a whole request, a quarter second here.
    KesClock::SetScaleForTesting(20);
    int slow = ConnectToOwnBus();
    ASSERT_GE(slow, 0);
    // A header announcing a body of a thousand bytes, then the body a byte
    // every 50 ms: each byte arrives well within any per-read time-out.
    ASSERT_TRUE(SendAll(slow, std::string("KBUS\x01\0\0\0\xe8\x03\0\0", 12)));
    bool cut = false;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(4)) {
        pollfd entry{slow, POLLIN, 0};
        if (poll(&entry, 1, 50) == 1) {
            char byte;
            cut = recv(slow, &byte, 1, MSG_DONTWAIT) <= 0;
            break;
        }
        if (!SendAll(slow, std::string(1, '\0'))) {
            cut = true;
            break;
        }
    }
    EXPECT_TRUE(cut) << "the server kept reading a request that never ends";
    close(slow);
}

TEST_F(BusServer, WorkersAreJoinedAsSoonAsTheyEnd) {
    int fd = ConnectToOwnBus();
    ASSERT_GE(fd, 0);
    CBusWriter writer;
    writer.U64(reinterpret_cast<uintptr_t>(m_window.Window()));
    writer.U32(WM_USER + 5);
    writer.U64(1);
    writer.I64(2);
    writer.U32(0);
    writer.U64(0);
    writer.U8(0);
    writer.U64(0);
    writer.Bytes(nullptr, 0);
    ASSERT_TRUE(SendAll(fd, writer.Frame(EBusKind::Send)));
    EBusKind kind{};
    std::vector<uint8_t> body;
    ASSERT_TRUE(ReadAnswer(fd, 5000, &kind, &body));
    EXPECT_EQ(kind, EBusKind::Send);
    close(fd);
    // No further connection comes: the worker must not wait for one to be joined.
    EXPECT_TRUE(KesWin32::WaitBusWorkersJoined(5000));
}

}  // namespace

namespace {

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// A window whose messages carry addresses is out of other processes' reach:
// they can neither find, list nor describe it, nor deliver to it; and a
// message range registered as this process's own is not delivered to any
// window from outside.
TEST_F(BusServer, InProcessWindowsAndMessagesAreOutOfOtherProcessesReach) {
    ASSERT_TRUE(KesRegisterInProcessClass(L"KesInProcessTest"));
    WNDCLASSEXW wndClass{};
    wndClass.cbSize = sizeof(wndClass);
    wndClass.lpfnWndProc = PlainProc;
    wndClass.lpszClassName = L"KesInProcessTest";
    ASSERT_NE(RegisterClassExW(&wndClass), 0);
    HWND hidden = CreateWindowExW(0, L"KesInProcessTest", L"IN_PROCESS_ONLY", 0, 0, 0, 10, 10, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(FindWindowW(L"KesInProcessTest", nullptr), hidden);  // this process still finds it

    EXPECT_EQ(KesWin32::AskOwnBusFind(L"KesInProcessTest", nullptr), 0u);
    EXPECT_EQ(KesWin32::AskOwnBusFind(nullptr, L"IN_PROCESS_ONLY"), 0u);
    std::vector<uint64_t> listed = KesWin32::AskOwnBusEnum();
    EXPECT_EQ(std::count(listed.begin(), listed.end(), reinterpret_cast<uintptr_t>(hidden)), 0);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), reinterpret_cast<uintptr_t>(m_window.Window())), 1);
    EXPECT_FALSE(KesWin32::AskOwnBusInfo(hidden));
    EXPECT_FALSE(KesWin32::AskOwnBusPost(hidden, WM_USER + 2, 0x1234, 0));

    ASSERT_TRUE(KesRegisterInProcessMessages(WM_APP + 100, WM_APP + 101));
    EXPECT_FALSE(KesWin32::AskOwnBusPost(m_window.Window(), WM_APP + 101, 0x1234, 0));
    EXPECT_TRUE(KesWin32::AskOwnBusPost(m_window.Window(), WM_APP + 102, 0x1234, 0));
    EXPECT_TRUE(KesWin32::AskOwnBusInfo(m_window.Window()));
    DestroyWindow(hidden);
}

}  // namespace

namespace {

// A WM_COPYDATA frame to `window` that claims `senderWindow` of `senderPid`.
std::string CopyDataFrame(HWND window, DWORD senderPid, uint64_t senderWindow) {
    CBusWriter writer;
    writer.U64(reinterpret_cast<uintptr_t>(window));
    writer.U32(WM_COPYDATA);
    writer.U64(0);
    writer.I64(0);
    writer.U32(senderPid);
    writer.U64(senderWindow);
    writer.U8(1);
    writer.U64(9);
    writer.Bytes("hi", 2);
    return writer.Frame(EBusKind::Send);
}

bool SendAndWait(const std::string& frame) {
    int fd = ConnectToOwnBus();
    if (fd < 0) {
        return false;
    }
    EBusKind kind{};
    std::vector<uint8_t> body;
    bool answered = SendAll(fd, frame) && ReadAnswer(fd, 5000, &kind, &body);
    close(fd);
    return answered;
}

// Every distinct sender window a peer claims becomes a handle here: a peer
// claiming ever new ones must not grow the bus without bound, and a peer
// that has ended leaves nothing behind.
TEST_F(BusServer, SenderHandlesAreBoundedAndDroppedWithTheirProcess) {
    const DWORD self = GetCurrentProcessId();
    const size_t start = KesWin32::BusProxyCount();
    for (uint64_t claimed = 1; claimed <= 600; ++claimed) {
        ASSERT_TRUE(SendAndWait(CopyDataFrame(m_window.Window(), self, claimed)));
    }
    EXPECT_LE(KesWin32::BusProxyCount(), start + 512u);

    // A peer process that sends once and ends.
    const std::string frame = CopyDataFrame(m_window.Window(), 0, 0);
    const std::string path = KesWin32::BusFolder() + "/" + std::to_string(getpid()) + ".sock";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        memcpy(address.sun_path, path.c_str(), path.size() + 1);
        char answer[64];
        bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                  write(fd, frame.data(), frame.size()) == static_cast<ssize_t>(frame.size()) &&
                  read(fd, answer, sizeof(answer)) > 0;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const size_t withPeer = KesWin32::BusProxyCount();
    // The next peer handle made finds the ended process gone.
    ASSERT_TRUE(SendAndWait(CopyDataFrame(m_window.Window(), self, 5000)));
    EXPECT_LT(KesWin32::BusProxyCount(), withPeer);
}

}  // namespace

namespace {

// Lookups from a process of their own: each on a fresh connection, as every
// program asks; the answer is how many were answered.
int LookupsFromAnotherProcess(int count) {
    const std::string frame = FindFrame(L"BUS_SERVER_WINDOW");
    const std::string path = KesWin32::BusFolder() + "/" + std::to_string(getpid()) + ".sock";
    pid_t child = fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        int answered = 0;
        for (int i = 0; i < count; ++i) {
            int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            memcpy(address.sun_path, path.c_str(), path.size() + 1);
            char answer[64];
            pollfd entry{fd, POLLIN, 0};
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size()) &&
                poll(&entry, 1, 3000) == 1 && read(fd, answer, sizeof(answer)) > 0) {
                ++answered;
            }
            close(fd);
        }
        _exit(answered);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// One process holding idle connections by the score takes no more than its
// share: lookups from another process are still answered.
TEST_F(BusServer, OneProcessCannotHoldTheBusFromTheOthers) {
    std::vector<int> idle;
    for (int i = 0; i < 80; ++i) {
        int fd = ConnectToOwnBus();
        ASSERT_GE(fd, 0);
        idle.push_back(fd);
    }
    EXPECT_EQ(LookupsFromAnotherProcess(6), 6);
    for (int fd : idle) {
        close(fd);
    }
}

// A program asks one question after another, each on a fresh connection. On
// a busy machine the workers that answered its earlier questions may not have
// run to their end yet: they hold none of its share, nor of the whole bus.
TEST_F(BusServer, QuestionsOneAfterAnotherAreAnsweredWhileEarlierWorkersAreStillEnding) {
    KesWin32::HoldAnsweredBusWorkers(true);
    EXPECT_EQ(LookupsFromAnotherProcess(80), 80);
    KesWin32::HoldAnsweredBusWorkers(false);
    EXPECT_TRUE(KesWin32::WaitBusWorkersJoined(5000));
}

}  // namespace
