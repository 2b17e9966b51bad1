// The window classes and message ranges that are for this process only
// (KesRegisterInProcessClass, KesRegisterInProcessMessages).
#pragma once

#include <windows.h>

#include <string>

namespace KesWin32 {

bool IsInProcessClass(const std::wstring& className);
bool IsInProcessMessage(UINT message);

}  // namespace KesWin32
