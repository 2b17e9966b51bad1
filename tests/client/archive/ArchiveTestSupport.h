// What the extractor tests share: a ProgressCallback that records its calls,
// and small file helpers.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ProgressCallback.h"

namespace archivetest {

// Keeps the run-level steps as text in one ordered list, calls, and the per-item reports in lists
// of their own. A test sets wantNames, goOn and stopAtBegin before the run to choose the answers;
// with the defaults nothing is stopped.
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
        // Copies character by character, which keeps the path intact just for ASCII text.
        calls.push_back("done " + std::string(path.begin(), path.end()));
    }
    bool OnFileBegin(const std::wstring&, const std::wstring& item) override {
        begun.push_back(item);
        // The item is recorded before the answer, so a refused item is in begun too. With
        // stopAtBegin 2 the first two items pass and the third gets false; 0 refuses the first,
        // and a negative value refuses none.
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
    // A folder that is missing or can't be opened sets ec and gives the end iterator, so the
    // result is an empty list and no exception.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        names.push_back(std::filesystem::relative(it->path(), folder).string());
    }
    // Directory order is unspecified; sorting lets tests compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// A zip of `count` empty files ("e0", "e1", ...) written by libarchive:
// a package of many entries made in a moment.
inline bool MakeZipOfEmptyFiles(const std::filesystem::path& out, int count) {
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    archive_write_zip_set_compression_store(writer);
    bool ok = archive_write_open_filename(writer, out.c_str()) == ARCHIVE_OK;
    archive_entry* entry = archive_entry_new();
    for (int i = 0; ok && i < count; ++i) {
        // One entry object serves the whole loop, so the previous item's fields are cleared first.
        archive_entry_clear(entry);
        archive_entry_set_pathname(entry, ("e" + std::to_string(i)).c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        // With size 0 the header is the whole item and no data has to follow.
        archive_entry_set_size(entry, 0);
        ok = archive_write_header(writer, entry) == ARCHIVE_OK;
    }
    archive_entry_free(entry);
    // The close stands left of the && so that it runs even after a failure; it also writes the
    // zip's directory, so its result counts.
    ok = archive_write_close(writer) == ARCHIVE_OK && ok;
    archive_write_free(writer);
    return ok;
}

// The bytes this process has read from files and pipes so far (the
// kernel's count).
inline unsigned long long BytesReadByProcess() {
    std::ifstream io("/proc/self/io");
    std::string key;
    unsigned long long value = 0;
    // The file holds pairs of a name with a colon and a number. If it can't be opened, the loop
    // does not run and the result is 0.
    while (io >> key >> value) {
        // This count includes reads served from the page cache and covers all threads, so tests
        // use the difference between two calls.
        if (key == "rchar:") {
            return value;
        }
    }
    return 0;
}

}  // namespace archivetest
