// (a) Frames through the real-time stand-in: camera pictures encoded and
// published by one process, received, decoded and rendered into a render
// window's record by another, over one private broker. The comparator is
// raw libmosquitto with libjpeg-turbo's encode and decode inline (same
// picture, size, quality and broker). Latency runs 600 frames at 30 fps;
// throughput runs 3000 frames flat out, and a classroom's: nine senders at
// 15 fps into one receiver, 150 frames each.
//
// The parent starts the broker and sends; each run's receiver is this
// program again ("--receive <path> <frames> <senders>"), which prints
// "ready", then one "<sequence> <ns>" line per frame rendered and "done".
// Sender k numbers its frames from k times its count. Both processes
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
#include <set>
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

// Both sides of the comparison draw and encode at this size. Decoded as RGB, one frame is 424 x
// 240 x 3 = 305280 bytes.
constexpr int kWidth = 424;  // the camera's profile: 424x240
constexpr int kHeight = 240;
constexpr int kQuality = 80;  // as the stand-in encodes
// The picture source of sender 0; sender k draws as kSourceId + k, so nine senders use sources 1
// to 9.
constexpr uint32_t kSourceId = 1;
constexpr int kPacedFrames = 600;
constexpr int kFlatFrames = 3000;
// Integer division gives 33333333 ns. Frame i is due at i times that, so the last of 600 frames is
// due about 19.97 s after the start.
constexpr uint64_t kPaceNs = 1000000000ull / 30;
constexpr int kClassSenders = 9;
constexpr int kClassFrames = 150;  // each
// 66666666 ns between one sender's frames. Nine senders together offer about 135 frames a second
// for roughly 10 s.
constexpr uint64_t kClassPaceNs = 1000000000ull / 15;

const Account kStandInSender{kServiceAgoraRtc, "bench", "1"};
const Account kStandInReceiver{kServiceAgoraRtc, "bench", "2"};
const Account kRawSender{kServiceAgoraRtc, "bench", "3"};
const Account kRawReceiver{kServiceAgoraRtc, "bench", "4"};
const char* const kRoom = "bench";

// Sender k of a run; sender 0 is the one above.
Account SenderOf(bool raw, int k) {
    const Account& first = raw ? kRawSender : kStandInSender;
    return k == 0 ? first : Account{first.service, first.app, std::to_string((raw ? 30 : 10) + k)};
}

// Counts from the steady clock's own epoch. The senders rely on that when they turn start + i *
// pace back into a time_point for sleep_until, and Run relies on it when it subtracts a send time
// from an arrival time taken in the other process.
uint64_t NowNs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// RunFrameBench puts the token into the environment before it starts a receiver, so the child
// process inherits it and both processes log in with the same password.
std::string Token() {
    const char* token = getenv("KES_BENCH_TOKEN");
    return token != nullptr ? token : "";
}

std::string FrameTopic(bool raw, const Account& sender) {
    return RoomTopic(sender, kRoom, 'v', sender.UserName(), raw ? "raw" : "big");
}

// Every sender's frames.
std::string FrameFilter(bool raw) {
    // "+" is MQTT's wildcard for exactly one topic level. Here it stands in the place of the
    // sender's user name, so one subscription covers a single sender as well as nine.
    return RoomTopic(raw ? kRawSender : kStandInSender, kRoom, 'v', "+", raw ? "raw" : "big");
}

std::string EndTopic(bool raw) {
    // Built from sender 0's name whatever the number of senders, so a receiver needs one
    // subscription for the end. Whoever ends a run must therefore publish on this topic and not on
    // its own SentTopic.
    const Account& sender = raw ? kRawSender : kStandInSender;
    return RoomTopic(sender, kRoom, 'm', sender.UserName());
}

// Where a sender of several says it is done; nobody listens.
std::string SentTopic(const Account& sender) {
    return RoomTopic(sender, kRoom, 'm', sender.UserName(), "sent");
}

// What a receiver saw: the time each sequence was rendered.
class CArrivals {
public:
    void Add(uint32_t sequence) {
        // Read before taking the lock, so that waiting for the lock does not count as frame
        // latency.
        uint64_t now = NowNs();
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_times.emplace_back(sequence, now);
            // Does nothing for a frame that is not some sender's last. Once the set is empty, the
            // second wait in WaitDone can finish.
            m_lasts.erase(sequence);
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
    // The last frame of each sender, which WaitDone waits for.
    void ExpectLast(const std::set<uint32_t>& lasts) {
        // Must be called before frames can arrive. A last frame added earlier would be put back
        // into the set here, and WaitDone would then sit out its full second.
        std::lock_guard<std::mutex> guard(m_lock);
        m_lasts = lasts;
    }
    // Waits for the senders' end, then (bounded) for their last frames.
    void WaitDone() {
        // The end message can overtake frames that are still being decoded, hence the second wait.
        // It is bounded because a lost last frame never leaves m_lasts. The first wait is bounded
        // too, so a sender that dies cannot hold the receiver for longer than 300 s.
        std::unique_lock<std::mutex> guard(m_lock);
        m_changed.wait_for(guard, std::chrono::seconds(300), [&] { return m_ended; });
        m_changed.wait_for(guard, std::chrono::seconds(1), [&] { return m_lasts.empty(); });
    }
    void Print() {
        std::lock_guard<std::mutex> guard(m_lock);
        // Lines come out in order of arrival, not of sequence, and a frame that never arrived
        // simply has no line. Run looks each send time up by sequence, so the order does not
        // matter to it.
        for (const auto& [sequence, ns] : m_times) {
            printf("%u %llu\n", sequence, static_cast<unsigned long long>(ns));
        }
        printf("done\n");
        // The output goes into a pipe, where stdio buffers in full. Without a flush the parent
        // would not see "done" until this process exits.
        fflush(stdout);
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::pair<uint32_t, uint64_t>> m_times;
    std::set<uint32_t> m_lasts;
    bool m_ended = false;
};

// ---- the stand-in ----

class CStandInReceiver : public IClientEvents {
public:
    // The callback uses m_view and m_arrivals through `this`. Both are declared before m_receiver,
    // so they exist before it is built and outlive it. The arrival is recorded after Render
    // returns, so the measured latency includes the rendering.
    explicit CStandInReceiver(CArrivals& arrivals)
        : m_arrivals(arrivals), m_receiver([this](const std::string&, const DecodedFrame& frame) {
              // The render window's callback, as the SDK stand-in renders.
              CRenderSinks::Instance().Render(&m_view, frame);
              m_arrivals.Add(frame.sequence);
          }) {}
    // The end, or a frame: nothing else is subscribed to.
    void OnMessage(const std::string& topic, const std::string& payload, bool) override {
        if (topic == m_endTopic) {
            m_arrivals.End();
        } else {
            m_receiver.Push(topic, payload);
        }
    }
    void Stop() { m_receiver.Stop(); }

private:
    const std::string m_endTopic = EndTopic(false);
    CArrivals& m_arrivals;
    // Only its address is used, as the handle of the render window; the value is never read here.
    int m_view = 0;
    CVideoReceiver m_receiver;
};

// The last sequence of each of `senders` senders of `frames` in all.
std::set<uint32_t> LastSequences(int frames, int senders) {
    std::set<uint32_t> lasts;
    // The sequences are numbered sender by sender. For 1350 frames from 9 senders `each` is 150,
    // and the lasts are 149, 299 and so on up to 1349; for 600 frames from one sender it is 599
    // alone. `senders` must not be 0, which RunFrameReceiver ensures.
    const int each = frames / senders;
    for (int k = 0; k < senders; ++k) {
        lasts.insert(static_cast<uint32_t>(k * each + each - 1));
    }
    return lasts;
}

int ReceiveStandIn(int frames, int senders) {
    CArrivals arrivals;
    // Set before the client exists, so no frame can come in ahead of it.
    arrivals.ExpectLast(LastSequences(frames, senders));
    CStandInReceiver events(arrivals);
    ClientConfig config;
    config.userName = kStandInReceiver.UserName();
    config.password = Token();
    // Declared after `events`, which it calls into, so it is destroyed first.
    CClient client(config, &events);
    if (!client.Open() || !client.WaitConnected(10000)) {
        return 1;
    }
    client.Subscribe(FrameFilter(false));
    client.Subscribe(EndTopic(false));
    // The broker handles a connection's packets in order: once this is
    // acknowledged, the subscriptions stand.
    if (client.Publish(RoomTopic(kStandInReceiver, kRoom, 'm', kStandInReceiver.UserName()), "ready",
                       false) >= 128) {
        return 1;
    }
    // Run waits for this exact line before it starts any sender. Printed before the subscriptions
    // stand, it would let the first frames go out with nobody subscribed.
    printf("ready\n");
    fflush(stdout);
    arrivals.WaitDone();
    // The order matters: closing the client ends the supply of messages, then Stop ends the
    // receiver they are pushed into, and only then are the figures printed.
    client.Close();
    events.Stop();
    arrivals.Print();
    return 0;
}

// Sender k: `frames` frames numbered from k times that, their send times
// into `sentAt` at the same place; the end of the run when `end`.
void SendStandIn(int k, int frames, uint64_t paceNs, std::vector<uint64_t>& sentAt, bool end) {
    const Account sender = SenderOf(false, k);
    // Sender k owns the places from k * frames to k * frames + frames - 1 in `sentAt`; sender 8 of
    // the classroom has 1200 to 1349. Threads can therefore write to the one vector without a
    // lock, as long as nobody resizes it.
    const uint32_t base = static_cast<uint32_t>(k * frames);
    ClientConfig config;
    config.userName = sender.UserName();
    config.password = Token();
    CClient client(config, nullptr);
    if (!client.Open() || !client.WaitConnected(10000)) {
        fprintf(stderr, "the stand-in sender could not connect\n");
        return;
    }
    std::string topic = FrameTopic(false, sender);
    const uint32_t source = kSourceId + static_cast<uint32_t>(k);
    // Taken after the connection stands, so the time to connect does not make the first frames
    // late.
    uint64_t start = NowNs();
    for (int i = 0; i < frames; ++i) {
        if (paceNs != 0) {
            // Each deadline is counted from `start`, not from the frame before. A slow frame does
            // not push back the later ones: those already due go out at once until the pace is
            // caught up.
            std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
                std::chrono::nanoseconds(start + static_cast<uint64_t>(i) * paceNs)));
        }
        const uint32_t sequence = base + static_cast<uint32_t>(i);
        // Stamped before drawing, so the latency covers drawing, encoding, the broker, decoding
        // and rendering. SendRaw stamps at the same point, which keeps the two figures comparable.
        sentAt[sequence] = NowNs();
        Picture picture = DrawCameraPicture(kWidth, kHeight, source, sequence);
        std::string frame = EncodeFrame(picture, source, VIDEO_KIND_CAMERA, sequence);
        client.PublishFrame(topic, frame.data(), frame.size());
    }
    // Answered once the broker has every frame before it.
    client.Publish(end ? EndTopic(false) : SentTopic(sender), end ? "end" : "sent", false);
    client.Close();
}

// ---- raw libmosquitto and libjpeg-turbo ----

struct RawState {
    // Guards `connected` and `acked`, which libmosquitto's network thread sets and the calling
    // thread waits on through `changed`.
    std::mutex lock;
    std::condition_variable changed;
    bool connected = false;
    // Keyed by libmosquitto's message id, so the wait for one message is not satisfied by the
    // answer to another.
    std::map<int, bool> acked;
    // Stays null in a sender; RawOnMessage then drops whatever comes.
    CArrivals* arrivals = nullptr;
    const std::string endTopic = EndTopic(true);
    tjhandle decoder = nullptr;
    std::vector<unsigned char> pixels;
};

void RawOnConnect(mosquitto*, void* user, int rc, int, const mqtt5__property*) {
    RawState* state = static_cast<RawState*>(user);
    {
        std::lock_guard<std::mutex> guard(state->lock);
        // A refused connection leaves this false, so RawConnect gives up when its wait runs out.
        state->connected = rc == 0;
    }
    state->changed.notify_all();
}

void RawOnPublish(mosquitto*, void* user, int mid, int, const mqtt5__property*) {
    RawState* state = static_cast<RawState*>(user);
    {
        std::lock_guard<std::mutex> guard(state->lock);
        // libmosquitto also calls back for QoS 0 messages, once they are sent, so in a sender the
        // frames leave entries here too. RawPublishWaited looks only at its own id.
        state->acked[mid] = true;
    }
    state->changed.notify_all();
}

void RawOnMessage(mosquitto*, void* user, const mosquitto_message* message, const mqtt5__property*) {
    RawState* state = static_cast<RawState*>(user);
    if (state->arrivals == nullptr) {
        return;
    }
    // The end, or a frame: nothing else is subscribed to.
    if (message->topic == state->endTopic) {
        state->arrivals->End();
        return;
    }
    // Shorter than the sequence number that starts each frame, so there is nothing to decode. This
    // also covers an empty payload.
    if (message->payloadlen < 4) {
        return;
    }
    const unsigned char* bytes = static_cast<const unsigned char*>(message->payload);
    uint32_t sequence;
    // Copied rather than read through a cast pointer, because the payload need not be aligned for
    // a uint32_t. The bytes are in the machine's own order, which suits two processes on one
    // machine.
    memcpy(&sequence, bytes, 4);
    int width = 0, height = 0, subsamp = 0, colorspace = 0;
    unsigned long size = static_cast<unsigned long>(message->payloadlen - 4);
    if (tjDecompressHeader3(state->decoder, bytes + 4, size, &width, &height, &subsamp, &colorspace) != 0) {
        return;
    }
    // All frames of a run have one size, so after the first this allocates nothing. The pitch of 0
    // passed below means rows packed without padding, which matches width * height * 3.
    state->pixels.resize(static_cast<size_t>(width) * height * 3);
    if (tjDecompress2(state->decoder, bytes + 4, size, state->pixels.data(), width, 0, height, TJPF_RGB,
                      TJFLAG_FASTDCT) != 0) {
        return;
    }
    // Reached only after a full decode, so a frame that fails to decode counts as not received.
    state->arrivals->Add(sequence);
}

mosquitto* RawConnect(const Account& account, RawState& state) {
    std::string host;
    int port = 0;
    if (!ReadBrokerAddress(host, port)) {
        return nullptr;
    }
    // A null client id makes libmosquitto generate one, which it permits only with a clean session
    // (the `true`). The address of `state` is handed to every callback, so the state must outlive
    // the connection.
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
    // A successful connect call does not yet mean the broker accepted the login. That answer
    // reaches RawOnConnect on the network thread, and is awaited here.
    std::unique_lock<std::mutex> guard(state.lock);
    if (!state.changed.wait_for(guard, std::chrono::seconds(10), [&] { return state.connected; })) {
        // Released before stopping the loop: the network thread may be inside a callback waiting
        // for this lock, and stopping joins that thread. The stop is forced because no disconnect
        // has been sent that would let the thread end by itself.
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
        // QoS 1, because only then does the broker send an acknowledgement; at QoS 0 the publish
        // callback would say no more than that the message was sent.
        if (mosquitto_publish_v5(mosq, &mid, topic.c_str(), static_cast<int>(text.size()), text.data(), 1,
                                 false, nullptr) != MOSQ_ERR_SUCCESS) {
            return false;
        }
        return state.changed.wait_for(guard, std::chrono::seconds(10), [&] { return state.acked[mid]; });
    }
}

void RawClose(mosquitto* mosq) {
    // Comes first because an unforced loop stop waits for the network thread to finish, and the
    // disconnect is what makes it finish.
    mosquitto_disconnect(mosq);
    mosquitto_loop_stop(mosq, false);
    mosquitto_destroy(mosq);
}

int ReceiveRaw(int frames, int senders) {
    CArrivals arrivals;
    arrivals.ExpectLast(LastSequences(frames, senders));
    RawState state;
    state.decoder = tjInitDecompress();
    mosquitto* mosq = RawConnect(kRawReceiver, state);
    if (mosq == nullptr) {
        return 1;
    }
    // Frames are taken at QoS 0, where loss is allowed and shows up in the count received. The end
    // is taken at QoS 1, because without it the receiver would wait out its 300 s.
    mosquitto_subscribe_v5(mosq, nullptr, FrameFilter(true).c_str(), 0, 0, nullptr);
    mosquitto_subscribe_v5(mosq, nullptr, EndTopic(true).c_str(), 1, 0, nullptr);
    {
        std::lock_guard<std::mutex> guard(state.lock);
        // Has to be set before "ready" goes out, since RawOnMessage throws messages away while it
        // is null.
        state.arrivals = &arrivals;
    }
    if (!RawPublishWaited(mosq, state, RoomTopic(kRawReceiver, kRoom, 'm', kRawReceiver.UserName()),
                          "ready")) {
        return 1;
    }
    printf("ready\n");
    fflush(stdout);
    arrivals.WaitDone();
    // Closed before the decoder is destroyed, because frames are decoded on the network thread
    // that this call joins.
    RawClose(mosq);
    tjDestroy(state.decoder);
    arrivals.Print();
    return 0;
}

void SendRaw(int k, int frames, uint64_t paceNs, std::vector<uint64_t>& sentAt, bool end) {
    const Account sender = SenderOf(true, k);
    const uint32_t base = static_cast<uint32_t>(k * frames);
    RawState state;
    mosquitto* mosq = RawConnect(sender, state);
    if (mosq == nullptr) {
        fprintf(stderr, "the raw sender could not connect\n");
        return;
    }
    tjhandle encoder = tjInitCompress();
    std::string topic = FrameTopic(true, sender);
    const uint32_t source = kSourceId + static_cast<uint32_t>(k);
    std::vector<unsigned char> payload;
    uint64_t start = NowNs();
    for (int i = 0; i < frames; ++i) {
        if (paceNs != 0) {
            std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
                std::chrono::nanoseconds(start + static_cast<uint64_t>(i) * paceNs)));
        }
        const uint32_t sequence = base + static_cast<uint32_t>(i);
        sentAt[sequence] = NowNs();
        Picture picture = DrawCameraPicture(kWidth, kHeight, source, sequence);
        // Null makes tjCompress2 allocate the buffer itself, so each pass must free it. After a
        // failure that allocated nothing, tjFree gets null, which is harmless.
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        if (tjCompress2(encoder, picture.rgb.data(), kWidth, 0, kHeight, TJPF_RGB, &jpeg, &size, TJSAMP_420,
                        kQuality, TJFLAG_FASTDCT) == 0) {
            // The sequence in 4 bytes, then the JPEG, as RawOnMessage takes it apart. libmosquitto
            // copies the payload, so the vector can be reused for the next frame.
            payload.resize(4 + size);
            memcpy(payload.data(), &sequence, 4);
            memcpy(payload.data() + 4, jpeg, size);
            mosquitto_publish_v5(mosq, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                                 payload.data(), 0, false, nullptr);
        }
        tjFree(jpeg);
    }
    // Answered once the broker has every frame before it.
    RawPublishWaited(mosq, state, end ? EndTopic(true) : SentTopic(sender), end ? "end" : "sent");
    tjDestroy(encoder);
    RawClose(mosq);
}

// ---- the runs ----

struct RunFigures {
    int received = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    // Frames received over the time from the earliest send to the last arrival. In a paced run the
    // pace limits it, so only a flat-out run shows capacity.
    double fps = 0;
};

std::string SelfPath() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    // readlink does not end the text with a zero, so the length must be passed on. One byte less
    // than the buffer is offered, and a failure gives an empty path.
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

// `senders` senders of `frames` frames each, at once.
bool Run(bool raw, int frames, uint64_t paceNs, RunFigures& run, int senders = 1) {
    std::string command = "'" + SelfPath() + "' --receive " + (raw ? "raw " : "standin ") +
                          std::to_string(frames * senders) + " " + std::to_string(senders);
    FILE* child = popen(command.c_str(), "r");
    if (child == nullptr) {
        return false;
    }
    char line[128];
    // Blocks until the receiver has subscribed. A receiver that fails exits without printing,
    // which ends the pipe and makes fgets return null.
    if (fgets(line, sizeof(line), child) == nullptr || strcmp(line, "ready\n") != 0) {
        pclose(child);
        return false;
    }
    // Sized once for all senders before any thread starts, because the threads write into it by
    // index at the same time.
    std::vector<uint64_t> sentAt(static_cast<size_t>(frames * senders), 0);
    std::vector<std::thread> threads;
    for (int k = 0; k < senders; ++k) {
        // `k` is captured by value, since the loop changes it while the thread runs.
        threads.emplace_back([&, k] {
            // One sender alone ends the run itself.
            if (raw) {
                SendRaw(k, frames, paceNs, sentAt, senders == 1);
            } else {
                SendStandIn(k, frames, paceNs, sentAt, senders == 1);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // With several senders none may end the run, as the others might still be sending. Once all
    // have been joined, sender 0 connects again with 0 frames, so it only publishes the end and
    // never touches the empty vector.
    if (senders > 1) {
        std::vector<uint64_t> none;
        if (raw) {
            SendRaw(0, 0, 0, none, true);
        } else {
            SendStandIn(0, 0, 0, none, true);
        }
    }
    std::vector<double> latencies;
    uint64_t lastArrival = 0;
    while (fgets(line, sizeof(line), child) != nullptr && strcmp(line, "done\n") != 0) {
        unsigned sequence = 0;
        unsigned long long ns = 0;
        // Lines that do not parse, or whose sequence lies outside the run, are passed over before
        // sentAt is indexed. The time check keeps the unsigned subtraction below from wrapping.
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
    const uint64_t first = *std::min_element(sentAt.begin(), sentAt.end());
    run.fps = run.received / (static_cast<double>(lastArrival - first) / 1e9);
    std::sort(latencies.begin(), latencies.end());
    // The figures are read by position in the sorted list: with 600 latencies p50 is element 300
    // and p99 element 594. size * 99 / 100 stays below size, so even a single latency gives a
    // valid index.
    run.p50Ms = latencies[latencies.size() / 2];
    run.p99Ms = latencies[latencies.size() * 99 / 100];
    return true;
}

}  // namespace

int RunFrameReceiver(const char* path, int frames, int senders) {
    mosquitto_lib_init();
    // The count comes from atoi, which gives 0 for text that is not a number, and LastSequences
    // divides by it.
    senders = std::max(1, senders);
    int rc = strcmp(path, "raw") == 0 ? ReceiveRaw(frames, senders) : ReceiveStandIn(frames, senders);
    return rc;
}

int RunFrameBench() {
    std::random_device random;
    // Four groups of eight hex digits and the closing zero make 33.
    char token[33];
    snprintf(token, sizeof(token), "%08x%08x%08x%08x", random(), random(), random(), random());
    // Must come before the first Run: the senders here and the receivers started later all read
    // the token from the environment, and it has to match the password given to the broker's
    // accounts.
    setenv("KES_BENCH_TOKEN", token, 1);
    mosquitto_lib_init();
    CRtcNetBroker broker;
    for (const Account* account : {&kStandInReceiver, &kRawReceiver}) {
        broker.AddAccount(account->UserName(), token);
    }
    // k = 0 gives the two single senders, so this loop covers the paced and flat runs as well as
    // the classroom. With the receivers that makes 20 accounts.
    for (int k = 0; k < kClassSenders; ++k) {
        broker.AddAccount(SenderOf(false, k).UserName(), token);
        broker.AddAccount(SenderOf(true, k).UserName(), token);
    }
    if (!broker.Start()) {
        fprintf(stderr, "mosquitto did not start\n");
        return 1;
    }
    RunFigures standInPaced, rawPaced, standInFlat, rawFlat, standInClass, rawClass;
    // The runs follow one another, so they do not compete for the processor or the broker, and the
    // first failure skips the rest.
    if (!Run(false, kPacedFrames, kPaceNs, standInPaced) || !Run(true, kPacedFrames, kPaceNs, rawPaced) ||
        !Run(false, kFlatFrames, 0, standInFlat) || !Run(true, kFlatFrames, 0, rawFlat) ||
        !Run(false, kClassFrames, kClassPaceNs, standInClass, kClassSenders) ||
        !Run(true, kClassFrames, kClassPaceNs, rawClass, kClassSenders)) {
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
        "  fps ratio %.2f (target >= 0.8): %s; p50 difference %+.2f ms (target <= 2 ms): %s; p99 ratio "
        "%.2f\n",
        ratio, ratio >= 0.8 ? "MET" : "MISSED", p50Difference, p50Difference <= 2.0 ? "MET" : "MISSED",
        standInPaced.p99Ms / rawPaced.p99Ms);
    const int classFrames = kClassSenders * kClassFrames;
    printf("a classroom: %d senders at 15 fps, %d frames each, into one receiver:\n", kClassSenders,
           kClassFrames);
    printf("  stand-in: %6.1f frames/s decoded  p50 %6.2f ms  p99 %6.2f ms  (%d of %d rendered)\n",
           standInClass.fps, standInClass.p50Ms, standInClass.p99Ms, standInClass.received, classFrames);
    printf("  raw:      %6.1f frames/s decoded  p50 %6.2f ms  p99 %6.2f ms  (%d of %d rendered)\n",
           rawClass.fps, rawClass.p50Ms, rawClass.p99Ms, rawClass.received, classFrames);
    // Both sides are offered the same 135 frames a second, so this stays near 1 unless one of them
    // loses frames or falls behind. 1215 frames against 1350 over the same time would give 0.90, a
    // miss.
    const double classRatio = standInClass.fps / rawClass.fps;
    printf("  classroom fps ratio %.2f (target >= 0.95): %s\n", classRatio,
           classRatio >= 0.95 ? "MET" : "MISSED");
    // A missed target is only printed; the result is 1 only when the broker does not start or a
    // run fails.
    return 0;
}
