// The file calls of the base library on real files in a temporary folder.
#include "KesFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

namespace fs = std::filesystem;

namespace {

// Each test gets its own new folder, fills it through Write and passes the paths to KesFile, and
// the folder is removed with its contents afterwards. The tests set up what a caller may meet at a
// path: a file locked by a writer, one just over the size limit, a directory, a pipe or nothing.
// They check the result code and also that a failed read leaves no old bytes in the output string.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kes_base_file_XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so pattern holds the real folder name
        // only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(m_dir, error);
    }
    fs::path Write(const char* name, const std::string& bytes) {
        fs::path path = m_dir / name;
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    fs::path m_dir;
};

TEST_F(FileTest, SharedReadMeetsAnExclusiveWriter) {
    fs::path path = Write("a.wav", "RIFF");
    EXPECT_EQ(KesFile::ProbeSharedRead(path.wstring()), KesFile::ShareOpen::Opened);
    int writer = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // flock locks belong to the open file, not the process, so this one conflicts with KesFile's
    // own opens in the same process. LOCK_NB makes the call fail instead of hang if the probe
    // above left a lock behind.
    ASSERT_EQ(flock(writer, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(KesFile::ProbeSharedRead(path.wstring()), KesFile::ShareOpen::SharingViolation);
    std::string bytes = "stale";
    EXPECT_FALSE(KesFile::ReadExclusive(path.wstring(), &bytes));
    EXPECT_TRUE(bytes.empty());
    // Closing the only descriptor drops the lock, which is why the same read succeeds next.
    close(writer);
    EXPECT_TRUE(KesFile::ReadExclusive(path.wstring(), &bytes));
    EXPECT_EQ(bytes, "RIFF");
    EXPECT_EQ(KesFile::ProbeSharedRead((m_dir / "none").wstring()), KesFile::ShareOpen::NotFound);
}

TEST_F(FileTest, ReadsOnlyRegularFilesWithinTheLimit) {
    fs::path path = Write("config.dat", std::string(32, 'x'));
    std::string bytes;
    EXPECT_EQ(KesFile::ReadRegularFile(path.wstring(), 32, &bytes), KesFile::ReadResult::Ok);
    EXPECT_EQ(bytes.size(), 32u);
    // The limit is inclusive: 32 bytes pass with a limit of 32 and fail with 31. The string still
    // holds the 32 bytes of the read before, so the empty check shows that it was cleared.
    EXPECT_EQ(KesFile::ReadRegularFile(path.wstring(), 31, &bytes), KesFile::ReadResult::TooLarge);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(KesFile::ReadRegularFile(m_dir.wstring(), 32, &bytes), KesFile::ReadResult::NotRegular);
    EXPECT_EQ(KesFile::ReadRegularFile((m_dir / "none").wstring(), 32, &bytes),
              KesFile::ReadResult::NotFound);
    EXPECT_TRUE(KesFile::IsRegularFile(path.wstring()));
    EXPECT_FALSE(KesFile::IsRegularFile(m_dir.wstring()));
    EXPECT_TRUE(KesFile::Remove(path.wstring()));
    EXPECT_FALSE(fs::exists(path));
}

}  // namespace

namespace {

TEST_F(FileTest, APipeIsRefusedWithoutWaitingForAWriter) {
    fs::path fifo = m_dir / "config.dat";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A plain open of a pipe for reading waits for a writer, so the call runs on its own thread,
    // where a hang can be noticed.
    auto read = std::async(std::launch::async, [&] {
        std::string bytes;
        return KesFile::ReadRegularFile(fifo.wstring(), 1024, &bytes);
    });
    if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Opening the write end releases a reader stuck in open, and closing it gives that reader
        // end of file. O_NONBLOCK keeps this open from hanging when no reader is there.
        int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) {
            close(writer);
        }
        read.wait();
        FAIL() << "the read blocked on a pipe";
    }
    EXPECT_EQ(read.get(), KesFile::ReadResult::NotRegular);
}

}  // namespace
