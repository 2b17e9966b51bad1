// The REST client of the live classroom. Only its lifetime is needed so far.
#pragma once

class CWebRequest {
public:
    CWebRequest();
    virtual ~CWebRequest();
};
