// Reads a WAV file (RIFF or Sony Wave64) into interleaved signed 16-bit
// samples: linear PCM of 1 to 8 bytes per sample, IEEE float and double,
// G.711 A-law and mu-law, Microsoft ADPCM and IMA ADPCM, plain or extensible.
//
// The reader trusts no header value: sizes and counts that point past the end
// of the file, and table indices outside their tables, make the file
// unacceptable instead of being followed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "WavFmt.h"

class WavReader {
public:
    enum Container { CONTAINER_RIFF, CONTAINER_W64 };

    WavReader() = default;
    ~WavReader();
    WavReader(const WavReader&) = delete;
    WavReader& operator=(const WavReader&) = delete;

    // Opens and parses the file; false when it cannot be opened or is not acceptable.
    bool Open(const wchar_t* path);
    void Close();

    // Reads up to `samples` samples (all channels count) converted to 16 bits;
    // returns how many were delivered (0 for an unsupported format).
    uint64_t ReadS16(uint64_t samples, int16_t* out);

    Container GetContainer() const { return m_container; }
    const WavFmt& GetFmt() const { return m_fmt; }
    uint32_t GetSampleRate() const { return m_sampleRate; }
    uint16_t GetChannels() const { return m_channels; }
    uint16_t GetBitsPerSample() const { return m_bitsPerSample; }
    uint16_t GetFormatTag() const { return m_formatTag; }
    uint64_t GetFrameCount() const { return m_frameCount; }
    uint64_t GetTotalSampleCount() const { return m_totalSamples; }
    uint64_t GetDataPosition() const { return m_dataPos; }
    uint64_t GetDataSize() const { return m_dataSize; }

private:
    struct ChunkHeader {
        uint8_t id[16];
        uint64_t payload;
        uint64_t pad;
    };

    void _ResetState();
    bool _Parse();
    bool _ReadBytes(void* buffer, size_t size);
    bool _Seek(uint64_t position);
    bool _ReadChunkHeader(ChunkHeader& header);
    // False for a chunk that claims more bytes than the file has left.
    bool _FitsInFile(const ChunkHeader& header) const;
    bool _IsChunk(const ChunkHeader& header, const char* riffId, const uint8_t* w64Guid) const;
    bool _ReadFmt(const ChunkHeader& header);
    unsigned _BytesPerSample() const;
    bool _CheckCounts(bool countFromFact, uint64_t factFrames);

    uint64_t _ReadPcmLike(uint64_t samples, int16_t* out);
    uint64_t _ReadAdpcm(uint64_t samples, int16_t* out);
    bool _DecodeMsAdpcmBlock(const uint8_t* block, size_t size);
    bool _DecodeImaAdpcmBlock(const uint8_t* block, size_t size);

    FILE* m_file = nullptr;
    uint64_t m_fileSize = 0;
    uint64_t m_position = 0;
    Container m_container = CONTAINER_RIFF;
    WavFmt m_fmt;
    uint32_t m_sampleRate = 0;
    uint16_t m_channels = 0;
    uint16_t m_bitsPerSample = 0;
    uint16_t m_formatTag = 0;
    uint64_t m_frameCount = 0;
    uint64_t m_totalSamples = 0;
    uint64_t m_dataPos = 0;
    uint64_t m_dataSize = 0;
    uint64_t m_dataBytesLeft = 0;
    uint64_t m_samplesRead = 0;

    // ADPCM: the samples of the current block, decoded, and how many of them
    // were handed out.
    std::vector<uint8_t> m_blockBytes;
    std::vector<int16_t> m_blockSamples;
    size_t m_blockNext = 0;
    std::vector<uint8_t> m_pcmBuffer;
};

// Reads the whole file. Returns a buffer of totalSamples int16 values that the
// caller releases with free(), or null with the three outputs 0.
int16_t* ReadWaveFileS16(const wchar_t* path, unsigned* sampleRate, unsigned* channels,
                         uint64_t* totalSamples);
