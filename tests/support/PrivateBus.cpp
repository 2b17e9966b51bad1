#include "PrivateBus.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace kestest {

const std::string& UsePrivateBus() {
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "kes-bus-test-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        const char* made = mkdtemp(buffer.data());
        std::string path = made != nullptr ? made : "";
        setenv("KES_WIN32_BUS_DIR", path.c_str(), 1);
        // Registered before the bus's own clean-up, so it runs after it.
        std::atexit([] {
            if (const char* bus = getenv("KES_WIN32_BUS_DIR")) {
                std::error_code ignored;
                std::filesystem::remove_all(bus, ignored);
            }
        });
        return path;
    }();
    return folder;
}

}  // namespace kestest
