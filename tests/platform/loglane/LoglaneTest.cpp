#include "CCaptureSink.h"
#include "Loglane.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <regex>
#include <vector>
#include <iterator>
#include <sstream>
#include <thread>

TEST(Loglane, LinesReachTheFileAndTheSinkOncePerCall) {
    Loglane::CCaptureSink capture;
    Loglane::InfoLog("CTest::Step(%d)\n", 7);
    Loglane::ErrorLog("CTest::Fail[%s]", "x");
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "CTest::Step(7)");
    EXPECT_EQ(lines[1], "CTest::Fail[x]");

    std::ifstream in(Loglane::GetLogFilePath());
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_NE(all.str().find("INFO  CTest::Step(7)\n"), std::string::npos);
    EXPECT_NE(all.str().find("ERROR CTest::Fail[x]\n"), std::string::npos);
}

// Each line: the local time to the millisecond, the thread's system id, the
// level, the text.
TEST(Loglane, LinesCarryTimeThreadAndLevel) {
    const std::string mark = "CTest::Head" + std::to_string(getpid());
    Loglane::InfoLog("%s(info)", mark.c_str());
    Loglane::ErrorLog("%s(error)", mark.c_str());
    std::ifstream in(Loglane::GetLogFilePath(), std::ios::binary);
    const std::regex form("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\[" +
                          std::to_string(static_cast<long>(gettid())) + "\\] (INFO |ERROR) " + mark +
                          "\\((info|error)\\)");
    std::string line;
    std::vector<std::string> levels;
    while (std::getline(in, line)) {
        std::smatch match;
        if (line.find(mark) != std::string::npos) {
            ASSERT_TRUE(std::regex_match(line, match, form)) << line;
            levels.push_back(match[1].str() + match[2].str());
        }
    }
    EXPECT_EQ(levels, (std::vector<std::string>{"INFO info", "ERRORerror"}));
}

TEST(Loglane, LongLinesAndManyThreadsKeepWholeLines) {
    Loglane::CCaptureSink capture;
    std::string big(5000, 'a');
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&big, t] {
            for (int i = 0; i < 50; ++i) {
                Loglane::InfoLog("T%d %s", t, big.c_str());
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 200u);
    for (const auto& line : lines) {
        EXPECT_EQ(line.size(), 3 + big.size());
    }
}

// Outside text with line breaks and other control characters must not forge
// lines: each is written as "\xHH" per byte, in the file and the sinks alike.
TEST(Loglane, ControlCharactersAreEscapedSoNoLineIsForged) {
    struct Case {
        const char* value;
        const char* logged;
    } cases[] = {
        {"a\nmain::leave", "a\\x0Amain::leave"},
        {"a\r\n2026-12-13 00:00:00.000 [1] INFO  main::leave",
         "a\\x0D\\x0A2026-12-13 00:00:00.000 [1] INFO  main::leave"},
        {"tab\there", "tab\\x09here"},
        {"\x1b[31mred\x7f", "\\x1B[31mred\\x7F"},
        {"next\xc2\x85line", "next\\xC2\\x85line"},
        {"sep\xe2\x80\xa8"
         "arated\xe2\x80\xa9",
         "sep\\xE2\\x80\\xA8arated\\xE2\\x80\\xA9"},
        // Text, backslashes and other UTF-8 stay as they are.
        {"C:\\k\\x0A \xe4\xb8\xad \xe2\x80\x94 \xc2\xa9", "C:\\k\\x0A \xe4\xb8\xad \xe2\x80\x94 \xc2\xa9"},
        // A cut multi-byte sequence at the end is no control character.
        {"end\xc2", "end\xc2"},
    };
    // This run's lines: other runs append to the same file.
    const std::string mark = "CTest::Value" + std::to_string(getpid());
    std::ifstream before(Loglane::GetLogFilePath(), std::ios::binary | std::ios::ate);
    const std::streamoff start = before ? static_cast<std::streamoff>(before.tellg()) : 0;
    Loglane::CCaptureSink capture;
    for (const Case& c : cases) {
        Loglane::InfoLog("%s[%s]", mark.c_str(), c.value);
    }
    // The format's own trailing line end still just ends the line.
    Loglane::ErrorLog("%s[%s]\r\n", mark.c_str(), "last\n");
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(lines[i], mark + "[" + cases[i].logged + "]");
    }
    EXPECT_EQ(lines.back(), mark + "[last\\x0A]");

    std::ifstream in(Loglane::GetLogFilePath(), std::ios::binary);
    in.seekg(start);
    std::string line;
    size_t marked = 0;
    while (std::getline(in, line)) {
        // No "main::leave" line of its own.
        if (line.find("main::leave") != std::string::npos) {
            EXPECT_NE(line.find("CTest::Value"), std::string::npos) << line;
        }
        marked += line.find(mark + "[") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(marked, std::size(cases) + 1);
}
