// Helpers of the speech tests: running the reference tools, reading and
// writing whole files, and building WAV files by hand.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CChildProcess.h"

namespace speechtest {

inline std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Runs a shell command of the test (fixed text and temporary paths only)
// through the one child-process runner; true on exit status 0.
inline bool RunCommand(const std::string& command) {
    kestest::CChildProcess child;
    if (!child.Start("/bin/sh", {"-c", command + " 2>/dev/null"})) {
        return false;
    }
    child.ReadAll();
    return child.Finish() == 0;
}

// The standard output of a command as bytes.
inline std::vector<uint8_t> Output(const std::string& command) {
    kestest::CChildProcess child;
    if (!child.Start("/bin/sh", {"-c", command + " 2>/dev/null"})) {
        return {};
    }
    std::string bytes = child.ReadAll();
    child.Finish();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

template <typename T>
std::vector<T> AsSamples(const std::vector<uint8_t>& bytes) {
    std::vector<T> samples(bytes.size() / sizeof(T));
    if (!samples.empty()) {
        memcpy(samples.data(), bytes.data(), samples.size() * sizeof(T));
    }
    return samples;
}

inline void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v);
    Put16(out, v >> 16);
}
inline void Put64(std::vector<uint8_t>& out, uint64_t v) {
    Put32(out, static_cast<uint32_t>(v));
    Put32(out, static_cast<uint32_t>(v >> 32));
}
inline void PutText(std::vector<uint8_t>& out, const char* text) {
    // Byte by byte: GCC 12's optimiser warns, wrongly, of an overflow when a
    // range is inserted into a vector that may be empty.
    for (const char* c = text; *c != '\0'; ++c) {
        out.push_back(static_cast<uint8_t>(*c));
    }
}

// The 16 payload bytes of a plain "fmt " chunk.
inline std::vector<uint8_t> FmtPayload(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t blockAlign,
                                       uint16_t bits) {
    std::vector<uint8_t> p;
    Put16(p, tag);
    Put16(p, channels);
    Put32(p, rate);
    Put32(p, rate * blockAlign);
    Put16(p, blockAlign);
    Put16(p, bits);
    return p;
}

// A RIFF chunk with its pad byte.
inline void PutChunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& payload) {
    PutText(out, id);
    Put32(out, static_cast<uint32_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    if (payload.size() % 2 != 0) {
        out.push_back(0);
    }
}

// "RIFF" size "WAVE" then the chunks given as already encoded bytes.
inline std::vector<uint8_t> Riff(const std::vector<uint8_t>& chunks) {
    std::vector<uint8_t> out;
    PutText(out, "RIFF");
    Put32(out, static_cast<uint32_t>(chunks.size() + 4));
    PutText(out, "WAVE");
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}

// A plain RIFF file: fmt then data.
inline std::vector<uint8_t> SimpleWav(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t blockAlign,
                                      uint16_t bits, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> chunks;
    PutChunk(chunks, "fmt ", FmtPayload(tag, channels, rate, blockAlign, bits));
    PutChunk(chunks, "data", data);
    return Riff(chunks);
}

inline std::vector<uint8_t> S16Bytes(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out;
    for (int16_t s : samples) {
        Put16(out, static_cast<uint16_t>(s));
    }
    return out;
}

}  // namespace speechtest
