// libFuzzer target of the WAV reader: any bytes, read as a file, are either
// refused or decoded, never read out of bounds.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "WavReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int fd = memfd_create("wav", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
        return 0;
    }
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    std::wstring wide(path.begin(), path.end());
    unsigned rate = 0, channels = 0;
    uint64_t total = 0;
    int16_t* samples = ReadWaveFileS16(wide.c_str(), &rate, &channels, &total);
    if (samples != nullptr) {
        // Touch every sample so that a short buffer shows.
        int64_t sum = 0;
        for (uint64_t i = 0; i < total; ++i) {
            sum += samples[i];
        }
        free(samples);
        return sum == 1 ? 0 : 0;
    }
    return 0;
}
