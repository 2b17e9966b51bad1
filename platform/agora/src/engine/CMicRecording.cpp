#include "CMicRecording.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace KesAgora {

namespace {

constexpr int kToneRate = 32000;
constexpr uint64_t kMaxRecordingMs = 120000;

void PutLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// A 16-bit PCM WAV header for `dataBytes` of samples.
std::string WaveHeader(int rate, int channels, uint32_t dataBytes) {
    std::string header = "RIFF";
    PutLe(header, 36 + dataBytes, 4);
    header += "WAVEfmt ";
    PutLe(header, 16, 4);
    PutLe(header, 1, 2);
    PutLe(header, channels, 2);
    PutLe(header, rate, 4);
    PutLe(header, rate * channels * 2, 4);
    PutLe(header, channels * 2, 2);
    PutLe(header, 16, 2);
    header += "data";
    PutLe(header, dataBytes, 4);
    return header;
}

uint32_t GetLe(const std::string& bytes, size_t at, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return value;
}

// The samples of a 16-bit PCM WAV file (rate, channels, data); false for
// anything else.
bool ReadPcmWave(const std::string& path, int& rate, int& channels, std::string& data) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string bytes = text.str();
    if (!in || bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        return false;
    }
    bool format = false;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        uint32_t size = GetLe(bytes, at + 4, 4);
        size_t body = at + 8;
        size_t available = std::min<size_t>(size, bytes.size() - body);
        if (bytes.compare(at, 4, "fmt ") == 0 && available >= 16) {
            if (GetLe(bytes, body, 2) != 1 || GetLe(bytes, body + 14, 2) != 16) {
                return false;
            }
            channels = static_cast<int>(GetLe(bytes, body + 2, 2));
            rate = static_cast<int>(GetLe(bytes, body + 4, 4));
            format = channels >= 1 && channels <= 2 && rate >= 8000 && rate <= 48000;
            if (!format) {
                return false;
            }
        } else if (bytes.compare(at, 4, "data") == 0 && format) {
            data = bytes.substr(body, available & ~static_cast<size_t>(2 * channels - 1));
            return !data.empty();
        }
        at = body + available + (available & 1);
    }
    return false;
}

// A quiet 440 Hz tone: what a microphone in a silent room hears.
std::string QuietTone(size_t samples) {
    std::string data;
    data.reserve(samples * 2);
    for (size_t i = 0; i < samples; ++i) {
        int value =
            static_cast<int>(400.0 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / kToneRate));
        PutLe(data, static_cast<uint16_t>(static_cast<int16_t>(value)), 2);
    }
    return data;
}

}  // namespace

bool CMicRecording::Start(const std::filesystem::path& target, const std::string& source, uint64_t nowMs) {
    m_file.open(target, std::ios::binary | std::ios::trunc);
    if (!m_file) {
        m_file.close();
        m_file.clear();
        return false;
    }
    m_startMs = nowMs;
    m_source = source;
    std::string header = WaveHeader(kToneRate, 1, 0);
    m_file.write(header.data(), header.size());
    m_file.flush();
    return true;
}

bool CMicRecording::Finish(uint64_t nowMs) {
    if (!m_file.is_open()) {
        return true;
    }
    uint64_t elapsed = std::min(nowMs - m_startMs, kMaxRecordingMs);
    int rate = kToneRate, channels = 1;
    std::string source;
    std::string data;
    bool usable = true;
    if (!m_source.empty() && !ReadPcmWave(m_source, rate, channels, source)) {
        usable = false;
        rate = kToneRate;
        channels = 1;
    }
    size_t frameBytes = 2 * static_cast<size_t>(channels);
    size_t wanted = static_cast<size_t>(rate * elapsed / 1000) * frameBytes;
    if (source.empty()) {
        data = QuietTone(wanted / 2);
    } else {
        // The microphone's file, again and again for as long as it ran.
        data.reserve(wanted);
        while (data.size() < wanted) {
            data.append(source, 0, std::min(source.size(), wanted - data.size()));
        }
    }
    m_file.seekp(0);
    std::string header = WaveHeader(rate, channels, static_cast<uint32_t>(data.size()));
    m_file.write(header.data(), header.size());
    m_file.write(data.data(), data.size());
    m_file.close();
    m_file.clear();
    return usable;
}

}  // namespace KesAgora
