// What the extractor tests share: a ProgressCallback that records its calls,
// and small file helpers.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ProgressCallback.h"

namespace archivetest {

class CRecordingProgress : public SevenZip::ProgressCallback {
public:
    bool OnFileCount(unsigned int count) override {
        calls.push_back("count " + std::to_string(count));
        return wantNames;
    }
    bool OnFileNames(std::vector<std::wstring>& itemNames,
                     std::vector<unsigned long long>& itemSizes) override {
        calls.push_back("names");
        names = itemNames;
        sizes = itemSizes;
        return goOn;
    }
    void OnStartWithTotal(const std::wstring&, unsigned long long total) override { totalBytes = total; }
    void OnFileDone(const std::wstring& path, unsigned long long) override { done.push_back(path); }
    void OnDone(const std::wstring& path) override {
        calls.push_back("done " + std::string(path.begin(), path.end()));
    }
    bool OnFileBegin(const std::wstring&, const std::wstring& item) override {
        begun.push_back(item);
        return stopAtBegin < 0 || static_cast<int>(begun.size()) <= stopAtBegin;
    }
    void OnRollBack(const std::pair<std::wstring, std::wstring>& backup) override {
        rolledBack.push_back(backup);
    }

    bool wantNames = false;
    bool goOn = true;
    int stopAtBegin = -1;
    unsigned long long totalBytes = 0;
    std::vector<std::string> calls;
    std::vector<std::wstring> names;
    std::vector<unsigned long long> sizes;
    std::vector<std::wstring> begun;
    std::vector<std::wstring> done;
    std::vector<std::pair<std::wstring, std::wstring>> rolledBack;
};

// The names in a folder, recursively, relative to it ("sub/b.txt").
inline std::vector<std::string> ListTree(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        names.push_back(std::filesystem::relative(it->path(), folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace archivetest
