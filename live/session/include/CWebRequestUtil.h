// The stateless object on which the REST client's answer parsers run.
#pragma once

class CWebRequestUtil {
public:
    CWebRequestUtil() = default;
    ~CWebRequestUtil() = default;
};
