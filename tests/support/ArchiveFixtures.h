// Archives made at test time: zips through Python's zipfile (entries taken
// as they stand, links and crafted names included), 7z archives and
// encrypted zips through p7zip's 7z. Each tool runs as a real child process;
// a failed tool fails the test that asked for the archive.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CChildProcess.h"

namespace kestest {

struct ArchiveEntry {
    std::string name;
    std::string data;
    std::string kind = "file";  // "file", "dir" or "link" (data: the target)
    long long mtime = 1500000000;
    int mode = 0644;
    bool store = true;
};

inline std::string ArchiveFixtureScript() {
    return std::string(KES_SOURCE_DIR) + "/tests/support/archive_fixture.py";
}

// Runs a tool to its end; true when it exited with 0.
inline bool RunArchiveTool(const std::string& program, const std::vector<std::string>& args) {
    CChildProcess tool;
    if (!tool.Start(program, args)) {
        ADD_FAILURE() << "cannot start " << program;
        return false;
    }
    std::string output = tool.ReadAll();
    int code = tool.Finish();
    if (code != 0) {
        ADD_FAILURE() << program << " failed (" << code << "): " << output;
    }
    return code == 0;
}

inline std::string JsonText(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            snprintf(escaped, sizeof(escaped), "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

inline bool MakeZip(const std::filesystem::path& out, const std::vector<ArchiveEntry>& entries) {
    std::string list = "[";
    for (size_t i = 0; i < entries.size(); ++i) {
        const ArchiveEntry& e = entries[i];
        list += (i == 0 ? "" : ",");
        list += "{\"name\":" + JsonText(e.name) + ",\"data\":" + JsonText(e.data) +
                ",\"kind\":" + JsonText(e.kind) + ",\"mtime\":" + std::to_string(e.mtime) +
                ",\"mode\":" + std::to_string(e.mode) + ",\"store\":" + (e.store ? "true" : "false") + "}";
    }
    list += "]";
    // Through a file: one argument may hold no more than 128 KiB.
    std::filesystem::path listFile = out.string() + ".json";
    {
        std::ofstream file(listFile, std::ios::binary | std::ios::trunc);
        file << list;
    }
    bool made =
        RunArchiveTool("/usr/bin/python3", {ArchiveFixtureScript(), "zip", out.string(), listFile.string()});
    std::filesystem::remove(listFile);
    return made;
}

// A copy of a zip whose stored member `name` no longer matches its CRC.
inline bool DamageZipMember(const std::filesystem::path& in, const std::filesystem::path& out,
                            const std::string& name) {
    return RunArchiveTool("/usr/bin/python3",
                          {ArchiveFixtureScript(), "damage", in.string(), out.string(), name});
}

// `text` as an lzma ("alone") stream.
inline bool MakeLzma(const std::filesystem::path& out, const std::string& text) {
    return RunArchiveTool("/usr/bin/python3", {ArchiveFixtureScript(), "lzma", out.string(), text});
}

// `count` files of about `size` bytes in `folder` (subfolders of 100).
inline bool MakeFileTree(const std::filesystem::path& folder, int count, int size) {
    return RunArchiveTool("/usr/bin/python3", {ArchiveFixtureScript(), "tree", folder.string(),
                                               std::to_string(count), std::to_string(size)});
}

// An archive of everything in `folder` (names relative to it) made by 7z:
// type "7z" or "zip", with a password when one is given.
inline bool Make7z(const std::filesystem::path& out, const std::filesystem::path& folder,
                   const std::string& type = "7z", const std::string& password = "") {
    std::vector<std::string> args = {"a", "-bd", "-y", "-t" + type, out.string(), (folder / "*").string()};
    if (!password.empty()) {
        args.push_back("-p" + password);
    }
    return RunArchiveTool("/usr/bin/7z", args);
}

}  // namespace kestest
