// A private folder under the temporary folder, made for one test and removed
// with everything in it afterwards (kept when KES_KEEP_TEST_FOLDERS is 1).
#pragma once

#include <filesystem>
#include <string>

namespace kestest {

class CTempFolder {
public:
    // `stem` starts the folder's name, so that a left-over folder tells
    // which tests made it.
    explicit CTempFolder(const std::string& stem = "kes-test");
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }
    // The path of `name` in the folder, narrow (UTF-8) and wide.
    std::string File(const std::string& name) const;
    std::wstring WFile(const std::string& name) const;
    // Writes `bytes` into `name` in the folder; its path.
    std::string Write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path m_path;
};

}  // namespace kestest
