// Resampling and WAV reading speed. Prints seconds of audio handled per
// second of run time for ResampleS16, libsamplerate's SRC_LINEAR and libsoxr's
// quick setting on 10 minutes of 44.1 kHz and 48 kHz stereo, their ratios,
// and the read speed of every supported WAV format (fixtures made with sox).
//
// Usage: speech_bench [minutes]   (default 10)
#include <samplerate.h>
#include <soxr.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <functional>
#include <random>
#include <unistd.h>
#include <string>
#include <vector>

#include "Resampler.h"
#include "WavReader.h"
#include "WavWriter.h"

namespace {

// Makes synthetic stereo audio in memory, times three resamplers on the same input, then times the
// WAV reader on files converted from one 16-bit original. Time does all the measuring and the work
// passed to it adds its result to g_sink, so that the compiler cannot drop it. main runs the
// comparison for each input rate first and the file formats last. Speeds are seconds of audio
// divided by the best run time, so higher is faster.
const int kTargetRate = 16000;
const int kRuns = 3;

// Best of a few runs, in seconds.
double Time(const std::function<void()>& work) {
    // Larger than any real run, so the first one replaces it. Keeping the minimum leaves out runs
    // slowed down by other load.
    double best = 1e100;
    for (int i = 0; i < kRuns; ++i) {
        auto start = std::chrono::steady_clock::now();
        work();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, seconds);
    }
    return best;
}

// Interleaved samples of a sine plus noise, with a different pitch per channel. The fixed seed
// makes the data the same on each call, so runs can be compared.
std::vector<int16_t> Signal(size_t frames, unsigned channels) {
    std::vector<int16_t> out(frames * channels);
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0.0, 2000.0);
    for (size_t i = 0; i < frames; ++i) {
        for (unsigned c = 0; c < channels; ++c) {
            double v = 12000.0 * std::sin(0.01 * (c + 1) * i) + noise(random);
            // Clamped before the cast, because converting a double outside the 16-bit range is
            // undefined. In stereo, frame 3 of channel 1 lands at index 7.
            out[i * channels + c] = static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, v)));
        }
    }
    return out;
}

// Volatile, so each write to it must happen and the results behind it must be computed.
volatile int64_t g_sink = 0;

void CompareResamplers(int rate, double minutes) {
    const unsigned channels = 2;
    const size_t frames = static_cast<size_t>(rate * 60.0 * minutes);
    const double audioSeconds = frames / static_cast<double>(rate);
    std::vector<int16_t> input = Signal(frames, channels);
    // The call without an output buffer supplies the size to allocate; one more frame is added as
    // room. The three resamplers write to this same buffer in turn.
    std::vector<int16_t> output(
        ResampleS16(input.data(), nullptr, rate, kTargetRate, input.size(), channels) + channels);

    double ours = Time([&] {
        uint64_t n = ResampleS16(input.data(), output.data(), rate, kTargetRate, frames, channels);
        g_sink = g_sink + n + output[n / 2];
    });

    // libsamplerate works on float: the conversions are part of using it on 16-bit audio.
    std::vector<float> inFloat(input.size());
    std::vector<float> outFloat(output.size() + 64);
    double linear = Time([&] {
        src_short_to_float_array(input.data(), inFloat.data(), static_cast<int>(input.size()));
        SRC_DATA data = {};
        data.data_in = inFloat.data();
        data.input_frames = static_cast<long>(frames);
        data.data_out = outFloat.data();
        // The library counts frames, not samples, hence the division by the channels; the
        // conversion back multiplies by them again.
        data.output_frames = static_cast<long>(outFloat.size() / channels);
        // Output rate over input rate: 16000 / 48000 is about 0.333.
        data.src_ratio = static_cast<double>(kTargetRate) / rate;
        int error = src_simple(&data, SRC_LINEAR, channels);
        if (error != 0) {
            fprintf(stderr, "libsamplerate: %s\n", src_strerror(error));
        }
        src_float_to_short_array(outFloat.data(), output.data(),
                                 static_cast<int>(data.output_frames_gen * channels));
        g_sink = g_sink + data.output_frames_gen;
    });

    double quick = Time([&] {
        soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
        soxr_quality_spec_t quality = soxr_quality_spec(SOXR_QQ, 0);
        size_t done = 0;
        // Lengths here are per channel, so frames goes in as it is and the buffer size is divided.
        // An error is only printed; the time is still reported.
        soxr_error_t error =
            soxr_oneshot(rate, kTargetRate, channels, input.data(), frames, nullptr, output.data(),
                         output.size() / channels, &done, &io, &quality, nullptr);
        if (error != nullptr) {
            fprintf(stderr, "soxr: %s\n", error);
        }
        g_sink = g_sink + done;
    });

    printf("%d Hz stereo -> %d Hz, %.0f s of audio\n", rate, kTargetRate, audioSeconds);
    printf("  ResampleS16        %10.1f s/s\n", audioSeconds / ours);
    // Dividing the times the other way round gives the ratio of speeds. For 600 s of audio, 0.5 s
    // against 2.0 s is 1200 against 300 s/s, a ratio of 4.00.
    printf("  SRC_LINEAR         %10.1f s/s   ResampleS16 / SRC_LINEAR = %.2f\n", audioSeconds / linear,
           linear / ours);
    printf("  soxr quick         %10.1f s/s   ResampleS16 / soxr quick = %.2f\n", audioSeconds / quick,
           quick / ours);
}

void ReadFormats(double minutes) {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("speech_bench_" + std::to_string(getpid()));
    // The process id in the folder name keeps two benches running at once apart.
    std::filesystem::create_directories(dir);
    const int rate = 48000;
    const unsigned channels = 2;
    const size_t frames = static_cast<size_t>(rate * 60.0 * minutes);
    const double audioSeconds = frames / static_cast<double>(rate);
    std::string base = (dir / "pcm16.wav").string();
    std::vector<int16_t> signal = Signal(frames, channels);
    WriteWaveFileS16(std::wstring(base.begin(), base.end()).c_str(), signal.data(), rate,
                     static_cast<uint32_t>(signal.size()), channels);
    // Assigning an empty vector gives the memory back, which clear() would not; ten minutes take
    // about 115 MB.
    signal = std::vector<int16_t>();

    struct Format {
        const char* name;
        // Placed after the input file on the sox command line, so they describe the output. An
        // empty string means that the original file is read without conversion.
        const char* options;
    } formats[] = {
        {"pcm 16", ""},
        {"pcm 8", "-t wav -e unsigned -b 8"},
        {"pcm 24", "-t wav -e signed -b 24"},
        {"pcm 32", "-t wav -e signed -b 32"},
        {"float", "-t wav -e floating-point -b 32"},
        {"double", "-t wav -e floating-point -b 64"},
        {"a-law", "-t wav -e a-law"},
        {"mu-law", "-t wav -e u-law"},
        {"ms adpcm", "-t wav -e ms-adpcm"},
        {"ima adpcm", "-t wav -e ima-adpcm"},
        {"w64 pcm 16", "-t w64 -e signed -b 16"},
    };
    printf("WAV read, %.0f s of 48000 Hz stereo\n", audioSeconds);
    for (const Format& f : formats) {
        std::string path = base;
        if (f.options[0] != '\0') {
            path = (dir / "fixture").string();
            // -D turns dithering off and -V1 limits sox to failure messages. Each format
            // overwrites the same file, whose name has no extension, so -t has to name the type.
            std::string command = std::string("sox -D -V1 '") + base + "' " + f.options + " '" + path + "'";
            if (std::system(command.c_str()) != 0) {
                printf("  %-12s (sox could not make the file)\n", f.name);
                // A format that this sox cannot write, or a missing sox, skips only that row.
                continue;
            }
        }
        std::wstring wide(path.begin(), path.end());
        double seconds = Time([&] {
            unsigned r = 0, c = 0;
            uint64_t total = 0;
            // The samples come back in a buffer that the caller releases with free, so opening,
            // decoding and releasing are all part of the time.
            int16_t* samples = ReadWaveFileS16(wide.c_str(), &r, &c, &total);
            g_sink = g_sink + total;
            free(samples);
        });
        printf("  %-12s %10.1f s/s\n", f.name, audioSeconds / seconds);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace

int main(int argc, char** argv) {
    // atof accepts fractions, so 0.5 means 30 seconds of audio. It gives 0 for text that is no
    // number, which falls back to the default below, as a negative value does.
    double minutes = argc > 1 ? atof(argv[1]) : 10.0;
    if (minutes <= 0) {
        minutes = 10.0;
    }
    CompareResamplers(44100, minutes);
    CompareResamplers(48000, minutes);
    ReadFormats(minutes);
    return 0;
}
