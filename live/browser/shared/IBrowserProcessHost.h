// What the browser process's start-up needs to know of the program that hosts
// it: the user-interface language, the screen and the WebGL-compatible flag.
// Each program's root implements it and hands it over before InitCef, so the
// browser code stays free of any one program's names.
#pragma once

#include <cstdint>

namespace KESTRIN {

class IBrowserProcessHost {
public:
    virtual ~IBrowserProcessHost() = default;
    // The user-interface language id (2052 for Chinese, PRC).
    virtual int GetUILanguageId() = 0;
    // Whether the screen has more than this many DPI-independent pixels.
    virtual bool IsLogicalScreenLargerThan(int64_t pixels) = 0;
    // The scale factor that fits the screen to this many pixels.
    virtual double GetFitScaleFactor(int64_t pixels) = 0;
    // The process-wide WebGL-compatible flag.
    virtual bool IsWebglCompatible() = 0;
};

// The host the browser reads from; null (the default) reads as language 0, a
// large screen and WebGL-compatible off. The host outlives the browser's use.
void SetBrowserProcessHost(IBrowserProcessHost* host);
IBrowserProcessHost* GetBrowserProcessHost();

}  // namespace KESTRIN
