// Files of the tests: whole-file reads and writes, the wide form of a test
// path as the code under test takes it, and the fixture programs that the
// build puts next to a test (a test that uses FixturePath defines
// KES_FIXTURE_DIR, the folder they are in).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "KesWideText.h"

namespace kestest {

inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A /proc file whole, "" when it cannot be read (a stream would throw when
// the process ends between the open and the read).
inline std::string ReadProcFile(const std::string& path) {
    std::string text;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return text;
    }
    char chunk[4096];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof(chunk))) > 0) {
        text.append(chunk, static_cast<size_t>(got));
    }
    close(fd);
    return text;
}

inline void WriteAll(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::wstring WidePath(const std::filesystem::path& path) {
    return KesWin32::Utf8ToWide(path.string());
}

#ifdef KES_FIXTURE_DIR
// A fixture program of the tests, from the folder the build put it in.
inline std::string FixturePath(const char* name) {
    return std::string(KES_FIXTURE_DIR) + "/" + name;
}
#endif

}  // namespace kestest
