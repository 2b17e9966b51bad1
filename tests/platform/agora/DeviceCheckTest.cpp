// What the main client's device check needs of the engine: the own camera's
// pictures as I420 to a frame observer on the capture thread, a join without
// uid or token, a recording that holds audio for as long as it runs, and the
// microphone's level in its test.
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "AgoraTestSupport.h"
#include "CRenderSinks.h"
#include "KesClock.h"

using namespace agora::rtc;
using agora::media::IMediaEngine;
using agora::media::IVideoFrameObserver;

namespace {

// Keeps the facts of the latest captured picture. The callback runs on the capture thread while
// the test waits on its own, so the fields are guarded by m_lock and a reader outside the class
// has to take it too.
class CCountingObserver : public IVideoFrameObserver {
public:
    bool onCaptureVideoFrame(VideoFrame& frame) override {
        std::lock_guard<std::mutex> guard(m_lock);
        ++frames;
        width = frame.width;
        height = frame.height;
        thread = std::this_thread::get_id();
        const auto* y = static_cast<const unsigned char*>(frame.yBuffer);
        const auto* v = static_cast<const unsigned char*>(frame.vBuffer);
        // Touch the last byte of each plane: the planes are whole.
        lastY = y[static_cast<size_t>(frame.yStride) * (frame.height - 1) + frame.width - 1];
        // I420 chroma is half the size in both directions, rounded up for odd sizes. For 640x480
        // the plane is 320x240, and with a stride of 320 its last index is 320 * 239 + 319 =
        // 76799.
        lastV =
            v[static_cast<size_t>(frame.vStride) * ((frame.height + 1) / 2 - 1) + (frame.width + 1) / 2 - 1];
        lumaInRange = true;
        // Only the top row is checked, against 16 to 235, the limited range of video luma.
        for (int i = 0; i < frame.width; ++i) {
            lumaInRange = lumaInRange && y[i] >= 16 && y[i] <= 235;
        }
        m_changed.notify_all();
        return true;
    }
    bool onPreEncodeVideoFrame(VideoFrame&) override { return true; }
    bool onRenderVideoFrame(unsigned int, VideoFrame&) override { return true; }
    bool getSmoothRenderingEnabled() override { return false; }
    uint32_t getObservedFramePosition() override { return 3; }

    bool WaitFrames(int count) {
        std::unique_lock<std::mutex> guard(m_lock);
        // The predicate is tested before the first sleep, so pictures that came before the call
        // count as well.
        return m_changed.wait_for(guard, std::chrono::seconds(30), [&] { return frames >= count; });
    }
    int Frames() {
        std::lock_guard<std::mutex> guard(m_lock);
        return frames;
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    int frames = 0, width = 0, height = 0;
    unsigned char lastY = 0, lastV = 0;
    bool lumaInRange = false;
    std::thread::id thread;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads count bytes with the lowest first, so 80 3E gives 0x3E80 = 16000. The cast to unsigned
// char matters: a negative char would be sign-extended and set the higher bits of the value. The
// caller makes sure that at + count lies within bytes.
uint32_t Le(const std::string& bytes, size_t at, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return value;
}

// Builds a 44-byte header for mono 16-bit PCM and appends the samples. The RIFF size leaves out
// the first 8 bytes of the file, hence 36 plus the data: 2000 bytes of samples give 2036.
std::string Wave(int rate, const std::string& samples) {
    std::string out = "RIFF";
    auto put = [&out](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        }
    };
    put(36 + samples.size(), 4);
    out += "WAVEfmt ";
    // In order: fmt chunk size, PCM format, channels, sample rate, bytes per second, bytes per
    // sample frame and bits per sample. A rate of 16000 gives 32000 bytes per second.
    put(16, 4), put(1, 2), put(1, 2), put(rate, 4), put(rate * 2, 4), put(2, 2), put(16, 2);
    out += "data";
    put(samples.size(), 4);
    return out + samples;
}

}  // namespace

TEST_F(AgoraTest, TheFrameObserverSeesTheOwnCameraAsI420OnTheCaptureThread) {
    Peer a;
    CCountingObserver observer;
    void* inter = nullptr;
    ASSERT_EQ(a.engine->queryInterface(AGORA_IID_MEDIA_ENGINE, &inter), 0);
    auto* media = static_cast<IMediaEngine*>(inter);
    ASSERT_EQ(media->registerVideoFrameObserver(&observer), 0);
    // Only the address of this int is used, as the view handle under which CRenderSinks keeps its
    // record.
    int view = 0;
    a.engine->enableVideo();
    a.engine->setupLocalVideo(VideoCanvas(&view, RENDER_MODE_HIDDEN, 0));
    ASSERT_EQ(a.engine->startPreview(), 0);
    ASSERT_TRUE(observer.WaitFrames(3));
    {
        std::lock_guard<std::mutex> guard(observer.m_lock);
        EXPECT_EQ(observer.width, 640);
        EXPECT_EQ(observer.height, 480);
        EXPECT_NE(observer.thread, std::this_thread::get_id());
        EXPECT_TRUE(observer.lumaInRange);
    }
    // Unregistered: once the call returns, no picture reaches it, while the
    // preview goes on.
    ASSERT_EQ(media->registerVideoFrameObserver(nullptr), 0);
    int seen = observer.Frames();
    // Three more pictures in the view show that the camera is still delivering, so an unchanged
    // count means the observer is detached and not that capture has stopped.
    uint64_t rendered = KesRtcNet::CRenderSinks::Instance().Get(&view).frames;
    EXPECT_TRUE(KesRtcNet::CRenderSinks::Instance().WaitFor(
        &view, [&](const KesRtcNet::RenderRecord& record) { return record.frames >= rendered + 3; }));
    EXPECT_EQ(observer.Frames(), seen);
    media->release();
    a.engine->stopPreview();
}

TEST_F(AgoraTest, AJoinWithoutUidOrTokenLogsInAsAccountZeroAndReportsAPickedUid) {
    // The suite's setup makes accounts 1 to 3 only. Account 0 is added here, with the application
    // id as its token.
    ASSERT_TRUE(AddAgoraAccount(*s_broker, kAppId, 0, kAppId));
    Peer a;
    ASSERT_EQ(a.engine->joinChannel(nullptr, "ch_12345", nullptr, 0), 0);
    ASSERT_TRUE(a.log.WaitForPrefix("join "));
    EXPECT_FALSE(a.log.Has("join 0"));
    EXPECT_FALSE(a.log.Has("connectionLost"));
    a.engine->leaveChannel();

    // A token given with uid 0 is not what account 0 logs in with.
    Peer b;
    // No account has token-9, so this join can succeed only if the engine leaves the given token
    // aside.
    ASSERT_EQ(b.engine->joinChannel("token-9", "ch_12346", nullptr, 0), 0);
    EXPECT_TRUE(b.log.WaitForPrefix("join "));
}

TEST_F(AgoraTest, TheRecordingHoldsTheMicrophonesSoundForAsLongAsItRuns) {
    std::string samples;
    // 1000 rising 16-bit samples, low byte first, make 2000 bytes. At 16000 Hz that is 62.5 ms, so
    // a longer recording has to repeat the file.
    for (int i = 0; i < 1000; ++i) {
        samples.push_back(static_cast<char>(i & 0xFF));
        samples.push_back(static_cast<char>((i >> 8) & 0xFF));
    }
    std::string source = s_broker->Folder() + "/voice.wav";
    std::ofstream(source, std::ios::binary) << Wave(16000, samples);
    WriteFacts(R"({"microphones": [{"id": "mic-1", "name": "Mic", "default": true, "file": ")" + source +
               R"(", "level": 33}, {"id": "mic-2", "name": "Quiet"}], "speakers": [], "cameras": []})");
    KesClock::SetScaleForTesting(20);
    for (const char* microphone : {"mic-1", "mic-2"}) {
        SCOPED_TRACE(microphone);
        Peer a;
        AAudioDeviceManager audio(a.engine);
        ASSERT_EQ(audio->setRecordingDevice(microphone), 0);
        // The spaces, quotes and backslash have to reach the file system unchanged, as the file is
        // read back under the same path.
        std::string target = s_broker->Folder() + "/a \"quoted\" \\ " + microphone + ".wav";
        // Four clock readings bracket the recording: started to inner lies wholly inside it,
        // before to after wholly around it. The length of the audio has to fall between the two,
        // which catches both missing and surplus sound.
        uint64_t before = KesClock::NowMs();
        ASSERT_EQ(RtcEngineParameters(a.engine).startAudioRecording(target.c_str(), 2), 0);
        uint64_t started = KesClock::NowMs();
        // Held open while it runs: only the header so far.
        EXPECT_EQ(ReadAll(target).size(), 44u);
        ASSERT_EQ(audio->startRecordingDeviceTest(100), 0);
        ASSERT_TRUE(a.log.WaitFor("volume 0", 10));  // about a second of clock time
        // mic-1 has its level in the facts file; mic-2 gives none and reports 120.
        std::string level = std::string("level 0 ") + (std::string(microphone) == "mic-1" ? "33" : "120");
        EXPECT_TRUE(a.log.Has(level));
        audio->stopRecordingDeviceTest();
        uint64_t inner = KesClock::NowMs();
        ASSERT_EQ(RtcEngineParameters(a.engine).stopAudioRecording(), 0);
        uint64_t after = KesClock::NowMs();

        std::string wave = ReadAll(target);
        ASSERT_GE(wave.size(), 44u);
        // The rate is at offset 24, the data size at 40 and the RIFF size at 4. Both sizes must
        // match the finished file, although the header was written before any audio.
        int rate = static_cast<int>(Le(wave, 24, 4));
        EXPECT_EQ(rate, std::string(microphone) == "mic-1" ? 16000 : 32000);
        uint32_t dataBytes = Le(wave, 40, 4);
        EXPECT_EQ(wave.size(), 44u + dataBytes);
        EXPECT_EQ(Le(wave, 4, 4), 36u + dataBytes);
        // Two bytes make a sample: 32000 bytes at 16000 Hz are 1000 ms. The division rounds down,
        // which the + 1 below makes up for.
        uint64_t heldMs = static_cast<uint64_t>(dataBytes) / 2 * 1000 / rate;
        EXPECT_GE(heldMs + 1, inner - started);
        EXPECT_LE(heldMs, after - before);
        if (std::string(microphone) == "mic-1") {
            // The microphone's file, repeated.
            for (size_t at = 0; at < dataBytes; at += samples.size()) {
                // The recording may stop in the middle of a repetition, so the last comparison
                // covers only what is left.
                size_t length = std::min<size_t>(samples.size(), dataBytes - at);
                ASSERT_EQ(wave.compare(44 + at, length, samples, 0, length), 0) << "at " << at;
            }
        } else {
            // mic-2 has no file to compare with, so one nonzero sample is enough to tell its sound
            // from silence.
            bool sound = false;
            for (size_t at = 44; at + 1 < wave.size(); at += 2) {
                sound = sound || Le(wave, at, 2) != 0;
            }
            EXPECT_TRUE(sound);
        }
    }
}
