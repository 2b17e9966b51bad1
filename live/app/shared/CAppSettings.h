// The one place where the client's deployment settings live: the local data
// key, the service host names and the service identifiers. Each setting has a
// built-in default; the environment variable "KES_<name>" overrides it. A
// setting is read once, on first use, and stays fixed for the process.
#pragma once

#include <string>

class CAppSettings {
public:
    // The value of a known setting; the empty text for an unknown name.
    static std::string GetText(const char* name);
    // The built-in default of a known setting, whatever the environment says.
    static std::string GetDefaultText(const char* name);

    // Tests: forget the values read so far, so the next read sees the
    // environment again.
    static void ResetForTesting();
};
