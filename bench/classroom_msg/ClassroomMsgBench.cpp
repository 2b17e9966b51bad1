// classroom_msg_bench: the time of one classroom envelope from the moment a
// signalling channel's SDK thread hands it to the callback window
// (CSignalMsgWnd::OnCallBack, a channel-receive record) to the duplicate
// decision on the user-interface thread: the window procedure, the
// signalling manager, and CLoginLogic::ReadOpMessage with its teacher-only
// gate and the handled-id registry (ten minutes of ids). 100 000 envelopes,
// a quarter of them repeating an earlier id; one in flight at a time.
// The same run measures the floor: a bare cJSON parse, a std::map look-up
// and a condition-variable hand-over between two threads. It prints median
// and p99 of both, their ratio, and whether the median is within 20 us.
//
//   classroom_msg_bench [--messages 100000]
#include <cJSON.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "CAppSettings.h"
#include "CDataCenter.h"
#include "CLoginLogic.h"
#include "CSignalMsgMgr.h"
#include "CSignalMsgWnd.h"
#include "CTempFolder.h"
#include "EnvConfig.h"
#include "ISignalMsgEventHandler.h"
#include "SControlCenter.h"
#include "SignalDefine.h"

namespace {

using Clock = std::chrono::steady_clock;

const uint32_t kTeacher = 3000000000u;
const uint32_t kSelf = 1001;

std::string Envelope(const std::string& id) {
    return "{\"opVersion\":1,\"platform\":\"win32\",\"opClientVersion\":\"1.0.0.1\",\"msgID\":\"" + id +
           "\",\"opType1\":\"ppt\",\"opParam1\":{\"opType2\":\"goPage\",\"opParam2\":\"3\"}}";
}

// The texts: every fourth one repeats the id of an earlier message.
std::vector<std::string> MakeTexts(int count) {
    std::mt19937 random(7);
    std::vector<std::string> ids;
    std::vector<std::string> texts;
    texts.reserve(count);
    for (int i = 0; i < count; ++i) {
        if (i % 4 == 3 && !ids.empty()) {
            texts.push_back(Envelope(ids[random() % ids.size()]));
        } else {
            ids.push_back("lesson-9-" + std::to_string(i) + "-" + std::to_string(random()));
            texts.push_back(Envelope(ids.back()));
        }
    }
    return texts;
}

struct Stats {
    double median = 0;
    double p99 = 0;
};

Stats Summarize(std::vector<double> micros) {
    std::sort(micros.begin(), micros.end());
    Stats stats;
    stats.median = micros[micros.size() / 2];
    stats.p99 = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    return stats;
}

// The shared record of one message in flight: its post time, then its
// decision time and outcome.
struct InFlight {
    Clock::time_point posted;
    Clock::time_point decided;
    bool accepted = false;
    std::atomic<int> done{0};
};

// What the live window would be: reads each message as it arrives.
class CReadingHandler : public ISignalMsgEventHandler {
public:
    CReadingHandler(CLoginLogic* logic, InFlight* slot) : m_logic(logic), m_slot(slot) {}
    void OnSignalReady() override {}
    void OnSignalFailed(int, std::map<int, SignalFailInfo>) override {}
    void OnSignalReconnecting() override {}
    void OnSignalCreateFailed(int) override {}
    void OnReceiveMsg(std::string text, uint32_t senderUid) override {
        CReceivedOpMsg message;
        bool accepted = m_logic->ReadOpMessage(text, senderUid, message);
        m_slot->decided = Clock::now();
        m_slot->accepted = accepted;
        m_slot->done.store(1, std::memory_order_release);
    }

private:
    CLoginLogic* m_logic;
    InFlight* m_slot;
};

void WaitDone(InFlight& slot) {
    while (slot.done.load(std::memory_order_acquire) == 0) {
        std::this_thread::yield();
    }
    slot.done.store(0, std::memory_order_relaxed);
}

// The session path; returns the per-message micros and the accepted count.
std::vector<double> RunSession(const std::vector<std::string>& texts, int& accepted) {
    SControlCenter* center = SControlCenter::Create(L"startType=mainstartup,identity=0,fileVersion=1.0.0.1,");
    CDataCenter* data = center->GetDataCenter();
    CLoginLogic* logic = center->GetLoginLogic();
    data->SetUid(static_cast<int>(kSelf));
    data->SetTeacherUid(static_cast<int>(kTeacher));
    std::shared_ptr<CSignalMsgMgr> manager = logic->GetSignalMsgMgr();
    InFlight slot;
    auto handler = std::make_shared<CReadingHandler>(logic, &slot);
    manager->SetEventHandler(handler);

    // The user-interface thread: owns the callback window and pumps it.
    std::atomic<DWORD> uiThreadId{0};
    std::thread ui([&] {
        manager->OpenCallBackWnd();
        MSG peek;
        PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before the id is told
        uiThreadId.store(GetCurrentThreadId());
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            DispatchMessageW(&msg);
        }
        manager->CloseCallBackWnd();
    });
    while (uiThreadId.load() == 0) {
        std::this_thread::yield();
    }
    CSignalMsgWnd* window = CSignalMsgWnd::GetInstance();

    // The producer is this thread, standing in for the SDK's.
    std::vector<double> micros;
    micros.reserve(texts.size());
    accepted = 0;
    for (const std::string& text : texts) {
        auto* record = new KESTRIN::SignalMessageChannelReceive();
        record->channelId = "lesson-9";
        record->account = std::to_string(kTeacher);
        record->uid = kTeacher;
        record->msg = text;
        slot.posted = Clock::now();
        window->OnCallBack(WM_SIGNAL_CHANNEL_RECEIVE, reinterpret_cast<WPARAM>(record), 0);
        WaitDone(slot);
        micros.push_back(std::chrono::duration<double, std::micro>(slot.decided - slot.posted).count());
        accepted += slot.accepted ? 1 : 0;
    }
    PostThreadMessageW(uiThreadId.load(), WM_QUIT, 0, 0);
    ui.join();
    SControlCenter::Destroy();
    return micros;
}

// The floor: the text handed over under a condition variable, parsed by
// bare cJSON, its id looked up (and recorded) in a std::map.
std::vector<double> RunFloor(const std::vector<std::string>& texts, int& accepted) {
    std::mutex lock;
    std::condition_variable ready;
    const std::string* pending = nullptr;
    bool stop = false;
    InFlight slot;
    std::thread consumer([&] {
        std::map<std::string, uint64_t> seen;
        uint64_t n = 0;
        for (;;) {
            const std::string* text;
            {
                std::unique_lock<std::mutex> guard(lock);
                ready.wait(guard, [&] { return pending != nullptr || stop; });
                if (pending == nullptr) {
                    return;
                }
                text = pending;
                pending = nullptr;
            }
            cJSON* root = cJSON_ParseWithLength(text->data(), text->size());
            const char* id = cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(root, "msgID"));
            bool fresh = id != nullptr && seen.emplace(id, ++n).second;
            cJSON_Delete(root);
            slot.decided = Clock::now();
            slot.accepted = fresh;
            slot.done.store(1, std::memory_order_release);
        }
    });
    std::vector<double> micros;
    micros.reserve(texts.size());
    accepted = 0;
    for (const std::string& text : texts) {
        slot.posted = Clock::now();
        {
            std::lock_guard<std::mutex> guard(lock);
            pending = &text;
        }
        ready.notify_one();
        WaitDone(slot);
        micros.push_back(std::chrono::duration<double, std::micro>(slot.decided - slot.posted).count());
        accepted += slot.accepted ? 1 : 0;
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        stop = true;
    }
    ready.notify_one();
    consumer.join();
    return micros;
}

}  // namespace

int main(int argc, char** argv) {
    int count = 100000;
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        if (flag == "--messages" && i + 1 < argc) {
            count = std::max(1, atoi(argv[++i]));
        } else {
            printf("usage: %s [--messages N]\n", argv[0]);
            return flag == "--help" ? 0 : 2;
        }
    }

    kestest::CTempFolder folder("kes-classroom-msg-bench");
    std::string root = folder.Path().string();
    setenv("HOME", root.c_str(), 1);
    setenv("TMPDIR", root.c_str(), 1);
    setenv("KES_REGISTRY_FILE", (root + "/registry.json").c_str(), 1);
    CAppSettings::ResetForTesting();
    InitEnvConfig(false);

    std::vector<std::string> texts = MakeTexts(count);
    int sessionAccepted = 0;
    int floorAccepted = 0;
    Stats session = Summarize(RunSession(texts, sessionAccepted));
    Stats floor = Summarize(RunFloor(texts, floorAccepted));

    printf("messages: %d (accepted: session %d, floor %d)\n", count, sessionAccepted, floorAccepted);
    printf("session (OnCallBack -> window -> manager -> ReadOpMessage): median %.2f us, p99 %.2f us\n",
           session.median, session.p99);
    printf("floor (cJSON parse + std::map + condition-variable hand-over): median %.2f us, p99 %.2f us\n",
           floor.median, floor.p99);
    printf("ratio session/floor: median %.2f, p99 %.2f\n", session.median / floor.median,
           session.p99 / floor.p99);
    printf("target median <= 20 us: %s\n", session.median <= 20.0 ? "MET" : "MISSED");
    return 0;
}
