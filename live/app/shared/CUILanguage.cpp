#include "CUILanguage.h"

namespace {
const LANGID kChinesePrc = 2052;
const LANGID kEnglishUs = 1033;
}  // namespace

CUILanguage* CUILanguage::GetInstance() {
    static CUILanguage instance;
    return &instance;
}

void CUILanguage::Init() {
    m_langId = GetUserDefaultUILanguage();
    SetThreadUILanguage(m_langId == kChinesePrc ? kChinesePrc : kEnglishUs);
}

std::string CUILanguage::GetBrowserLocale() const {
    return m_langId == kChinesePrc ? "zh-CN" : "en-US";
}
