// Windows of one process found, read, posted to and sent WM_COPYDATA from
// another: two real processes on a private bus folder.
#include <windows.h>

#include "CBusWire.h"
#include "KesBusProbe.h"
#include "CChildProcess.h"
#include "CObserverWindow.h"
#include "PrivateBus.h"
#include "StartedProcesses.h"
#include "TestFiles.h"
#include "WindowThread.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Runs during static initialisation, before gtest starts any test, so the bus folder is settled
// before a test here creates a window or starts a peer. The tests also build socket paths from it,
// as <folder>/<pid>.sock.
const std::string& g_busOfCrossProcessTest = kestest::UsePrivateBus();

// Two lower-case digits per byte with the leading zero kept, so 0x0a gives "0a"; the result is
// compared with what the peer prints.
std::string Hex(const std::vector<unsigned char>& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

// Keeps the low 16 bits of each character, low byte first: U+20AC becomes ac 20. A character above
// U+FFFF would lose its upper bits, so use it only for text below that.
std::vector<unsigned char> Utf16Le(const std::wstring& text) {
    std::vector<unsigned char> out;
    for (wchar_t c : text) {
        out.push_back(static_cast<unsigned char>(c & 0xFF));
        out.push_back(static_cast<unsigned char>((c >> 8) & 0xFF));
    }
    return out;
}

// Shared start for tests that talk to a peer process. The peer reports what its window receives as
// lines of text, and a test drives it through window calls or typed commands.
class CrossProcess : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(g_busOfCrossProcessTest.empty()); }

    // Starts a peer with one window and waits until it is on the bus.
    void StartPeer(kestest::CChildProcess& peer, const std::string& className, const std::string& title) {
        ASSERT_TRUE(peer.Start(kestest::FixturePath("kes_bus_peer"), {className, title}));
        // Waiting for this line is what makes a lookup right after it dependable. The pid in it
        // must be the child's own, since later checks compare window owners with Pid().
        ASSERT_EQ("READY " + std::to_string(peer.Pid()), peer.WaitLine("READY"));
    }
};

// Takes one remote handle through lookup, reading, showing, activation and posting, so it covers
// the calls a second instance needs to reach a running one.
TEST_F(CrossProcess, QuitNoticeReachesTheMainWindowOfAnotherProcess) {
    kestest::CChildProcess peer;
    StartPeer(peer, "SOUIHOST", "KESTRIN_MAIN");

    HWND main = FindWindowW(L"SOUIHOST", L"KESTRIN_MAIN");
    ASSERT_NE(nullptr, main);
    EXPECT_TRUE(KesWin32::IsRemoteWindow(main));
    EXPECT_EQ(main, FindWindowW(L"souihost", L"kestrin_main"));  // same handle, names without case
    EXPECT_EQ(nullptr, FindWindowW(L"SOUIHOST", L"NO_SUCH_TITLE"));

    wchar_t text[64] = {};
    EXPECT_EQ(12, GetWindowTextW(main, text, 64));
    EXPECT_STREQ(L"KESTRIN_MAIN", text);
    // Room for five characters means four of text and the terminator; the count returned leaves
    // the terminator out.
    EXPECT_EQ(4, GetWindowTextW(main, text, 5));  // truncated with its terminator
    wchar_t className[64] = {};
    EXPECT_EQ(8, GetClassNameW(main, className, 64));
    DWORD pid = 0;
    EXPECT_NE(0u, GetWindowThreadProcessId(main, &pid));
    EXPECT_EQ(static_cast<DWORD>(peer.Pid()), pid);
    EXPECT_TRUE(IsWindow(main));
    EXPECT_TRUE(IsWindowVisible(main));
    RECT rect{};
    EXPECT_TRUE(GetWindowRect(main, &rect));
    EXPECT_EQ(300, rect.right - rect.left);

    std::vector<HWND> all;
    // A lambda without captures is needed to serve as a plain callback, so the vector travels
    // through the LPARAM. Returning TRUE keeps the enumeration going.
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&all));
    bool listed = std::find(all.begin(), all.end(), main) != all.end();
    EXPECT_TRUE(listed);

    // Raised or hidden from here, as the main client raises a running one.
    EXPECT_TRUE(ShowWindow(main, SW_HIDE));  // it was visible
    EXPECT_FALSE(IsWindowVisible(main));
    EXPECT_FALSE(ShowWindow(main, SW_RESTORE));
    EXPECT_TRUE(IsWindowVisible(main));
    EXPECT_TRUE(SetForegroundWindow(main));
    EXPECT_EQ(main, GetForegroundWindow());

    // The peer prints message number, wParam and lParam, so all three are seen to arrive
    // unchanged.
    ASSERT_TRUE(PostMessageW(main, 1088, 5, 0));
    EXPECT_EQ("MSG 1088 5 0", peer.WaitLine("MSG"));

    // A local window never shares a handle with a remote one.
    WindowHandler handler;
    HWND local = CreateTestWindow(&handler, L"LOCAL");
    EXPECT_FALSE(KesWin32::IsRemoteWindow(local));
    EXPECT_NE(local, main);
    DestroyWindow(local);
}

// Sends WM_COPYDATA to a peer that sends one back before it answers, then has the peer claim a
// false sender. In both directions the receiver must see the process that really sent.
TEST_F(CrossProcess, CopyDataRoundTripOfUtf16TextNamesTheRealSender) {
    kestest::CChildProcess peer;
    StartPeer(peer, "KesPeer", "PEER_COPY");
    HWND remote = FindWindowW(nullptr, L"PEER_COPY");
    ASSERT_NE(nullptr, remote);

    const std::wstring title = L"IPC_SELF_" + std::to_wstring(GetCurrentProcessId());
    std::vector<unsigned char> echoed;
    DWORD echoSender = 0;
    ULONG_PTR echoCode = 0;
    // Runs on this thread, inside the SendMessageW call below, so the captured locals need no
    // lock. The bytes are copied because the structure is valid only while the message is handled.
    WindowHandler handler = [&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (message != WM_COPYDATA) {
            return std::nullopt;
        }
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        echoCode = data->dwData;
        const auto* bytes = static_cast<const unsigned char*>(data->lpData);
        echoed.assign(bytes, bytes + data->cbData);
        GetWindowThreadProcessId(reinterpret_cast<HWND>(wParam), &echoSender);
        return 77;
    };
    // The window calls the handler through this pointer, so the handler must outlive the window,
    // which is destroyed further down.
    HWND self = CreateTestWindow(&handler, title.c_str());
    ASSERT_NE(nullptr, self);

    // The peer echoes code 7 back to us while it handles it: this thread,
    // waiting for its answer, handles the echo meanwhile.
    std::vector<unsigned char> payload = Utf16Le(L"a\u00f1b\u20ac");
    // Four characters of two bytes each: 61 00 f1 00 62 00 ac 20.
    ASSERT_EQ(8u, payload.size());
    COPYDATASTRUCT data{7, static_cast<DWORD>(payload.size()), payload.data()};
    LRESULT answer =
        SendMessageW(remote, WM_COPYDATA, reinterpret_cast<WPARAM>(self), reinterpret_cast<LPARAM>(&data));
    // The peer's answer matches the payload size in both sends, 8 here and 0 for the empty one
    // below.
    EXPECT_EQ(8, answer);
    // The line holds the code, the payload in hex and the pid the peer found for the sender
    // window, which must be ours.
    EXPECT_EQ("COPY 7 " + Hex(payload) + " " + std::to_string(GetCurrentProcessId()), peer.WaitLine("COPY"));
    // 77 is what our handler returned for the echo, so results travel back in the nested direction
    // too.
    EXPECT_EQ("ECHOED 77", peer.WaitLine("ECHOED"));
    EXPECT_EQ(8u, echoCode);
    EXPECT_EQ(payload, echoed);
    EXPECT_EQ(static_cast<DWORD>(peer.Pid()), echoSender);

    // The time-out form, and an empty payload.
    COPYDATASTRUCT empty{3, 0, nullptr};
    DWORD_PTR result = 1;
    // The return value tells only that the call finished in time; the window's answer is in
    // `result`, which starts at 1 so that the expected 0 must have been written.
    EXPECT_EQ(1, SendMessageTimeoutW(remote, WM_COPYDATA, reinterpret_cast<WPARAM>(self),
                                     reinterpret_cast<LPARAM>(&empty), SMTO_NORMAL, 10000, &result));
    EXPECT_EQ(0u, result);
    EXPECT_EQ("COPY 3 - " + std::to_string(GetCurrentProcessId()), peer.WaitLine("COPY"));

    DestroyWindow(self);

    // A peer that claims our own window as the sender is still named as
    // itself. (This window has a thread of its own that pumps messages.)
    std::atomic<DWORD> claimedSender{0};
    CWindowThread other(
        [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
            if (message != WM_COPYDATA) {
                return std::nullopt;
            }
            DWORD pid = 0;
            GetWindowThreadProcessId(reinterpret_cast<HWND>(wParam), &pid);
            claimedSender = pid;
            return 78;
        },
        L"IPC_OTHER");
    peer.Command("forge IPC_OTHER 3 6100");
    EXPECT_EQ("SENT 78", peer.WaitLine("SENT"));
    // The peer named a window of this process as the sender, yet the handle the handler got must
    // belong to the peer.
    EXPECT_EQ(static_cast<DWORD>(peer.Pid()), claimedSender.load());
}

// Mixes messages from the peer with this process's own on one window and records the origin read
// for each. An origin must hold only while its message is handled and must survive a nested one.
TEST_F(CrossProcess, AWindowProcedureTellsWhichProcessAMessageCameFrom) {
    kestest::CChildProcess peer;
    StartPeer(peer, "KesPeer", "PEER_ORIGIN");
    // Each message the window handles, with the origin its procedure read,
    // and the origin read inside a message this thread sends to itself
    // meanwhile and again after it returned.
    std::mutex lock;
    std::vector<std::string> seen;
    const UINT kProbe = WM_USER + 7;
    const UINT kNested = WM_USER + 8;
    // The procedure runs on a thread of its own, hence the mutex around `seen`. Messages other
    // than the three of interest are passed on unrecorded.
    CWindowThread window(
        [&](HWND self, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
            if (message != kProbe && message != kNested && message != WM_COPYDATA) {
                return std::nullopt;
            }
            // The line reads message, sender pid, and 1 or 0 for another process. The pid is 0 for
            // a message from this process.
            std::string line = std::to_string(message) + " " + std::to_string(KesGetMessageSenderProcess()) +
                               " " + std::to_string(KesIsMessageFromOtherProcess());
            // Only the peer posts wParam 1. The nested message is this thread's own and must read
            // 0, and once it returns the peer's pid must be back.
            if (message == kProbe && wParam == 1) {
                SendMessageW(self, kNested, 0, 0);
                line += " after " + std::to_string(KesGetMessageSenderProcess());
            }
            // Taken only after the nested send: that send runs this procedure again on the same
            // thread, and a `std::mutex` already held there would deadlock.
            std::lock_guard<std::mutex> guard(lock);
            seen.push_back(line);
            return 5;
        },
        L"ORIGIN_PROBE");
    const std::string peerPid = std::to_string(peer.Pid());
    peer.Command("post ORIGIN_PROBE " + std::to_string(kProbe) + " 1 0");
    EXPECT_EQ("POSTED 1 0", peer.WaitLine("POSTED"));
    peer.Command("copy ORIGIN_PROBE 3 6100");
    EXPECT_EQ("SENT 5", peer.WaitLine("SENT"));
    // This process's own, posted and sent from another thread.
    ASSERT_TRUE(PostMessageW(window.Window(), kProbe, 0, 0));
    EXPECT_EQ(5, SendMessageW(window.Window(), kProbe, 0, 0));
    COPYDATASTRUCT data{3, 0, nullptr};
    EXPECT_EQ(5, SendMessageW(window.Window(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)));
    // `seen` is read without the lock after this, which relies on the window's thread having
    // ended.
    ASSERT_TRUE(window.Stop());
    // Sends are handled before posted messages: compare without order.
    std::vector<std::string> expected = {
        std::to_string(kNested) + " 0 0", std::to_string(kProbe) + " " + peerPid + " 1 after " + peerPid,
        "74 " + peerPid + " 1",           std::to_string(kProbe) + " 0 0",
        std::to_string(kProbe) + " 0 0",  "74 0 0",
    };
    // Six lines are expected: two from the peer's post, as the nested message adds its own, one
    // from its copy, and three from this process's post, send and copy. The number 74 is
    // WM_COPYDATA.
    std::sort(expected.begin(), expected.end());
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(expected, seen);
    // Outside any window procedure there is no sender.
    EXPECT_EQ(0u, KesGetMessageSenderProcess());
    peer.Command("quit");
}

// A message whose parameters are addresses means nothing in another process, so each such post or
// send must fail on this side. The second half checks the time-out against a peer that has stopped
// handling messages.
TEST_F(CrossProcess, NoPointerCrossesAndAHungWindowTimesOut) {
    kestest::CChildProcess peer;
    StartPeer(peer, "KesPeer", "PEER_SAFE");
    HWND remote = FindWindowW(nullptr, L"PEER_SAFE");
    ASSERT_NE(nullptr, remote);

    COPYDATASTRUCT data{1, 0, nullptr};
    // A post returns at once, while the data has to stay valid until the receiver has read it, so
    // this message can only be sent.
    EXPECT_FALSE(PostMessageW(remote, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)));
    EXPECT_EQ(static_cast<DWORD>(ERROR_MESSAGE_SYNC_ONLY), GetLastError());
    EXPECT_FALSE(PostMessageW(remote, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"x")));
    // The lParam of WM_TIMER is the address of a callback, which the receiving process would jump
    // to.
    EXPECT_FALSE(PostMessageW(remote, WM_TIMER, 1, reinterpret_cast<LPARAM>(&data)));
    EXPECT_EQ(0, SendMessageW(remote, WM_GETTEXT, 10, reinterpret_cast<LPARAM>(&data)));
    EXPECT_EQ(0, SendMessageW(remote, WM_COPYDATA, 0, 0));  // no structure at all
    EXPECT_FALSE(SetWindowTextW(remote, L"renamed"));
    // Only the marker arrives.
    ASSERT_TRUE(PostMessageW(remote, WM_USER + 9, 1, -1));
    // Had a refused message crossed, it would have been printed before this one. 1033 is WM_USER +
    // 9, and the lParam keeps its sign.
    EXPECT_EQ("MSG 1033 1 -1", peer.WaitLine("MSG"));

    peer.Command("hang");
    // Must be seen before the send, or the peer might still answer within the 200 ms.
    ASSERT_EQ("HUNG", peer.WaitLine("HUNG"));
    DWORD_PTR result = 0;
    // Clears the code left by the refused calls above, so that ERROR_TIMEOUT can only come from
    // the next call.
    SetLastError(0);
    EXPECT_EQ(0, SendMessageTimeoutW(remote, WM_USER + 5, 1, 2, SMTO_NORMAL, 200, &result));
    EXPECT_EQ(static_cast<DWORD>(ERROR_TIMEOUT), GetLastError());
    peer.Command("release");
    // The time-out ends the wait but does not take the message back: 1029 is WM_USER + 5, the one
    // given up on above.
    EXPECT_EQ("MSG 1029 1 2", peer.WaitLine("MSG"));  // handled later, as on Windows
}

// A killed peer cannot announce its end, so this side has to find out by itself through each kind
// of call.
TEST_F(CrossProcess, ADeadProcessWindowsDisappear) {
    kestest::CChildProcess peer;
    StartPeer(peer, "KesPeer", "PEER_DIES");
    HWND remote = FindWindowW(nullptr, L"PEER_DIES");
    ASSERT_NE(nullptr, remote);
    std::string socketPath = g_busOfCrossProcessTest + "/" + std::to_string(peer.Pid()) + ".sock";
    struct stat info {};
    // Shows that the path is right while the peer lives; without it, the failing stat at the end
    // would prove nothing.
    ASSERT_EQ(0, stat(socketPath.c_str(), &info));

    peer.Kill();  // no chance to clean up after itself

    EXPECT_FALSE(IsWindow(remote));
    EXPECT_EQ(0, GetWindowTextLengthW(remote));
    EXPECT_FALSE(PostMessageW(remote, WM_USER, 0, 0));
    EXPECT_EQ(nullptr, FindWindowW(nullptr, L"PEER_DIES"));
    // The socket file must be gone although its owner had no chance to remove it.
    EXPECT_NE(0, stat(socketPath.c_str(), &info));
}

// Sends three broken requests straight to the peer's socket, then checks that it still answers
// lookups and delivers messages.
TEST_F(CrossProcess, MalformedRequestsAreRefusedAndThePeerKeepsServing) {
    kestest::CChildProcess peer;
    StartPeer(peer, "KesPeer", "PEER_BAD");
    std::string socketPath = g_busOfCrossProcessTest + "/" + std::to_string(peer.Pid()) + ".sock";
    // Uses a fresh connection for each request. Closing the sending half tells the peer that no
    // more bytes will come, so a request cut short ends instead of waiting for its rest. Reading
    // until the peer closes makes sure that it is done with one request before the next is sent.
    auto sendRaw = [&](const std::string& bytes) {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        snprintf(address.sun_path, sizeof(address.sun_path), "%s", socketPath.c_str());
        ASSERT_EQ(0, connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
        ASSERT_EQ(static_cast<ssize_t>(bytes.size()), write(fd, bytes.data(), bytes.size()));
        shutdown(fd, SHUT_WR);
        char reply[64];
        while (read(fd, reply, sizeof(reply)) > 0) {
        }
        close(fd);
    };
    sendRaw("not a frame at all");
    // A frame that announces more than it may carry.
    sendRaw(std::string("KBUS\x05\0\0\0\xff\xff\xff\x7f", 12));
    // A send whose payload length runs past the end of the frame.
    KesWin32::CBusWriter writer;
    // Fields in the order of a send request: window, message, wParam, lParam, sender pid, sender
    // window, the mark for copy data and its code. The payload comes last and is added by hand,
    // because the writer would put in a length that matches.
    writer.U64(1);
    writer.U32(WM_COPYDATA);
    writer.U64(0);
    writer.I64(0);
    writer.U32(0);
    writer.U64(0);
    writer.U8(1);
    writer.U64(2);
    std::string frame = writer.Frame(KesWin32::EBusKind::Send);
    frame += std::string("\x40\0\0\0ab", 6);  // 64 bytes announced, 2 given
    // Byte 8 is the low byte of the body length in the twelve-byte header. The body is now 49
    // bytes of fields plus these 6, so 55 is written and one byte is enough. With the frame's own
    // length right, only the payload length inside it is false.
    frame[8] = static_cast<char>(frame.size() - 12);
    sendRaw(frame);

    HWND remote = FindWindowW(nullptr, L"PEER_BAD");
    ASSERT_NE(nullptr, remote);
    // Its arrival shows that the peer survived, and it means that whatever the peer printed
    // earlier has been read before the lines are searched for a COPY.
    ASSERT_TRUE(PostMessageW(remote, WM_USER + 1, 2, 3));
    EXPECT_EQ("MSG 1025 2 3", peer.WaitLine("MSG"));
    for (const std::string& line : peer.Seen()) {
        EXPECT_EQ(std::string::npos, line.find("COPY")) << line;
    }
}

TEST_F(CrossProcess, OnlyAPrivateFolderCarriesTheBusAndAPrivateBusIsIsolated) {
    // A folder that others may enter is refused: no socket appears in it.
    std::string open = g_busOfCrossProcessTest + "-open";
    // Mode 0755 lets other users enter the folder, which is the one thing wrong with it.
    ASSERT_EQ(0, mkdir(open.c_str(), 0755));
    kestest::CChildProcess exposed;
    ASSERT_TRUE(exposed.Start(kestest::FixturePath("kes_bus_peer"), {"KesPeer", "PEER_EXPOSED"},
                              {"KES_WIN32_BUS_DIR=" + open, "KES_LOG_STDERR=1"}));
    // The peer starts and gets its window even when its bus folder is refused, so READY alone says
    // nothing about the bus; the missing socket does.
    ASSERT_FALSE(exposed.WaitLine("READY").empty());
    struct stat info {};
    EXPECT_NE(0, stat((open + "/" + std::to_string(exposed.Pid()) + ".sock").c_str(), &info));
    exposed.Kill();
    rmdir(open.c_str());

    // A process on a bus of its own cannot be seen from ours.
    kestest::CChildProcess isolated;
    ASSERT_TRUE(isolated.Start(kestest::FixturePath("kes_bus_peer"), {"KesPeer", "PEER_ISOLATED"},
                               {"KES_WIN32_BUS_DIR=", "KES_WIN32_BUS_PRIVATE=1"}));
    ASSERT_FALSE(isolated.WaitLine("READY").empty());
    // The peer has already reported READY, so finding nothing is due to the separate bus and not
    // to asking too early.
    EXPECT_EQ(nullptr, FindWindowW(nullptr, L"PEER_ISOLATED"));
    isolated.Command("quit");
    EXPECT_FALSE(isolated.WaitLine("BYE").empty());
    EXPECT_EQ(0, isolated.Finish());
}

// Points a peer and then this process at the same temporary runtime folder, and checks that bus
// sockets and mutex files land under one base folder that only the user may enter.
TEST_F(CrossProcess, PrivateBusAndNamedMutexesShareTheUserRuntimeFolder) {
    // A writable array, because mkdtemp puts the real name over the X's. It creates the folder
    // with mode 0700, which matters here: the same folder is passed over further down once it is
    // 0755.
    char pattern[] = "/tmp/kes-xdg-test-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const std::string runtime = pattern;
    const std::string base = runtime + "/kestrin-win32";

    kestest::CChildProcess peer;
    ASSERT_TRUE(peer.Start(
        kestest::FixturePath("kes_bus_peer"), {"KesPeer", "PEER_RUNTIME"},
        {"KES_WIN32_BUS_DIR=", "KES_WIN32_BUS_PRIVATE=1", "KES_RUNTIME_DIR=", "XDG_RUNTIME_DIR=" + runtime}));
    ASSERT_FALSE(peer.WaitLine("READY").empty());
    struct stat info {};
    // lstat does not follow a link, so the directory check below holds only for a real folder.
    ASSERT_EQ(0, lstat(base.c_str(), &info));
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(0700u, info.st_mode & 0777);
    // The peer's private bus is a folder of its own inside the runtime folder.
    std::string busFolder;
    // The bus folder's name is known only by its prefix, so it has to be searched for. The
    // assertion after the loop catches both an unreadable base and a missing folder.
    if (DIR* dir = opendir(base.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name.compare(0, 4, "bus-") == 0) {
                busFolder = base + "/" + name;
            }
        }
        closedir(dir);
    }
    ASSERT_FALSE(busFolder.empty());
    EXPECT_EQ(0, stat((busFolder + "/" + std::to_string(peer.Pid()) + ".sock").c_str(), &info));

    // A named mutex of a process with the same runtime folder lives beside it.
    const char* savedXdg = getenv("XDG_RUNTIME_DIR");
    // Copied before setenv, which may leave the pointer from getenv dangling; afterwards that
    // pointer is only compared with null.
    const std::string saved = savedXdg != nullptr ? savedXdg : "";
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // The variable was changed a line earlier in a running process, so the folder must be worked
    // out from its present value.
    EXPECT_EQ(base, KesWin32::GetUserRuntimeFolder());
    HANDLE mutex = CreateMutexW(nullptr, FALSE, L"KesRuntimeShare");
    EXPECT_NE(nullptr, mutex);
    // Checked while the handle is still open, so it says nothing about whether the file outlives
    // the mutex.
    EXPECT_EQ(0, stat((base + "/mutex-KesRuntimeShare.lock").c_str(), &info));
    CloseHandle(mutex);
    // A runtime folder that others may enter is passed over.
    chmod(runtime.c_str(), 0755);
    // The fallback name carries the effective user id, so two users do not end up with the same
    // folder under /tmp.
    EXPECT_EQ("/tmp/kestrin-win32-" + std::to_string(geteuid()), KesWin32::GetUserRuntimeFolder());
    chmod(runtime.c_str(), 0700);
    // A variable that was not set before is removed and not left empty, so later tests find the
    // environment as it was.
    if (savedXdg != nullptr) {
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    } else {
        unsetenv("XDG_RUNTIME_DIR");
    }

    peer.Command("quit");
    EXPECT_FALSE(peer.WaitLine("BYE").empty());
    EXPECT_EQ(0, peer.Finish());
    // The peer ended by itself this time and cleaned up its folder. The path was found on disk
    // above, so a failing stat means that it was removed.
    EXPECT_NE(0, stat(busFolder.c_str(), &info));  // removed by its maker
    std::error_code ec;
    // The overload with an error code does not throw, so leftovers that cannot be deleted do not
    // fail the test.
    std::filesystem::remove_all(runtime, ec);
}

}  // namespace
