// Opens an address in the user's web browser, for pages and plug-ins that
// send the user out of the client. Stateless: create it around one call.
#pragma once

#include <string>

class CDefaultBrowser {
public:
    CDefaultBrowser();
    ~CDefaultBrowser();

    // True (1) when the browser was started. Only absolute http and https
    // addresses are opened: an address comes from pages and servers, and any
    // other scheme or a bare path would start whatever program is registered
    // for it.
    int OpenUrl(const std::wstring& url);

    // Whether the address is an absolute http or https URL with a host and
    // without blanks or control characters.
    static bool IsOpenableUrl(const std::wstring& url);

private:
    int OpenUrlXP(const std::wstring& url);
};
