// The REST client's utility object: it holds nothing of its own.
#pragma once

class CWebRequestUtil {
public:
    CWebRequestUtil() = default;
};
