// (b) The hand-over of media events: 100 000 heap records posted from an SDK
// thread to a window on a user-interface thread that frees them, against
// the best plain alternative, a mutex and condition-variable queue with a
// consumer thread. Prints throughput and latency of both and the ratios.
#include <malloc.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kRecords = 100000;
constexpr UINT kEventMessage = WM_USER + 0x200 + 17;

uint64_t NowNs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

struct Record {
    uint64_t sentNs;
    uint32_t uid;
    int32_t elapsed;
};

struct Result {
    double perSecond = 0;
    double p50Us = 0;
    double p99Us = 0;
};

Result Summarise(std::vector<uint64_t>& latencies, uint64_t totalNs) {
    std::sort(latencies.begin(), latencies.end());
    Result result;
    result.perSecond = kRecords / (static_cast<double>(totalNs) / 1e9);
    result.p50Us = latencies[latencies.size() / 2] / 1000.0;
    result.p99Us = latencies[latencies.size() * 99 / 100] / 1000.0;
    return result;
}

// Paced runs post record i at start + i * pace (busy-waiting: the gap is
// far below the scheduler's); a pace of 0 posts flat out.
void Pace(uint64_t start, int index, uint64_t paceNs) {
    if (paceNs == 0) {
        return;
    }
    uint64_t due = start + static_cast<uint64_t>(index) * paceNs;
    while (NowNs() < due) {
    }
}

std::vector<uint64_t>* g_latencies = nullptr;

LRESULT CALLBACK EventProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kEventMessage) {
        Record* record = reinterpret_cast<Record*>(wParam);
        g_latencies->push_back(NowNs() - record->sentNs);
        delete record;
        if (static_cast<int>(g_latencies->size()) == kRecords) {
            PostQuitMessage(0);
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

Result PostedMessages(uint64_t paceNs) {
    std::vector<uint64_t> latencies;
    latencies.reserve(kRecords);
    g_latencies = &latencies;
    std::mutex lock;
    std::condition_variable ready;
    HWND window = nullptr;
    uint64_t start = 0, end = 0;
    std::thread ui([&] {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &EventProc;
        wc.lpszClassName = L"KesMediaBench";
        RegisterClassExW(&wc);
        HWND created =
            CreateWindowExW(0, L"KesMediaBench", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        {
            std::lock_guard<std::mutex> guard(lock);
            window = created;
        }
        ready.notify_all();
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            DispatchMessageW(&msg);
        }
        end = NowNs();
        DestroyWindow(created);
    });
    {
        std::unique_lock<std::mutex> guard(lock);
        ready.wait(guard, [&] { return window != nullptr; });
    }
    std::thread sdk([&] {
        start = NowNs();
        for (int i = 0; i < kRecords; ++i) {
            Pace(start, i, paceNs);
            Record* record = new Record{NowNs(), static_cast<uint32_t>(i), 0};
            if (!PostMessageW(window, kEventMessage, reinterpret_cast<WPARAM>(record), 0)) {
                delete record;
            }
        }
    });
    sdk.join();
    ui.join();
    return Summarise(latencies, end - start);
}

Result PlainQueue(uint64_t paceNs) {
    std::vector<uint64_t> latencies;
    latencies.reserve(kRecords);
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Record*> queue;
    uint64_t start = NowNs(), end = 0;
    std::thread consumer([&] {
        int handled = 0;
        std::unique_lock<std::mutex> guard(lock);
        while (handled < kRecords) {
            changed.wait(guard, [&] { return !queue.empty(); });
            Record* record = queue.front();
            queue.pop_front();
            guard.unlock();
            latencies.push_back(NowNs() - record->sentNs);
            delete record;
            ++handled;
            guard.lock();
        }
        end = NowNs();
    });
    std::thread sdk([&] {
        for (int i = 0; i < kRecords; ++i) {
            Pace(start, i, paceNs);
            Record* record = new Record{NowNs(), static_cast<uint32_t>(i), 0};
            {
                std::lock_guard<std::mutex> guard(lock);
                queue.push_back(record);
            }
            changed.notify_one();
        }
    });
    sdk.join();
    consumer.join();
    return Summarise(latencies, end - start);
}

}  // namespace

int RunEventBench() {
    // Flat out: throughput (latency there is the queue's depth).
    Result posted = PostedMessages(0);
    Result queue = PlainQueue(0);
    // Paced at 50 000 records a second, well above any media event rate:
    // the hand-over's own latency.
    Result postedPaced = PostedMessages(20000);
    Result queuePaced = PlainQueue(20000);
    printf("event hand-over, %d heap records from an SDK thread:\n", kRecords);
    printf("  flat out   posted to a window: %10.0f records/s\n", posted.perSecond);
    printf("  flat out   mutex + cv queue:   %10.0f records/s\n", queue.perSecond);
    printf("  paced      posted to a window: p50 %8.1f us  p99 %8.1f us\n", postedPaced.p50Us,
           postedPaced.p99Us);
    printf("  paced      mutex + cv queue:   p50 %8.1f us  p99 %8.1f us\n", queuePaced.p50Us,
           queuePaced.p99Us);
    double ratio = posted.perSecond / queue.perSecond;
    double p99Ms = postedPaced.p99Us / 1000.0;
    printf("  throughput ratio %.2f (target >= 0.5): %s; posted p99 %.3f ms (target < 1 ms): %s\n", ratio,
           ratio >= 0.5 ? "MET" : "MISSED", p99Ms, p99Ms < 1.0 ? "MET" : "MISSED");
    return 0;
}

int RunFrameBench();
int RunFrameReceiver(const char* path, int frames, int senders);

int main(int argc, char** argv) {
    // Both runs draw their pictures on this thread. glibc gives a freed
    // picture's pages back to the system or keeps them depending on what
    // was freed before (its trim and map thresholds move), so the same
    // drawing cost 0.4 ms in one run and 2 ms in the other (140 page faults
    // a picture), whichever run came first. Kept pages for both runs, in
    // both processes.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    if (argc == 5 && strcmp(argv[1], "--receive") == 0) {
        return RunFrameReceiver(argv[2], atoi(argv[3]), atoi(argv[4]));
    }
    if (argc == 2 && strcmp(argv[1], "--events") == 0) {
        printf("(b) ");
        return RunEventBench();
    }
    printf("(a) frames through the stand-in\n");
    int rc = RunFrameBench();
    printf("(b) ");
    fflush(stdout);
    return RunEventBench() != 0 ? 1 : rc;
}
