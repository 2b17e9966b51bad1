#include "SSkinPool.h"

#include <cstdlib>

namespace SOUI {

namespace {
const int kBuiltinScales[] = {100, 125, 150, 200, 250, 300};
}  // namespace

int SSkinPool::NormalizeScale(int nScale) {
    int best = kBuiltinScales[0];
    for (int scale : kBuiltinScales) {
        // Strictly nearer only: a tie keeps the smaller scale met first.
        if (std::abs(scale - nScale) < std::abs(best - nScale)) {
            best = scale;
        }
    }
    return best;
}

}  // namespace SOUI
