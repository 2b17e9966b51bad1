// WAV reading checked against real files: fixtures are made by sox and
// libsndfile, and each decoded file is compared sample for sample with what
// sox itself decodes from the same file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "SpeechTestFiles.h"
#include "CTempFolder.h"
#include "WavReader.h"

using namespace speechtest;

namespace {

// Makes wave files with sox, with sndfile-convert or byte by byte, runs them through the wave
// reader and checks samples, rate, channel count and format tag. DecodeWave reads a whole file in
// one call; the tests on tags, chunk positions and frame counts drive a WavReader through Open,
// its getters or ReadS16, and Close. SoxS16 and SoxS32Top supply the reference samples for files
// made by sox. Fixtures go into a folder held by the test object, often under one name that each
// round of a loop overwrites.
struct DecodedWave {
    std::vector<int16_t> samples;
    unsigned rate = 0;
    unsigned channels = 0;
    bool ok = false;
};

// The total counts samples of all channels together, so one stereo frame adds 2 and the total is
// the buffer's length. The buffer belongs to the caller and is released with free. On a null
// result ok stays false, which tells a refused file from one without samples.
DecodedWave DecodeWave(const std::string& path) {
    DecodedWave d;
    uint64_t total = 0;
    int16_t* buffer = ReadWaveFileS16(Wide(path).c_str(), &d.rate, &d.channels, &total);
    if (buffer != nullptr) {
        d.ok = true;
        d.samples.assign(buffer, buffer + total);
        free(buffer);
    }
    return d;
}

// sox's own decoding, 16 bits, no dither.
std::vector<int16_t> SoxS16(const std::string& path) {
    return AsSamples<int16_t>(Output("sox -D -V1 '" + path + "' -t s16 -"));
}

// sox's decoding at 32 bits, cut to the top 16 bits: what truncation to 16 bits gives.
std::vector<int16_t> SoxS32Top(const std::string& path) {
    std::vector<int32_t> wide = AsSamples<int32_t>(Output("sox -D -V1 '" + path + "' -t s32 -"));
    std::vector<int16_t> out;
    out.reserve(wide.size());
    for (int32_t v : wide) {
        // The shift drops the low half without rounding: 0x0180FF00 gives 0x0180, and -1 stays -1.
        out.push_back(static_cast<int16_t>(v >> 16));
    }
    return out;
}

class WaveReadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(RunCommand("sox --version >/dev/null")) << "sox is needed for the fixtures";
    }

    // A 0.3 s sweep (and a second tone on the right channel) as 16-bit PCM.
    std::string Source(unsigned rate, unsigned channels) {
        // Rate and channel count are part of the name, so sources of different shapes can stand
        // side by side in one test.
        std::string path =
            m_dir.File("src_" + std::to_string(rate) + "_" + std::to_string(channels) + ".wav");
        std::string command = "sox -R -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) +
                              " -b 16 -e signed '" + path + "' synth 0.3 sine 300-3300 sine 500 vol 0.8";
        // An ASSERT macro returns without a value and would not compile in a function that returns
        // a string, so a failed command is only recorded here.
        EXPECT_TRUE(RunCommand(command));
        return path;
    }

    // googletest builds a new fixture object for each test, so equal file names in two tests do
    // not meet.
    kestest::CTempFolder m_dir;
};

struct SoxCase {
    const char* name;
    const char* encoding;  // sox output options
    const char* ext;
    unsigned channels;
    // Cutting and rounding to 16 bits differ only when lower bits are set: 0x0180FF00 is cut to
    // 0x0180 but rounds to 0x0181.
    bool truncating;  // reference is sox at 32 bits cut to 16
    uint16_t tag;     // effective format tag expected
};

TEST_F(WaveReadTest, MatchesSoxForEveryEncoding) {
    const SoxCase cases[] = {
        {"pcm16 mono", "-e signed -b 16", "wav", 1, false, 1},
        {"pcm16 stereo", "-e signed -b 16", "wav", 2, false, 1},
        {"pcm8", "-e unsigned -b 8", "wav", 2, false, 1},
        {"pcm24 extensible", "-e signed -b 24", "wav", 1, true, 1},
        {"pcm32 extensible", "-e signed -b 32", "wav", 2, true, 1},
        {"alaw", "-e a-law -b 8", "wav", 1, false, 6},
        {"mulaw", "-e u-law -b 8", "wav", 2, false, 7},
        {"ms adpcm mono", "-e ms-adpcm", "wav", 1, false, 2},
        {"ms adpcm stereo", "-e ms-adpcm", "wav", 2, false, 2},
        {"ima adpcm mono", "-e ima-adpcm", "wav", 1, false, 17},
        {"ima adpcm stereo", "-e ima-adpcm", "wav", 2, false, 17},
        {"w64 pcm16", "-e signed -b 16 -t w64", "w64", 2, false, 1},
        {"w64 pcm24", "-e signed -b 24 -t w64", "w64", 1, true, 1},
    };
    for (const SoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string source = Source(44100, c.channels);
        std::string path = m_dir.File(std::string("fixture.") + c.ext);
        ASSERT_TRUE(RunCommand("sox -D -V1 '" + source + "' " + c.encoding + " '" + path + "'"));

        WavReader reader;
        ASSERT_TRUE(reader.Open(Wide(path).c_str()));
        // The cases labelled extensible expect 1 here, so GetFormatTag has to report the inner
        // format and not the 0xFFFE wrapper tag.
        EXPECT_EQ(c.tag, reader.GetFormatTag());
        reader.Close();

        DecodedWave d = DecodeWave(path);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(44100u, d.rate);
        EXPECT_EQ(c.channels, d.channels);
        std::vector<int16_t> expected = c.truncating ? SoxS32Top(path) : SoxS16(path);
        // ADPCM: sox hands out whole blocks; the reader stops at the frame count.
        ASSERT_GE(expected.size(), d.samples.size());
        // 0.3 s at 44100 Hz is 13230 frames. Without this lower bound a decoder that stopped early
        // would still pass, as only the common prefix is compared below.
        ASSERT_GE(d.samples.size(), 13230u * c.channels);
        // This can only shorten the reference, thanks to the size check above; growing it would
        // append zeros and compare against invented samples.
        expected.resize(d.samples.size());
        EXPECT_TRUE(expected == d.samples);
    }
}

// libsndfile's Wave64 writer (with its own padding and fact chunks), checked
// against libsndfile's own decoding of the same file.
TEST_F(WaveReadTest, ReadsWave64FromLibsndfile) {
    // The option is pasted into the sndfile-convert command line and picks the encoding of the
    // Wave64 file.
    struct Case {
        const char* name;
        const char* option;
        unsigned channels;
    } cases[] = {{"pcm16", "-pcm16", 1}, {"ima adpcm", "-ima-adpcm", 1}, {"ms adpcm", "-ms-adpcm", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string source = Source(48000, c.channels);
        std::string w64 = m_dir.File("fixture.w64");
        std::string back = m_dir.File("back.wav");
        ASSERT_TRUE(
            RunCommand(std::string("sndfile-convert ") + c.option + " '" + source + "' '" + w64 + "'"));
        ASSERT_TRUE(RunCommand("sndfile-convert -pcm16 '" + w64 + "' '" + back + "'"));
        DecodedWave d = DecodeWave(w64);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(48000u, d.rate);
        EXPECT_EQ(c.channels, d.channels);
        // The fact chunk counts at least the 0.3 s; libsndfile hands out whole ADPCM blocks.
        EXPECT_GE(d.samples.size(), 14400u * c.channels);
        // The reference is itself read by DecodeWave, so this test leans on plain 16-bit PCM being
        // decoded correctly, which other tests check on their own.
        std::vector<int16_t> expected = DecodeWave(back).samples;
        ASSERT_GE(expected.size(), d.samples.size());
        expected.resize(d.samples.size());
        EXPECT_TRUE(expected == d.samples);
    }
}

// Both ends of the 16-bit range and the values around zero are included, so a slip in sign, scale
// or byte order changes at least one sample.
TEST_F(WaveReadTest, Pcm16MonoIsReturnedUnchanged) {
    std::vector<int16_t> samples = {0, 1, -1, 32767, -32768, 1234, -4321};
    std::string path = m_dir.File("a.wav");
    WriteBytes(path, SimpleWav(1, 1, 48000, 2, 16, S16Bytes(samples)));
    DecodedWave d = DecodeWave(path);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(48000u, d.rate);
    EXPECT_EQ(1u, d.channels);
    EXPECT_EQ(samples, d.samples);
}

TEST_F(WaveReadTest, FloatFromSoxFollowsTheScaleFormula) {
    // sox turns 16-bit x into x / 32768 exactly, so the expected value is known.
    std::string raw = m_dir.File("in.raw");
    std::vector<int16_t> ints;
    // The counter is an int because an int16_t could never reach 32768. Steps of 97 from -32768
    // end at 32707, which is why the top value 32767 is added by hand.
    for (int i = -32768; i < 32768; i += 97) {
        ints.push_back(static_cast<int16_t>(i));
    }
    ints.push_back(32767);
    WriteBytes(raw, S16Bytes(ints));
    for (int bits : {32, 64}) {
        SCOPED_TRACE(bits);
        std::string path = m_dir.File("f.wav");
        ASSERT_TRUE(RunCommand("sox -D -V1 -t s16 -r 16000 -c 1 '" + raw + "' -e floating-point -b " +
                               std::to_string(bits) + " '" + path + "'"));
        DecodedWave d = DecodeWave(path);
        ASSERT_TRUE(d.ok);
        // The loop below indexes both vectors by the same i, so a length mismatch has to end the
        // test first.
        ASSERT_EQ(ints.size(), d.samples.size());
        for (size_t i = 0; i < ints.size(); ++i) {
            double x = ints[i] / 32768.0;
            // The cast comes before the subtraction, while the value is not negative, so it rounds
            // down. For x = 0 that is 32767.5, then 32767, then -1; subtracting first would give
            // -0.5 and then 0. The ends map to -32768 and 32767.
            int expected = static_cast<int>((x + 1.0) * 32767.5) - 32768;
            ASSERT_EQ(expected, d.samples[i]) << "at " << i;
        }
    }
}

TEST_F(WaveReadTest, SampleConversionEdges) {
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        std::vector<int16_t> expected;
    };
    // Copies the floats in the host's byte order, which matches the file format only on a
    // little-endian machine.
    auto floats = [](std::vector<float> values) {
        std::vector<uint8_t> out(values.size() * 4);
        memcpy(out.data(), values.data(), out.size());
        return out;
    };
    std::vector<double> doubles = {1.0, -1.0, -7.0, 0.0};
    std::vector<uint8_t> doubleBytes(doubles.size() * 8);
    memcpy(doubleBytes.data(), doubles.data(), doubleBytes.size());
    // 5-byte samples: the top two bytes are the value.
    std::vector<uint8_t> fiveBytes = {0x11, 0x22, 0x33, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF};
    // 12-byte samples: wider than any supported width, read as silence.
    std::vector<uint8_t> twelveBytes(24, 0x7F);
    // Worked values: 8-bit samples are centred on 0x80 and scaled by 256, so 0xFF is 127 * 256 =
    // 32512. The 40-bit samples are little-endian, so their last two bytes 0x34 0x12 give 0x1234
    // and 0xFE 0xFF give -2. The 96-bit case holds 24 bytes, one stereo frame, hence two zeros.
    // Float 0.0 becomes -1 by the scale formula, and mu-law has two codes for zero.
    Case cases[] = {
        {"8-bit 0x80 and 0xFF", SimpleWav(1, 1, 8000, 1, 8, {0x80, 0xFF, 0x00}), {0, 32512, -32768}},
        {"float 1.0, -1.0, 2.5 clamped",
         SimpleWav(3, 1, 8000, 4, 32, floats({1.0f, -1.0f, 2.5f, 0.0f})),
         {32767, -32768, 32767, -1}},
        {"double clamped", SimpleWav(3, 1, 8000, 8, 64, doubleBytes), {32767, -32768, -32768, -1}},
        {"40-bit pcm", SimpleWav(1, 1, 8000, 5, 40, fiveBytes), {0x1234, -2}},
        {"96-bit pcm", SimpleWav(1, 2, 8000, 24, 96, twelveBytes), {0, 0}},
        {"a-law silence and peaks",
         SimpleWav(6, 1, 8000, 1, 8, {0xD5, 0x55, 0xAA, 0x2A}),
         {8, -8, 32256, -32256}},
        {"mu-law silence and peaks",
         SimpleWav(7, 1, 8000, 1, 8, {0xFF, 0x7F, 0x80, 0x00}),
         {0, 0, 32124, -32124}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = m_dir.File("edge.wav");
        WriteBytes(path, c.file);
        DecodedWave d = DecodeWave(path);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(c.expected, d.samples);
    }
}

// Open has to step over chunks it does not need, before and after the format chunk, and the read
// has to end with the data chunk even though more bytes follow.
TEST_F(WaveReadTest, ChunkWalk) {
    std::vector<int16_t> samples = {100, -200, 300, -400};
    std::vector<uint8_t> data = S16Bytes(samples);

    // LIST before fmt, an odd-sized chunk (with its pad byte) between fmt and
    // data, and LIST after data.
    std::vector<uint8_t> chunks;
    PutChunk(chunks, "LIST", {'I', 'N', 'F', 'O', 1, 2, 3, 4});
    PutChunk(chunks, "fmt ", FmtPayload(1, 2, 22050, 4, 16));
    PutChunk(chunks, "odd ", {1, 2, 3});
    // Taken before the data chunk is appended: 12 bytes of RIFF header plus the chunks so far give
    // the offset of the data chunk's header. Its id and size take 8 more bytes before the first
    // sample.
    size_t dataHeader = 12 + chunks.size();
    PutChunk(chunks, "data", data);
    PutChunk(chunks, "LIST", {'I', 'N', 'F', 'O'});
    std::string path = m_dir.File("walk.wav");
    WriteBytes(path, Riff(chunks));

    WavReader reader;
    ASSERT_TRUE(reader.Open(Wide(path).c_str()));
    EXPECT_EQ(dataHeader + 8, reader.GetDataPosition());
    // 8 data bytes at 4 bytes per stereo frame make 2 frames.
    EXPECT_EQ(2u, reader.GetFrameCount());
    std::vector<int16_t> out(4);
    // The result counts samples, not frames. The buffer holds just the four samples present, so
    // the request for 100 relies on ReadS16 stopping at the end of the data chunk.
    EXPECT_EQ(4u, reader.ReadS16(100, out.data()));
    EXPECT_EQ(samples, out);
    EXPECT_EQ(0u, reader.ReadS16(100, out.data()));
}

TEST_F(WaveReadTest, ExtensiblePcmAndUnsupportedTags) {
    std::vector<uint8_t> fmt = FmtPayload(0xFFFE, 1, 16000, 2, 16);
    // The extension's length, 22, counts what follows it: 2 bytes of valid bits, 4 of channel mask
    // and the 16-byte GUID.
    Put16(fmt, 22);
    Put16(fmt, 16);
    Put32(fmt, 4);
    const uint8_t pcmGuid[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    fmt.insert(fmt.end(), pcmGuid, pcmGuid + 16);
    std::vector<uint8_t> chunks;
    PutChunk(chunks, "fmt ", fmt);
    PutChunk(chunks, "data", S16Bytes({7, -7}));
    std::string path = m_dir.File("ext.wav");
    WriteBytes(path, Riff(chunks));
    DecodedWave d = DecodeWave(path);
    ASSERT_TRUE(d.ok);
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_EQ((std::vector<int16_t>{7, -7}), d.samples);

    // Tag 0x55 opens but yields nothing, so the whole read fails.
    WriteBytes(path, SimpleWav(0x55, 1, 16000, 1, 8, {1, 2, 3, 4}));
    WavReader reader;
    ASSERT_TRUE(reader.Open(Wide(path).c_str()));
    int16_t out[4];
    EXPECT_EQ(0u, reader.ReadS16(4, out));
    reader.Close();
    // Starting from 1 shows that the failing call really writes zeros to all three outputs.
    unsigned rate = 1, channels = 1;
    uint64_t total = 1;
    EXPECT_EQ(nullptr, ReadWaveFileS16(Wide(path).c_str(), &rate, &channels, &total));
    EXPECT_EQ(0u, rate);
    EXPECT_EQ(0u, channels);
    EXPECT_EQ(0u, total);
}

TEST_F(WaveReadTest, MsAdpcmFrameCountFromFactOrBlocks) {
    std::string source = Source(44100, 1);
    std::string path = m_dir.File("ms.wav");
    ASSERT_TRUE(RunCommand("sox -D -V1 '" + source + "' -e ms-adpcm '" + path + "'"));
    WavReader reader;
    ASSERT_TRUE(reader.Open(Wide(path).c_str()));
    EXPECT_EQ(13230u, reader.GetFrameCount());  // the fact chunk's count
    // Size and block length are taken while the file is open. The integer division leaves out an
    // incomplete last block.
    uint64_t blocks = reader.GetDataSize() / reader.GetFmt().blockAlign;
    // A mono block starts with a 7-byte header that already holds two samples, and each later byte
    // holds two more: (blockAlign - 7) * 2 + 2, the same as (blockAlign - 6) * 2. A block of 256
    // bytes gives 500.
    uint64_t formula = blocks * (reader.GetFmt().blockAlign - 6) * 2;
    reader.Close();

    // Without the fact chunk the count comes from the blocks.
    std::vector<uint8_t> bytes = ReadBytes(path);
    for (size_t i = 12; i + 4 <= bytes.size(); ++i) {
        if (memcmp(&bytes[i], "fact", 4) == 0) {
            // Only the id changes, so sizes and offsets stay valid and the reader meets an unknown
            // chunk to skip. Stopping at the first match leaves equal bytes in the sample data
            // alone.
            memcpy(&bytes[i], "junk", 4);
            break;
        }
    }
    std::string noFact = m_dir.File("nofact.wav");
    WriteBytes(noFact, bytes);
    ASSERT_TRUE(reader.Open(Wide(noFact).c_str()));
    EXPECT_EQ(formula, reader.GetFrameCount());
    reader.Close();
    DecodedWave d = DecodeWave(noFact);
    ASSERT_TRUE(d.ok);
    // No trimming here: with the count taken from the blocks, the reader returns whole blocks just
    // as sox does, so the lengths must agree too.
    EXPECT_EQ(SoxS16(path), d.samples);
}

}  // namespace
