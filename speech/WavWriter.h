// Writes a RIFF PCM 16-bit WAV file: a 44-byte header whose two size fields
// are patched when the file is closed, then the interleaved samples.
#pragma once

#include <cstdint>
#include <cstdio>

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates or truncates the file and writes the header; false unless all
    // 44 header bytes were written.
    bool Open(const wchar_t* path, unsigned channels, unsigned sampleRate);
    // Writes whole samples; returns how many were written. A byte count over
    // 32 bits is refused with nothing written.
    uint64_t Write(const int16_t* samples, uint64_t sampleCount);
    // Pads an odd data size, patches the size fields and closes; false when
    // any of these writes failed.
    bool Close();

    uint64_t GetDataBytes() const { return m_dataBytes; }

private:
    FILE* m_file = nullptr;
    unsigned m_channels = 0;
    unsigned m_sampleRate = 0;
    uint64_t m_dataBytes = 0;
    static const uint64_t kDataPosition = 44;
};

// Writes the samples as a 16-bit PCM WAV file. Returns false, after writing
// "write file [path] error." to stderr on a short write, when not every
// sample reached the file.
bool WriteWaveFileS16(const wchar_t* path, const int16_t* samples, int sampleRate, uint32_t sampleCount,
                      unsigned channels);
