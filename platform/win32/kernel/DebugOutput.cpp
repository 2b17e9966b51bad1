/*
 * Logs debug text without trailing line breaks; the "%s" format keeps percent signs literal.
 */
#include <windows.h>

#include <string>

#include "Loglane.h"

void OutputDebugStringA(LPCSTR text) {
    std::string line = text != nullptr ? text : "";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    Loglane::InfoLog("%s", line.c_str());
}
