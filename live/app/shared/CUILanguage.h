// The user's interface language, read once at start. The thread language of
// the user interface becomes Chinese (PRC) for Chinese users and English (US)
// for everyone else, while the stored id stays the user's own.
#pragma once

#include <windows.h>

#include <string>

#include "MachineFacts.h"

class CUILanguage {
public:
    static CUILanguage* GetInstance();

    // Stores GetUserDefaultUILanguage and sets the calling thread's language
    // to 2052 when it is 2052, else to 1033.
    void Init();
    LANGID GetLangId() const { return m_langId; }
    // The browser's locale for the stored language: "zh-CN" or "en-US".
    std::string GetBrowserLocale() const;

private:
    CUILanguage() = default;

    LANGID m_langId = 0;
};
