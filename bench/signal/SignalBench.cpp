// One-way latency of a classroom message per channel type: from the
// teacher's CSignalMsgMgr::SendMsg in this process to the student's
// OnReceiveMsg on the user-interface thread of the peer program, one
// message at a time, against raw libmosquitto publish-to-receive (QoS 1,
// two connections of this process) on the same broker in the same run, the
// two taking turns by blocks of messages so that both meet the same load.
// Both processes read CLOCK_MONOTONIC, one clock for the whole machine.
#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CLoginLogic.h"
#include "CRtcNetBroker.h"
#include "CSignalMsgMgr.h"
#include "Loglane.h"
#include "RtcNetNames.h"
#include "SControlCenter.h"

// Runs each channel type in turn through Run, which sets up a teacher in this process and a
// student in a child process and times messages between them. CUiThread gives the manager a thread
// with a message loop, CPeer talks to the child over two pipes, and CLogWait holds back the first
// message until the teacher's join is logged. CRawPair supplies the comparison figures from two
// plain connections that share one RawState. main owns the broker and the raw pair for the whole
// run, reduces the samples with Percentile and prints the ratios against their targets.
extern char** environ;

using namespace KesRtcNet;

#ifdef KES_SIGNAL_PEER
namespace {

// A multiple of kBlock, so that both sides end with the same number of samples: 2000 / 100 gives
// 20 blocks each. With a remainder, the last partial block would have no bare messages to match
// it.
constexpr int kMessages = 2000;
// The stand-in and the bare publish take turns by blocks: each runs warm
// within its block, and both meet the same load of the machine.
constexpr int kBlock = 100;
// Above 2147483647, the largest signed 32-bit value, so the id has to stay unsigned wherever it is
// passed. Run also spells it out in the line it expects from the peer; change both together.
constexpr uint32_t kTeacher = 3000000000u;
constexpr uint32_t kStudent = 1002;
// Entry repeats these two names as wide literals. They must stay equal, because main registers the
// broker accounts under these constants.
const char* const kSigApp = "bench-sig";
const char* const kNimApp = "bench-nim";

uint64_t NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds are widened before the multiplication, so 12 s and 345 ns become 12000000345 with no
    // 32-bit overflow.
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

// A thread with a message loop that runs tasks: the user-interface thread.
class CUiThread {
public:
    // Returns only after the window and the thread id exist, so Run and the destructor can use
    // both members without a lock. The promise lives on this stack frame, which the wait keeps
    // alive until the thread has set it.
    CUiThread() {
        std::promise<void> ready;
        m_thread = std::thread([this, &ready] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = &CUiThread::_Proc;
            wc.lpszClassName = L"KesSignalBenchUi";
            // The result is not checked: Run creates one of these threads per channel type, and
            // from the second on Win32 reports the class as already registered, while
            // CreateWindowExW goes on working with it.
            RegisterClassExW(&wc);
            m_window = CreateWindowExW(0, L"KesSignalBenchUi", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                                       nullptr);
            m_threadId = GetCurrentThreadId();
            ready.set_value();
            MSG msg;
            // GetMessageW returns 0 for WM_QUIT and -1 on an error; both end the loop.
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
                DispatchMessageW(&msg);
            }
            // Done here because Win32 lets only the thread that created a window destroy it.
            DestroyWindow(m_window);
        });
        ready.get_future().wait();
    }
    ~CUiThread() {
        // A thread message rather than a window message: GetMessageW with a null window filter
        // picks up both, and WM_QUIT ends the loop without reaching _Proc.
        PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
        m_thread.join();
    }
    // SendMessageW returns only when _Proc has handled the message, so the task has finished by
    // then and passing the address of the caller's function object is enough. This also lets tasks
    // capture the caller's locals by reference.
    void Run(const std::function<void()>& task) {
        SendMessageW(m_window, WM_APP + 5, reinterpret_cast<WPARAM>(&task), 0);
    }

private:
    static LRESULT CALLBACK _Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_APP + 5) {
            (*reinterpret_cast<const std::function<void()>*>(wParam))();
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    std::thread m_thread;
    HWND m_window = nullptr;
    DWORD m_threadId = 0;
};

// The peer program, its input and its output lines.
class CPeer {
public:
    // Starts args[0] with the rest as its arguments, its standard input and output tied to two
    // pipes. A true result says only that fork worked; a failed exec shows up later as end-of-file
    // in WaitLine.
    bool Start(const std::vector<std::string>& args) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) {
            return false;
        }
        m_pid = fork();
        if (m_pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            // The child drops its copy of the write end; otherwise its own standard input could
            // not reach end-of-file when the parent closes m_in.
            close(in[1]);
            close(out[0]);
            setenv("KES_SIGNAL_PEER_STAMP", "1", 1);
            std::vector<char*> argv;
            for (const std::string& arg : args) {
                argv.push_back(const_cast<char*>(arg.c_str()));
            }
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only if execv fails. _exit skips the exit handlers and stdio buffers copied
            // from the parent, which would otherwise run or be flushed twice.
            _exit(127);
        }
        close(in[0]);
        // With the parent's copy of the write end closed, read reports end-of-file once the child
        // is gone, instead of blocking until the deadline.
        close(out[1]);
        m_in = in[1];
        m_out = out[0];
        return m_pid > 0;
    }
    void Command(const std::string& line) {
        std::string text = line + "\n";
        (void)!write(m_in, text.data(), text.size());
    }
    // The next line starting with `prefix`, within `ms`; "" otherwise.
    std::string WaitLine(const std::string& prefix, int ms = 30000) {
        uint64_t deadline = NowNs() + static_cast<uint64_t>(ms) * 1000000ull;
        while (true) {
            size_t end;
            while ((end = m_buffer.find('\n')) != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                // Lines that do not match are dropped for good, so callers must wait for lines in
                // the order in which the peer prints them. Text after the newline stays in
                // m_buffer for the next call.
                m_buffer.erase(0, end + 1);
                if (line.compare(0, prefix.size(), prefix) == 0) {
                    return line;
                }
            }
            uint64_t now = NowNs();
            if (now >= deadline) {
                return "";
            }
            pollfd fd{m_out, POLLIN, 0};
            // Adding one rounds the timeout up: with 0.4 ms left the division gives 0, and poll
            // would return at once and spin. A timeout or an interrupted call goes back to the
            // deadline check above.
            if (poll(&fd, 1, static_cast<int>((deadline - now) / 1000000ull) + 1) <= 0) {
                continue;
            }
            char chunk[4096];
            ssize_t got = read(m_out, chunk, sizeof(chunk));
            if (got <= 0) {
                return "";
            }
            m_buffer.append(chunk, static_cast<size_t>(got));
        }
    }
    // Closes the input first, so that the peer sees end-of-file, then waits for its exit with no
    // time limit. Each member is reset once released, which makes a second call, such as the
    // destructor's after Run's, do nothing.
    void Finish() {
        if (m_in >= 0) {
            close(m_in);
            m_in = -1;
        }
        if (m_pid > 0) {
            int status = 0;
            waitpid(m_pid, &status, 0);
            m_pid = 0;
        }
        if (m_out >= 0) {
            close(m_out);
            m_out = -1;
        }
    }
    ~CPeer() {
        // The test matters for more than tidiness: kill with 0 signals the whole process group and
        // with -1 nearly every process, and m_pid is 0 after Finish and -1 after a failed fork.
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
        }
        Finish();
    }

private:
    pid_t m_pid = 0;
    int m_in = -1;
    int m_out = -1;
    std::string m_buffer;
};

// Login data of one user on one channel. The token is a service letter and the account, so user
// 1002 gets s1002 or n1002, and must equal the password that main gives the broker for that
// account.
SignalInfo Entry(int type, uint32_t uid) {
    std::string account = std::to_string(uid);
    if (type == SIGNAL_TYPE_AGORA) {
        return SignalInfo{type, L"bench-sig", "s" + account, "bench-lesson"};
    }
    return SignalInfo{type, L"bench-nim", "n" + account, type == SIGNAL_TYPE_NIM ? "4242" : "99"};
}

// Comma-separated form of an entry for the peer's command line; the student's Agora entry ends in
// ",bench-sig,s1002,bench-lesson".
std::string PeerArg(const SignalInfo& entry) {
    return std::to_string(entry.type) + "," + (entry.type == SIGNAL_TYPE_AGORA ? kSigApp : kNimApp) + "," +
           entry.token + "," + entry.roomId;
}

// Waits for a log line that holds `text`.
class CLogWait {
public:
    // Create it before the action that logs the line, since earlier lines are not looked at.
    // m_seen stays set, so a line that comes before Wait is called still counts.
    explicit CLogWait(std::string text) : m_text(std::move(text)) {
        m_id = Loglane::AddSinkForTesting([this](Loglane::Level, const std::string& line) {
            if (line.find(m_text) != std::string::npos) {
                std::lock_guard<std::mutex> guard(m_lock);
                m_seen = true;
                m_changed.notify_all();
            }
        });
    }
    // The sink holds a pointer to this object, so it has to be removed before the members go.
    ~CLogWait() { Loglane::RemoveSinkForTesting(m_id); }
    bool Wait(int seconds) {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::seconds(seconds), [this] { return m_seen; });
    }

private:
    std::string m_text;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_seen = false;
    int m_id = 0;
};

struct RawState {
    std::mutex lock;
    std::condition_variable changed;
    // NowNs at the last arrival; 0 means that nothing has come since Send cleared it.
    uint64_t received = 0;
    bool connected = false;
};

// Two bare libmosquitto connections of this process on the same broker: the
// yardstick, one QoS 1 message at a time.
class CRawPair {
public:
    // Sets the callbacks before connecting, so none of the first events is missed, and returns
    // true only once the broker has confirmed the subscription.
    bool Start(const CRtcNetBroker& broker) {
        Account pubAccount{kServiceAgoraSignal, kSigApp, "raw1"};
        Account subAccount{kServiceAgoraSignal, kSigApp, "raw2"};
        m_topic = RoomTopic(pubAccount, "raw-room", 'm', pubAccount.UserName());
        m_sub = mosquitto_new(nullptr, true, &m_state);
        m_pub = mosquitto_new(nullptr, true, &m_state);
        for (auto [client, account] :
             {std::make_pair(m_sub, subAccount), std::make_pair(m_pub, pubAccount)}) {
            mosquitto_int_option(client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
            mosquitto_username_pw_set(client, account.UserName().c_str(), "raw");
        }
        mosquitto_connect_v5_callback_set(
            m_sub, [](mosquitto* m, void*, int rc, int, const mosquitto_property*) {
                if (rc == 0) {
                    // Subscribing from the connect callback also renews the subscription if the
                    // library reconnects. The filter is written out by hand and has to cover the
                    // topic built by RoomTopic above, or Send would time out.
                    mosquitto_subscribe_v5(m, nullptr, "kes/s.bench-sig/r.raw-room/m/+", 1, 0, nullptr);
                }
            });
        mosquitto_subscribe_v5_callback_set(
            m_sub, [](mosquitto*, void* self, int, int, const int*, const mosquitto_property*) {
                auto* s = static_cast<RawState*>(self);
                std::lock_guard<std::mutex> guard(s->lock);
                // Set on the subscription's acknowledgement and not on connecting: a message
                // published in between would have no subscriber and be lost.
                s->connected = true;
                s->changed.notify_all();
            });
        mosquitto_message_v5_callback_set(
            m_sub, [](mosquitto*, void* self, const mosquitto_message*, const mosquitto_property*) {
                auto* s = static_cast<RawState*>(self);
                std::lock_guard<std::mutex> guard(s->lock);
                s->received = NowNs();
                s->changed.notify_all();
            });
        int port = broker.Port();
        bool ok = mosquitto_connect(m_sub, "127.0.0.1", port, 10) == MOSQ_ERR_SUCCESS &&
                  mosquitto_connect(m_pub, "127.0.0.1", port, 10) == MOSQ_ERR_SUCCESS &&
                  mosquitto_loop_start(m_sub) == 0 && mosquitto_loop_start(m_pub) == 0;
        std::unique_lock<std::mutex> guard(m_state.lock);
        return ok &&
               m_state.changed.wait_for(guard, std::chrono::seconds(10), [&] { return m_state.connected; });
    }
    // One message's latency in microseconds; negative when it did not come.
    double Send(const std::string& text) {
        {
            std::lock_guard<std::mutex> guard(m_state.lock);
            // Cleared before publishing, as the answer can arrive before this thread starts to
            // wait; the predicate below then sees it at once.
            m_state.received = 0;
        }
        uint64_t start = NowNs();
        mosquitto_publish_v5(m_pub, nullptr, m_topic.c_str(), static_cast<int>(text.size()), text.data(), 1,
                             false, nullptr);
        std::unique_lock<std::mutex> guard(m_state.lock);
        if (!m_state.changed.wait_for(guard, std::chrono::seconds(10),
                                      [&] { return m_state.received != 0; })) {
            return -1;
        }
        // The end time was taken in the message callback, so waking this thread is not counted. A
        // difference of 85000 ns gives 85.0.
        return static_cast<double>(m_state.received - start) / 1e3;
    }
    ~CRawPair() {
        for (mosquitto* client : {m_pub, m_sub}) {
            if (client != nullptr) {
                // Disconnecting comes first because mosquitto_loop_stop without force waits for
                // the network thread, which ends only after a disconnect. Only then can the client
                // be freed.
                mosquitto_disconnect(client);
                mosquitto_loop_stop(client, false);
                mosquitto_destroy(client);
            }
        }
    }

private:
    RawState m_state;
    mosquitto* m_sub = nullptr;
    mosquitto* m_pub = nullptr;
    std::string m_topic;
};

// Measures one channel type and appends to both vectors. False means that a join or a message
// failed; the samples are then incomplete and main drops them.
bool Run(int type, CRawPair& rawPair, std::vector<double>& latencies, std::vector<double>& raw) {
    SControlCenter* center = SControlCenter::Create(L"identity=1,");
    std::shared_ptr<CSignalMsgMgr> manager = center->GetLoginLogic()->GetSignalMsgMgr();
    bool ok = false;
    {
        CUiThread ui;
        // Win32 delivers a window's messages to the thread that created it, so the manager opens
        // its window on the thread that runs a loop. Exit is run there too.
        ui.Run([&] { manager->OpenCallBackWnd(); });
        // The closing bracket is part of the text, so type 1 would not match a line for type 10.
        CLogWait joined("CSignalMsgMgr::onSignalChannelJoined(signal=[" + std::to_string(type) + "]");
        if (manager->Create(kTeacher, {Entry(type, kTeacher)}) == 0) {
            manager->Login();
        }
        CPeer peer;
        if (joined.Wait(30) &&
            peer.Start({KES_SIGNAL_PEER, std::to_string(kStudent), PeerArg(Entry(type, kStudent))}) &&
            peer.WaitLine("joined") == "joined") {
            ok = true;
            for (int i = 0; i < kMessages && ok; ++i) {
                std::string text = "b" + std::to_string(i);
                uint64_t start = NowNs();
                manager->SendMsg(text);
                // The trailing " @" ends the number: without it, waiting for b1 would also accept
                // b17. The time after the sign is the peer's own stamp, so the trip through the
                // pipe is not counted.
                std::string line = peer.WaitLine("msg 3000000000 " + text + " @");
                size_t at = line.rfind('@');
                if (at == std::string::npos) {
                    fprintf(stderr, "type %d: message %d did not arrive\n", type, i);
                    ok = false;
                    break;
                }
                latencies.push_back(
                    static_cast<double>(strtoull(line.c_str() + at + 1, nullptr, 10) - start) / 1e3);
                // After each block, as many bare messages in a row.
                for (int j = i + 1 - kBlock; (i + 1) % kBlock == 0 && j <= i && ok; ++j) {
                    double bare = rawPair.Send("b" + std::to_string(j));
                    if (bare < 0) {
                        fprintf(stderr, "raw message %d did not arrive\n", j);
                        ok = false;
                    }
                    raw.push_back(bare);
                }
            }
            peer.Command("quit");
            peer.WaitLine("bye");
        }
        peer.Finish();
        ui.Run([&] { manager->Exit(); });
    }
    // The reference is given up before the center is destroyed. The block above has already
    // stopped the peer, removed the log sink and joined the window thread.
    manager.reset();
    SControlCenter::Destroy();
    return ok;
}

// Nearest-rank value of a sorted copy. With 2000 values, 0.5 picks index 1000 and 0.99 picks index
// 1979 (1979.01 + 0.5, cut off). The vector must not be empty, as size() - 1 would wrap.
double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    size_t index = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

}  // namespace
#endif

int main() {
#ifndef KES_SIGNAL_PEER
    fprintf(stderr, "signal_bench needs the tests' peer program (a build with the tests)\n");
    return 1;
#else
    std::string root =
        (std::filesystem::temp_directory_path() / ("kes-signal-bench-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(root);
    // The environment is set before the broker and the connections start their threads, since
    // changing it while other threads read it is not allowed.
    setenv("HOME", root.c_str(), 1);
    setenv("KES_LOG_DIR", (root + "/logs").c_str(), 1);
    setenv("KES_REGISTRY_FILE", (root + "/registry.json").c_str(), 1);
    setenv("KES_WIN32_BUS_PRIVATE", "1", 1);
    mosquitto_lib_init();
    int status = 0;
    {
        CRtcNetBroker broker(root + "/broker");
        // Both users get an account with each service, so one broker serves all three channel
        // types.
        for (uint32_t uid : {kTeacher, kStudent}) {
            std::string account = std::to_string(uid);
            broker.AddAccount(Account{kServiceAgoraSignal, kSigApp, account}.UserName(), "s" + account);
            broker.AddAccount(Account{kServiceNim, kNimApp, account}.UserName(), "n" + account);
        }
        broker.AddAccount(Account{kServiceAgoraSignal, kSigApp, "raw1"}.UserName(), "raw");
        broker.AddAccount(Account{kServiceAgoraSignal, kSigApp, "raw2"}.UserName(), "raw");
        if (!broker.Start()) {
            fprintf(stderr, "the broker did not start\n");
            return 1;
        }
        printf("%d messages one at a time per channel type; one-way latency in microseconds\n", kMessages);
        printf("%-12s %12s %12s %12s %12s %8s\n", "channel", "median", "p99", "raw median", "raw p99",
               "ratio");
        const char* names[] = {"agora-sig", "nim-team", "nim-room"};
        double worstMedian = 0, worstP99 = 0;
        // Declared after the broker and so destroyed before it. The enclosing block ends both
        // before the library cleanup and the removal of the folder.
        CRawPair rawPair;
        if (!rawPair.Start(broker)) {
            fprintf(stderr, "the bare connections did not start\n");
            return 1;
        }
        for (int type : {SIGNAL_TYPE_AGORA, SIGNAL_TYPE_NIM_GROUP, SIGNAL_TYPE_NIM}) {
            std::vector<double> standIn, raw;
            if (!Run(type, rawPair, standIn, raw)) {
                fprintf(stderr, "%s: the run did not complete\n", names[type]);
                status = 1;
                continue;
            }
            double median = Percentile(standIn, 0.5);
            double rawMedian = Percentile(raw, 0.5);
            printf("%-12s %12.1f %12.1f %12.1f %12.1f %8.2f\n", names[type], median,
                   Percentile(standIn, 0.99), rawMedian, Percentile(raw, 0.99), median / rawMedian);
            worstMedian = std::max(worstMedian, median / rawMedian);
            worstP99 = std::max(worstP99, Percentile(standIn, 0.99) / Percentile(raw, 0.99));
        }
        printf("target: every message arrives on every channel: %s\n", status == 0 ? "MET" : "MISSED");
        // The status test is needed because a failed channel adds nothing to the worst ratios; if
        // all failed, they would still be 0 and pass the limit.
        printf("target: median / raw median at most 1.3 (worst %.2f): %s\n", worstMedian,
               status == 0 && worstMedian <= 1.3 ? "MET" : "MISSED");
        printf("target: p99 / raw p99 at most 2 (worst %.2f): %s\n", worstP99,
               status == 0 && worstP99 <= 2.0 ? "MET" : "MISSED");
    }
    mosquitto_lib_cleanup();
    std::error_code error;
    // The overload with an error code does not throw, so a file that cannot be deleted leaves the
    // exit status as it is.
    std::filesystem::remove_all(root, error);
    return status;
#endif
}
