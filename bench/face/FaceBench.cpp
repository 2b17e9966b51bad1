// Encodes 640x480 I420 camera frames as JPEG files with WriteI420Jpeg and, in
// the same run, with libjpeg-turbo's tjCompressFromYUV at the same quality
// and 4:2:0 sampling, and prints frames per second of each and their ratio
// (WriteI420Jpeg / turbojpeg; the target is at least 0.8).
//
//   face_bench [--frames N] [--quality Q] [--width W] [--height H] [--dir D]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <turbojpeg.h>

#include "WriteI420Jpeg.h"

namespace {

// A moving camera-like picture: gradients, a disc and some noise.
void MakeFrame(std::vector<uint8_t>& frame, int width, int height, int index) {
    // Each chroma plane holds a quarter of the luma samples, packed behind the luma plane without
    // row padding. At 640x480 luma takes bytes 0 to 307199, u starts at 307200 and v, 76800 bytes
    // later, at 384000.
    const int cw = width / 2;
    const int ch = height / 2;
    uint8_t* y = frame.data();
    uint8_t* u = y + static_cast<size_t>(width) * height;
    uint8_t* v = u + static_cast<size_t>(cw) * ch;
    // The seed depends on the frame index alone, so a run can be repeated with identical pictures
    // while the frames differ from each other. It must not be zero, as the xorshift steps below
    // would then yield zero forever.
    uint32_t noise = 2463534242u + static_cast<uint32_t>(index);
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            // The disc's centre moves right by one pixel per index and returns after 50.
            int dx = c - width / 2 - index % 50;
            int dy = r - height / 2;
            // At 640x480 the brightest gradient value is (639 + 479 + 21) / 5 = 227 for index 7,
            // plus at most 7 of noise. Larger frames pass 255 and wrap through the mask, which
            // gives them hard edges.
            int value = (c + r + index * 3) / 5 + (dx * dx + dy * dy < 120 * 120 ? 60 : 0) + (noise & 7);
            y[static_cast<size_t>(r) * width + c] = static_cast<uint8_t>(value & 255);
        }
    }
    for (int r = 0; r < ch; ++r) {
        for (int c = 0; c < cw; ++c) {
            // Centred on 128, the neutral chroma value: at width 640, u runs from 128 - 40 = 88 at
            // the left to 128 + 39 = 167 at the right.
            u[static_cast<size_t>(r) * cw + c] = static_cast<uint8_t>(128 + (c - cw / 2) / 4);
            v[static_cast<size_t>(r) * cw + c] = static_cast<uint8_t>(128 + (r - ch / 2) / 4);
        }
    }
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 300;
    int quality = 100;
    int width = 640;
    int height = 480;
    // Files go to memory-backed storage when there is one, so that the disk
    // does not decide the numbers.
    std::string dir = std::filesystem::is_directory("/dev/shm")
                          ? std::string("/dev/shm")
                          : std::filesystem::temp_directory_path().string();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the option's value and advances the loop's own index, captured by reference, so
        // that the value is not parsed as an option in its turn.
        auto next = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", name);
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--frames") {
            frames = std::atoi(next("--frames"));
        } else if (arg == "--quality") {
            quality = std::atoi(next("--quality"));
        } else if (arg == "--width") {
            width = std::atoi(next("--width"));
        } else if (arg == "--height") {
            height = std::atoi(next("--height"));
        } else if (arg == "--dir") {
            dir = next("--dir");
        } else {
            std::printf("usage: face_bench [--frames N] [--quality Q] [--width W] [--height H] [--dir D]\n");
            return arg == "--help" ? 0 : 2;
        }
    }
    // atoi yields 0 for text that is not a number, so such a count or size ends here too. Even
    // sizes make the halved chroma planes cover the picture exactly.
    if (frames < 1 || width < 2 || height < 2 || width % 2 != 0 || height % 2 != 0) {
        std::fprintf(stderr, "frames must be positive and the size even\n");
        return 2;
    }

    const size_t frameSize =
        static_cast<size_t>(width) * height + 2 * (static_cast<size_t>(width / 2) * (height / 2));
    // The pictures are made before any clock starts, and a few are cycled so that neither encoder
    // sees the same input on every call.
    const int kDistinct = 8;
    std::vector<std::vector<uint8_t>> input(kDistinct, std::vector<uint8_t>(frameSize));
    for (int i = 0; i < kDistinct; ++i) {
        MakeFrame(input[i], width, height, i);
    }
    const std::filesystem::path ours = std::filesystem::path(dir) / "face_bench_ours.jpg";
    const std::filesystem::path theirs = std::filesystem::path(dir) / "face_bench_turbo.jpg";

    tjhandle tj = tjInitCompress();
    if (tj == nullptr) {
        std::fprintf(stderr, "tjInitCompress failed\n");
        return 1;
    }
    // Starting from null with flags 0, turbojpeg allocates this buffer itself, and later calls
    // reuse or grow it. It must therefore be released with tjFree.
    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    size_t oursBytes = 0;
    size_t theirBytes = 0;

    // Interleaved rounds so that both see the same machine state.
    double oursSeconds = 0;
    double theirSeconds = 0;
    const int kRounds = 5;
    for (int round = 0; round < kRounds; ++round) {
        // The remainder goes to the first rounds, so the counts add up to exactly `frames`: 302
        // gives 61, 61, 60, 60, 60. With fewer than five frames the last rounds are empty.
        const int count = frames / kRounds + (round < frames % kRounds ? 1 : 0);
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            if (!WriteI420Jpeg(ours.wstring().c_str(), input[i % kDistinct].data(), quality, width, height)) {
                std::fprintf(stderr, "WriteI420Jpeg failed\n");
                return 1;
            }
        }
        oursSeconds += Seconds(start);

        start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            // The 1 is the row alignment and must match MakeFrame's unpadded planes.
            if (tjCompressFromYUV(tj, input[i % kDistinct].data(), width, 1, height, TJSAMP_420, &jpeg,
                                  &jpegSize, quality, 0) != 0) {
                std::fprintf(stderr, "tjCompressFromYUV failed: %s\n", tjGetErrorStr2(tj));
                return 1;
            }
            // Written to a file as well, like WriteI420Jpeg does.
            FILE* file = std::fopen(theirs.string().c_str(), "wb");
            if (file == nullptr || std::fwrite(jpeg, 1, jpegSize, file) != jpegSize) {
                std::fprintf(stderr, "cannot write %s\n", theirs.string().c_str());
                return 1;
            }
            // Closing flushes what stdio still buffers, so it belongs inside the timed span.
            std::fclose(file);
        }
        theirSeconds += Seconds(start);
    }
    // Each encoder overwrites one file, so these are the sizes of its last picture. Round 0 has at
    // least one frame, hence both files exist.
    oursBytes = std::filesystem::file_size(ours);
    theirBytes = std::filesystem::file_size(theirs);
    tjFree(jpeg);
    tjDestroy(tj);
    std::filesystem::remove(ours);
    std::filesystem::remove(theirs);

    // Seconds are summed over all rounds. For 300 frames, 3.0 s against 2.4 s gives 100 and 125
    // frames/s, a ratio of 0.8.
    const double oursFps = frames / oursSeconds;
    const double theirFps = frames / theirSeconds;
    std::printf("frames %d of %dx%d, quality %d, 4:2:0\n", frames, width, height, quality);
    std::printf("WriteI420Jpeg      %10.1f frames/s  (last file %zu bytes)\n", oursFps, oursBytes);
    std::printf("tjCompressFromYUV  %10.1f frames/s  (last file %zu bytes)\n", theirFps, theirBytes);
    std::printf("ratio              %10.3f  (target >= 0.8)\n", oursFps / theirFps);
    return 0;
}
