// A recording of the microphone into a 16-bit PCM WAV file: the file is held
// open while the recording runs; when it stops, the microphone's own WAV
// (again and again) or a quiet tone fills it for as long as it ran, and the
// header gets its sizes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace KesAgora {

class CMicRecording {
public:
    // `source`: the microphone's WAV file, empty for a tone. False when the
    // target cannot be written.
    bool Start(const std::filesystem::path& target, const std::string& source, uint64_t nowMs);
    // Writes what was heard and closes the file. False when the source was
    // no 16-bit PCM WAV (a tone was written instead).
    bool Finish(uint64_t nowMs);
    bool IsOpen() const { return m_file.is_open(); }

private:
    std::ofstream m_file;
    uint64_t m_startMs = 0;
    std::string m_source;
};

}  // namespace KesAgora
