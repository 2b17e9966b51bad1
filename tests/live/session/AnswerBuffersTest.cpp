#include "CAnswerBuffers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

TEST(AnswerBuffers, ATextIsHandedOutOnceWithEveryByte) {
    CAnswerBuffers answers;
    intptr_t value = answers.Make();
    const char bytes[] = {'{', '\0', '}'};
    CAnswerBuffers::Append(value, bytes, 3);
    CAnswerBuffers::Append(value, nullptr, 5);
    CAnswerBuffers::Append(value, "x", 0);
    CAnswerBuffers::Append(value, "x", -1);
    std::unique_ptr<std::string> text = answers.Take(value);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(*text, std::string(bytes, 3));
    // Reported again, or dropped after its end: nothing is held any more.
    EXPECT_EQ(answers.Take(value), nullptr);
    answers.Free(value);
    EXPECT_EQ(answers.Take(0), nullptr);
    // A text the pool dropped is freed; one still in flight goes with the
    // client.
    answers.Free(answers.Make());
    answers.Make();
}

TEST(AnswerBuffers, OfTwoThreadsTakingTheSameTextOneGetsIt) {
    CAnswerBuffers answers;
    for (int round = 0; round < 200; ++round) {
        intptr_t value = answers.Make();
        std::atomic<int> taken{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 2; ++i) {
            threads.emplace_back([&] { taken += answers.Take(value) != nullptr ? 1 : 0; });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        ASSERT_EQ(taken.load(), 1);
    }
}
