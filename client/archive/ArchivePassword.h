// The password handed to the extractor; the install run gives none.
#pragma once

#include <string>

namespace SevenZip {

struct ArchivePassword {
    int hasPassword = 0;
    std::wstring password;
};

}  // namespace SevenZip
