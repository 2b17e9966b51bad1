// The main client's REST client. Its requests and answer parsers join as the
// login and the main window need them; the composition root owns the one
// instance.
#pragma once

class CWebRequest {
public:
    CWebRequest();
    ~CWebRequest();

    CWebRequest(const CWebRequest&) = delete;
    CWebRequest& operator=(const CWebRequest&) = delete;
};
