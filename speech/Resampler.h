// Linear-interpolation resampling of 16-bit audio with a 32.32 fixed-point
// input position, and the whole-file step that turns a recorded WAV file into
// 16-bit PCM at the speech service's rate.
#pragma once

#include <cstdint>

// inputLength counts either all samples (then the result is a total sample
// count, for sizing the output) or frames (then the result is the number of
// frames written, one sample per channel each). output null: only the length.
// Reads never go past the input: the frame after the last one is the last one.
uint64_t ResampleS16(const int16_t* input, int16_t* output, int inRate, int outRate, uint64_t inputLength,
                     unsigned channels);

// Reads source (any format WavReader takes), resamples every channel to
// targetRate and writes target as 16-bit PCM. On failure returns false and
// leaves no target file behind, so no earlier recording can be sent in its place.
bool ResampleWaveFile(const wchar_t* source, const wchar_t* target, int targetRate);

// Removes a target file that must not pass for the result of this source,
// unless it is the source itself: a recording is never deleted this way.
void RemoveStaleTarget(const wchar_t* source, const wchar_t* target);
