// The exercise window as the live window drives it: the teacher's editor or
// the student's viewer.
#pragma once

namespace KESTRIN {

class ILivePracticeWnd {
public:
    virtual ~ILivePracticeWnd() = default;
    // show: show or hide; notice: the call announces a newly arrived exercise.
    virtual void Show(bool show, bool notice) = 0;
};

}  // namespace KESTRIN
