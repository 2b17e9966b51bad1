/*
 * Runs CIniHelper and the private profile functions against a real file and checks both the values
 * handed back and the exact bytes left on disk. Tests either let a write create the profile or lay
 * down raw bytes first, then read through the API and compare. The later tests cover what can go
 * wrong around the file: a folder in its place, several threads writing at once, and leftovers of
 * a write that was killed.
 */
#include "CIniHelper.h"

#include <PrivateProfile.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "CTempFolder.h"

namespace {

namespace fs = std::filesystem;

class IniHelperTest : public testing::Test {
protected:
    // Only names the path. The profile does not exist until a test writes it, and the tests for
    // missing files and refused writes depend on that.
    void SetUp() override { m_file = (m_dir / "settings.ini").wstring(); }

    // Binary mode keeps \r\n and invalid UTF-8 exactly as given. An existing file is replaced as a
    // whole.
    void WriteRaw(const std::string& bytes) {
        std::ofstream out(fs::path(m_file), std::ios::binary);
        out << bytes;
    }
    // A file that cannot be opened gives an empty string, not an error.
    std::string ReadRaw() const {
        std::ifstream in(fs::path(m_file), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // Must stay declared before m_dir, which is a reference bound to this object's path; members
    // are initialised in declaration order.
    kestest::CTempFolder m_folder{"kes-ini"};
    const fs::path& m_dir = m_folder.Path();
    std::wstring m_file;
};

TEST_F(IniHelperTest, MissingFileReadsAsEmpty) {
    // The preset text shows that a failed read leaves the output argument alone.
    std::wstring value = L"untouched";
    EXPECT_FALSE(CIniHelper::GetString(m_file, L"key", value, L"Main"));
    EXPECT_EQ(value, L"untouched");
    EXPECT_EQ(CIniHelper::GetInt(m_file, L"key", L"Main"), 0);
    // Reading must not create the profile as a side effect.
    EXPECT_FALSE(fs::exists(fs::path(m_file)));
}

TEST_F(IniHelperTest, WriteCreatesFileSectionAndKeyAndReadsBack) {
    EXPECT_TRUE(CIniHelper::WriteString(m_file, L"LessionId", L"1001", L"Teacher"));
    EXPECT_TRUE(CIniHelper::WriteString(m_file, L"ID", L"7", L"Teacher"));
    EXPECT_TRUE(CIniHelper::WriteString(m_file, L"name", L"\u4E2D\u6587", L"Other"));
    // A new file gets plain \n line ends, a blank line between sections and UTF-8 text: the two
    // characters of the name become six bytes.
    EXPECT_EQ(ReadRaw(), "[Teacher]\nLessionId=1001\nID=7\n\n[Other]\nname=\xE4\xB8\xAD\xE6\x96\x87\n");

    std::wstring value;
    EXPECT_TRUE(CIniHelper::GetString(m_file, L"LessionId", value, L"Teacher"));
    EXPECT_EQ(value, L"1001");
    EXPECT_EQ(CIniHelper::GetInt(m_file, L"ID", L"Teacher"), 7);
    EXPECT_TRUE(CIniHelper::GetString(m_file, L"name", value, L"Other"));
    EXPECT_EQ(value, L"\u4E2D\u6587");

    // Overwriting changes the one line in place.
    EXPECT_TRUE(CIniHelper::WriteString(m_file, L"lessionid", L"1002", L"TEACHER"));
    // Section and key are matched without regard to case, yet the spelling already in the file
    // stays: writing lessionid under TEACHER changes only 1001 to 1002.
    EXPECT_EQ(ReadRaw(), "[Teacher]\nLessionId=1002\nID=7\n\n[Other]\nname=\xE4\xB8\xAD\xE6\x96\x87\n");
}

TEST_F(IniHelperTest, ReadsWindowsStyleFiles) {
    // The byte order mark, the blanks inside the brackets and the blanks around keys and values
    // must all be dropped on reading, while quotes protect the blanks inside them.
    WriteRaw(
        "\xEF\xBB\xBF; comment line\r\n"
        "[ Main ]\r\n"
        "  Spaced Key  =   spaced value   \r\n"
        "Empty=\r\n"
        "Quoted=\"  kept inside  \"\r\n"
        "Number = 42\r\n"
        "Hex=0x1F\r\n"
        "Negative=-7\r\n"
        "Lead=12abc\r\n"
        "Word=abc\r\n"
        "[Second]\r\n"
        "Key=second\r\n");
    std::wstring value;
    EXPECT_TRUE(CIniHelper::GetString(m_file, L"spaced key", value, L"MAIN"));
    EXPECT_EQ(value, L"spaced value");
    // A key with nothing after the equals sign counts as found and clears the output, unlike a
    // missing key. The preset x makes that visible.
    value = L"x";
    EXPECT_TRUE(CIniHelper::GetString(m_file, L"Empty", value, L"Main"));
    EXPECT_EQ(value, L"");
    EXPECT_TRUE(CIniHelper::GetString(m_file, L"Quoted", value, L"Main"));
    EXPECT_EQ(value, L"  kept inside  ");
    EXPECT_FALSE(CIniHelper::GetString(m_file, L"Key", value, L"Main"));  // belongs to [Second]
    EXPECT_TRUE(CIniHelper::GetString(m_file, L"key", value, L"second"));
    EXPECT_EQ(value, L"second");

    struct Case {
        const wchar_t* key;
        int value;
    };
    // The number is read from the front and stops at the first character that does not fit: 0x1F
    // gives 1*16+15 = 31 and 12abc gives 12. Text without a leading number gives 0, the same as a
    // missing key.
    for (const Case& c : std::vector<Case>{{L"Number", 42},
                                           {L"Hex", 31},
                                           {L"Negative", -7},
                                           {L"Lead", 12},
                                           {L"Word", 0},
                                           {L"Missing", 0}}) {
        EXPECT_EQ(CIniHelper::GetInt(m_file, c.key, L"Main"), c.value) << c.key;
    }

    // A write keeps the file's line ends and every other line.
    EXPECT_TRUE(CIniHelper::WriteString(m_file, L"Added", L"1", L"Main"));
    std::string raw = ReadRaw();
    // The new key goes after the last line of its own section; placed at the end of the file it
    // would belong to [Second].
    EXPECT_NE(raw.find("Word=abc\r\nAdded=1\r\n[Second]\r\n"), std::string::npos) << raw;
    EXPECT_NE(raw.find("; comment line\r\n"), std::string::npos);
}

TEST_F(IniHelperTest, LongValuesAreReadAgainWithTheLargeBuffer) {
    // Each round overwrites the same key with a longer value. 4095 characters is the longest that
    // still comes back whole.
    for (size_t length : {504u, 505u, 511u, 512u, 3000u, 4095u}) {
        std::wstring text(length, L'v');
        ASSERT_TRUE(CIniHelper::WriteString(m_file, L"long", text, L"Main"));
        std::wstring value;
        EXPECT_TRUE(CIniHelper::GetString(m_file, L"long", value, L"Main"));
        EXPECT_EQ(value, text) << length;
    }
    // Beyond the large buffer the value is cut to what fits.
    ASSERT_TRUE(CIniHelper::WriteString(m_file, L"long", std::wstring(5000, L'v'), L"Main"));
    std::wstring value;
    // The read still returns true for the cut value, so the return value does not tell a caller
    // that 905 of the 5000 characters are absent.
    EXPECT_TRUE(CIniHelper::GetString(m_file, L"long", value, L"Main"));
    EXPECT_EQ(value, std::wstring(4095, L'v'));
}

TEST_F(IniHelperTest, MalformedLinesAreSkippedNotFatal) {
    std::string garbage;
    // Every byte value except zero. The run holds \n and \r itself, so it spreads over more than
    // one line.
    for (int i = 1; i < 256; ++i) {
        garbage += static_cast<char>(i);
    }
    // The two zero bytes need an explicit length, since a plain literal would end at the first of
    // them. [Main] appears twice, and Good is in the first one.
    WriteRaw(std::string("no equals sign\n[unclosed\n=no key\n\xFF\xFE\x80\n") + garbage + "\n" +
             std::string("\0\0", 2) + "\n[Main]\nGood=yes\nbroken line\n[]\n[Main]\nLater=dup\n");
    std::wstring value;
    EXPECT_TRUE(CIniHelper::GetString(m_file, L"Good", value, L"Main"));
    EXPECT_EQ(value, L"yes");
    EXPECT_FALSE(CIniHelper::GetString(m_file, L"no equals sign", value, L"Main"));
    EXPECT_TRUE(CIniHelper::WriteString(m_file, L"Good", L"still", L"Main"));
    EXPECT_TRUE(CIniHelper::GetString(m_file, L"Good", value, L"Main"));
    EXPECT_EQ(value, L"still");
    // Lines the write did not touch stay byte for byte, invalid UTF-8 included.
    EXPECT_NE(ReadRaw().find("no equals sign\n[unclosed\n=no key\n\xFF\xFE\x80\n" + garbage + "\n"),
              std::string::npos);
}

TEST_F(IniHelperTest, LineBreaksCannotForgeKeysOrSections) {
    // Written as it stands, this value would become three lines and add a role key under [Admin].
    // The write is refused instead of being cleaned up.
    EXPECT_FALSE(CIniHelper::WriteString(m_file, L"key", L"1\n[Admin]\nrole=teacher", L"Main"));
    EXPECT_FALSE(CIniHelper::WriteString(m_file, L"key\r\nrole", L"teacher", L"Main"));
    // The line would be a=b=c, which splits at the first equals sign into key a with value b=c.
    EXPECT_FALSE(CIniHelper::WriteString(m_file, L"a=b", L"c", L"Main"));
    EXPECT_FALSE(CIniHelper::WriteString(m_file, L"key", L"v", L"Main]\n[Admin"));
    // Keys that would read back as a section header or a comment.
    EXPECT_FALSE(CIniHelper::WriteString(m_file, L"[Admin]", L"x", L"Main"));
    // Blanks before a key are dropped on reading, so the leading space would not keep this line
    // from being a comment.
    EXPECT_FALSE(CIniHelper::WriteString(m_file, L" ;key", L"x", L"Main"));
    // A refused write must leave no trace, not even an empty profile.
    EXPECT_FALSE(fs::exists(fs::path(m_file)));
    // Nor into a folder that does not exist.
    EXPECT_FALSE(CIniHelper::WriteString((m_dir / "missing" / "x.ini").wstring(), L"k", L"v", L"S"));
}

TEST_F(IniHelperTest, ProfileBuffersTruncateAndList) {
    WriteRaw("[A]\nk1=abcdef\nk2=x\n[B]\n");
    wchar_t buffer[16];
    // The size counts the terminator and the result does not: a buffer of 4 holds abc plus the
    // terminator and returns 3.
    EXPECT_EQ(GetPrivateProfileStringW(L"A", L"k1", L"", buffer, 4, m_file.c_str()), 3u);
    EXPECT_STREQ(buffer, L"abc");
    // Trailing blanks are cut from the default too, so six characters come back as four.
    EXPECT_EQ(GetPrivateProfileStringW(L"A", L"none", L"dflt  ", buffer, 16, m_file.c_str()), 4u);
    EXPECT_STREQ(buffer, L"dflt");
    // A null default acts as an empty one.
    EXPECT_EQ(GetPrivateProfileStringW(L"A", L"none", nullptr, buffer, 16, m_file.c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileStringW(L"A", L"k1", L"", buffer, 0, m_file.c_str()), 0u);

    // A null key lists the key names, each ended by a zero, with one more zero closing the list.
    // The result leaves out the last two zeros: 2 + 1 + 2 = 5.
    EXPECT_EQ(GetPrivateProfileStringW(L"A", nullptr, L"", buffer, 16, m_file.c_str()), 5u);
    EXPECT_EQ(std::wstring(buffer, 7), std::wstring(L"k1\0k2\0\0", 7));
    EXPECT_EQ(GetPrivateProfileStringW(nullptr, nullptr, L"", buffer, 16, m_file.c_str()), 3u);
    EXPECT_EQ(std::wstring(buffer, 5), std::wstring(L"A\0B\0\0", 5));
    // A list that does not fit is cut so that both closing zeros still have room, which makes the
    // result the size less two: 4 - 2 = 2.
    EXPECT_EQ(GetPrivateProfileStringW(L"A", nullptr, L"", buffer, 4, m_file.c_str()), 2u);
    EXPECT_EQ(std::wstring(buffer, 4), std::wstring(L"k1\0\0", 4));

    // A null value removes the key, a null key the section.
    EXPECT_TRUE(WritePrivateProfileStringW(L"A", L"k1", nullptr, m_file.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringW(L"B", nullptr, nullptr, m_file.c_str()));
    EXPECT_EQ(ReadRaw(), "[A]\nk2=x\n");
    EXPECT_EQ(GetPrivateProfileIntW(L"A", L"none", 9, m_file.c_str()), 9u);
}

// As on Windows: a folder where the profile should be reads as the default
// and takes no write; nothing throws out of the C-style functions.
TEST_F(IniHelperTest, AFolderInPlaceOfTheFileReadsTheDefaultAndTakesNoWrite) {
    fs::create_directories(fs::path(m_file));
    wchar_t buffer[16] = L"untouched";
    EXPECT_EQ(GetPrivateProfileStringW(L"A", L"k", L"dflt  ", buffer, 16, m_file.c_str()), 4u);
    EXPECT_STREQ(buffer, L"dflt");
    // The default is cut to the buffer like a stored value: size 5 leaves room for four
    // characters.
    EXPECT_EQ(GetPrivateProfileStringW(L"A", L"k", L"long default", buffer, 5, m_file.c_str()), 4u);
    EXPECT_STREQ(buffer, L"long");
    // Listing does not fall back to the default. It gives an empty list, so the text from the call
    // before must be gone from the buffer.
    EXPECT_EQ(GetPrivateProfileStringW(L"A", nullptr, L"dflt", buffer, 16, m_file.c_str()), 0u);
    EXPECT_EQ(buffer[0], L'\0');
    EXPECT_EQ(GetPrivateProfileStringW(nullptr, nullptr, L"dflt", buffer, 16, m_file.c_str()), 0u);
    EXPECT_EQ(buffer[0], L'\0');
    EXPECT_EQ(GetPrivateProfileIntW(L"A", L"k", 9, m_file.c_str()), 9u);

    EXPECT_FALSE(WritePrivateProfileStringW(L"A", L"k", L"v", m_file.c_str()));
    // Removals fail as well, although there is no key or section to remove.
    EXPECT_FALSE(WritePrivateProfileStringW(L"A", L"k", nullptr, m_file.c_str()));
    EXPECT_FALSE(WritePrivateProfileStringW(L"A", nullptr, nullptr, m_file.c_str()));
    std::wstring value = L"untouched";
    EXPECT_FALSE(CIniHelper::GetString(m_file, L"k", value, L"A"));
    EXPECT_FALSE(CIniHelper::WriteString(m_file, L"k", L"v", L"A"));
    EXPECT_TRUE(fs::is_directory(fs::path(m_file)));
    // The failed writes must not have put any file inside the folder either.
    EXPECT_TRUE(fs::is_empty(fs::path(m_file)));
}

TEST_F(IniHelperTest, ConcurrentWritersLoseNoKey) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The loop counter is captured by value, because it moves on while the thread runs. The
        // threads only read m_file, so sharing it needs no lock.
        threads.emplace_back([this, t] {
            for (int i = 0; i < 25; ++i) {
                std::wstring key = L"k" + std::to_wstring(t) + L"_" + std::to_wstring(i);
                // All 100 keys go into one section of one file. Two writers starting from the same
                // old content would each save it without the other's key, so writes have to take
                // turns.
                CIniHelper::WriteString(m_file, key, std::to_wstring(i), L"Main");
            }
        });
    }
    // Reading starts only after every writer has finished.
    for (auto& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 25; ++i) {
            std::wstring key = L"k" + std::to_wstring(t) + L"_" + std::to_wstring(i);
            EXPECT_EQ(CIniHelper::GetInt(m_file, key, L"Main"), i);
        }
    }
}

// A write killed before its rename leaves its new file beside the profile;
// the next write of that profile removes it. A file of that name pattern
// that a writer still holds open (locked) is a write under way and stays,
// and so do names of any other pattern.
TEST_F(IniHelperTest, AWriteRemovesTheNewFilesOfAKilledWrite) {
    WriteRaw("[Main]\nkey=1\n");
    const std::string target = fs::path(m_file).string();
    // The pattern is the profile's path, a dot, twelve lowercase hex digits and .new. The content
    // is cut short, as a killed write would leave it.
    const std::vector<std::string> stale = {target + ".0123456789ab.new", target + ".ffffffffffff.new"};
    // Each name misses the pattern in one way: capital digits, eleven digits, something after
    // .new, another form altogether, and another profile's name.
    const std::vector<std::string> kept = {target + ".0123456789AB.new", target + ".0123456789a.new",
                                           target + ".0123456789ab.new.old", target + ".Ab12Cd",
                                           (m_dir / "other.ini.0123456789ab.new").string()};
    for (const std::string& path : stale) {
        std::ofstream(path) << "[Main]\nkey=half";
    }
    for (const std::string& path : kept) {
        std::ofstream(path) << "not ours to remove";
    }
    // This name does match the pattern, so only the lock keeps it from being removed.
    const std::string busy = target + ".aaaaaaaaaaaa.new";
    int held = open(busy.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(held, 0);
    // flock belongs to the open file, not the process, so this lock also holds against another
    // open of the same file within the test's own process.
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    EXPECT_TRUE(CIniHelper::WriteString(m_file, L"key", L"2", L"Main"));
    EXPECT_EQ(CIniHelper::GetInt(m_file, L"key", L"Main"), 2);
    for (const std::string& path : stale) {
        EXPECT_FALSE(fs::exists(path)) << path;
    }
    for (const std::string& path : kept) {
        EXPECT_TRUE(fs::exists(path)) << path;
    }
    // Checked before the close below, which gives up the lock.
    EXPECT_TRUE(fs::exists(busy));
    close(held);
    // The write itself leaves no new file of its own: the profile, its four
    // look-alikes and the busy one.
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(m_dir)) {
        // Counts names that begin with settings.ini, so the look-alike of other.ini stays out of
        // the sum: 1 + 4 + 1 = 6.
        files += entry.path().filename().string().rfind("settings.ini", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(files, 6u);
}

}  // namespace
