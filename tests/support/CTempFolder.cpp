#include "CTempFolder.h"

#include <stdlib.h>

#include <fstream>
#include <system_error>
#include <vector>

namespace kestest {

CTempFolder::CTempFolder(const std::string& stem) {
    std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = mkdtemp(buffer.data());
    m_path = made != nullptr ? made : "";
}

CTempFolder::~CTempFolder() {
    // KES_KEEP_TEST_FOLDERS=1 keeps them, to read a failed run's files.
    const char* keep = getenv("KES_KEEP_TEST_FOLDERS");
    if (!m_path.empty() && !(keep != nullptr && keep[0] == '1')) {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
}

std::string CTempFolder::File(const std::string& name) const {
    return (m_path / name).string();
}

std::wstring CTempFolder::WFile(const std::string& name) const {
    return (m_path / name).wstring();
}

std::string CTempFolder::Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return File(name);
}

}  // namespace kestest
