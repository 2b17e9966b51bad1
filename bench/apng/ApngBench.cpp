// Decoding speed of the APNG skin against libavcodec's APNG decoder on the
// same files, and the memory a player needs while it plays.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "CApngAniPlayer.h"
#include "KesWideText.h"
#include "MmTimerTesting.h"
#include "SApngDecoder.h"
#include "SSkinAPNG.h"
#include "SUiPainter.h"
#include "souistd.h"

using namespace SOUI;
using Clock = std::chrono::steady_clock;

namespace {

// Each round runs the skin, libavcodec and the decoder alone once, so one file costs 21 timed
// runs.
const int kRounds = 7;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Milliseconds for every frame through the skin into a render target.
double SkinRun(const std::string& path, int* frames) {
    SSkinAPNG* skin = new SSkinAPNG;
    auto t0 = Clock::now();
    // Loading falls inside the timed span, as opening the file does in LibavRun, so both sides pay
    // for reading and parsing. It also has to come before the render target, which takes its size
    // from the loaded skin.
    int n = skin->LoadFromFile(KesWin32::Utf8ToWide(path).c_str());
    SMemRenderTarget rt(skin->GetSkinSize().cx, skin->GetSkinSize().cy);
    CRect rc(0, 0, rt.GetWidth(), rt.GetHeight());
    for (int k = 0; k < n; ++k) {
        skin->DrawByIndex(&rt, &rc, k);
    }
    double ms = Ms(Clock::now() - t0);
    *frames = n;
    // The clock has already been read, so giving up the skin is not counted.
    skin->Release();
    return ms;
}

// Milliseconds for every frame through the decoder alone (no drawing).
double DecoderRun(const std::string& path) {
    auto t0 = Clock::now();
    SApngDecoder dec;
    dec.LoadFile(KesWin32::Utf8ToWide(path));
    // One element of every frame goes into the sum, and the sum can change the return value, so
    // the compiler cannot drop the reads as unused.
    unsigned sum = 0;
    for (int k = 0; k < dec.GetFrameCount(); ++k) {
        sum += dec.GetFrame(k)[0];
    }
    double ms = Ms(Clock::now() - t0);
    return sum == 0xffffffffu ? -ms : ms;
}

// Milliseconds for every frame through libavformat/libavcodec, one thread,
// RGBA out.
double LibavRun(const std::string& path, int* frames) {
    auto t0 = Clock::now();
    AVFormatContext* fmt = nullptr;
    // The demuxer is named outright, so the choice for a .png file is not left to format probing.
    if (avformat_open_input(&fmt, path.c_str(), av_find_input_format("apng"), nullptr) < 0) {
        return -1;
    }
    avformat_find_stream_info(fmt, nullptr);
    AVStream* st = fmt->streams[0];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(ctx, st->codecpar);
    // Has to be set before avcodec_open2, which sets up the decoder's threading.
    ctx->thread_count = 1;
    avcodec_open2(ctx, codec, nullptr);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* sws = nullptr;
    std::vector<uint8_t> rgba;
    int n = 0;
    // A packet need not yield exactly one frame, so this receives until the decoder reports that
    // it wants more input or has ended. It serves both the read loop and the final flush.
    auto take = [&] {
        while (avcodec_receive_frame(ctx, frame) == 0) {
            const int w = frame->width, h = frame->height;
            rgba.resize(size_t(w) * h * 4);
            if (frame->format != AV_PIX_FMT_RGBA) {
                // The cached context is reused while size and format stay the same. Source and
                // destination sizes are equal, so only the pixel format changes.
                sws = sws_getCachedContext(sws, w, h, AVPixelFormat(frame->format), w, h, AV_PIX_FMT_RGBA,
                                           SWS_POINT, nullptr, nullptr, nullptr);
                uint8_t* dst[1] = {rgba.data()};
                int stride[1] = {w * 4};
                sws_scale(sws, frame->data, frame->linesize, 0, h, dst, stride);
            } else {
                for (int y = 0; y < h; ++y) {
                    // Rows are copied one by one because linesize may include padding, while the
                    // destination is packed: at 480 pixels wide it advances 1920 bytes a row.
                    memcpy(rgba.data() + size_t(y) * w * 4, frame->data[0] + size_t(y) * frame->linesize[0],
                           w * 4);
                }
            }
            ++n;
        }
    };
    while (av_read_frame(fmt, pkt) >= 0) {
        avcodec_send_packet(ctx, pkt);
        av_packet_unref(pkt);
        take();
    }
    // A null packet switches the decoder to draining, so frames it still holds are counted too.
    avcodec_send_packet(ctx, nullptr);
    take();
    double ms = Ms(Clock::now() - t0);
    // A null context is accepted here, which is the case when every frame was already RGBA.
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    avformat_close_input(&fmt);
    *frames = n;
    return ms;
}

// Peak resident size of this process in kB, or -1 if the line is absent. The peak does not fall
// when memory is freed, so the difference of two readings shows only growth beyond the earlier
// peak.
long PeakRssKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            // Skips the six characters of the label; atol passes over the blanks and stops at the
            // unit, so "VmHWM:   51200 kB" gives 51200.
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

// Dispatches what is queued and returns once the queue is empty, so the stepping loop in main
// never blocks here.
void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&msg);
    }
}

}  // namespace

int main() {
    // Must be a writable array, since mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/apngbenchXXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string rgbaPath = dir + "/rgba.png", rgbPath = dir + "/rgb.png";
    // 200 frames, 480x480: a moving opaque square over a translucent band on
    // transparency (sub-frames), and full RGB frames.
    std::string cmd =
        "ffmpeg -v error -y -f lavfi -i \"color=c=black:s=480x480:r=25:d=8,format=rgba,geq=r='X/2':g='Y/2':"
        "b='128':a='if(between(X,mod(N*9,400),mod(N*9,400)+80)*between(Y,100,220),255,if(between(Y,300,"
        "340),120,0))'\" -f apng '" +
        rgbaPath +
        "' && ffmpeg -v error -y -f lavfi -i "
        "\"testsrc2=s=480x480:r=25:d=8\" -pix_fmt rgb24 -f apng '" +
        rgbPath + "'";
    // The commands are joined with &&, so a failure of either gives a nonzero status. Eight
    // seconds at 25 frames per second make the 200 frames; in frame 50 the square starts at x =
    // 450 mod 400 = 50.
    if (std::system(cmd.c_str()) != 0) {
        fprintf(stderr, "apng_bench: ffmpeg could not make the animations\n");
        return 1;
    }
    printf("%-28s %8s %12s %12s %7s\n", "file", "frames", "skin ms/fr", "libav ms/fr", "ratio");
    for (const std::string& path : {rgbaPath, rgbPath}) {
        // The best of several rounds, the two decoders taking turns: on a
        // machine shared with builds a round of either side can be slowed
        // by its neighbours, and three rounds were not always enough for
        // both sides to get one quiet round each.
        double best[3] = {1e30, 1e30, 1e30};
        int n1 = 0, n2 = 0;
        for (int round = 0; round < kRounds; ++round) {
            best[0] = std::min(best[0], SkinRun(path, &n1));
            best[1] = std::min(best[1], LibavRun(path, &n2));
            best[2] = std::min(best[2], DecoderRun(path));
        }
        printf("  (decoder alone: %.3f ms/fr)\n", best[2] / std::max(1, n1));
        // A ratio below 1 means the skin was faster: 2 ms against 4 ms per frame prints 0.50.
        printf("%-28s %8d %12.3f %12.3f %7.2f%s\n", std::filesystem::path(path).filename().c_str(), n1,
               best[0] / n1, best[1] / std::max(1, n2), (best[0] / n1) / (best[1] / std::max(1, n2)),
               n1 == n2 ? "" : "  (frame counts differ)");
    }

    // The RGBA animation played three times through the player, painted per frame.
    SApplication* app = new SApplication(nullptr, nullptr, L"SOUIHOST");
    // The classes are registered before CreateChildren, which has to create the player from its
    // XML tag.
    app->RegisterSkinClass<SSkinAPNG>();
    app->RegisterWindowClass<CApngAniPlayer>();
    SNotifyCenter* center = new SNotifyCenter;
    KesMmTimerTesting::Hold(true);
    const long before = PeakRssKb();
    {
        SWindow root;
        root.CreateChildren(L"<apngAniPlayer name='p' pos='0,0,-0,-0'/>");
        root.Move(CRect(0, 0, 480, 480));
        auto* p = root.FindChildByName2<CApngAniPlayer>(L"p");
        p->InitApng(KesWin32::Utf8ToWide(rgbaPath).c_str());
        p->SetLoopCount(3);
        p->StartPlayAni();
        int painted = 0;
        while (p->IsPlaying()) {
            const int frame = p->GetCurFrame();
            // Steps until the frame number changes. IsPlaying is tested here as well, because
            // after the last frame the number may stay the same and the loop would not end.
            while (p->IsPlaying() && p->GetCurFrame() == frame) {
                KesMmTimerTesting::Step(10);
                Pump();
            }
            SUiPainter::PaintToMemory(&root);
            ++painted;
        }
        // Holding every frame would take 200 * 480 * 480 * 4 = 184320000 bytes, printed as 176
        // MiB, the yardstick for the measured growth.
        printf("player: %d frames painted, peak resident growth %.1f MiB (all frames held: %.0f MiB)\n",
               painted, (PeakRssKb() - before) / 1024.0, 200.0 * 480 * 480 * 4 / (1 << 20));
    }
    KesMmTimerTesting::Hold(false);
    // The window and its player were destroyed at the end of the block above, before the notify
    // center and the application go.
    delete center;
    delete app;
    std::filesystem::remove_all(dir);
    return 0;
}
