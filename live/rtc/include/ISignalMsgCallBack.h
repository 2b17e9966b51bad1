// Where a channel's events go: the callback window (any thread may call).
// The record in wParam belongs to the receiver from the call on.
#pragma once

#include <windows.h>

#include <cstdint>

class ISignalMsgCallBack {
public:
    virtual ~ISignalMsgCallBack() = default;
    virtual void OnCallBack(uint32_t message, WPARAM wParam, LPARAM lParam) = 0;
};
