#include "CCaptureSink.h"
#include "Loglane.h"

#include <gtest/gtest.h>

#include <fstream>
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
