// Told by an APNG player when its loop target has been reached.
#pragma once

class IApngAniCompleted {
public:
    virtual ~IApngAniCompleted() = default;
    virtual void OnApngAniCompleted() = 0;
};
