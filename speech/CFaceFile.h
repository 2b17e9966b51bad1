// Reads the JPEG file of one face item for a provider.
#pragma once

#include <string>

class CFaceFile {
public:
    // Reads the whole existing file while holding it exclusively: a file that
    // is missing, or that another process holds locked, is not read. False
    // when it could not be opened or read.
    static bool ReadExclusive(const wchar_t* path, std::string* bytes);
};
