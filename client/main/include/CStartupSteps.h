// The steps the main window completes after a login before a linked lesson
// may be entered: 0 no client update pending, 1 the page's guide finished,
// 2 the device check done, 3 the plug-ins present. The done bytes live in
// the launch parameters' map, so they last for the life of the process.
#pragma once

class CStartupSteps {
public:
    static CStartupSteps* GetInstance();

    // Steps 0, 1 and 2 from the current session state; step 3 is left as it is.
    void InitSteps();
    void SetStepDone(int step, bool done);
    // False for a step never recorded.
    bool IsStepDone(int step) const;
};
