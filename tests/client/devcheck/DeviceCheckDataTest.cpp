/*
 * Checks the device check's shared data object: how network quality samples turn into a grade, how
 * the face flags are set and cleared, and which folder it reports. Both tests work on the one
 * instance from GetInstance, so each begins from ResetForTesting and nothing carries over.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <utility>
#include <vector>

#include "CDeviceCheckData.h"

namespace {

struct GradeCase {
    std::vector<std::pair<int, int>> samples;  // (quality, how many)
    int grade;
};

TEST(DeviceCheckData, NetworkGradeTable) {
    // The scores fit the share of samples with quality 1 to 4, in percent: 1, 1, 3, 6 has three of
    // four, so 75. From 70 the grade is 1, from 40 it is 2, above 0 it is 4, and at 0 it is 5. No
    // samples at all give 0, and 69 pins the edge below 70.
    const GradeCase cases[] = {
        {{}, 0},
        {{{1, 10}}, 1},
        {{{2, 7}, {6, 3}}, 1},          // score 70
        {{{3, 4}, {5, 6}}, 2},          // score 40
        {{{4, 3}, {0, 7}}, 4},          // score 30
        {{{6, 10}}, 5},                 // score 0
        {{{3, 1}, {-1, 99}}, 4},        // score 1
        {{{4, 69}, {5, 31}}, 2},        // score 69
        {{{1, 2}, {3, 1}, {6, 1}}, 1},  // samples 1, 1, 3, 6: score 75
        {{{4, 1}, {5, 3}}, 4},          // samples 4, 5, 5, 5: score 25
    };
    CDeviceCheckData* data = CDeviceCheckData::GetInstance();
    for (const GradeCase& c : cases) {
        data->ResetForTesting();
        int count = 0;
        for (const auto& sample : c.samples) {
            for (int i = 0; i < sample.second; ++i) {
                data->AddNetworkSample(sample.first);
                ++count;
            }
        }
        EXPECT_EQ(data->GetSampleCount(), count);
        EXPECT_EQ(data->GetNetworkGrade(), c.grade) << "case with " << count << " samples";
    }
    data->SetNetworkProbeDone(true);
    // Besides the samples, this also clears the probe-done flag set just before.
    data->ResetNetworkSamples();
    EXPECT_EQ(data->GetSampleCount(), 0);
    EXPECT_EQ(data->GetNetworkGrade(), 0);
    EXPECT_FALSE(data->IsNetworkProbeDone());
}

TEST(DeviceCheckData, FaceFlagsAndFolder) {
    CDeviceCheckData* data = CDeviceCheckData::GetInstance();
    data->ResetForTesting();
    data->SetFaceCheckDone(true);
    data->SetFacePassed(true);
    EXPECT_TRUE(data->IsFaceCheckDone());
    EXPECT_TRUE(data->IsFacePassed());
    data->ResetFaceCheck();
    EXPECT_FALSE(data->IsFaceCheckDone());
    EXPECT_FALSE(data->IsFacePassed());

    // "DeviceCheck" beside the program, with a trailing separator, made once.
    std::wstring folder = data->GetDeviceCheckDir();
    // On Linux this link leads to the running program, so the expected folder does not depend on
    // the working directory.
    std::filesystem::path expected =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / L"DeviceCheck" / L"";
    EXPECT_EQ(folder, expected.wstring());
    EXPECT_EQ(folder.back(), L'/');
    EXPECT_EQ(data->GetDeviceCheckDir(), folder);
}

}  // namespace
