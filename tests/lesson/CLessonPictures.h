// Pictures of a whole lesson on a virtual display of the test's own: the
// clients share it side by side (each one's machine facts give it a third
// as its work area), each client's third is read through the X server,
// saved as PNG, and searched for the screen codes that the synthetic
// cameras draw across their pictures.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kestest {

struct ScreenPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;  // 0xRRGGBB, rows top-down

    uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

class CLessonPictures {
public:
    static constexpr int kPartWidth = 1280;
    static constexpr int kHeight = 720;

    // Starts Xvfb with room for `parts` clients side by side, sets DISPLAY
    // and drops KES_HEADLESS for this process and the clients it starts;
    // the pid to stop (-1 when it did not start).
    static int StartDisplay(int parts);
    static void StopDisplay(int pid);

    // The client's machine facts: its third of the screen, its camera
    // showing `person`. Written into `folder`; the environment entry that
    // names it.
    static std::string FactsEnv(const std::string& folder, int part, int parts, const std::string& person);

    // Part `part` of the screen, through the X server.
    static bool Take(int part, ScreenPicture* picture);
    // The rectangle of part `part` at (left, top), width x height, clipped
    // to the part: a look at one tile costs a small part of a whole one.
    static bool TakeRegion(int part, int left, int top, int width, int height, ScreenPicture* picture);
    static bool SavePng(const ScreenPicture& picture, const std::string& path);
    // Whether the file is a PNG of that size.
    static bool ReadablePng(const std::string& path, int width, int height);

    // The source ids of the camera pictures shown in the columns [left,
    // right) of the picture, each with the row where its code was read.
    static std::map<uint32_t, int> ReadScreenCodes(const ScreenPicture& picture, int left, int right);
};

}  // namespace kestest
