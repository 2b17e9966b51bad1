/*
 * Passes the script on by move to SetMessageBoxAnswerer and keeps no copy.
 */
#include "SMessageBoxScript.h"

#include "SMessageBoxAnswerer.h"

namespace SOUI {

void SetMessageBoxScript(SMessageBoxScript script) {
    SetMessageBoxAnswerer(std::move(script));
}

}  // namespace SOUI
