/*
 * Writes 16-bit PCM WAV files whose length need not be known in advance. Open writes a 44-byte
 * header with an empty data size, Write appends samples and counts their bytes in m_dataBytes, and
 * Close returns to the header to enter the final sizes.
 */
#include "WavWriter.h"

#include <cstring>
#include <string>

#include "Utf8ToUnicode.h"

namespace {

// Stores only the low 16 bits, which PutLe32 relies on for its lower half.
void PutLe16(uint8_t* p, uint32_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

void PutLe32(uint8_t* p, uint32_t value) {
    PutLe16(p, value);
    PutLe16(p + 2, value >> 16);
}

}  // namespace

// Discards the result of Close; call Close directly to learn of a failure.
WavWriter::~WavWriter() {
    Close();
}

bool WavWriter::Open(const wchar_t* path, unsigned channels, unsigned sampleRate) {
    Close();
    if (path == nullptr) {
        return false;
    }
    m_channels = channels;
    m_sampleRate = sampleRate;
    m_dataBytes = 0;
    m_file = fopen(UnicodeToUtf8(path).c_str(), "wb");
    if (m_file == nullptr) {
        return false;
    }
    uint8_t header[44];
    memcpy(header, "RIFF", 4);
    // The header without its first 8 bytes; Close adds the data size.
    PutLe32(header + 4, 36);
    memcpy(header + 8, "WAVE", 4);
    memcpy(header + 12, "fmt ", 4);
    PutLe32(header + 16, 16);
    PutLe16(header + 20, 1);
    PutLe16(header + 22, channels);
    PutLe32(header + 24, sampleRate);
    // 16000 Hz mono gives 32000 bytes per second.
    PutLe32(header + 28, static_cast<uint32_t>(16ull * sampleRate * channels / 8));
    PutLe16(header + 32, channels * 16 / 8);
    PutLe16(header + 34, 16);
    memcpy(header + 36, "data", 4);
    PutLe32(header + 40, 0);
    if (fwrite(header, 1, sizeof(header), m_file) != sizeof(header)) {
        fclose(m_file);
        m_file = nullptr;
        return false;
    }
    return true;
}

// Returns the number of whole samples written; a request over the 32-bit byte limit writes
// nothing.
uint64_t WavWriter::Write(const int16_t* samples, uint64_t sampleCount) {
    if (m_file == nullptr || samples == nullptr) {
        return 0;
    }
    uint64_t bytes = sampleCount * 2;
    if (sampleCount > 0xFFFFFFFFull || bytes > 0xFFFFFFFFull) {
        return 0;
    }
    const uint8_t* p = reinterpret_cast<const uint8_t*>(samples);
    uint64_t done = 0;
    while (done < bytes) {
        size_t n = fwrite(p + done, 1, static_cast<size_t>(bytes - done), m_file);
        if (n == 0) {
            break;
        }
        done += n;
    }
    // A half-written sample does not count; the file size fields cover whole samples only.
    m_dataBytes += done;
    return done / 2;
}

bool WavWriter::Close() {
    if (m_file == nullptr) {
        return true;
    }
    bool ok = true;
    // Only a half-written sample makes the count odd.
    if (m_dataBytes % 2 != 0) {
        ok = fputc(0, m_file) != EOF && ok;
    }
    uint8_t field[4];
    uint64_t riffSize = m_dataBytes + 36;
    // Sizes too large for the field are capped rather than wrapped.
    PutLe32(field, riffSize > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(riffSize));
    // ok stands last so that an earlier failure does not skip the step; likewise fclose below runs
    // in every case.
    ok = fseek(m_file, 4, SEEK_SET) == 0 && fwrite(field, 1, 4, m_file) == 4 && ok;
    PutLe32(field, m_dataBytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(m_dataBytes));
    ok = fseek(m_file, 40, SEEK_SET) == 0 && fwrite(field, 1, 4, m_file) == 4 && ok;
    ok = fclose(m_file) == 0 && ok;
    m_file = nullptr;
    return ok;
}

bool WriteWaveFileS16(const wchar_t* path, const int16_t* samples, int sampleRate, uint32_t sampleCount,
                      unsigned channels) {
    WavWriter writer;
    // The rate is checked first, so a bad one does not truncate an existing file.
    if (sampleRate <= 0 || !writer.Open(path, channels, static_cast<unsigned>(sampleRate))) {
        return false;
    }
    uint64_t written = writer.Write(samples, sampleCount);
    // Closed explicitly because buffered data may fail to reach the file only now.
    bool closed = writer.Close();
    if (written < sampleCount || !closed) {
        fprintf(stderr, "write file [%s] error.\n", UnicodeToUtf8(path).c_str());
        return false;
    }
    return true;
}
