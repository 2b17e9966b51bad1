// Malformed WAV files: each must be refused cleanly, with nothing read out of
// bounds (the sanitizers watch the reads) and no buffer sized from a header
// that the file does not back up.
#include <gtest/gtest.h>

#include <unistd.h>

#include <random>

#include "SpeechTestFiles.h"
#include "CTempFolder.h"
#include "WavReader.h"

using namespace speechtest;

namespace {

const uint8_t kW64Riff[16] = {0x72, 0x69, 0x66, 0x66, 0x2E, 0x91, 0xCF, 0x11,
                              0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
const uint8_t kW64Wave[16] = {0x77, 0x61, 0x76, 0x65, 0xF3, 0xAC, 0xD3, 0x11,
                              0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
const uint8_t kW64Fmt[16] = {0x66, 0x6D, 0x74, 0x20, 0xF3, 0xAC, 0xD3, 0x11,
                             0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
const uint8_t kW64Fact[16] = {0x66, 0x61, 0x63, 0x74, 0xF3, 0xAC, 0xD3, 0x11,
                              0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
const uint8_t kW64Data[16] = {0x64, 0x61, 0x74, 0x61, 0xF3, 0xAC, 0xD3, 0x11,
                              0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};

void PutW64Chunk(std::vector<uint8_t>& out, const uint8_t* guid, const std::vector<uint8_t>& payload,
                 uint64_t sizeField = 0) {
    out.insert(out.end(), guid, guid + 16);
    Put64(out, sizeField != 0 ? sizeField : payload.size() + 24);
    out.insert(out.end(), payload.begin(), payload.end());
    while (out.size() % 8 != 0) {
        out.push_back(0);
    }
}

std::vector<uint8_t> W64(const std::vector<uint8_t>& chunks, uint64_t sizeField = 0) {
    std::vector<uint8_t> out(kW64Riff, kW64Riff + 16);
    Put64(out, sizeField != 0 ? sizeField : chunks.size() + 40);
    out.insert(out.end(), kW64Wave, kW64Wave + 16);
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}

std::vector<uint8_t> Bytes(size_t count, uint8_t value) {
    return std::vector<uint8_t>(count, value);
}

// One Microsoft ADPCM mono block of 32 bytes with the given predictor index.
std::vector<uint8_t> MsAdpcmBlock(uint8_t predictor) {
    std::vector<uint8_t> block = {predictor};
    Put16(block, 16);   // delta
    Put16(block, 100);  // sample1
    Put16(block, 50);   // sample2
    block.resize(32, 0x77);
    return block;
}

std::vector<uint8_t> AdpcmWav(uint16_t tag, uint16_t channels, uint16_t blockAlign,
                              const std::vector<uint8_t>& data, int64_t factFrames = -1) {
    std::vector<uint8_t> chunks;
    PutChunk(chunks, "fmt ", FmtPayload(tag, channels, 8000, blockAlign, 4));
    if (factFrames >= 0) {
        std::vector<uint8_t> fact;
        Put32(fact, static_cast<uint32_t>(factFrames));
        PutChunk(chunks, "fact", fact);
    }
    PutChunk(chunks, "data", data);
    return Riff(chunks);
}

std::vector<uint8_t> WithChunks(std::initializer_list<std::pair<const char*, std::vector<uint8_t>>> list) {
    std::vector<uint8_t> chunks;
    for (const auto& c : list) {
        PutChunk(chunks, c.first, c.second);
    }
    return Riff(chunks);
}

class WaveMalformedTest : public ::testing::Test {
protected:
    // Reads the bytes as a file; true when the reader accepted them.
    bool Accepts(const std::vector<uint8_t>& bytes, uint64_t* totalOut = nullptr) {
        std::string path = m_dir.File("m.wav");
        WriteBytes(path, bytes);
        unsigned rate = 77, channels = 77;
        uint64_t total = 77;
        int16_t* samples = ReadWaveFileS16(Wide(path).c_str(), &rate, &channels, &total);
        if (totalOut != nullptr) {
            *totalOut = total;
        }
        if (samples == nullptr) {
            EXPECT_EQ(0u, rate);
            EXPECT_EQ(0u, channels);
            EXPECT_EQ(0u, total);
            return false;
        }
        EXPECT_GT(total, 0u);
        // The buffer holds what the file holds, nothing sized from thin air.
        EXPECT_LE(total, bytes.size() * 4);
        free(samples);
        return true;
    }

    kestest::CTempFolder m_dir;
};

TEST_F(WaveMalformedTest, BadHeadersAreRefused) {
    std::vector<uint8_t> pcm = S16Bytes({1, 2, 3, 4});
    std::vector<uint8_t> extensibleShort = FmtPayload(0xFFFE, 1, 8000, 2, 16);
    Put16(extensibleShort, 20);
    extensibleShort.resize(38, 0);
    std::vector<uint8_t> extensibleOutside = FmtPayload(0xFFFE, 1, 8000, 2, 16);
    Put16(extensibleOutside, 22);  // claims 22 more bytes the chunk does not have
    std::vector<uint8_t> hugeList;
    PutText(hugeList, "LIST");
    Put32(hugeList, 0x7FFFFFF0);
    std::vector<uint8_t> truncatedData;
    PutChunk(truncatedData, "fmt ", FmtPayload(1, 1, 8000, 2, 16));
    PutText(truncatedData, "data");
    Put32(truncatedData, 1000000);
    truncatedData.insert(truncatedData.end(), pcm.begin(), pcm.end());
    std::vector<uint8_t> w64Fmt;
    PutW64Chunk(w64Fmt, kW64Fmt, FmtPayload(1, 1, 8000, 2, 16));
    std::vector<uint8_t> w64TinyChunk = w64Fmt;
    PutW64Chunk(w64TinyChunk, kW64Data, {}, 8);
    std::vector<uint8_t> w64HugeFact = w64Fmt;
    std::vector<uint8_t> fact;
    Put64(fact, 1ull << 40);
    PutW64Chunk(w64HugeFact, kW64Fact, fact);
    PutW64Chunk(w64HugeFact, kW64Data, pcm);
    std::vector<uint8_t> w64Good = w64Fmt;
    PutW64Chunk(w64Good, kW64Data, pcm);
    std::vector<uint8_t> w64BadGuid = W64(w64Good);
    w64BadGuid[5] ^= 1;

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"truncated magic", {'R', 'I', 'F'}},
        {"truncated riff header", {'R', 'I', 'F', 'F', 100, 0}},
        {"riff size under 36", {'R', 'I', 'F', 'F', 35, 0, 0, 0, 'W', 'A', 'V', 'E'}},
        {"not WAVE", {'R', 'I', 'F', 'F', 100, 0, 0, 0, 'A', 'V', 'I', ' '}},
        {"no fmt", WithChunks({{"data", pcm}})},
        {"fmt under 16 bytes", WithChunks({{"fmt ", Bytes(14, 1)}, {"data", pcm}})},
        {"zero channels", WithChunks({{"fmt ", FmtPayload(1, 0, 8000, 2, 16)}, {"data", pcm}})},
        {"zero rate", WithChunks({{"fmt ", FmtPayload(1, 1, 0, 2, 16)}, {"data", pcm}})},
        {"zero bits", WithChunks({{"fmt ", FmtPayload(1, 1, 8000, 2, 0)}, {"data", pcm}})},
        {"zero block align", WithChunks({{"fmt ", FmtPayload(1, 1, 8000, 0, 16)}, {"data", pcm}})},
        {"sub-byte samples, block align under channels",
         WithChunks({{"fmt ", FmtPayload(1, 4, 8000, 1, 1)}, {"data", pcm}})},
        {"extensible size 20", WithChunks({{"fmt ", extensibleShort}, {"data", pcm}})},
        {"extensible part outside the chunk", WithChunks({{"fmt ", extensibleOutside}, {"data", pcm}})},
        {"no data", WithChunks({{"fmt ", FmtPayload(1, 1, 8000, 2, 16)}})},
        {"data past the end", Riff(truncatedData)},
        {"chunk past the end before fmt", Riff(hugeList)},
        {"unknown tag", WithChunks({{"fmt ", FmtPayload(0x55, 1, 8000, 1, 8)}, {"data", pcm}})},
        {"ms adpcm 3 channels", AdpcmWav(2, 3, 96, Bytes(96, 0))},
        {"ima adpcm 3 channels", AdpcmWav(17, 3, 96, Bytes(96, 0))},
        {"ms adpcm block under its header", AdpcmWav(2, 2, 10, Bytes(40, 0))},
        {"ima adpcm block under its header", AdpcmWav(17, 2, 6, Bytes(36, 0))},
        {"ms adpcm fact beyond the data", AdpcmWav(2, 1, 32, MsAdpcmBlock(0), 0x7FFFFFFF)},
        {"ms adpcm predictor outside the table", AdpcmWav(2, 1, 32, MsAdpcmBlock(7))},
        {"ima adpcm step index outside the table",
         AdpcmWav(17, 1, 8, std::vector<uint8_t>{0x10, 0x00, 89, 0, 0x12, 0x34, 0x56, 0x78})},
        {"w64 size under 80", W64(w64Good, 79)},
        {"w64 chunk size under its header", W64(w64TinyChunk)},
        {"w64 fact count beyond the data", W64(w64HugeFact)},
        {"w64 wrong riff guid", w64BadGuid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Accepts(c.bytes));
    }
    // The well-formed neighbours of these cases are accepted.
    EXPECT_TRUE(Accepts(W64(w64Good)));
    EXPECT_TRUE(Accepts(AdpcmWav(2, 1, 32, MsAdpcmBlock(6))));
    EXPECT_TRUE(Accepts(WithChunks({{"fmt ", FmtPayload(1, 1, 8000, 2, 16)}, {"data", pcm}})));
}

TEST_F(WaveMalformedTest, Wave64ChunksAlignToEightBytes) {
    // A 3-byte chunk takes 5 pad bytes, so the next chunk starts 8-aligned.
    const uint8_t otherGuid[16] = {0x6C, 0x69, 0x73, 0x74, 0x2F, 0x91, 0xCF, 0x11,
                                   0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
    std::vector<uint8_t> chunks;
    PutW64Chunk(chunks, kW64Fmt, FmtPayload(1, 1, 8000, 2, 16));
    PutW64Chunk(chunks, otherGuid, {1, 2, 3});
    PutW64Chunk(chunks, kW64Data, S16Bytes({11, -22, 33}));
    std::string path = m_dir.File("aligned.w64");
    WriteBytes(path, W64(chunks));
    unsigned rate = 0, channels = 0;
    uint64_t total = 0;
    int16_t* samples = ReadWaveFileS16(Wide(path).c_str(), &rate, &channels, &total);
    ASSERT_NE(nullptr, samples);
    EXPECT_EQ((std::vector<int16_t>{11, -22, 33}), std::vector<int16_t>(samples, samples + total));
    free(samples);
}

// A Wave64 chunk size from 2^64-7 to 2^64-1 wraps "position + size + pad"
// back onto the chunk's own header, wherever the chunk stands: the reader
// must refuse it, not read the same header for ever. The reads run in a
// child process with an alarm, so a hang ends as a failure of this test.
TEST_F(WaveMalformedTest, Wave64ChunkSizesThatWrapAreRefused) {
    const uint8_t otherGuid[16] = {0x6C, 0x69, 0x73, 0x74, 0x2F, 0x91, 0xCF, 0x11,
                                   0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
    std::vector<uint8_t> pcm = S16Bytes({1, 2, 3, 4});
    std::vector<uint8_t> fmt;
    PutW64Chunk(fmt, kW64Fmt, FmtPayload(1, 1, 8000, 2, 16));
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (uint64_t below = 1; below <= 7; ++below) {
        const uint64_t size = 0 - below;  // 2^64 - below
        std::string suffix = " 2^64-" + std::to_string(below);
        std::vector<uint8_t> beforeFmt;
        PutW64Chunk(beforeFmt, otherGuid, {1, 2, 3}, size);
        beforeFmt.insert(beforeFmt.end(), fmt.begin(), fmt.end());
        PutW64Chunk(beforeFmt, kW64Data, pcm);
        files.push_back({"chunk before fmt" + suffix, W64(beforeFmt)});

        std::vector<uint8_t> hugeFmt;
        PutW64Chunk(hugeFmt, kW64Fmt, FmtPayload(1, 1, 8000, 2, 16), size);
        PutW64Chunk(hugeFmt, kW64Data, pcm);
        files.push_back({"fmt" + suffix, W64(hugeFmt)});

        std::vector<uint8_t> afterFmt = fmt;
        PutW64Chunk(afterFmt, otherGuid, {1, 2, 3}, size);
        PutW64Chunk(afterFmt, kW64Data, pcm);
        files.push_back({"chunk after fmt" + suffix, W64(afterFmt)});

        std::vector<uint8_t> hugeData = fmt;
        PutW64Chunk(hugeData, kW64Data, pcm, size);
        files.push_back({"data" + suffix, W64(hugeData)});
    }
    // The child runs this test alone in a fresh process: no thread of the
    // parent is copied half-way.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(20);
            int accepted = 0;
            for (const auto& file : files) {
                if (Accepts(file.second)) {
                    fprintf(stderr, "accepted: %s\n", file.first.c_str());
                    ++accepted;
                }
            }
            _exit(accepted);
        },
        ::testing::ExitedWithCode(0), "")
        << "a non-zero code counts accepted files; death by signal 14 (the alarm) is a hang";
}

TEST_F(WaveMalformedTest, SampleBufferOverFourGigabytesIsRefusedBeforeAllocating) {
    // A sparse file whose data chunk really is 4 GB - 2 bytes of 8-bit
    // samples: twice that as 16-bit samples does not fit in 32 bits.
    std::string path = m_dir.File("huge.wav");
    std::vector<uint8_t> chunks;
    PutChunk(chunks, "fmt ", FmtPayload(1, 1, 8000, 1, 8));
    PutText(chunks, "data");
    Put32(chunks, 0xFFFFFFFEu);
    WriteBytes(path, Riff(chunks));
    ASSERT_EQ(0, truncate(path.c_str(), static_cast<off_t>(12 + chunks.size()) + 0xFFFFFFFEll));
    unsigned rate = 1, channels = 1;
    uint64_t total = 1;
    EXPECT_EQ(nullptr, ReadWaveFileS16(Wide(path).c_str(), &rate, &channels, &total));
    EXPECT_EQ(0u, total);
}

TEST_F(WaveMalformedTest, ExtremeAdpcmCodesStayInRange) {
    // The largest codes over and over: delta would overflow without its bound.
    std::vector<uint8_t> data;
    for (int b = 0; b < 16; ++b) {
        std::vector<uint8_t> block = MsAdpcmBlock(static_cast<uint8_t>(b % 7));
        std::fill(block.begin() + 7, block.end(), b % 2 ? 0x77 : 0x88);
        data.insert(data.end(), block.begin(), block.end());
    }
    EXPECT_TRUE(Accepts(AdpcmWav(2, 1, 32, data)));
}

TEST_F(WaveMalformedTest, RandomBytesAreRefused) {
    std::mt19937 random(1234);
    for (int i = 0; i < 200; ++i) {
        std::vector<uint8_t> bytes(random() % 600);
        for (uint8_t& b : bytes) {
            b = static_cast<uint8_t>(random());
        }
        EXPECT_FALSE(Accepts(bytes));
    }
}

// Every prefix of real files, and mutated copies of them: refused or read,
// never read out of bounds.
TEST_F(WaveMalformedTest, TruncatedAndMutatedRealFiles) {
    ASSERT_TRUE(RunCommand("sox --version >/dev/null"));
    std::string source = m_dir.File("src.wav");
    ASSERT_TRUE(RunCommand("sox -R -n -r 8000 -c 2 -b 16 -e signed '" + source + "' synth 0.05 sine 440"));
    const char* encodings[] = {"-t wav -e ms-adpcm",     "-t wav -e ima-adpcm",
                               "-t wav -e signed -b 24", "-t wav -e floating-point -b 64",
                               "-t wav -e a-law",        "-t w64 -e signed -b 16"};
    std::mt19937 random(99);
    for (const char* encoding : encodings) {
        SCOPED_TRACE(encoding);
        std::string fixture = m_dir.File("fixture.bin");
        ASSERT_TRUE(RunCommand("sox -D -V1 '" + source + "' " + encoding + " '" + fixture + "'"));
        std::vector<uint8_t> whole = ReadBytes(fixture);
        ASSERT_TRUE(Accepts(whole));
        for (size_t length = 0; length < whole.size(); length += (length < 128 ? 1 : 37)) {
            Accepts(std::vector<uint8_t>(whole.begin(), whole.begin() + length));
        }
        for (int i = 0; i < 150; ++i) {
            std::vector<uint8_t> mutated = whole;
            int flips = 1 + random() % 4;
            for (int f = 0; f < flips; ++f) {
                // Mostly in the headers, where the counts and sizes live.
                size_t at = random() % (i % 2 ? mutated.size() : std::min<size_t>(mutated.size(), 100));
                mutated[at] = static_cast<uint8_t>(random());
            }
            Accepts(mutated);
        }
    }
}

}  // namespace
