// What a score report added: blocks and the service's description.
#pragma once

#include <string>

struct ExcitingScoreResult {
    double addScore = 0.0;
    std::wstring addScoreDesc;
};
