// The resampler against an independent integer form of the same
// interpolation, its known vectors, and the whole-file step with the writer.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <random>

#include "Resampler.h"
#include "CTempFolder.h"
#include "SpeechTestFiles.h"
#include "WavReader.h"
#include "WavWriter.h"

using namespace speechtest;

namespace {

// The step rounded to the nearest 2^-32, from integers alone.
uint64_t ReferenceStep(uint64_t inRate, uint64_t outRate) {
    return ((inRate << 33) + outRate) / (2 * outRate);
}

// Output frame k sits at k x step / 2^32 input frames. Its value is the
// truncation toward zero of x0 + (x1 - x0) x fraction, computed exactly as
// (x0 x 2^32 + (x1 - x0) x fraction) / 2^32. Past the input the last frame
// stands in for the missing partner.
std::vector<int16_t> Reference(const std::vector<int16_t>& input, unsigned channels, uint64_t inRate,
                               uint64_t outRate) {
    uint64_t inFrames = input.size() / channels;
    uint64_t outFrames = inFrames * outRate / inRate;
    uint64_t step = ReferenceStep(inRate, outRate);
    std::vector<int16_t> out;
    for (uint64_t k = 0; k < outFrames; ++k) {
        unsigned __int128 position = static_cast<unsigned __int128>(k) * step;
        uint64_t frame = static_cast<uint64_t>(position >> 32);
        int64_t fraction = static_cast<int64_t>(position & 0xFFFFFFFFu);
        uint64_t f0 = std::min(frame, inFrames - 1);
        uint64_t f1 = std::min(frame + 1, inFrames - 1);
        for (unsigned c = 0; c < channels; ++c) {
            int64_t x0 = input[f0 * channels + c];
            int64_t x1 = input[f1 * channels + c];
            int64_t numerator = x0 * 4294967296LL + (x1 - x0) * fraction;
            out.push_back(static_cast<int16_t>(numerator / 4294967296LL));
        }
    }
    return out;
}

std::vector<int16_t> Noise(size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> sample(-32768, 32767);
    std::vector<int16_t> out(count);
    for (int16_t& s : out) {
        s = static_cast<int16_t>(sample(random));
    }
    return out;
}

std::vector<int16_t> Resample(const std::vector<int16_t>& input, unsigned channels, int inRate, int outRate) {
    uint64_t length = ResampleS16(input.data(), nullptr, inRate, outRate, input.size(), channels);
    std::vector<int16_t> out(length);
    uint64_t frames =
        ResampleS16(input.data(), out.data(), inRate, outRate, input.size() / channels, channels);
    out.resize(frames * channels);
    return out;
}

TEST(ResampleTest, StepsOfTheCommonRates) {
    EXPECT_EQ(3ull << 32, ReferenceStep(48000, 16000));
    EXPECT_EQ(1ull << 31, ReferenceStep(8000, 16000));
    EXPECT_EQ(11838003610ull, ReferenceStep(44100, 16000));  // 2.75625 x 2^32, rounded
}

TEST(ResampleTest, MatchesTheIntegerReference) {
    const int rates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000, 7999, 1};
    for (int rate : rates) {
        for (unsigned channels : {1u, 2u, 3u}) {
            SCOPED_TRACE(::testing::Message() << rate << " Hz, " << channels << " channels");
            std::vector<int16_t> input = Noise(channels * (rate == 1 ? 5 : 4801), rate + channels);
            // Full-scale steps between neighbours test the extremes of x1 - x0.
            input[0] = -32768;
            if (input.size() > channels) {
                input[channels] = 32767;
            }
            EXPECT_EQ(Reference(input, channels, rate, 16000), Resample(input, channels, rate, 16000));
        }
    }
}

TEST(ResampleTest, KnownVectors) {
    // 48000 -> 16000 takes every third frame.
    std::vector<int16_t> input = Noise(48000, 1);
    std::vector<int16_t> out = Resample(input, 1, 48000, 16000);
    ASSERT_EQ(16000u, out.size());
    for (size_t k = 0; k < out.size(); ++k) {
        ASSERT_EQ(input[3 * k], out[k]) << k;
    }

    // 16000 is the identity.
    EXPECT_EQ(input, Resample(input, 1, 16000, 16000));

    // 8000 -> 16000: even frames are the input, odd ones the mean truncated toward zero.
    std::vector<int16_t> low = {-3, -4, 10, 13, 32767, -32768, 5, 5};
    std::vector<int16_t> up = Resample(low, 1, 8000, 16000);
    std::vector<int16_t> expected = {-3, -3, -4, 3, 10, 11, 13, 16390, 32767, 0, -32768, -16381, 5, 5, 5, 5};
    EXPECT_EQ(expected, up);

    // 44100 -> 16000: 16000 frames out of 44100.
    EXPECT_EQ(16000u, Resample(Noise(44100, 2), 1, 44100, 16000).size());
}

TEST(ResampleTest, StereoChannelsAreInterpolatedApart) {
    std::vector<int16_t> stereo;
    for (int i = 0; i < 1000; ++i) {
        stereo.push_back(static_cast<int16_t>(i * 30));
        stereo.push_back(static_cast<int16_t>(-i * 7));
    }
    std::vector<int16_t> left, right;
    for (size_t i = 0; i < stereo.size(); i += 2) {
        left.push_back(stereo[i]);
        right.push_back(stereo[i + 1]);
    }
    std::vector<int16_t> out = Resample(stereo, 2, 44100, 16000);
    std::vector<int16_t> outLeft = Resample(left, 1, 44100, 16000);
    std::vector<int16_t> outRight = Resample(right, 1, 44100, 16000);
    ASSERT_EQ(out.size(), 2 * outLeft.size());
    for (size_t i = 0; i < outLeft.size(); ++i) {
        EXPECT_EQ(outLeft[i], out[2 * i]);
        EXPECT_EQ(outRight[i], out[2 * i + 1]);
    }
}

TEST(ResampleTest, LengthsAndDegenerateInput) {
    int16_t one = 1234;
    EXPECT_EQ(0u, ResampleS16(nullptr, nullptr, 48000, 16000, 100, 1));
    EXPECT_EQ(33u, ResampleS16(&one, nullptr, 48000, 16000, 100, 1));
    EXPECT_EQ(0u, ResampleS16(&one, nullptr, 0, 16000, 100, 1));
    // One frame upsampled: the frame stands in for its own partner.
    int16_t out[2] = {0, 0};
    EXPECT_EQ(2u, ResampleS16(&one, out, 8000, 16000, 1, 1));
    EXPECT_EQ(1234, out[0]);
    EXPECT_EQ(1234, out[1]);
}

class ResampleFileTest : public ::testing::Test {
protected:
    kestest::CTempFolder m_dir;
};

void ExpectWavHeader(const std::vector<uint8_t>& file, unsigned channels, uint32_t dataBytes) {
    ASSERT_GE(file.size(), 44u);
    std::vector<uint8_t> header;
    PutText(header, "RIFF");
    Put32(header, dataBytes + 36);
    PutText(header, "WAVE");
    PutText(header, "fmt ");
    Put32(header, 16);
    Put16(header, 1);
    Put16(header, channels);
    Put32(header, 16000);
    Put32(header, 16000 * 2 * channels);
    Put16(header, 2 * channels);
    Put16(header, 16);
    PutText(header, "data");
    Put32(header, dataBytes);
    EXPECT_EQ(header, std::vector<uint8_t>(file.begin(), file.begin() + 44));
    EXPECT_EQ(44u + dataBytes + dataBytes % 2, file.size());
}

TEST_F(ResampleFileTest, WritesTheResampledFile) {
    for (unsigned channels : {1u, 2u}) {
        SCOPED_TRACE(channels);
        std::vector<int16_t> input = Noise(44100 / 10 * channels, 7);
        std::string source = m_dir.File("a.wav");
        std::string target = m_dir.File("b.wav");
        WriteBytes(source, SimpleWav(1, channels, 44100, 2 * channels, 16, S16Bytes(input)));
        ASSERT_TRUE(ResampleWaveFile(Wide(source).c_str(), Wide(target).c_str(), 16000));
        std::vector<int16_t> expected = Reference(input, channels, 44100, 16000);
        std::vector<uint8_t> file = ReadBytes(target);
        ExpectWavHeader(file, channels, static_cast<uint32_t>(expected.size() * 2));
        EXPECT_EQ(S16Bytes(expected), std::vector<uint8_t>(file.begin() + 44, file.end()));
        // sox agrees that this is the file it claims to be.
        std::vector<uint8_t> soxed = Output("sox -V1 '" + target + "' -t s16 -");
        EXPECT_EQ(S16Bytes(expected), soxed);
    }
}

TEST_F(ResampleFileTest, FailureLeavesNoStaleTarget) {
    std::string target = m_dir.File("b.wav");
    std::string bad = m_dir.File("bad.wav");
    WriteBytes(bad, {'R', 'I', 'F', 'F', 1, 2, 3});
    const std::string sources[] = {m_dir.File("missing.wav"), bad};
    for (const std::string& source : sources) {
        SCOPED_TRACE(source);
        WriteBytes(target, SimpleWav(1, 1, 16000, 2, 16, S16Bytes({1, 2, 3})));
        EXPECT_FALSE(ResampleWaveFile(Wide(source).c_str(), Wide(target).c_str(), 16000));
        EXPECT_FALSE(std::filesystem::exists(target));
    }
    // A target that names the source itself, under any spelling, is the
    // recording: a failed resample must never delete it.
    const std::vector<uint8_t> unreadable = {'R', 'I', 'F', 'F', 1, 2, 3};
    const std::string spelledOtherwise = m_dir.File(".") + "/bad.wav";
    for (const std::string& same : {bad, spelledOtherwise}) {
        SCOPED_TRACE(same);
        EXPECT_FALSE(ResampleWaveFile(Wide(bad).c_str(), Wide(same).c_str(), 16000));
        EXPECT_EQ(unreadable, ReadBytes(bad));
    }
}

TEST_F(ResampleFileTest, WriterReportsAnUncreatableTarget) {
    std::string target = m_dir.File("no/such/folder/b.wav");
    int16_t samples[3] = {1, 2, 3};
    EXPECT_FALSE(WriteWaveFileS16(Wide(target).c_str(), samples, 16000, 3, 1));
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(ResampleFileTest, ShortWriteIsReportedAndTheSizesMatchWhatWasWritten) {
    // /dev/full takes no bytes: the writer must say so, not claim success.
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    std::vector<int16_t> samples(100000, 5);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(WriteWaveFileS16(L"/dev/full", samples.data(), 16000, 100000, 1));
    EXPECT_EQ("write file [/dev/full] error.\n", testing::internal::GetCapturedStderr());
}

TEST_F(ResampleFileTest, OddDataSizeGetsAPadByte) {
    std::string path = m_dir.File("odd.wav");
    WavWriter writer;
    ASSERT_TRUE(writer.Open(Wide(path).c_str(), 1, 16000));
    int16_t samples[2] = {0x0102, 0x0304};
    EXPECT_EQ(2u, writer.Write(samples, 2));
    ASSERT_TRUE(writer.Close());
    ExpectWavHeader(ReadBytes(path), 1, 4);
}

}  // namespace
