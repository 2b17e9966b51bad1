#include "CFaceFile.h"

#include "KesFile.h"

bool CFaceFile::ReadExclusive(const wchar_t* path, std::string* bytes) {
    bytes->clear();
    if (path == nullptr || path[0] == L'\0') {
        return false;
    }
    return KesFile::ReadExclusive(path, bytes);
}
