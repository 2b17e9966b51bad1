/*
 * Turns a WAV file into interleaved 16-bit samples in two stages. Open measures the file and walks
 * its chunks to find the format, the first data chunk and the frame count; ReadS16 then converts
 * from the data position onward, continuing where the previous call stopped. PCM, float and G.711
 * go through a byte buffer sample by sample, while ADPCM is decoded a block at a time into a
 * sample buffer that outlives the call. m_position mirrors the file offset and m_dataBytesLeft
 * bounds the reading, so both must change with each successful read. ReadWaveFileS16 wraps the
 * whole sequence for callers that want one buffer.
 */
#include "WavReader.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Utf8ToUnicode.h"

namespace {

// These identifiers are compared as raw bytes. _Parse has already consumed the first four bytes of
// this one as the magic, so it compares only the remaining twelve.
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

// Weights of the two previous samples in 1/256 units: {512, -256} predicts 2 * sample1 - sample2.
// A block header picks the row, so only 0 to 6 are valid.
const int kMsAdpcmCoef[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
// Factors for the next delta in 1/256 units, indexed by the raw nibble: 230 shrinks the delta by
// about a tenth, 768 triples it.
const int kMsAdpcmAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                    768, 614, 512, 409, 307, 230, 230, 230};
// Keeps delta x 768 inside int; real encoders never come near it.
const int kMsAdpcmMaxDelta = INT_MAX / 768;

// Indexed 0 to 88. The IMA decoder refuses a larger index in a block header and clamps the index
// after each code.
const int kImaStepTable[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Indexed by the three magnitude bits of a code: small codes lower the step index by one, large
// ones raise it by up to 8.
const int kImaIndexTable[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

const size_t kPcmBufferBytes = 4096;

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
// Each byte is widened before the shift; p[3] << 24 on a promoted int could run into the sign bit.
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t Le64(const uint8_t* p) {
    return static_cast<uint64_t>(Le32(p)) | (static_cast<uint64_t>(Le32(p + 4)) << 32);
}
int16_t S16(const uint8_t* p) {
    return static_cast<int16_t>(Le16(p));
}

// Takes 64 bits because the Microsoft ADPCM sum can exceed an int before it is clamped.
int16_t Clamp16(int64_t value) {
    if (value > 32767) {
        return 32767;
    }
    if (value < -32768) {
        return -32768;
    }
    return static_cast<int16_t>(value);
}

// ITU-T G.711 expansions to 16-bit linear.
int16_t AlawToLinear(uint8_t value) {
    // A-law bytes are stored with alternate bits inverted; the XOR undoes that. Byte 0xE5 becomes
    // 0xB0: segment 3, low bits 0, sign bit set, so 0x108 << 2 gives +1056.
    value ^= 0x55;
    int t = (value & 0x0F) << 4;
    int segment = (value & 0x70) >> 4;
    switch (segment) {
        case 0:
            t += 8;
            break;
        case 1:
            t += 0x108;
            break;
        default:
            t += 0x108;
            t <<= segment - 1;
            break;
    }
    return static_cast<int16_t>((value & 0x80) ? t : -t);
}

int16_t MulawToLinear(uint8_t value) {
    const int bias = 0x84;
    // Mu-law bytes are stored inverted. 0xFF becomes 0, t is 132 and the result 0; 0x00 becomes
    // 0xFF, t is 252 << 7 = 32256 and the result 132 - 32256 = -32124.
    value = static_cast<uint8_t>(~value);
    int t = ((value & 0x0F) << 3) + bias;
    t <<= (value & 0x70) >> 4;
    return static_cast<int16_t>((value & 0x80) ? (bias - t) : (t - bias));
}

// Maps -1.0 to -32768 and 1.0 to 32767. The limits come first because converting NaN or an
// out-of-range double to int is undefined; NaN is treated as 0.0.
int16_t FloatToS16(double x) {
    if (!(x >= -1.0)) {  // also NaN
        x = x != x ? 0.0 : -1.0;
    }
    if (x > 1.0) {
        x = 1.0;
    }
    return static_cast<int16_t>(static_cast<int>((x + 1.0) * 32767.5) - 32768);
}

}  // namespace

WavReader::~WavReader() {
    Close();
}

// Leaves the parsed fields alone, so the getters still answer after closing. The null pointer
// makes a second Close harmless and makes ReadS16 return 0.
void WavReader::Close() {
    if (m_file != nullptr) {
        fclose(m_file);
        m_file = nullptr;
    }
}

// Can be called again on the same object: the old file is closed and all state reset first. Every
// failure after fopen closes the file again, but fields parsed up to then keep their values.
bool WavReader::Open(const wchar_t* path) {
    Close();
    _ResetState();
    if (path == nullptr) {
        return false;
    }
    std::string narrow = UnicodeToUtf8(path);
    m_file = fopen(narrow.c_str(), "rb");
    if (m_file == nullptr) {
        return false;
    }
    if (fseeko(m_file, 0, SEEK_END) != 0) {
        Close();
        return false;
    }
    off_t size = ftello(m_file);
    if (size < 0 || fseeko(m_file, 0, SEEK_SET) != 0) {
        Close();
        return false;
    }
    // Must be set before _Parse, since every bounds check compares against it.
    m_fileSize = static_cast<uint64_t>(size);
    if (!_Parse()) {
        Close();
        return false;
    }
    return true;
}

void WavReader::_ResetState() {
    m_fileSize = 0;
    m_position = 0;
    m_container = CONTAINER_RIFF;
    m_fmt = WavFmt();
    m_sampleRate = 0;
    m_channels = 0;
    m_bitsPerSample = 0;
    m_formatTag = 0;
    m_frameCount = 0;
    m_totalSamples = 0;
    m_dataPos = 0;
    m_dataSize = 0;
    m_dataBytesLeft = 0;
    m_samplesRead = 0;
    m_blockBytes.clear();
    m_blockSamples.clear();
    m_blockNext = 0;
}

// All or nothing: m_position advances only after a complete read. It never exceeds m_fileSize,
// which the subtractions elsewhere rely on to avoid wrapping.
bool WavReader::_ReadBytes(void* buffer, size_t size) {
    if (size == 0) {
        return true;
    }
    if (m_position + size > m_fileSize) {
        return false;
    }
    if (fread(buffer, 1, size, m_file) != size) {
        return false;
    }
    m_position += size;
    return true;
}

// Moves to an absolute position, so it also brings m_position and the file offset back together
// after a failed read. The exact end of the file is allowed, because a last chunk may finish
// there.
bool WavReader::_Seek(uint64_t position) {
    // A seek past the end is a header pointing outside the file.
    if (position > m_fileSize) {
        return false;
    }
    if (fseeko(m_file, static_cast<off_t>(position), SEEK_SET) != 0) {
        return false;
    }
    m_position = position;
    return true;
}

// Leaves the position at the payload and fills in the payload size without header or padding, for
// both containers. Callers step to the next chunk with payload + pad.
bool WavReader::_ReadChunkHeader(ChunkHeader& header) {
    memset(header.id, 0, sizeof(header.id));
    if (m_container == CONTAINER_RIFF) {
        uint8_t raw[8];
        if (!_ReadBytes(raw, sizeof(raw))) {
            return false;
        }
        memcpy(header.id, raw, 4);
        header.payload = Le32(raw + 4);
        // RIFF chunks start on even offsets: a payload of 5 bytes is followed by one pad byte that
        // its size does not count.
        header.pad = header.payload % 2;
        return _FitsInFile(header);
    }
    uint8_t raw[24];
    if (!_ReadBytes(raw, sizeof(raw))) {
        return false;
    }
    memcpy(header.id, raw, 16);
    uint64_t size = Le64(raw + 16);
    // A Wave64 size includes the 24 header bytes; anything smaller would wrap the subtraction
    // below. A size of 30 means a payload of 6 and a pad of 2.
    if (size < 24) {
        return false;
    }
    header.payload = size - 24;
    // Wave64 chunks start on 8-byte boundaries.
    header.pad = (8 - header.payload % 8) % 8;
    return _FitsInFile(header);
}

bool WavReader::_FitsInFile(const ChunkHeader& header) const {
    // Checked before any position is added to it: a 64-bit size near 2^64
    // would wrap "position + payload + pad" back onto this very header, and
    // the chunk walk would read it for ever.
    return header.payload <= m_fileSize - m_position;
}

// RIFF identifiers have 4 bytes and Wave64 ones 16, so the container decides which of the two
// names is compared.
bool WavReader::_IsChunk(const ChunkHeader& header, const char* riffId, const uint8_t* w64Guid) const {
    if (m_container == CONTAINER_RIFF) {
        return memcmp(header.id, riffId, 4) == 0;
    }
    return memcmp(header.id, w64Guid, 16) == 0;
}

// Accepts the 16-byte form, the form with an extension size (18 bytes or more) and the extensible
// form (18 + 22 = 40 bytes). On success the position is at the next chunk.
bool WavReader::_ReadFmt(const ChunkHeader& header) {
    if (header.payload < 16 || header.payload > m_fileSize - m_position) {
        return false;
    }
    // Taken before the reads move m_position, so that the final seek lands behind the chunk
    // however much of it was read.
    uint64_t end = m_position + header.payload;
    uint8_t raw[16];
    if (!_ReadBytes(raw, sizeof(raw))) {
        return false;
    }
    m_fmt.formatTag = Le16(raw);
    m_fmt.channels = Le16(raw + 2);
    m_fmt.sampleRate = Le32(raw + 4);
    m_fmt.avgBytesPerSec = Le32(raw + 8);
    m_fmt.blockAlign = Le16(raw + 12);
    m_fmt.bitsPerSample = Le16(raw + 14);
    if (header.payload >= 18) {
        uint8_t ext[2];
        if (!_ReadBytes(ext, sizeof(ext))) {
            return false;
        }
        m_fmt.extendedSize = Le16(ext);
        // Extension bytes of other formats, such as ADPCM, are not interpreted; the seek at the
        // end passes over them.
        if (m_fmt.extendedSize != 0 && m_fmt.formatTag == WAVE_FORMAT_EXTENSIBLE) {
            uint8_t extensible[22];
            if (m_fmt.extendedSize != 22 || header.payload < 40 ||
                !_ReadBytes(extensible, sizeof(extensible))) {
                return false;
            }
            m_fmt.validBitsPerSample = Le16(extensible);
            m_fmt.channelMask = Le32(extensible + 2);
            memcpy(m_fmt.subFormat, extensible + 6, 16);
        }
    } else if (m_fmt.formatTag == WAVE_FORMAT_EXTENSIBLE) {
        // The 16-byte form has no room for the subformat that would name the real encoding.
        return false;
    }
    // Whatever else the chunk holds is skipped with its pad; a pad that the
    // file lacks at its very end is no error.
    return _Seek(std::min(end + header.pad, m_fileSize));
}

// Width of one sample in the file. 24 bits give 3 bytes; 12 bits are not whole bytes, so a stereo
// blockAlign of 4 gives 4 / 2 = 2. The result is 0 when blockAlign is smaller than the channel
// count, which _CheckCounts refuses before anything divides by it.
unsigned WavReader::_BytesPerSample() const {
    if (m_bitsPerSample >= 8 && m_bitsPerSample % 8 == 0) {
        return m_bitsPerSample / 8;
    }
    return m_fmt.blockAlign / m_channels;
}

// Runs in a fixed order: container header, format chunk, then all later chunks, and finally back
// to the start of the sample data. The format must be known before the second walk, which uses it
// to decide whether a RIFF fact chunk counts.
bool WavReader::_Parse() {
    uint8_t magic[4];
    if (!_ReadBytes(magic, sizeof(magic))) {
        return false;
    }
    if (memcmp(magic, "RIFF", 4) == 0) {
        m_container = CONTAINER_RIFF;
        uint8_t raw[8];
        if (!_ReadBytes(raw, sizeof(raw))) {
            return false;
        }
        // 36 is the least a RIFF size can cover: 4 bytes for "WAVE", 24 for a minimal format chunk
        // and 8 for the data header.
        if (Le32(raw) < 36 || memcmp(raw + 4, "WAVE", 4) != 0) {
            return false;
        }
    } else if (memcmp(magic, "riff", 4) == 0) {
        m_container = CONTAINER_W64;
        // The rest of the 16-byte identifier, the 64-bit size at offset 12 and the form identifier
        // at offset 20.
        uint8_t raw[12 + 8 + 16];
        if (!_ReadBytes(raw, sizeof(raw))) {
            return false;
        }
        if (memcmp(raw, kW64Riff + 4, 12) != 0 || Le64(raw + 12) < 80 ||
            memcmp(raw + 20, kW64Wave, 16) != 0) {
            return false;
        }
    } else {
        return false;
    }

    // The format chunk comes first; anything before it is skipped.
    for (;;) {
        ChunkHeader header;
        if (!_ReadChunkHeader(header)) {
            return false;
        }
        if (_IsChunk(header, "fmt ", kW64Fmt)) {
            if (!_ReadFmt(header)) {
                return false;
            }
            break;
        }
        // _ReadChunkHeader has already checked the payload against the rest of the file, so this
        // sum cannot wrap.
        if (!_Seek(m_position + header.payload + header.pad)) {
            return false;
        }
    }

    m_sampleRate = m_fmt.sampleRate;
    m_channels = m_fmt.channels;
    m_bitsPerSample = m_fmt.bitsPerSample;
    m_formatTag = m_fmt.formatTag;
    // The first two bytes of the subformat hold the actual format tag. A tag that ReadS16 does not
    // handle is not refused here; the file opens, but delivers no samples.
    if (m_formatTag == WAVE_FORMAT_EXTENSIBLE) {
        m_formatTag = Le16(m_fmt.subFormat);
    }
    // Channels and blockAlign are divisors later on, so zero has to be stopped here.
    if (m_sampleRate == 0 || m_channels == 0 || m_bitsPerSample == 0 || m_fmt.blockAlign == 0) {
        return false;
    }

    bool dataFound = false;
    bool countFromFact = false;
    uint64_t factFrames = 0;
    m_dataPos = m_position;
    // The walk goes on past the data chunk, because a fact chunk may also come after it. Only the
    // first data chunk is used.
    for (;;) {
        ChunkHeader header;
        // Once the data is found, running out of readable headers is the normal end of the walk,
        // whether at the end of the file or at trailing bytes that form no chunk.
        if (!_ReadChunkHeader(header)) {
            if (!dataFound) {
                return false;
            }
            break;
        }
        // Kept because reading a fact value moves m_position; the seek to the next chunk must
        // start from the payload.
        uint64_t payloadPos = m_position;
        // Follows each chunk until the data chunk is met, then stays at its payload.
        if (!dataFound) {
            m_dataPos = payloadPos;
        }
        if (_IsChunk(header, "data", kW64Data)) {
            if (!dataFound) {
                dataFound = true;
                m_dataSize = header.payload;
            }
        } else if (_IsChunk(header, "fact", kW64Fact)) {
            // Wave64 stores a 64-bit frame count and it is used for every format; in RIFF the
            // 32-bit count is used only for Microsoft ADPCM, other formats being counted from the
            // data size.
            if (m_container == CONTAINER_W64 && header.payload >= 8) {
                uint8_t raw[8];
                if (_ReadBytes(raw, sizeof(raw))) {
                    factFrames = Le64(raw);
                    countFromFact = true;
                }
            } else if (m_container == CONTAINER_RIFF && header.payload >= 4 &&
                       m_formatTag == WAVE_FORMAT_ADPCM) {
                uint8_t raw[4];
                if (_ReadBytes(raw, sizeof(raw))) {
                    factFrames = Le32(raw);
                    countFromFact = true;
                }
            }
        }
        // Fails when the last chunk lacks its pad byte, which is no error if the data was found.
        if (!_Seek(payloadPos + header.payload + header.pad)) {
            break;
        }
    }
    if (!dataFound) {
        return false;
    }
    // A data chunk that claims more bytes than the file holds is refused
    // rather than read short.
    if (m_dataSize > m_fileSize - m_dataPos) {
        return false;
    }
    // The walk ended somewhere behind the data; reading starts from its first byte.
    if (!_Seek(m_dataPos)) {
        return false;
    }
    m_dataBytesLeft = m_dataSize;
    return _CheckCounts(countFromFact, factFrames);
}

// Sets the frame and sample totals from the fact chunk if there was one, otherwise from the data
// size, and refuses a total above what the data could decode to.
bool WavReader::_CheckCounts(bool countFromFact, uint64_t factFrames) {
    const uint64_t channels = m_channels;
    const uint64_t blockAlign = m_fmt.blockAlign;
    uint64_t capacity = 0;  // frames that the data chunk can hold at most
    if (m_formatTag == WAVE_FORMAT_ADPCM || m_formatTag == WAVE_FORMAT_DVI_ADPCM) {
        // The decoders keep their state in two-element arrays, one entry per channel.
        if (channels >= 3) {
            return false;
        }
        // A block must hold at least its own header.
        uint64_t headerBytes = (m_formatTag == WAVE_FORMAT_ADPCM ? 7 : 4) * channels;
        if (blockAlign < headerBytes) {
            return false;
        }
        uint64_t blocks = m_dataSize / blockAlign;
        uint64_t formulaFrames;
        uint64_t perBlock;
        if (m_formatTag == WAVE_FORMAT_ADPCM) {
            // A mono block of 256 bytes has 7 header bytes and 249 bytes of two codes each, plus
            // the two samples in the header: 500 frames, which is also (256 - 6) * 2.
            formulaFrames = blocks * (blockAlign - 6 * channels) * 2 / channels;
            perBlock = (blockAlign - 7 * channels) * 2 / channels + 2;
        } else {
            // A mono block of 256 bytes has a 4-byte header that carries one sample and 252 bytes
            // of two codes each: 505 frames.
            formulaFrames = (blocks * (blockAlign - 4 * channels) * 2 + blocks * channels) / channels;
            perBlock = (blockAlign - 4 * channels) / (4 * channels) * 8 + 1;
        }
        // Rounded up because _ReadAdpcm also decodes a short last block, so a fact count may reach
        // into it. The formula count above covers whole blocks only: 300 bytes with a blockAlign
        // of 256 are one block there and two here.
        uint64_t allBlocks = (m_dataSize + blockAlign - 1) / blockAlign;
        capacity = allBlocks * perBlock;
        m_frameCount = countFromFact ? factFrames : formulaFrames;
    } else {
        uint64_t bitsPerFrame = static_cast<uint64_t>(m_bitsPerSample) * channels;
        // 16-bit stereo has 32 bits, so 4 bytes, per frame, and 1000 data bytes hold 250 frames.
        // The fallback to blockAlign keeps the divisor from being 0.
        uint64_t bytesPerFrame = (bitsPerFrame >= 8 && bitsPerFrame % 8 == 0) ? bitsPerFrame / 8 : blockAlign;
        if (_BytesPerSample() == 0) {
            return false;
        }
        capacity = m_dataSize / bytesPerFrame;
        m_frameCount = countFromFact ? factFrames : capacity;
    }
    // Counts beyond what the data can hold would size buffers past the file.
    if (m_frameCount > capacity) {
        return false;
    }
    m_totalSamples = m_frameCount * channels;
    return true;
}

uint64_t WavReader::ReadS16(uint64_t samples, int16_t* out) {
    if (m_file == nullptr || out == nullptr) {
        return 0;
    }
    // m_samplesRead never passes m_totalSamples, so this cannot wrap. It also keeps decoded
    // samples beyond the declared frame count from being delivered.
    samples = std::min(samples, m_totalSamples - m_samplesRead);
    uint64_t delivered = 0;
    switch (m_formatTag) {
        case WAVE_FORMAT_PCM:
        case WAVE_FORMAT_IEEE_FLOAT:
        case WAVE_FORMAT_ALAW:
        case WAVE_FORMAT_MULAW:
            delivered = _ReadPcmLike(samples, out);
            break;
        case WAVE_FORMAT_ADPCM:
        case WAVE_FORMAT_DVI_ADPCM:
            delivered = _ReadAdpcm(samples, out);
            break;
        default:
            return 0;
    }
    m_samplesRead += delivered;
    return delivered;
}

// Converts samples of a fixed width. Returns fewer than asked when the data or the file ends
// early, with the counters matching what was actually read.
uint64_t WavReader::_ReadPcmLike(uint64_t samples, int16_t* out) {
    const unsigned bytesPerSample = _BytesPerSample();
    // Stops at the end of the data chunk, so that chunks behind it are never taken for sound.
    uint64_t readable = std::min<uint64_t>(samples, m_dataBytesLeft / bytesPerSample);
    if (m_formatTag == WAVE_FORMAT_PCM && bytesPerSample == 2) {
        // Little-endian host: the file's samples are already what we deliver.
        size_t got = fread(out, 2, static_cast<size_t>(readable), m_file);
        m_dataBytesLeft -= static_cast<uint64_t>(got) * 2;
        m_position += static_cast<uint64_t>(got) * 2;
        return got;
    }
    // Holds at least one sample even if that is wider than the usual buffer; otherwise perPass
    // would be 0 and the loop would never advance. 3-byte samples go 1365 to a pass.
    m_pcmBuffer.resize(std::max<size_t>(kPcmBufferBytes, bytesPerSample));
    const size_t perPass = m_pcmBuffer.size() / bytesPerSample;
    uint64_t delivered = 0;
    while (delivered < readable) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(perPass, readable - delivered));
        size_t got = fread(m_pcmBuffer.data(), bytesPerSample, want, m_file);
        m_dataBytesLeft -= static_cast<uint64_t>(got) * bytesPerSample;
        m_position += static_cast<uint64_t>(got) * bytesPerSample;
        const uint8_t* p = m_pcmBuffer.data();
        int16_t* o = out + delivered;
        for (size_t i = 0; i < got; ++i, p += bytesPerSample) {
            int16_t value = 0;
            switch (m_formatTag) {
                case WAVE_FORMAT_PCM:
                    if (bytesPerSample == 1) {
                        // 8-bit PCM is unsigned with its middle at 128: 0 becomes -32768 and 255
                        // becomes 32512. Wider samples are signed.
                        value = static_cast<int16_t>((p[0] - 128) * 256);
                    } else if (bytesPerSample <= 8) {
                        // The top 16 bits of the little-endian value.
                        value = S16(p + bytesPerSample - 2);
                    }
                    break;
                case WAVE_FORMAT_IEEE_FLOAT:
                    if (bytesPerSample == 4) {
                        float f;
                        // Copied because p need not be aligned for a float.
                        memcpy(&f, p, sizeof(f));
                        value = FloatToS16(f);
                    } else if (bytesPerSample == 8) {
                        double d;
                        memcpy(&d, p, sizeof(d));
                        value = FloatToS16(d);
                    }
                    break;
                case WAVE_FORMAT_ALAW:
                    value = bytesPerSample == 1 ? AlawToLinear(p[0]) : 0;
                    break;
                case WAVE_FORMAT_MULAW:
                    value = bytesPerSample == 1 ? MulawToLinear(p[0]) : 0;
                    break;
            }
            o[i] = value;
        }
        delivered += got;
        if (got < want) {
            break;
        }
    }
    return delivered;
}

// Serves any number of samples from whole decoded blocks. What a call leaves over stays in
// m_blockSamples: with 500 samples per block, two calls for 300 take 300, then the remaining 200
// and 100 from the next block.
uint64_t WavReader::_ReadAdpcm(uint64_t samples, int16_t* out) {
    const size_t blockAlign = m_fmt.blockAlign;
    uint64_t delivered = 0;
    while (delivered < samples) {
        if (m_blockNext >= m_blockSamples.size()) {
            m_blockSamples.clear();
            m_blockNext = 0;
            // The last block may be shorter than blockAlign; the decoders work with the size they
            // are given.
            size_t size = static_cast<size_t>(std::min<uint64_t>(blockAlign, m_dataBytesLeft));
            if (size == 0) {
                break;
            }
            m_blockBytes.resize(size);
            if (fread(m_blockBytes.data(), 1, size, m_file) != size) {
                // With no bytes left, later calls stop at the size check instead of reading on
                // from an unknown position.
                m_dataBytesLeft = 0;
                break;
            }
            m_dataBytesLeft -= size;
            m_position += size;
            bool decoded = m_formatTag == WAVE_FORMAT_ADPCM ? _DecodeMsAdpcmBlock(m_blockBytes.data(), size)
                                                            : _DecodeImaAdpcmBlock(m_blockBytes.data(), size);
            if (!decoded || m_blockSamples.empty()) {
                // A damaged block ends the stream.
                m_dataBytesLeft = 0;
                // A decoder may have appended samples before it refused the block; they must not
                // be handed out by the next call.
                m_blockSamples.clear();
                break;
            }
        }
        size_t take =
            static_cast<size_t>(std::min<uint64_t>(m_blockSamples.size() - m_blockNext, samples - delivered));
        memcpy(out + delivered, m_blockSamples.data() + m_blockNext, take * sizeof(int16_t));
        m_blockNext += take;
        delivered += take;
    }
    return delivered;
}

// Appends the decoded block to m_blockSamples, which the caller has emptied. For stereo the header
// has predictors at 0, deltas at 2, sample1 at 6 and sample2 at 10, and the codes start at 14.
bool WavReader::_DecodeMsAdpcmBlock(const uint8_t* block, size_t size) {
    const unsigned channels = m_channels;
    if (size < 7 * channels) {
        return false;
    }
    int predictor[2] = {0, 0};
    int delta[2] = {0, 0};
    int sample1[2] = {0, 0};
    int sample2[2] = {0, 0};
    // Header fields come grouped by kind: all predictors, all deltas, all sample1, all sample2.
    for (unsigned c = 0; c < channels; ++c) {
        predictor[c] = block[c];
        delta[c] = S16(block + channels + 2 * c);
        sample1[c] = S16(block + 3 * channels + 2 * c);
        sample2[c] = S16(block + 5 * channels + 2 * c);
        if (predictor[c] > 6) {
            return false;
        }
    }
    // sample2 is the older of the two header samples, so it is played first.
    for (unsigned c = 0; c < channels; ++c) {
        m_blockSamples.push_back(static_cast<int16_t>(sample2[c]));
    }
    for (unsigned c = 0; c < channels; ++c) {
        m_blockSamples.push_back(static_cast<int16_t>(sample1[c]));
    }
    unsigned channel = 0;
    for (size_t i = 7 * channels; i < size; ++i) {
        for (int half = 0; half < 2; ++half) {
            // The high nibble comes first; in stereo it belongs to the left channel and the low
            // one to the right.
            int nibble = half == 0 ? (block[i] >> 4) : (block[i] & 0x0F);
            int code = nibble >= 8 ? nibble - 16 : nibble;
            int c = channel;
            // With predictor 0, sample1 1000, delta 16 and nibble 2, the prediction is 1000 and
            // the value 1032. The new delta is 230 * 16 >> 8 = 14, raised to 16.
            int64_t prediction = (static_cast<int64_t>(sample1[c]) * kMsAdpcmCoef[predictor[c]][0] +
                                  static_cast<int64_t>(sample2[c]) * kMsAdpcmCoef[predictor[c]][1]) >>
                                 8;
            int16_t value = Clamp16(prediction + static_cast<int64_t>(code) * delta[c]);
            int64_t newDelta = (static_cast<int64_t>(kMsAdpcmAdaptation[nibble]) * delta[c]) >> 8;
            // The lower limit keeps the delta from shrinking to 0, where codes would no longer
            // change anything; it also lifts a negative delta from the header.
            delta[c] = static_cast<int>(std::min<int64_t>(std::max<int64_t>(newDelta, 16), kMsAdpcmMaxDelta));
            // The order matters: sample2 takes the old sample1 before the new value replaces it.
            // The clamped value is kept, since the next prediction builds on what was output.
            sample2[c] = sample1[c];
            sample1[c] = value;
            m_blockSamples.push_back(value);
            channel = (channel + 1) % channels;
        }
    }
    // Only whole frames are delivered.
    m_blockSamples.resize(m_blockSamples.size() / channels * channels);
    return true;
}

// Each channel has a 4-byte header with its first sample and its step index. Then come groups of 4
// bytes per channel, each holding 8 samples of that channel; trailing bytes short of a full group
// are ignored.
bool WavReader::_DecodeImaAdpcmBlock(const uint8_t* block, size_t size) {
    const unsigned channels = m_channels;
    if (size < 4 * channels) {
        return false;
    }
    int predictor[2] = {0, 0};
    int index[2] = {0, 0};
    for (unsigned c = 0; c < channels; ++c) {
        predictor[c] = S16(block + 4 * c);
        index[c] = block[4 * c + 2];
        if (index[c] > 88) {
            return false;
        }
        m_blockSamples.push_back(static_cast<int16_t>(predictor[c]));
    }
    const size_t groupBytes = 4 * channels;
    const size_t groups = (size - 4 * channels) / groupBytes;
    size_t frameBase = m_blockSamples.size() / channels;
    // Sized in advance because a group holds one channel after the other, so the interleaved slots
    // are not filled in order.
    m_blockSamples.resize((frameBase + groups * 8) * channels);
    for (size_t g = 0; g < groups; ++g) {
        const uint8_t* group = block + 4 * channels + g * groupBytes;
        for (unsigned c = 0; c < channels; ++c) {
            for (int k = 0; k < 8; ++k) {
                uint8_t byte = group[4 * c + k / 2];
                // The low nibble comes first here, the reverse of Microsoft ADPCM.
                int code = (k % 2 == 0) ? (byte & 0x0F) : (byte >> 4);
                int step = kImaStepTable[index[c]];
                // The three magnitude bits add step, step / 2 and step / 4 to a base of step / 8.
                // With step 16, code 5 gives 2 + 16 + 4 = 22, and the index rises by 4, from 8 to
                // 12, for a next step of 23.
                int diff = step >> 3;
                if (code & 4) {
                    diff += step;
                }
                if (code & 2) {
                    diff += step >> 1;
                }
                if (code & 1) {
                    diff += step >> 2;
                }
                predictor[c] = Clamp16((code & 8) ? predictor[c] - diff : predictor[c] + diff);
                index[c] = std::min(88, std::max(0, index[c] + kImaIndexTable[code & 7]));
                // In the first stereo group, k = 3 of the second channel goes to (1 + 3) * 2 + 1 =
                // 9; frame 0 is the header sample.
                m_blockSamples[(frameBase + g * 8 + k) * channels + c] = static_cast<int16_t>(predictor[c]);
            }
        }
    }
    return true;
}

// The outputs are zeroed before anything can fail and filled only on success. The local reader
// closes the file on every return.
int16_t* ReadWaveFileS16(const wchar_t* path, unsigned* sampleRate, unsigned* channels,
                         uint64_t* totalSamples) {
    if (sampleRate != nullptr) {
        *sampleRate = 0;
    }
    if (channels != nullptr) {
        *channels = 0;
    }
    if (totalSamples != nullptr) {
        *totalSamples = 0;
    }
    WavReader reader;
    if (!reader.Open(path)) {
        return nullptr;
    }
    uint64_t total = reader.GetTotalSampleCount();
    // A file without samples counts as a failure. The buffer is limited to what 32 bits can
    // express in bytes, at most 2147483647 samples.
    if (total == 0 || total * 2 > 0xFFFFFFFFull) {
        return nullptr;
    }
    int16_t* samples = static_cast<int16_t*>(malloc(static_cast<size_t>(total) * sizeof(int16_t)));
    if (samples == nullptr) {
        return nullptr;
    }
    // A partial result is discarded; this is also where an unsupported format ends up, since
    // ReadS16 delivers 0 for it.
    if (reader.ReadS16(total, samples) < total) {
        free(samples);
        return nullptr;
    }
    if (sampleRate != nullptr) {
        *sampleRate = reader.GetSampleRate();
    }
    if (channels != nullptr) {
        *channels = reader.GetChannels();
    }
    if (totalSamples != nullptr) {
        *totalSamples = total;
    }
    return samples;
}
