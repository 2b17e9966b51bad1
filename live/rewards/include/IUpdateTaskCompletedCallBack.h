// Told by an update task when its work has ended.
#pragma once

class IUpdateTaskCompletedCallBack {
public:
    virtual ~IUpdateTaskCompletedCallBack() = default;
    virtual void OnTaskCompleted() = 0;
};
