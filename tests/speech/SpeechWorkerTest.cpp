// The worker-thread base and the speech worker: order of items, the wake-up
// that must never be lost, the wait for a recording that is still being
// written by another process, failures reported once, and the configuration.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "CFaceRecognition.h"
#include "CMyThread.h"
#include "CSpeechRecognition.h"
#include "CTempFolder.h"
#include "KesClock.h"
#include "Loglane.h"
#include "Resampler.h"
#include "SpeechTestFiles.h"
#include "SpeechThreads.h"

using namespace speechtest;

namespace {

const auto kBound = std::chrono::seconds(20);

// Waits, with a bound, for a log line that contains a text.
class LogWaiter {
public:
    LogWaiter() {
        m_id = Loglane::AddSinkForTesting([this](Loglane::Level, const std::string& line) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_lines.push_back(line);
            m_changed.notify_all();
        });
    }
    ~LogWaiter() { Loglane::RemoveSinkForTesting(m_id); }
    bool WaitFor(const std::string& text) {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, kBound, [&] {
            for (const std::string& line : m_lines) {
                if (line.find(text) != std::string::npos) {
                    return true;
                }
            }
            return false;
        });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
    int m_id;
};

// A gate that a worker waits at until the test opens it.
class Gate {
public:
    void Arrive() {
        std::unique_lock<std::mutex> guard(m_lock);
        m_arrived = true;
        m_changed.notify_all();
        m_changed.wait_for(guard, kBound, [this] { return m_open; });
    }
    bool WaitArrived() {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, kBound, [this] { return m_arrived; });
    }
    void Open() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_arrived = false;
    bool m_open = false;
};

// The smallest worker on the base: a queue of numbers, newest first.
class CNumberWorker : public CMyThread, public ThreadItemCallBack {
public:
    explicit CNumberWorker(std::function<void(int)> onItem) : m_onItem(std::move(onItem)) {
        m_pItemCallBack = this;
    }
    ~CNumberWorker() override { Stop(); }
    void AddItem(int number) {
        {
            std::lock_guard<CCritSec> guard(m_queueLock);
            m_queue.push_back(number);
        }
        Wake();
    }
    void ProcessItem() override {
        int number;
        {
            std::lock_guard<CCritSec> guard(m_queueLock);
            if (m_queue.empty()) {
                return;
            }
            number = m_queue.back();
            m_queue.pop_back();
        }
        m_onItem(number);
    }
    void OnThreadItemBegin(unsigned) override {}
    void OnThreadItemEnd(unsigned) override {
        std::lock_guard<CCritSec> guard(m_queueLock);
        if (!m_queue.empty()) {
            Wake();
        }
    }

private:
    std::function<void(int)> m_onItem;
    std::vector<int> m_queue;
    CCritSec m_queueLock;
};

// Item numbers as they arrive, with a bounded wait for a count.
using Arrivals = WaitList<int>;

TEST(CMyThreadTest, StartTwiceMakesOneThreadAndDestructionJoinsIt) {
    int before = ThreadCount();
    {
        Arrivals arrivals;
        CNumberWorker worker([&](int n) { arrivals.Add(n); });
        worker.Start();
        worker.Start();
        EXPECT_EQ(before + 1, ThreadCount());
        worker.AddItem(5);
        ASSERT_TRUE(arrivals.WaitCount(1));
        EXPECT_NE(0u, worker.GetThreadId());
        EXPECT_NE(ThisThreadId(), worker.GetThreadId());
    }
    EXPECT_EQ(before, SettledThreadCount(before));
}

TEST(CMyThreadTest, ItemsAddedWhileBusyComeNewestFirst) {
    Arrivals arrivals;
    Gate gate;
    CNumberWorker worker([&](int n) {
        if (n == 1) {
            gate.Arrive();
        }
        arrivals.Add(n);
    });
    worker.Start();
    worker.AddItem(1);
    ASSERT_TRUE(gate.WaitArrived());
    EXPECT_EQ(CMyThread::STATE_BUSY, worker.GetState());
    worker.AddItem(2);
    worker.AddItem(3);
    worker.AddItem(4);
    gate.Open();
    ASSERT_TRUE(arrivals.WaitCount(4));
    EXPECT_EQ((std::vector<int>{1, 4, 3, 2}), arrivals.Items());
}

TEST(CMyThreadTest, WakeBeforeStartIsKept) {
    Arrivals arrivals;
    CNumberWorker worker([&](int n) { arrivals.Add(n); });
    worker.AddItem(9);
    EXPECT_EQ(CMyThread::STATE_BUSY, worker.Wake());
    worker.Start();
    ASSERT_TRUE(arrivals.WaitCount(1));
    EXPECT_EQ((std::vector<int>{9}), arrivals.Items());
}

// Counts each delivered id; producers wait, with a bound, for their own item.
class DeliveryBook {
public:
    explicit DeliveryBook(size_t count) : m_counts(count, 0) {}
    void Deliver(size_t id) {
        std::lock_guard<std::mutex> guard(m_lock);
        if (id < m_counts.size()) {
            ++m_counts[id];
        } else {
            ++m_strays;
        }
        m_changed.notify_all();
    }
    bool WaitDelivered(size_t id) {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, kBound, [&] { return m_counts[id] > 0; });
    }
    bool EachOnce() {
        std::lock_guard<std::mutex> guard(m_lock);
        for (int c : m_counts) {
            if (c != 1) {
                return false;
            }
        }
        return m_strays == 0;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<int> m_counts;
    int m_strays = 0;
};

class CStressSpeechWorker : public CSpeechRecognition {
public:
    explicit CStressSpeechWorker(DeliveryBook& book) : m_book(book) {}
    ~CStressSpeechWorker() override { Stop(); }
    void ProcessItem() override {
        SpeechItem item;
        if (PopNewest(item)) {
            m_book.Deliver(std::stoul(item.source));
        }
    }

private:
    DeliveryBook& m_book;
};

class CStressFaceWorker : public CFaceRecognition {
public:
    explicit CStressFaceWorker(DeliveryBook& book) : m_book(book) {}
    ~CStressFaceWorker() override { Stop(); }
    void ProcessItem() override {
        FaceItem item;
        if (PopNewest(item)) {
            m_book.Deliver(static_cast<size_t>(item.quality));
        }
    }

private:
    DeliveryBook& m_book;
};

// Queue-and-wake cycles from several threads against both workers. Each
// producer adds one item and waits for it: every cycle races the worker going
// idle against the next wake-up. A lost wake-up fails the bounded wait (the
// watchdog) instead of hanging the test.
TEST(CMyThreadTest, StressEveryItemDeliveredOnce) {
    const size_t cycles = 100000;
    const size_t producers = 4;
    const size_t perProducer = cycles / (2 * producers);
    const size_t perWorker = perProducer * producers;
    DeliveryBook speechBook(perWorker);
    DeliveryBook faceBook(perWorker);
    std::atomic<bool> lost{false};
    {
        CStressSpeechWorker speech(speechBook);
        CStressFaceWorker face(faceBook);
        speech.Start();
        face.Start();
        std::vector<std::thread> threads;
        for (size_t p = 0; p < producers; ++p) {
            threads.emplace_back([&, p] {
                unsigned char pixel = 0;
                for (size_t i = 0; i < perProducer && !lost; ++i) {
                    size_t id = p * perProducer + i;
                    speech.AddItem(std::to_string(id).c_str(), "");
                    face.AddItem("", &pixel, static_cast<int>(id), 1, 1);
                    if (!speechBook.WaitDelivered(id) || !faceBook.WaitDelivered(id)) {
                        lost = true;
                    }
                }
            });
        }
        for (std::thread& t : threads) {
            t.join();
        }
    }
    EXPECT_FALSE(lost) << "an item was not delivered within the bound: a wake-up was lost";
    EXPECT_TRUE(speechBook.EachOnce());
    EXPECT_TRUE(faceBook.EachOnce());
}

// ---- the speech worker with a stand-in provider ----

struct Recorded {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> configs;
    std::vector<std::wstring> paths;
    std::vector<std::vector<uint8_t>> targets;
    std::vector<int> created;
    Gate* gate = nullptr;  // the first Recognize waits here when set
    int finished = 0;
};

class CFakeSpeechProvider : public SpeechRecognitionBase {
public:
    explicit CFakeSpeechProvider(Recorded& r) : m_r(r) {}
    void SetConfigData(const char* json) override {
        std::lock_guard<std::mutex> guard(m_r.lock);
        m_r.configs.push_back(json);
    }
    void Recognize(const wchar_t* wavPath) override {
        Gate* gate = nullptr;
        {
            std::lock_guard<std::mutex> guard(m_r.lock);
            m_r.paths.push_back(wavPath);
            m_r.targets.push_back(ReadBytes(std::string(wavPath, wavPath + wcslen(wavPath))));
            std::swap(gate, m_r.gate);
        }
        if (gate != nullptr) {
            gate->Arrive();
        }
        std::wstring path(wavPath);
        NotifyResult(true, std::string(path.begin(), path.end()).c_str());
    }

private:
    Recorded& m_r;
};

class CTestSpeechWorker : public CSpeechRecognition {
public:
    explicit CTestSpeechWorker(Recorded& r) : m_r(r) {}
    ~CTestSpeechWorker() override { Stop(); }
    void OnThreadItemEnd(unsigned threadId) override {
        CSpeechRecognition::OnThreadItemEnd(threadId);
        std::lock_guard<std::mutex> guard(m_r.lock);
        ++m_r.finished;
        m_r.changed.notify_all();
    }
    bool WaitFinished(int count) {
        std::unique_lock<std::mutex> guard(m_r.lock);
        return m_r.changed.wait_for(guard, kBound, [&] { return m_r.finished >= count; });
    }

protected:
    SpeechRecognitionBase* CreateRecognition(int number) override {
        std::lock_guard<std::mutex> guard(m_r.lock);
        m_r.created.push_back(number);
        return number == 1 ? new CFakeSpeechProvider(m_r) : nullptr;
    }

private:
    Recorded& m_r;
};

class CResultBook : public ISpeechCallBack {
public:
    struct Result {
        bool success;
        std::string text;
        unsigned thread;
    };
    void OnSpeechResult(bool success, const char* text) override {
        m_book.Add({success, text, ThisThreadId()});
    }
    bool WaitCount(size_t count) { return m_book.WaitCount(count); }
    std::vector<Result> Results() { return m_book.Items(); }

private:
    WaitList<Result> m_book;
};

class SpeechWorkerTest : public ::testing::Test {
protected:
    void TearDown() override { KesClock::SetScaleForTesting(1); }

    // A 0.2 s 48000 Hz stereo recording made by sox.
    std::string Recording(const std::string& name) {
        std::string path = m_dir.File(name);
        EXPECT_TRUE(RunCommand("sox -R -n -r 48000 -c 2 -b 16 -e signed '" + path +
                               "' synth 0.2 sine 440 sine 660 vol 0.5"));
        return path;
    }
    std::vector<uint8_t> Expected(const std::string& source) {
        std::string reference = m_dir.File("reference.wav");
        EXPECT_TRUE(ResampleWaveFile(Wide(source).c_str(), Wide(reference).c_str(), 16000));
        return ReadBytes(reference);
    }

    kestest::CTempFolder m_dir;
    Recorded m_r;
    CResultBook m_results;
};

TEST_F(SpeechWorkerTest, ResamplesThenRecognizesOnTheWorkerThread) {
    std::string source = Recording("a.wav");
    std::string target = m_dir.File("b.wav");
    const char* config = R"({"data":{"CurrentConfing":"1","AliConfigdata":{"Url":"u"}}})";
    CTestSpeechWorker worker(m_r);
    worker.Start();
    worker.SetCallBack(&m_results);
    worker.SetConfigData(config);
    worker.AddItem(source.c_str(), target.c_str());
    ASSERT_TRUE(m_results.WaitCount(1));
    auto results = m_results.Results();
    EXPECT_TRUE(results[0].success);
    EXPECT_EQ(target, results[0].text);
    EXPECT_EQ(worker.GetThreadId(), results[0].thread);
    EXPECT_NE(ThisThreadId(), results[0].thread);
    std::lock_guard<std::mutex> guard(m_r.lock);
    EXPECT_EQ((std::vector<std::string>{config}), m_r.configs);
    ASSERT_EQ(1u, m_r.targets.size());
    // 0.2 s at 16000 Hz stereo, every third frame of the 48000 Hz input.
    EXPECT_EQ(44u + 3200 * 4, m_r.targets[0].size());
    EXPECT_EQ(Expected(source), m_r.targets[0]);
    EXPECT_EQ((std::vector<int>{1}), m_r.created);
}

TEST_F(SpeechWorkerTest, LaterItemsFirstWhileBusy) {
    std::string source = Recording("a.wav");
    Gate gate;
    m_r.gate = &gate;
    CTestSpeechWorker worker(m_r);
    worker.Start();
    worker.SetCallBack(&m_results);
    worker.AddItem(source.c_str(), m_dir.File("1.wav").c_str());
    ASSERT_TRUE(gate.WaitArrived());
    worker.AddItem(source.c_str(), m_dir.File("2.wav").c_str());
    worker.AddItem(source.c_str(), m_dir.File("3.wav").c_str());
    gate.Open();
    ASSERT_TRUE(m_results.WaitCount(3));
    auto results = m_results.Results();
    EXPECT_EQ(m_dir.File("1.wav"), results[0].text);
    EXPECT_EQ(m_dir.File("3.wav"), results[1].text);
    EXPECT_EQ(m_dir.File("2.wav"), results[2].text);
}

TEST_F(SpeechWorkerTest, UnusableSourcesFailOnceAndLeaveNoStaleTarget) {
    std::string target = m_dir.File("b.wav");
    std::string garbage = m_dir.File("garbage.wav");
    WriteBytes(garbage, {'R', 'I', 'F', 'F', 0xFF, 0xFF, 0xFF, 0xFF, 'W', 'A', 'V', 'E', 'x'});
    CTestSpeechWorker worker(m_r);
    worker.Start();
    worker.SetCallBack(&m_results);
    const std::string sources[] = {m_dir.File("missing.wav"), garbage};
    for (const std::string& source : sources) {
        SCOPED_TRACE(source);
        // A target left from an earlier test must not be sent as this one.
        WriteBytes(target, SimpleWav(1, 1, 16000, 2, 16, S16Bytes({1, 2, 3})));
        size_t before = m_results.Results().size();
        worker.AddItem(source.c_str(), target.c_str());
        ASSERT_TRUE(m_results.WaitCount(before + 1));
        auto last = m_results.Results().back();
        EXPECT_FALSE(last.success);
        EXPECT_EQ("", last.text);
        EXPECT_FALSE(std::filesystem::exists(target));
    }
    // A good item after them: exactly one result each, nothing sent for the failures.
    std::string good = Recording("good.wav");
    worker.AddItem(good.c_str(), target.c_str());
    ASSERT_TRUE(m_results.WaitCount(3));
    ASSERT_TRUE(worker.WaitFinished(3));
    EXPECT_EQ(3u, m_results.Results().size());
    EXPECT_TRUE(m_results.Results()[2].success);
    std::lock_guard<std::mutex> guard(m_r.lock);
    EXPECT_EQ(1u, m_r.paths.size());
}

// A recorder in another process that holds the file open for writing, shared
// with nobody, until the test lets it finish.
class Recorder {
public:
    Recorder(const std::string& path, const std::vector<uint8_t>& bytes) {
        int ready[2], go[2];
        if (pipe(ready) != 0 || pipe(go) != 0) {
            return;
        }
        m_pid = fork();
        if (m_pid == 0) {
            // Only plain system calls here: the parent has other threads.
            close(ready[0]);
            close(go[1]);
            int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || flock(fd, LOCK_EX) != 0) {
                _exit(2);
            }
            size_t half = bytes.size() / 2;
            bool ok = write(fd, bytes.data(), half) == static_cast<ssize_t>(half);
            char c = 'r';
            ok = write(ready[1], &c, 1) == 1 && ok;
            ok = read(go[0], &c, 1) == 1 && ok;
            ok = write(fd, bytes.data() + half, bytes.size() - half) ==
                     static_cast<ssize_t>(bytes.size() - half) &&
                 ok;
            close(fd);
            _exit(ok ? 0 : 1);
        }
        close(ready[1]);
        close(go[0]);
        m_go = go[1];
        char c;
        m_ready = read(ready[0], &c, 1) == 1;
        close(ready[0]);
    }
    ~Recorder() { Finish(); }
    bool Ready() const { return m_ready; }
    // Lets the recorder write the rest and close; true when it did so cleanly.
    bool Finish() {
        if (m_pid <= 0) {
            return false;
        }
        char c = 'g';
        bool ok = write(m_go, &c, 1) == 1;
        close(m_go);
        int status = 0;
        ok = waitpid(m_pid, &status, 0) == m_pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
        m_pid = -1;
        return ok;
    }

private:
    pid_t m_pid = -1;
    int m_go = -1;
    bool m_ready = false;
};

TEST_F(SpeechWorkerTest, WaitsUntilTheRecorderReleasesTheFile) {
    std::string finished = Recording("finished.wav");
    std::vector<uint8_t> bytes = ReadBytes(finished);
    std::string source = m_dir.File("a.wav");
    std::string target = m_dir.File("b.wav");
    KesClock::SetScaleForTesting(10);
    LogWaiter log;
    CTestSpeechWorker worker(m_r);
    worker.Start();
    worker.SetCallBack(&m_results);
    Recorder recorder(source, bytes);
    ASSERT_TRUE(recorder.Ready());
    worker.AddItem(source.c_str(), target.c_str());
    ASSERT_TRUE(log.WaitFor("in use, waiting"));
    EXPECT_TRUE(m_results.Results().empty());
    ASSERT_TRUE(recorder.Finish());
    ASSERT_TRUE(m_results.WaitCount(1));
    EXPECT_TRUE(m_results.Results()[0].success);
    std::lock_guard<std::mutex> guard(m_r.lock);
    // The whole recording was resampled, not the half that was there at first.
    EXPECT_EQ(Expected(finished), m_r.targets.at(0));
}

TEST_F(SpeechWorkerTest, GivesUpOnAFileThatStaysLocked) {
    std::string source = m_dir.File("a.wav");
    // 30 s of clock time pass in 30 ms.
    KesClock::SetScaleForTesting(1000);
    LogWaiter log;
    CTestSpeechWorker worker(m_r);
    worker.Start();
    worker.SetCallBack(&m_results);
    Recorder recorder(source, ReadBytes(Recording("finished.wav")));
    ASSERT_TRUE(recorder.Ready());
    worker.AddItem(source.c_str(), m_dir.File("b.wav").c_str());
    ASSERT_TRUE(m_results.WaitCount(1));
    EXPECT_FALSE(m_results.Results()[0].success);
    EXPECT_TRUE(log.WaitFor("given up"));
    EXPECT_TRUE(recorder.Finish());
}

TEST_F(SpeechWorkerTest, ProviderNumberFromConfiguration) {
    struct Case {
        const char* json;
        int number;
    } cases[] = {
        {R"({"data":{"CurrentConfing":"2"}})", 2},
        {R"({"data":{"CurrentConfing":2}})", 2},
        {R"({"data":{"CurrentConfing":"abc"}})", 0},
        {R"({"data":{"CurrentConfing":{"x":1}}})", 0},
        {R"({"data":[1,2]})", 0},
        {R"({"other":1})", 0},
        {R"([1])", 0},
        {R"({"data":{"CurrentConfing":" 1"}})", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        CTestSpeechWorker worker(m_r);
        worker.SetConfigData(c.json);
        EXPECT_EQ(c.number, worker.GetProviderNumber());
        EXPECT_EQ(c.json, worker.GetConfigText());
    }
    // Text that is no JSON is kept but leaves the number as it was.
    CTestSpeechWorker worker(m_r);
    worker.SetConfigData(R"({"data":{"CurrentConfing":"3"}})");
    worker.SetConfigData("not json {");
    EXPECT_EQ(3, worker.GetProviderNumber());
    EXPECT_EQ("not json {", worker.GetConfigText());
    // Nesting deeper than the JSON reader's limit (where it throws) is no JSON either.
    const std::string deep = "{\"data\":" + std::string(5000, '[');
    worker.SetConfigData(deep.c_str());
    EXPECT_EQ(3, worker.GetProviderNumber());
    EXPECT_EQ(deep, worker.GetConfigText());
}

TEST_F(SpeechWorkerTest, ExistingProviderKeepsServingAndGetsEachConfiguration) {
    std::string source = Recording("a.wav");
    CTestSpeechWorker worker(m_r);
    worker.Start();
    worker.SetCallBack(&m_results);  // makes provider 1
    worker.SetConfigData(R"({"data":{"CurrentConfing":"2"}})");
    worker.AddItem(source.c_str(), m_dir.File("b.wav").c_str());
    ASSERT_TRUE(m_results.WaitCount(1));
    worker.SetConfigData("not json");
    worker.AddItem(source.c_str(), m_dir.File("c.wav").c_str());
    ASSERT_TRUE(m_results.WaitCount(2));
    std::lock_guard<std::mutex> guard(m_r.lock);
    EXPECT_EQ((std::vector<int>{1}), m_r.created);
    EXPECT_EQ((std::vector<std::string>{R"({"data":{"CurrentConfing":"2"}})", "not json"}), m_r.configs);
}

TEST_F(SpeechWorkerTest, NoProviderOrNoCallBackDeliversNothing) {
    std::string source = Recording("a.wav");
    {
        // Number 0 before any provider was made: resampled, nothing delivered.
        CTestSpeechWorker worker(m_r);
        worker.SetConfigData(R"({"data":{"CurrentConfing":"0"}})");
        worker.SetCallBack(&m_results);
        worker.Start();
        worker.AddItem(source.c_str(), m_dir.File("b.wav").c_str());
        ASSERT_TRUE(worker.WaitFinished(1));
        EXPECT_TRUE(std::filesystem::exists(m_dir.File("b.wav")));
    }
    {
        // A callback unregistered with null gets nothing more.
        CTestSpeechWorker worker(m_r);
        worker.SetCallBack(&m_results);
        worker.SetCallBack(nullptr);
        worker.Start();
        worker.AddItem(source.c_str(), m_dir.File("c.wav").c_str());
        worker.AddItem(m_dir.File("missing.wav").c_str(), m_dir.File("d.wav").c_str());
        ASSERT_TRUE(worker.WaitFinished(3));
    }
    EXPECT_TRUE(m_results.Results().empty());
}

}  // namespace
