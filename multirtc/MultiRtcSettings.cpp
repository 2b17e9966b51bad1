#include "MultiRtcSettings.h"

#include <cstdlib>

#include "KesWideText.h"

namespace MultiRtcSettings {

namespace {

const wchar_t kDefaultAppId[] = L"3c9a07d1e6b24f58a0d7c4e1b9f62a85";

}  // namespace

std::wstring GetDefaultAppId() {
    return kDefaultAppId;
}

std::wstring GetAppId() {
    static const std::wstring appId = [] {
        const char* overridden = std::getenv("KES_MultiRtcAppId");
        return overridden != nullptr && overridden[0] != '\0' ? KesWin32::Utf8ToWide(overridden)
                                                              : GetDefaultAppId();
    }();
    return appId;
}

}  // namespace MultiRtcSettings
