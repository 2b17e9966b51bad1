#include "Resampler.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "Utf8ToUnicode.h"
#include "WavReader.h"
#include "WavWriter.h"

namespace {

const double kFractionScale = 1.0 / 4294967296.0;

// One output frame from frames p0 and p1 at fraction t of the way.
template <unsigned kChannels>
inline void InterpolateFrame(const int16_t* p0, const int16_t* p1, double t, int16_t* out,
                             unsigned channels) {
    const unsigned n = kChannels != 0 ? kChannels : channels;
    for (unsigned c = 0; c < n; ++c) {
        double x0 = p0[c];
        double y = x0 + (p1[c] - x0) * t;
        out[c] = static_cast<int16_t>(static_cast<int>(y));
    }
}

template <unsigned kChannels>
void ResampleFrames(const int16_t* input, int16_t* output, uint64_t inFrames, uint64_t outFrames,
                    uint64_t step, unsigned channels) {
    const uint64_t ch = kChannels != 0 ? kChannels : channels;
    const uint64_t last = inFrames - 1;
    uint64_t frame = 0;
    uint64_t position = 0;  // fraction of the way to the next frame, 32.32
    uint64_t i = 0;
    // Fast part: both frames of the pair lie inside the input.
    for (; i < outFrames && frame < last; ++i) {
        const int16_t* p0 = input + frame * ch;
        InterpolateFrame<kChannels>(p0, p0 + ch, static_cast<double>(position) * kFractionScale,
                                    output + i * ch, channels);
        position += step;
        frame += position >> 32;
        position &= 0xFFFFFFFFull;
    }
    // Tail: the pair would reach past the last frame, which stands in for it.
    for (; i < outFrames; ++i) {
        const int16_t* p0 = input + (frame < last ? frame : last) * ch;
        const int16_t* p1 = input + (frame + 1 < last ? frame + 1 : last) * ch;
        InterpolateFrame<kChannels>(p0, p1, static_cast<double>(position) * kFractionScale, output + i * ch,
                                    channels);
        position += step;
        frame += position >> 32;
        position &= 0xFFFFFFFFull;
    }
}

}  // namespace

uint64_t ResampleS16(const int16_t* input, int16_t* output, int inRate, int outRate, uint64_t inputLength,
                     unsigned channels) {
    if (input == nullptr || inRate <= 0 || outRate <= 0 || channels == 0) {
        return 0;
    }
    unsigned __int128 product = static_cast<unsigned __int128>(inputLength) * static_cast<unsigned>(outRate);
    uint64_t outputLength = static_cast<uint64_t>(product / static_cast<unsigned>(inRate));
    if (output == nullptr || outputLength == 0) {
        return outputLength;
    }
    const uint64_t step = static_cast<uint64_t>(
        static_cast<double>(inRate) / static_cast<double>(outRate) * 4294967296.0 + 0.5);
    switch (channels) {
        case 1:
            ResampleFrames<1>(input, output, inputLength, outputLength, step, channels);
            break;
        case 2:
            ResampleFrames<2>(input, output, inputLength, outputLength, step, channels);
            break;
        default:
            ResampleFrames<0>(input, output, inputLength, outputLength, step, channels);
            break;
    }
    return outputLength;
}

void RemoveStaleTarget(const wchar_t* source, const wchar_t* target) {
    if (target == nullptr || target[0] == L'\0') {
        return;
    }
    const std::string targetName = UnicodeToUtf8(target);
    if (source != nullptr && source[0] != L'\0') {
        std::error_code error;
        if (std::filesystem::equivalent(UnicodeToUtf8(source), targetName, error) && !error) {
            return;
        }
    }
    remove(targetName.c_str());
}

bool ResampleWaveFile(const wchar_t* source, const wchar_t* target, int targetRate) {
    if (target == nullptr) {
        return false;
    }
    // Whatever fails below, the target must not keep an earlier recording
    // that the next step would send as this one.
    unsigned rate = 0;
    unsigned channels = 0;
    uint64_t totalSamples = 0;
    int16_t* samples = ReadWaveFileS16(source, &rate, &channels, &totalSamples);
    if (samples == nullptr || rate > 0x7FFFFFFFu || targetRate <= 0) {
        free(samples);
        RemoveStaleTarget(source, target);
        return false;
    }
    uint64_t bufferLength =
        ResampleS16(samples, nullptr, static_cast<int>(rate), targetRate, totalSamples, channels);
    int16_t* buffer = nullptr;
    if (bufferLength > 0) {
        buffer = static_cast<int16_t*>(malloc(static_cast<size_t>(bufferLength) * sizeof(int16_t)));
        if (buffer == nullptr) {
            free(samples);
            RemoveStaleTarget(source, target);
            return false;
        }
    }
    uint64_t frames = totalSamples / channels;
    uint64_t outFrames = ResampleS16(samples, buffer, static_cast<int>(rate), targetRate, frames, channels);
    bool ok =
        outFrames * channels <= 0xFFFFFFFFull &&
        WriteWaveFileS16(target, buffer, targetRate, static_cast<uint32_t>(outFrames * channels), channels);
    free(samples);
    free(buffer);
    if (!ok) {
        RemoveStaleTarget(source, target);
    }
    return ok;
}
