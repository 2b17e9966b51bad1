// One queued recording: the WAV file as recorded and the 16000 Hz file to make from it.
#pragma once

#include <string>

struct SpeechItem {
    std::wstring source;
    std::wstring target;
};
