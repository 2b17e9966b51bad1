// The tip panel of the live view as the live window drives it.
#pragma once

namespace KESTRIN {

class ILiveViewTip {
public:
    virtual ~ILiveViewTip() = default;
    // kind: what is shown; text: the tip (an "@string/" name is resolved
    // first); userName: the user the tip names, may be null; flags: the
    // buttons beside the tip.
    virtual void ShowTip(int kind, const wchar_t* text, const wchar_t* userName, int flags) = 0;
};

}  // namespace KESTRIN
