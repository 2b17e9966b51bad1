/*
 * Checks that a joined command line splits back into the same arguments, that a file's version is
 * read from a text marker in its bytes, and that the drag-full-windows setting can be switched and
 * read back. The command line cases go through Split, which wraps CommandLineToArgvW and checks
 * its result array. The version cases write small files into a temporary folder and pass each
 * through the size query, the block read and the value query in that order. The last test changes
 * a setting and has to put it back for whatever runs after it.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CTempFolder.h"
#include "KesWideText.h"

namespace {

// Copies the arguments out before the array is freed. The array must end in a null entry after the
// last argument, and LocalFree gives null on success. Both checks also hold when splitting failed:
// the first one skips a null array, and LocalFree of null returns null.
std::vector<std::wstring> Split(const wchar_t* line) {
    int count = -1;
    LPWSTR* arguments = CommandLineToArgvW(line, &count);
    std::vector<std::wstring> out;
    for (int i = 0; arguments != nullptr && i < count; ++i) {
        out.push_back(arguments[i]);
    }
    EXPECT_EQ(arguments == nullptr ? nullptr : arguments[count], nullptr);
    EXPECT_EQ(LocalFree(arguments), nullptr);
    return out;
}

}  // namespace

TEST(CommandLine, QuotedArgumentsComeBackUnchanged) {
    const std::vector<std::wstring> arguments = {
        L"/opt/k/Kestrin",
        L"",
        L"a b",
        L"tab\there",
        L"quote\"in",
        L"trailing\\",
        L"C:\\dir with\\",
        L"\\\\\"x",
        L"kestrinstudent://lessionName=a%20b&token=t",
        L"--stop",
        L"\u4f60\u597d",
    };
    // Backslashes matter only in front of a quote: the argument \\"x needs five of them before its
    // quote, two for each real one and one to escape the quote. In the argument with a space that
    // ends in a backslash, that last one must be doubled, or it would escape the closing quote.
    std::wstring line = KesWin32::JoinCommandLine(arguments);
    EXPECT_EQ(Split(line.c_str()), arguments);

    // The process's own line gives back the arguments it was started with.
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::wstring> own;
    // Each argument in the file ends with a NUL, an empty one too. For "a\0b\0" the ends are found
    // at 1 and 3, `start` moves to 2 and then 4, and 4 is the size, so the loop stops.
    for (size_t start = 0; start < bytes.size();) {
        size_t end = bytes.find('\0', start);
        own.push_back(KesWin32::Utf8ToWide(bytes.substr(start, end - start)));
        start = end + 1;
    }
    EXPECT_EQ(Split(GetCommandLineW()), own);
    // This compares pointers, not texts: both calls must return the same buffer.
    EXPECT_EQ(GetCommandLineW(), GetCommandLineW());

    // An empty line names the program only.
    std::vector<std::wstring> empty = Split(L"");
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_FALSE(empty[0].empty());
    EXPECT_EQ(CommandLineToArgvW(L"x", nullptr), nullptr);
}

TEST(CommandLine, FileVersionFromTheNote) {
    kestest::CTempFolder folder("kes-version");
    struct Case {
        std::string content;
        DWORD ms;  // 0: no version
        DWORD ls;
    } cases[] = {
        {std::string("head\0KESVERSION", 15) + "NOTE:1.2.3.4" + std::string(1, '\0') + "tail", 0x00010002,
         0x00030004},
        {std::string("KESVERSIONNOTE:65535.0.7.65535") + std::string(1, '\0'), 0xFFFF0000, 0x0007FFFF},
        {"no note here", 0, 0},
        {std::string("KESVERSIONNOTE:1.2.3") + std::string(1, '\0'), 0, 0},
        {std::string("KESVERSIONNOTE:1.2.3.70000") + std::string(1, '\0'), 0, 0},
        {std::string("KESVERSIONNOTE:1.2.3.4x") + std::string(1, '\0'), 0, 0},
        {"KESVERSIONNOTE:1.2.3.4", 0, 0},  // no end
    };
    int index = 0;
    for (const Case& c : cases) {
        std::string path = (folder.Path() / ("f" + std::to_string(index++))).string();
        // The temporary stream is closed at the end of this statement, so the content is on disk
        // before the version calls open the file.
        std::ofstream(path, std::ios::binary) << c.content;
        std::wstring wide = KesWin32::Utf8ToWide(path);
        // Starts at a non-zero value to show that the call sets it to 0, with or without a version
        // in the file.
        DWORD handle = 7;
        DWORD size = GetFileVersionInfoSizeW(wide.c_str(), &handle);
        EXPECT_EQ(handle, 0u);
        if (c.ms == 0) {
            EXPECT_EQ(size, 0u) << path;
            continue;
        }
        ASSERT_GE(size, sizeof(VS_FIXEDFILEINFO));
        std::vector<unsigned char> block(size);
        ASSERT_TRUE(GetFileVersionInfoW(wide.c_str(), 0, size, block.data()));
        VS_FIXEDFILEINFO* info = nullptr;
        UINT length = 0;
        // `info` points into `block`, so it can be read only as long as the vector lives.
        ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<LPVOID*>(&info), &length));
        EXPECT_EQ(length, sizeof(VS_FIXEDFILEINFO));
        EXPECT_EQ(info->dwFileVersionMS, c.ms);
        EXPECT_EQ(info->dwFileVersionLS, c.ls);
        EXPECT_FALSE(
            VerQueryValueW(block.data(), L"\\StringFileInfo", reinterpret_cast<LPVOID*>(&info), &length));
    }
    EXPECT_EQ(GetFileVersionInfoSizeW(L"/no/such/file", nullptr), 0u);
}

TEST(CommandLine, DragFullWindowsBelongsToTheProcess) {
    BOOL drag = FALSE;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETDRAGFULLWINDOWS, 0, &drag, 0));
    EXPECT_TRUE(drag);
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETDRAGFULLWINDOWS, 0, nullptr, SPIF_UPDATEINIFILE));
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETDRAGFULLWINDOWS, 0, &drag, 0));
    EXPECT_FALSE(drag);
    // Puts the setting back on, since later tests in this process would otherwise see it off.
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETDRAGFULLWINDOWS, 1, nullptr, SPIF_UPDATEINIFILE));
}
