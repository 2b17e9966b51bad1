// Unpacking a plug-in package: SevenZipExtractor with an install helper as
// its progress callback (as the install run does it) against libarchive's
// own extraction to disk with its secure flags, on the same package in the
// same run, taking turns over a few rounds (the best of each counts), for a
// zip and a 7z package of the same files. Prints the seconds
// of each and their ratio (extractor / libarchive; the target is at most
// 1.3) with MET or MISSED.
//
//   archive_bench [--files N] [--megabytes M] [--keep]
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "CInstallHelper.h"
#include "KesWideText.h"
#include "PluginHeader.h"
#include "SevenZipExtractor.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const double kTargetRatio = 1.3;

class CBenchPlugin : public PluginHeader {
public:
    explicit CBenchPlugin(const fs::path& folder)
        : PluginHeader(0, 2, 7, 1), m_folder(KesWin32::Utf8ToWide(folder.string() + "/")) {}
    std::wstring FindInstallFolder() override { return m_folder; }

private:
    std::wstring m_folder;
};

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool Run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Files of a tool: half text (compresses well), half random bytes.
void MakeTree(const fs::path& folder, int files, size_t bytesEach) {
    std::mt19937 rng(7);
    const char* words[] = {"kestrin ", "plugin ", "package ", "archive ", "lesson ", "code ", "tool "};
    std::string block(bytesEach, '\0');
    for (int i = 0; i < files; ++i) {
        fs::path sub = folder / ("d" + std::to_string(i / 100));
        fs::create_directories(sub);
        size_t at = 0;
        while (at < bytesEach / 2) {
            const char* word = words[rng() % 7];
            size_t n = std::min(strlen(word), bytesEach / 2 - at);
            memcpy(&block[at], word, n);
            at += n;
        }
        for (; at < bytesEach; ++at) {
            block[at] = static_cast<char>(rng());
        }
        std::ofstream(sub / ("f" + std::to_string(i) + ".dat"), std::ios::binary)
            .write(block.data(), block.size());
    }
}

double ExtractWithExtractor(const fs::path& package, const fs::path& out) {
    CBenchPlugin plugin(out);
    KESTRIN::CInstallHelper helper(&plugin, nullptr);
    helper.StartInstall();  // running, so the unpacking goes on
    // The extractor's lines go to standard output; a program window has no
    // console, so they go nowhere here too.
    fflush(stdout);
    int saved = dup(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
    auto start = std::chrono::steady_clock::now();
    SevenZip::SevenZipExtractor extractor;
    extractor.SetArchivePath(KesWin32::Utf8ToWide(package.string()));
    extractor.SetCompressionLevel(1);
    int result = extractor.ExtractArchive(plugin.GetInstallFolder(), &helper, nullptr);
    double seconds = Seconds(start);
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    if (result != 0) {
        printf("the extractor failed: %d\n", result);
        return -1;
    }
    return seconds;
}

double ExtractWithLibarchive(const fs::path& package, const fs::path& out) {
    // The secure flags refuse absolute paths: the entries land relative to
    // the output folder, made the working folder for the run.
    fs::create_directories(out);
    fs::path previous = fs::current_path();
    fs::current_path(out);
    auto start = std::chrono::steady_clock::now();
    archive* reader = archive_read_new();
    archive_read_support_format_7zip(reader);
    archive_read_support_format_zip(reader);
    archive* writer = archive_write_disk_new();
    archive_write_disk_set_options(
        writer, ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                    ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS);
    bool ok = archive_read_open_filename(reader, package.c_str(), 256 * 1024) == ARCHIVE_OK;
    if (!ok) {
        printf("libarchive: %s\n", archive_error_string(reader));
    }
    archive_entry* entry = nullptr;
    std::vector<char> block(256 * 1024);
    while (ok && archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
        if (archive_write_header(writer, entry) < ARCHIVE_WARN) {
            printf("libarchive: %s\n", archive_error_string(writer));
            ok = false;
            break;
        }
        la_ssize_t got;
        while ((got = archive_read_data(reader, block.data(), block.size())) > 0) {
            archive_write_data(writer, block.data(), static_cast<size_t>(got));
        }
        ok = got == 0 && archive_write_finish_entry(writer) >= ARCHIVE_WARN;
        if (!ok) {
            printf("libarchive: %s / %s\n", archive_error_string(reader), archive_error_string(writer));
        }
    }
    archive_write_free(writer);
    archive_read_free(reader);
    double seconds = Seconds(start);
    fs::current_path(previous);
    if (!ok) {
        printf("libarchive failed\n");
        return -1;
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    int files = 3000;
    int megabytes = 200;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--files") == 0 && i + 1 < argc) {
            files = atoi(argv[++i]);
        } else if (strcmp(argv[i], "--megabytes") == 0 && i + 1 < argc) {
            megabytes = atoi(argv[++i]);
        } else if (strcmp(argv[i], "--keep") == 0) {
            keep = true;
        } else {
            printf("usage: archive_bench [--files N] [--megabytes M] [--keep]\n");
            return 2;
        }
    }
    if (files <= 0 || megabytes <= 0) {
        printf("files and megabytes must be positive\n");
        return 2;
    }
    char pattern[] = "/tmp/kes-archive-bench-XXXXXX";
    fs::path root = mkdtemp(pattern);
    size_t bytesEach = static_cast<size_t>(megabytes) * 1024 * 1024 / static_cast<size_t>(files);
    printf("package: %d files of %zu bytes (%d MB) in %s\n", files, bytesEach, megabytes, root.c_str());
    MakeTree(root / "src", files, bytesEach);
    bool allMet = true;
    for (const char* type : {"zip", "7z"}) {
        fs::path package = root / (std::string("package.") + type);
        if (!Run({"7z", "a", "-bd", "-y", std::string("-t") + type, "-mx=1", package.string(),
                  (root / "src" / "*").string()})) {
            printf("cannot make the %s package (is p7zip's 7z installed?)\n", type);
            return 1;
        }
        // Each way in turn, a few rounds (the quick zip more), the one that
        // goes first changing each round; the best time of each counts.
        const int rounds = std::string(type) == "zip" ? 6 : 2;
        double ours = -1;
        double theirs = -1;
        for (int round = 0; round < rounds; ++round) {
            fs::path outOurs = root / ("ours" + std::to_string(round));
            fs::path outTheirs = root / ("theirs" + std::to_string(round));
            double a = 0, b = 0;
            if (round % 2 == 0) {
                a = ExtractWithExtractor(package, outOurs);
                b = ExtractWithLibarchive(package, outTheirs);
            } else {
                b = ExtractWithLibarchive(package, outTheirs);
                a = ExtractWithExtractor(package, outOurs);
            }
            if (a < 0 || b < 0) {
                return 1;
            }
            ours = ours < 0 ? a : std::min(ours, a);
            theirs = theirs < 0 ? b : std::min(theirs, b);
            fs::remove_all(outOurs);
            fs::remove_all(outTheirs);
        }
        double ratio = ours / theirs;
        bool met = ratio <= kTargetRatio;
        allMet = allMet && met;
        printf(
            "%-3s: SevenZipExtractor %.3f s, libarchive secure extraction %.3f s, ratio %.2f (target at most "
            "%.1f) %s\n",
            type, ours, theirs, ratio, kTargetRatio, met ? "MET" : "MISSED");
    }
    if (!keep) {
        fs::remove_all(root);
    }
    return allMet ? 0 : 1;
}
