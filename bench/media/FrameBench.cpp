// (a) Frames through the real-time stand-in: camera pictures encoded and
// published by one process, received, decoded and rendered into a render
// window's record by another, over one private broker. The comparator is
// raw libmosquitto with libjpeg-turbo's encode and decode inline (same
// picture, size, quality and broker). Latency runs 600 frames at 30 fps;
// throughput runs 3000 frames flat out.
//
// The parent starts the broker and sends; each run's receiver is this
// program again ("--receive <path> <frames>"), which prints "ready", then
// one "<sequence> <ns>" line per frame rendered and "done". Both processes
// read CLOCK_MONOTONIC, which is one clock for the whole machine.
#include <limits.h>
#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "CClient.h"
#include "CRenderSinks.h"
#include "CRtcNetBroker.h"
#include "CVideoReceiver.h"
#include "RtcNetNames.h"
#include "VideoFrames.h"

using namespace KesRtcNet;

namespace {

constexpr int kWidth = 424;  // the camera's profile: 424x240
constexpr int kHeight = 240;
constexpr int kQuality = 80;  // as the stand-in encodes
constexpr uint32_t kSourceId = 1;
constexpr int kPacedFrames = 600;
constexpr int kFlatFrames = 3000;
constexpr uint64_t kPaceNs = 1000000000ull / 30;

const Account kStandInSender{kServiceAgoraRtc, "bench", "1"};
const Account kStandInReceiver{kServiceAgoraRtc, "bench", "2"};
const Account kRawSender{kServiceAgoraRtc, "bench", "3"};
const Account kRawReceiver{kServiceAgoraRtc, "bench", "4"};
const char* const kRoom = "bench";

uint64_t NowNs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

std::string Token() {
    const char* token = getenv("KES_BENCH_TOKEN");
    return token != nullptr ? token : "";
}

std::string FrameTopic(bool raw) {
    const Account& sender = raw ? kRawSender : kStandInSender;
    return RoomTopic(sender, kRoom, 'v', sender.UserName(), raw ? "raw" : "big");
}

std::string EndTopic(bool raw) {
    const Account& sender = raw ? kRawSender : kStandInSender;
    return RoomTopic(sender, kRoom, 'm', sender.UserName());
}

// What a receiver saw: the time each sequence was rendered.
class CArrivals {
public:
    void Add(uint32_t sequence) {
        uint64_t now = NowNs();
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_times.emplace_back(sequence, now);
            m_last = sequence;
        }
        m_changed.notify_all();
    }
    void End() {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_ended = true;
        }
        m_changed.notify_all();
    }
    // Waits for the sender's end, then (bounded) for the last frame.
    void WaitDone(uint32_t lastSequence) {
        std::unique_lock<std::mutex> guard(m_lock);
        m_changed.wait_for(guard, std::chrono::seconds(300), [&] { return m_ended; });
        m_changed.wait_for(guard, std::chrono::seconds(1), [&] { return m_last == lastSequence; });
    }
    void Print() {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const auto& [sequence, ns] : m_times) {
            printf("%u %llu\n", sequence, static_cast<unsigned long long>(ns));
        }
        printf("done\n");
        fflush(stdout);
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::pair<uint32_t, uint64_t>> m_times;
    uint32_t m_last = UINT32_MAX;
    bool m_ended = false;
};

// ---- the stand-in ----

class CStandInReceiver : public IClientEvents {
public:
    explicit CStandInReceiver(CArrivals& arrivals)
        : m_arrivals(arrivals), m_receiver([this](const std::string&, const DecodedFrame& frame) {
              // The render window's callback, as the SDK stand-in renders.
              CRenderSinks::Instance().Render(&m_view, frame);
              m_arrivals.Add(frame.sequence);
          }) {}
    void OnMessage(const std::string& topic, const std::string& payload, bool) override {
        if (topic == FrameTopic(false)) {
            m_receiver.Push(topic, payload);
        } else if (topic == EndTopic(false)) {
            m_arrivals.End();
        }
    }
    void Stop() { m_receiver.Stop(); }

private:
    CArrivals& m_arrivals;
    int m_view = 0;
    CVideoReceiver m_receiver;
};

int ReceiveStandIn(int frames) {
    CArrivals arrivals;
    CStandInReceiver events(arrivals);
    ClientConfig config;
    config.userName = kStandInReceiver.UserName();
    config.password = Token();
    CClient client(config, &events);
    if (!client.Open() || !client.WaitConnected(10000)) {
        return 1;
    }
    client.Subscribe(FrameTopic(false));
    client.Subscribe(EndTopic(false));
    // The broker handles a connection's packets in order: once this is
    // acknowledged, the subscriptions stand.
    if (client.Publish(RoomTopic(kStandInReceiver, kRoom, 'm', kStandInReceiver.UserName()), "ready",
                       false) >= 128) {
        return 1;
    }
    printf("ready\n");
    fflush(stdout);
    arrivals.WaitDone(static_cast<uint32_t>(frames - 1));
    client.Close();
    events.Stop();
    arrivals.Print();
    return 0;
}

void SendStandIn(int frames, uint64_t paceNs, std::vector<uint64_t>& sentAt) {
    ClientConfig config;
    config.userName = kStandInSender.UserName();
    config.password = Token();
    CClient client(config, nullptr);
    if (!client.Open() || !client.WaitConnected(10000)) {
        fprintf(stderr, "the stand-in sender could not connect\n");
        return;
    }
    std::string topic = FrameTopic(false);
    uint64_t start = NowNs();
    for (int i = 0; i < frames; ++i) {
        if (paceNs != 0) {
            std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
                std::chrono::nanoseconds(start + static_cast<uint64_t>(i) * paceNs)));
        }
        sentAt[i] = NowNs();
        Picture picture = DrawCameraPicture(kWidth, kHeight, kSourceId, static_cast<uint32_t>(i));
        std::string frame = EncodeFrame(picture, kSourceId, VIDEO_KIND_CAMERA, static_cast<uint32_t>(i));
        client.PublishFrame(topic, frame.data(), frame.size());
    }
    client.Publish(EndTopic(false), "end", false);
    client.Close();
}

// ---- raw libmosquitto and libjpeg-turbo ----

struct RawState {
    std::mutex lock;
    std::condition_variable changed;
    bool connected = false;
    std::map<int, bool> acked;
    CArrivals* arrivals = nullptr;
    tjhandle decoder = nullptr;
    std::vector<unsigned char> pixels;
};

void RawOnConnect(mosquitto*, void* user, int rc, int, const mqtt5__property*) {
    RawState* state = static_cast<RawState*>(user);
    {
        std::lock_guard<std::mutex> guard(state->lock);
        state->connected = rc == 0;
    }
    state->changed.notify_all();
}

void RawOnPublish(mosquitto*, void* user, int mid, int, const mqtt5__property*) {
    RawState* state = static_cast<RawState*>(user);
    {
        std::lock_guard<std::mutex> guard(state->lock);
        state->acked[mid] = true;
    }
    state->changed.notify_all();
}

void RawOnMessage(mosquitto*, void* user, const mosquitto_message* message, const mqtt5__property*) {
    RawState* state = static_cast<RawState*>(user);
    if (state->arrivals == nullptr) {
        return;
    }
    if (strcmp(message->topic, EndTopic(true).c_str()) == 0) {
        state->arrivals->End();
        return;
    }
    if (message->payloadlen < 4) {
        return;
    }
    const unsigned char* bytes = static_cast<const unsigned char*>(message->payload);
    uint32_t sequence;
    memcpy(&sequence, bytes, 4);
    int width = 0, height = 0, subsamp = 0, colorspace = 0;
    unsigned long size = static_cast<unsigned long>(message->payloadlen - 4);
    if (tjDecompressHeader3(state->decoder, bytes + 4, size, &width, &height, &subsamp, &colorspace) != 0) {
        return;
    }
    state->pixels.resize(static_cast<size_t>(width) * height * 3);
    if (tjDecompress2(state->decoder, bytes + 4, size, state->pixels.data(), width, 0, height, TJPF_RGB,
                      TJFLAG_FASTDCT) != 0) {
        return;
    }
    state->arrivals->Add(sequence);
}

mosquitto* RawConnect(const Account& account, RawState& state) {
    std::string host;
    int port = 0;
    if (!ReadBrokerAddress(host, port)) {
        return nullptr;
    }
    mosquitto* mosq = mosquitto_new(nullptr, true, &state);
    mosquitto_int_option(mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    mosquitto_username_pw_set(mosq, account.UserName().c_str(), Token().c_str());
    mosquitto_connect_v5_callback_set(mosq, &RawOnConnect);
    mosquitto_publish_v5_callback_set(mosq, &RawOnPublish);
    mosquitto_message_v5_callback_set(mosq, &RawOnMessage);
    if (mosquitto_connect_bind_v5(mosq, host.c_str(), port, 10, nullptr, nullptr) != MOSQ_ERR_SUCCESS ||
        mosquitto_loop_start(mosq) != MOSQ_ERR_SUCCESS) {
        mosquitto_destroy(mosq);
        return nullptr;
    }
    std::unique_lock<std::mutex> guard(state.lock);
    if (!state.changed.wait_for(guard, std::chrono::seconds(10), [&] { return state.connected; })) {
        guard.unlock();
        mosquitto_loop_stop(mosq, true);
        mosquitto_destroy(mosq);
        return nullptr;
    }
    return mosq;
}

bool RawPublishWaited(mosquitto* mosq, RawState& state, const std::string& topic, const std::string& text) {
    int mid = 0;
    {
        // Held across the call so the answer cannot come before we look.
        std::unique_lock<std::mutex> guard(state.lock);
        if (mosquitto_publish_v5(mosq, &mid, topic.c_str(), static_cast<int>(text.size()), text.data(), 1,
                                 false, nullptr) != MOSQ_ERR_SUCCESS) {
            return false;
        }
        return state.changed.wait_for(guard, std::chrono::seconds(10), [&] { return state.acked[mid]; });
    }
}

void RawClose(mosquitto* mosq) {
    mosquitto_disconnect(mosq);
    mosquitto_loop_stop(mosq, false);
    mosquitto_destroy(mosq);
}

int ReceiveRaw(int frames) {
    CArrivals arrivals;
    RawState state;
    state.decoder = tjInitDecompress();
    mosquitto* mosq = RawConnect(kRawReceiver, state);
    if (mosq == nullptr) {
        return 1;
    }
    mosquitto_subscribe_v5(mosq, nullptr, FrameTopic(true).c_str(), 0, 0, nullptr);
    mosquitto_subscribe_v5(mosq, nullptr, EndTopic(true).c_str(), 1, 0, nullptr);
    {
        std::lock_guard<std::mutex> guard(state.lock);
        state.arrivals = &arrivals;
    }
    if (!RawPublishWaited(mosq, state, RoomTopic(kRawReceiver, kRoom, 'm', kRawReceiver.UserName()),
                          "ready")) {
        return 1;
    }
    printf("ready\n");
    fflush(stdout);
    arrivals.WaitDone(static_cast<uint32_t>(frames - 1));
    RawClose(mosq);
    tjDestroy(state.decoder);
    arrivals.Print();
    return 0;
}

void SendRaw(int frames, uint64_t paceNs, std::vector<uint64_t>& sentAt) {
    RawState state;
    mosquitto* mosq = RawConnect(kRawSender, state);
    if (mosq == nullptr) {
        fprintf(stderr, "the raw sender could not connect\n");
        return;
    }
    tjhandle encoder = tjInitCompress();
    std::string topic = FrameTopic(true);
    std::vector<unsigned char> payload;
    uint64_t start = NowNs();
    for (int i = 0; i < frames; ++i) {
        if (paceNs != 0) {
            std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
                std::chrono::nanoseconds(start + static_cast<uint64_t>(i) * paceNs)));
        }
        sentAt[i] = NowNs();
        Picture picture = DrawCameraPicture(kWidth, kHeight, kSourceId, static_cast<uint32_t>(i));
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        if (tjCompress2(encoder, picture.rgb.data(), kWidth, 0, kHeight, TJPF_RGB, &jpeg, &size, TJSAMP_420,
                        kQuality, TJFLAG_FASTDCT) == 0) {
            uint32_t sequence = static_cast<uint32_t>(i);
            payload.resize(4 + size);
            memcpy(payload.data(), &sequence, 4);
            memcpy(payload.data() + 4, jpeg, size);
            mosquitto_publish_v5(mosq, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                                 payload.data(), 0, false, nullptr);
        }
        tjFree(jpeg);
    }
    RawPublishWaited(mosq, state, EndTopic(true), "end");
    tjDestroy(encoder);
    RawClose(mosq);
}

// ---- the runs ----

struct RunFigures {
    int received = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    double fps = 0;
};

std::string SelfPath() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

bool Run(bool raw, int frames, uint64_t paceNs, RunFigures& run) {
    std::string command =
        "'" + SelfPath() + "' --receive " + (raw ? "raw " : "standin ") + std::to_string(frames);
    FILE* child = popen(command.c_str(), "r");
    if (child == nullptr) {
        return false;
    }
    char line[128];
    if (fgets(line, sizeof(line), child) == nullptr || strcmp(line, "ready\n") != 0) {
        pclose(child);
        return false;
    }
    std::vector<uint64_t> sentAt(static_cast<size_t>(frames), 0);
    if (raw) {
        SendRaw(frames, paceNs, sentAt);
    } else {
        SendStandIn(frames, paceNs, sentAt);
    }
    std::vector<double> latencies;
    uint64_t lastArrival = 0;
    while (fgets(line, sizeof(line), child) != nullptr && strcmp(line, "done\n") != 0) {
        unsigned sequence = 0;
        unsigned long long ns = 0;
        if (sscanf(line, "%u %llu", &sequence, &ns) == 2 && sequence < sentAt.size() &&
            ns >= sentAt[sequence]) {
            latencies.push_back(static_cast<double>(ns - sentAt[sequence]) / 1e6);
            lastArrival = std::max<uint64_t>(lastArrival, ns);
        }
    }
    pclose(child);
    if (latencies.empty()) {
        return false;
    }
    run.received = static_cast<int>(latencies.size());
    run.fps = run.received / (static_cast<double>(lastArrival - sentAt[0]) / 1e9);
    std::sort(latencies.begin(), latencies.end());
    run.p50Ms = latencies[latencies.size() / 2];
    run.p99Ms = latencies[latencies.size() * 99 / 100];
    return true;
}

}  // namespace

int RunFrameReceiver(const char* path, int frames) {
    mosquitto_lib_init();
    int rc = strcmp(path, "raw") == 0 ? ReceiveRaw(frames) : ReceiveStandIn(frames);
    return rc;
}

int RunFrameBench() {
    std::random_device random;
    char token[33];
    snprintf(token, sizeof(token), "%08x%08x%08x%08x", random(), random(), random(), random());
    setenv("KES_BENCH_TOKEN", token, 1);
    mosquitto_lib_init();
    CRtcNetBroker broker;
    for (const Account* account : {&kStandInSender, &kStandInReceiver, &kRawSender, &kRawReceiver}) {
        broker.AddAccount(account->UserName(), token);
    }
    if (!broker.Start()) {
        fprintf(stderr, "mosquitto did not start\n");
        return 1;
    }
    RunFigures standInPaced, rawPaced, standInFlat, rawFlat;
    if (!Run(false, kPacedFrames, kPaceNs, standInPaced) || !Run(true, kPacedFrames, kPaceNs, rawPaced) ||
        !Run(false, kFlatFrames, 0, standInFlat) || !Run(true, kFlatFrames, 0, rawFlat)) {
        fprintf(stderr, "a frame run failed\n");
        return 1;
    }
    printf("camera frames %dx%d, JPEG quality %d, sender and receiver in two processes, one broker:\n",
           kWidth, kHeight, kQuality);
    printf("  30 fps, %d frames  stand-in: p50 %6.2f ms  p99 %6.2f ms  (%d rendered)\n", kPacedFrames,
           standInPaced.p50Ms, standInPaced.p99Ms, standInPaced.received);
    printf("  30 fps, %d frames  raw:      p50 %6.2f ms  p99 %6.2f ms  (%d rendered)\n", kPacedFrames,
           rawPaced.p50Ms, rawPaced.p99Ms, rawPaced.received);
    printf("  flat out, %d frames stand-in: %8.1f frames/s  (%d rendered)\n", kFlatFrames, standInFlat.fps,
           standInFlat.received);
    printf("  flat out, %d frames raw:      %8.1f frames/s  (%d rendered)\n", kFlatFrames, rawFlat.fps,
           rawFlat.received);
    double ratio = standInFlat.fps / rawFlat.fps;
    double p50Difference = standInPaced.p50Ms - rawPaced.p50Ms;
    printf(
        "  fps ratio %.2f (target >= 0.95): %s; p50 difference %+.2f ms (target <= 2 ms): %s; p99 ratio "
        "%.2f\n",
        ratio, ratio >= 0.95 ? "MET" : "MISSED", p50Difference, p50Difference <= 2.0 ? "MET" : "MISSED",
        standInPaced.p99Ms / rawPaced.p99Ms);
    return 0;
}
