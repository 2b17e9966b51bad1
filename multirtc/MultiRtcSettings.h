// The helper's deployment setting: the real-time application id. Built in
// as a default; the environment variable "KES_MultiRtcAppId" overrides it.
// Read once and fixed for the process.
#pragma once

#include <string>

namespace MultiRtcSettings {

std::wstring GetAppId();
// The built-in default, whatever the environment says.
std::wstring GetDefaultAppId();

}  // namespace MultiRtcSettings
