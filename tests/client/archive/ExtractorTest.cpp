// SevenZipExtractor over real archives made at test time (Python's zipfile
// and p7zip's 7z): detection, the item list, extraction with times and
// attributes, the overwrite modes, passwords, unsafe entries and damaged
// members.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <regex>

#include "ArchiveFixtures.h"
#include "ArchiveTestSupport.h"
#include "CTempFolder.h"
#include "KesWideText.h"
#include "Loglane.h"
#include "SevenZipExtractor.h"
#include "TestFiles.h"

namespace {

using archivetest::CRecordingProgress;
using archivetest::ListTree;
using kestest::ArchiveEntry;
namespace fs = std::filesystem;

// Each test gets its own temporary folder and a log sink that is active from SetUp to TearDown.
// Extract runs one extraction and leaves the lines it logged in lines; TakeLog empties the log so
// that a test can count what comes next.
class ExtractorTest : public ::testing::Test {
protected:
    // Uses a new extractor for each run and returns its result code, where 0 is success. Mode 1,
    // the default, replaces files that exist.
    int Extract(const fs::path& archive, const fs::path& destination,
                SevenZip::ProgressCallback* callback = nullptr, int mode = 1,
                SevenZip::ArchivePassword* password = nullptr) {
        SevenZip::SevenZipExtractor extractor;
        extractor.SetArchivePath(kestest::WidePath(archive));
        extractor.SetOverwriteMode(mode);
        // Marks where this run's lines begin. The lock is taken again after the extraction and not
        // held through it, because the sink locks the same mutex for each line.
        size_t before = LogSize();
        int result = extractor.ExtractArchive(kestest::WidePath(destination), callback, password);
        // The extraction's own lines (each file and folder begun and done),
        // a line break after each.
        std::lock_guard<std::mutex> guard(logLock);
        lines.clear();
        for (size_t i = before; i < logLines.size(); ++i) {
            lines += logLines[i] + "\n";
        }
        return result;
    }

    void SetUp() override {
        // The sink keeps a pointer to this fixture, so TearDown has to remove it before the
        // fixture is destroyed.
        sink = Loglane::AddSinkForTesting([this](Loglane::Level, const std::string& line) {
            std::lock_guard<std::mutex> guard(logLock);
            logLines.push_back(line);
        });
    }
    void TearDown() override {
        Loglane::RemoveSinkForTesting(sink);
        // The limits are static and would otherwise carry over to the next test. Zeros take off
        // whatever small limits a test has set.
        SevenZip::SevenZipExtractor::SetLimitsForTesting(0, 0);
    }
    size_t LogSize() {
        std::lock_guard<std::mutex> guard(logLock);
        return logLines.size();
    }
    std::vector<std::string> TakeLog() {
        std::lock_guard<std::mutex> guard(logLock);
        // Swapping with an empty list hands the lines over and clears the log in one step under
        // the lock.
        std::vector<std::string> taken;
        taken.swap(logLines);
        return taken;
    }

    kestest::CTempFolder folder{"kes-archive"};
    std::string lines;
    int sink = 0;
    std::mutex logLock;
    std::vector<std::string> logLines;
};

TEST_F(ExtractorTest, DetectionTriesTheCurrentFormatFirstAndFindsAZip) {
    // The current format moves to the front and the others keep their order, so 2 in front leaves
    // 1, 10, 9, 8. A number that is not in the list, such as 5, gives the same order as 1.
    EXPECT_EQ((std::vector<int>{1, 10, 9, 8, 2}), SevenZip::SevenZipArchive::DetectionOrderForTesting(1));
    EXPECT_EQ((std::vector<int>{2, 1, 10, 9, 8}), SevenZip::SevenZipArchive::DetectionOrderForTesting(2));
    EXPECT_EQ((std::vector<int>{1, 10, 9, 8, 2}), SevenZip::SevenZipArchive::DetectionOrderForTesting(5));

    ASSERT_TRUE(kestest::MakeZip(folder / "p.zip", {{"a.txt", "alpha"}, {"sub/b.txt", "beta!"}}));
    SevenZip::SevenZipArchive archive;
    archive.SetArchivePath(kestest::WidePath(folder / "p.zip"));
    EXPECT_EQ(SevenZip::CompressionFormat::Zip, archive.GetCompressionFormat());
    EXPECT_EQ(2, archive.GetItemCount());
    EXPECT_EQ((std::vector<std::wstring>{L"a.txt", L"sub/b.txt"}), archive.GetItemNames());
    // "alpha" and "beta!" are five bytes each; the sizes are the unpacked ones, in the order of
    // the names.
    EXPECT_EQ((std::vector<unsigned long long>{5, 5}), archive.GetItemSizes());

    // A format set by the caller reads back without the file being opened.
    SevenZip::SevenZipArchive missing;
    missing.SetArchivePath(kestest::WidePath(folder / "none.7z"));
    missing.SetCompressionFormat(SevenZip::CompressionFormat::Zip);
    EXPECT_EQ(SevenZip::CompressionFormat::Zip, missing.GetCompressionFormat());
    // Detection does open the file, so it fails here although the format was set.
    EXPECT_FALSE(missing.DetectCompressionFormat());

    // Text is no archive of any format.
    kestest::WriteAll(folder / "plain.zip", "not an archive");
    SevenZip::SevenZipArchive plain;
    plain.SetArchivePath(kestest::WidePath(folder / "plain.zip"));
    EXPECT_FALSE(plain.DetectCompressionFormat());
    // After a failed detection the format reads as unknown and is not left at the first one tried.
    EXPECT_EQ(SevenZip::CompressionFormat::Unknown, plain.GetCompressionFormat());
}

// The detection's listing serves the extraction: a package's entry
// headers are listed once, not once to find the format and again to unpack.
TEST_F(ExtractorTest, AnExtractionListsThePackageOnce) {
    ASSERT_TRUE(
        kestest::MakeZip(folder / "p.zip", {{"a.txt", "alpha"}, {"b.txt", "beta"}, {"c.txt", "gamma"}}));
    // The counter keeps growing, so the difference is what this run read. Three entries listed
    // once make 3; a second listing would make it 6.
    unsigned long long before = GetHeadersReadForTesting();
    EXPECT_EQ(0, Extract(folder / "p.zip", folder / "out"));
    EXPECT_EQ(3u, GetHeadersReadForTesting() - before);
    EXPECT_EQ("gamma", kestest::ReadAll(folder / "out" / "c.txt"));
}

TEST_F(ExtractorTest, MissingArchiveGives110AndNoCallback) {
    CRecordingProgress progress;
    SevenZip::SevenZipExtractor extractor;
    extractor.SetArchivePath(kestest::WidePath(folder / "missing.zip"));
    // The run ends before the callback hears anything and before the destination is made; the
    // reason is left in the error string.
    EXPECT_EQ(110, extractor.ExtractArchive(kestest::WidePath(folder / "out"), &progress));
    EXPECT_TRUE(progress.calls.empty());
    EXPECT_FALSE(extractor.GetErrorString().empty());
    EXPECT_FALSE(fs::exists(folder / "out"));
}

TEST_F(ExtractorTest, FileNamesRefusedEndsTheRunWithNothingWritten) {
    ASSERT_TRUE(kestest::MakeZip(folder / "p.zip", {{"a.txt", "alpha"}, {"b.txt", "be"}}));
    CRecordingProgress progress;
    progress.wantNames = true;
    progress.goOn = false;
    // Refusing the names is the caller's choice and not an error, so the result is 0. The calls
    // end at "names": no item is begun and no "done" follows.
    EXPECT_EQ(0, Extract(folder / "p.zip", folder / "out", &progress));
    EXPECT_EQ((std::vector<std::string>{"count 2", "names"}), progress.calls);
    EXPECT_EQ((std::vector<std::wstring>{L"a.txt", L"b.txt"}), progress.names);
    EXPECT_EQ((std::vector<unsigned long long>{5, 2}), progress.sizes);
    EXPECT_FALSE(fs::exists(folder / "out"));
}

TEST_F(ExtractorTest, ZipAnd7zExtractWithTimesAndAttributes) {
    fs::create_directories(folder / "src" / "sub" / "empty");
    kestest::WriteAll(folder / "src" / "a.txt", "alpha");
    kestest::WriteAll(folder / "src" / "sub" / "b.txt", std::string(100000, 'b'));
    kestest::WriteAll(folder / "src" / "ro.txt", "read only");
    // A time 400 days back can't be confused with the time of the extraction, so a match shows
    // that the stored time was applied.
    fs::last_write_time(folder / "src" / "a.txt",
                        fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    fs::permissions(folder / "src" / "ro.txt",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // Both archives are made from one folder, so the same checks hold for either format.
    ASSERT_TRUE(kestest::Make7z(folder / "p.7z", folder / "src", "7z"));
    ASSERT_TRUE(kestest::Make7z(folder / "p.zip", folder / "src", "zip"));

    for (const char* name : {"p.7z", "p.zip"}) {
        SCOPED_TRACE(name);
        fs::path out = folder / (std::string("out-") + name);
        CRecordingProgress progress;
        ASSERT_EQ(0, Extract(folder / name, out, &progress));
        // "sub/empty" holds no file, so it shows up just if folder entries are created in their
        // own right.
        EXPECT_EQ((std::vector<std::string>{"a.txt", "ro.txt", "sub", "sub/b.txt", "sub/empty"}),
                  ListTree(out));
        EXPECT_EQ("alpha", kestest::ReadAll(out / "a.txt"));
        EXPECT_EQ(std::string(100000, 'b'), kestest::ReadAll(out / "sub" / "b.txt"));
        auto expected = std::chrono::duration_cast<std::chrono::seconds>(
            fs::last_write_time(folder / "src" / "a.txt").time_since_epoch());
        auto written = std::chrono::duration_cast<std::chrono::seconds>(
            fs::last_write_time(out / "a.txt").time_since_epoch());
        // Zip keeps times in steps of two seconds, so an exact match can't be asked for.
        EXPECT_LE(std::abs((expected - written).count()), 2);
        EXPECT_EQ(fs::perms::none, fs::status(out / "ro.txt").permissions() & fs::perms::owner_write);
        EXPECT_NE(fs::perms::none, fs::status(out / "a.txt").permissions() & fs::perms::owner_write);
        // 5 bytes of a.txt, 9 of ro.txt and 100000 of b.txt.
        EXPECT_EQ(100014u, progress.totalBytes);
        // Folders get their result too: three files and two folders.
        EXPECT_EQ(5u, progress.done.size());
        // The report for the whole run names the archive and comes after the other recorded calls.
        EXPECT_EQ("done " + (folder / name).string(), progress.calls.back());
        // The line break in the search text pins the end of the line, so a longer path with the
        // same start does not match.
        EXPECT_NE(std::string::npos, lines.find("FileBegin:" + (out / "sub/b.txt").string() + "\n"));
        EXPECT_NE(std::string::npos, lines.find("FileDone:" + (out / "sub/b.txt").string() + "\n"));
        EXPECT_NE(std::string::npos, lines.find("DirBegin:" + (out / "sub/empty").string() + "\n"));
        fs::permissions(out / "ro.txt", fs::perms::owner_write, fs::perm_options::add);
    }
    fs::permissions(folder / "src" / "ro.txt", fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(ExtractorTest, OverwriteModes) {
    ASSERT_TRUE(kestest::MakeZip(folder / "p.zip", {{"a.txt", "new"}, {"b.txt", "bee"}}));
    const std::regex stamped(R"(a~\d{8}-\d{6}\.txt)");
    // a.txt exists before each run and b.txt does not. Mode 1 replaces a.txt, 2 keeps it and skips
    // the item, 3 writes the item under a stamped name, and 4 and 5 move the old file to a stamped
    // name and write the new one in place. Mode 7 stops at the first file that exists, so b.txt is
    // not reached.
    struct Case {
        int mode;
        int result;
        std::string a;        // a.txt afterwards
        std::string stamped;  // the content of a~<time>.txt, "" for none
        bool bWritten;
    } cases[] = {
        {1, 0, "new", "", true},    {2, 0, "old", "", true},    {3, 0, "old", "new", true},
        {4, 0, "new", "old", true}, {5, 0, "new", "old", true}, {7, 80, "old", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        fs::path out = folder / ("out" + std::to_string(c.mode));
        fs::create_directories(out);
        kestest::WriteAll(out / "a.txt", "old");
        EXPECT_EQ(c.result, Extract(folder / "p.zip", out, nullptr, c.mode));
        EXPECT_EQ(c.a, kestest::ReadAll(out / "a.txt"));
        std::string stampedContent;
        for (const auto& entry : fs::directory_iterator(out)) {
            // The stamp depends on the clock, so the file is found by its form and not by an exact
            // name.
            if (std::regex_match(entry.path().filename().string(), stamped)) {
                stampedContent = kestest::ReadAll(entry.path());
            }
        }
        EXPECT_EQ(c.stamped, stampedContent);
        EXPECT_EQ(c.bWritten, fs::exists(out / "b.txt"));
        if (c.mode == 7) {
            EXPECT_NE(std::string::npos, lines.find("文件已存在:" + (out / "a.txt").string()));
        }
    }
}

TEST_F(ExtractorTest, DamagedMemberFailsTheRunAndMode5PutsEverythingBack) {
    // The member to be damaged comes last, so a.txt and c.txt are already written when the run
    // fails.
    ASSERT_TRUE(kestest::MakeZip(
        folder / "ok.zip", {{"a.txt", "new a"}, {"c.txt", "new c"}, {"b.txt", std::string(5000, 'b')}}));
    ASSERT_TRUE(kestest::DamageZipMember(folder / "ok.zip", folder / "bad.zip", "b.txt"));

    // Mode 1: the damaged file is not left behind as if it were good.
    fs::path one = folder / "one";
    EXPECT_NE(0, Extract(folder / "bad.zip", one));
    // Outside mode 5 the items finished before the failure stay; just the damaged one is removed.
    EXPECT_EQ((std::vector<std::string>{"a.txt", "c.txt"}), ListTree(one));

    // Mode 5: a.txt is restored, c.txt (new) goes, the back-ups are gone.
    fs::path five = folder / "five";
    fs::create_directories(five);
    kestest::WriteAll(five / "a.txt", "old a");
    CRecordingProgress progress;
    EXPECT_NE(0, Extract(folder / "bad.zip", five, &progress, 5));
    // The list has one name in it, so neither c.txt nor a stamped back-up of a.txt is left behind.
    EXPECT_EQ((std::vector<std::string>{"a.txt"}), ListTree(five));
    EXPECT_EQ("old a", kestest::ReadAll(five / "a.txt"));
    ASSERT_EQ(3u, progress.rolledBack.size());
    // The pair is the target and its back-up. a.txt had an old version, so its back-up path is
    // filled; c.txt was new, so its second part is empty and rolling back means deleting it.
    EXPECT_EQ(kestest::WidePath(five / "a.txt"), progress.rolledBack[0].first);
    EXPECT_FALSE(progress.rolledBack[0].second.empty());
    EXPECT_TRUE(progress.rolledBack[1].second.empty());
}

TEST_F(ExtractorTest, EncryptedItemNeedsThePassword) {
    fs::create_directories(folder / "src");
    kestest::WriteAll(folder / "src" / "secret.txt", "the secret");
    ASSERT_TRUE(kestest::Make7z(folder / "e.zip", folder / "src", "zip", "letmein"));

    EXPECT_NE(0, Extract(folder / "e.zip", folder / "none"));
    EXPECT_NE(std::string::npos, lines.find("Password is not defined"));
    // The condition lets an empty or garbled file pass; what must not be there is the plain text.
    EXPECT_FALSE(fs::exists(folder / "none" / "secret.txt") &&
                 kestest::ReadAll(folder / "none" / "secret.txt") == "the secret");

    SevenZip::ArchivePassword password;
    // The flag is set together with the text; here both are given for the same archive that failed
    // above.
    password.hasPassword = 1;
    password.password = L"letmein";
    EXPECT_EQ(0, Extract(folder / "e.zip", folder / "given", nullptr, 1, &password));
    EXPECT_EQ("the secret", kestest::ReadAll(folder / "given" / "secret.txt"));
}

TEST_F(ExtractorTest, UnsafeEntriesAreRefusedAndNothingIsWrittenOutside) {
    fs::create_directories(folder / "outside");
    struct Case {
        const char* label;
        std::vector<ArchiveEntry> entries;
    };
    // For a link entry the second field is the target, here the folder that must stay empty.
    ArchiveEntry linkOut{"lnk", (folder / "outside").string()};
    linkOut.kind = "link";
    ArchiveEntry upDir{"../up", ""};
    upDir.kind = "dir";
    // The names cover the ways out of a folder: up with either separator, down one and up two as
    // in "a/../../x", from the root, and by drive. The last case has a harmless name, "lnk/x", and
    // is dangerous just because of the link entry before it.
    std::vector<Case> cases = {
        {"parent", {{"../x", "evil"}}},
        {"parent deep", {{"a/../../x", "evil"}}},
        {"backslash parent", {{"..\\x", "evil"}}},
        {"absolute", {{(folder / "outside" / "x").string(), "evil"}}},
        {"drive", {{"C:\\x", "evil"}}},
        {"drive relative", {{"C:x", "evil"}}},
        {"folder up", {upDir}},
        {"through a link entry", {linkOut, {"lnk/x", "evil"}}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].label);
        fs::path archive = folder / ("u" + std::to_string(i) + ".zip");
        ASSERT_TRUE(kestest::MakeZip(archive, cases[i].entries));
        // The destination lies one level below a folder of its own, so a step up lands in that
        // folder, where the checks below look for it, and cases can't disturb one another.
        fs::path out = folder / ("dest" + std::to_string(i)) / "inner";
        EXPECT_NE(0, Extract(archive, out));
        EXPECT_TRUE(fs::is_empty(folder / "outside"));
        EXPECT_FALSE(fs::exists(out.parent_path() / "x"));
        EXPECT_FALSE(fs::exists(out.parent_path() / "up"));
        EXPECT_FALSE(fs::exists(folder / "x"));
    }

    // A link already in the destination that leads out is not written through.
    fs::path out = folder / "linked";
    fs::create_directories(out);
    // Here the archive holds no link at all and "tools/x" is an ordinary name, so looking at entry
    // names is not enough: the folder on the disk has to be checked as well.
    fs::create_directory_symlink(folder / "outside", out / "tools");
    ASSERT_TRUE(kestest::MakeZip(folder / "l.zip", {{"tools/x", "evil"}}));
    EXPECT_NE(0, Extract(folder / "l.zip", out));
    EXPECT_TRUE(fs::is_empty(folder / "outside"));
}

TEST_F(ExtractorTest, TargetMustBeAnAbsoluteFolder) {
    // The entry names this test's own folder as seen from the root: taken
    // below an empty target it would land in the test's folder, below a
    // relative one wherever the process runs.
    fs::path landing = folder / "landed.txt";
    // Without its root the path is an ordinary relative name that the item check has no reason to
    // refuse, so the refusal has to come from the target.
    std::string fromRoot = landing.relative_path().string();
    ASSERT_TRUE(kestest::MakeZip(folder / "p.zip", {{fromRoot, "escaped"}}));
    fs::path relative = fs::relative(folder / "rel", fs::current_path());
    ASSERT_TRUE(relative.is_relative());

    for (const std::string& target : {std::string(), relative.string()}) {
        SCOPED_TRACE("target '" + target + "'");
        // Empties the log so that the count at the end of the pass is this run's alone.
        TakeLog();
        CRecordingProgress progress;
        SevenZip::SevenZipExtractor extractor;
        extractor.SetArchivePath(kestest::WidePath(folder / "p.zip"));
        int result = extractor.ExtractArchive(KesWin32::Utf8ToWide(target), &progress);
        // A bad target has its own result code, and it is found before the callback is told
        // anything.
        EXPECT_EQ(SevenZip::SevenZipExtractor::kBadTargetResult, result);
        EXPECT_TRUE(progress.calls.empty());
        EXPECT_TRUE(progress.begun.empty());
        EXPECT_FALSE(fs::exists(landing));
        EXPECT_FALSE(fs::exists(folder / "rel"));
        // The refusal is told in exactly one line.
        EXPECT_EQ(1u, TakeLog().size());
    }
}

TEST_F(ExtractorTest, AFileNeverRemovesAFolderThatWasThere) {
    fs::path out = folder / "out";
    fs::create_directories(out / "tools");
    kestest::WriteAll(out / "tools" / "keep.txt", "keep");
    // An entry that is a file carries the name of a folder already in the destination; replacing
    // that folder would take keep.txt with it.
    ASSERT_TRUE(kestest::MakeZip(folder / "p.zip", {{"tools", "a file now"}}));
    EXPECT_NE(0, Extract(folder / "p.zip", out));
    EXPECT_EQ("keep", kestest::ReadAll(out / "tools" / "keep.txt"));

    // A folder that the same run made may give way.
    ArchiveEntry made{"made", ""};
    made.kind = "dir";
    ASSERT_TRUE(kestest::MakeZip(folder / "q.zip", {made, {"made", "file"}}));
    // The folder entry comes first and the file of the same name second, in an empty destination,
    // so what gives way is the run's own folder.
    EXPECT_EQ(0, Extract(folder / "q.zip", folder / "fresh"));
    EXPECT_EQ("file", kestest::ReadAll(folder / "fresh" / "made"));

    // Once it gave way, a later item below it finds no folder there, even
    // though the run had made that folder for an earlier item.
    ASSERT_TRUE(
        kestest::MakeZip(folder / "r.zip", {{"made/a.txt", "a"}, {"made", "file"}, {"made/b.txt", "b"}}));
    EXPECT_EQ(1631, Extract(folder / "r.zip", folder / "again"));
    EXPECT_NE(std::string::npos, lines.find("创建目录失败:" + (folder / "again" / "made").string() + "/\n"))
        << lines;
    EXPECT_EQ("file", kestest::ReadAll(folder / "again" / "made"));
}

TEST_F(ExtractorTest, DeclaredSizesAndCountsPastTheBoundWriteNothing) {
    // Three entries of 2000 bytes unpack to 6000. A limit of exactly 6000 bytes and 3 items lets
    // them through, and one less of either refuses them.
    ASSERT_TRUE(kestest::MakeZip(folder / "three.zip", {{"a.bin", std::string(2000, 'a')},
                                                        {"sub/b.bin", std::string(2000, 'b')},
                                                        {"c.bin", std::string(2000, 'c')}}));
    // Packed to a few bytes: what counts is what the entries unpack to.
    ArchiveEntry packedA{"a.bin", std::string(3000, 'z')};
    packedA.store = false;
    ArchiveEntry packedB{"b.bin", std::string(3000, 'z')};
    packedB.store = false;
    // The two entries unpack to 6000 bytes, past the limit of 5000, although the archive itself is
    // far smaller.
    ASSERT_TRUE(kestest::MakeZip(folder / "two.zip", {packedA, packedB}));
    struct Case {
        const char* label;
        const char* archive;
        // A zero in either column leaves that limit out of the case, so each refusal has one
        // cause.
        unsigned long long maxBytes;
        unsigned int maxItems;
        bool refused;
    } cases[] = {
        {"within both", "three.zip", 6000, 3, false},
        {"one byte too many", "three.zip", 5999, 0, true},
        {"one entry too many", "three.zip", 0, 2, true},
        {"packed small", "two.zip", 5000, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The limits are static, so they are set before the extractor is made and hold for it.
        SevenZip::SevenZipExtractor::SetLimitsForTesting(c.maxBytes, c.maxItems);
        fs::path out = folder / (std::string("out-") + c.label);
        TakeLog();
        CRecordingProgress progress;
        int result = Extract(folder / c.archive, out, &progress);
        if (!c.refused) {
            EXPECT_EQ(0, result);
            EXPECT_EQ(std::string(2000, 'b'), kestest::ReadAll(out / "sub" / "b.bin"));
            continue;
        }
        EXPECT_EQ(SevenZip::SevenZipExtractor::kBoundResult, result);
        // The declared sizes are added up before anything is created, so not even the destination
        // folder appears.
        EXPECT_FALSE(fs::exists(out));
        EXPECT_TRUE(progress.begun.empty());
        EXPECT_EQ(1u, TakeLog().size());
    }
}

// A package of far more entries than the bound is refused as soon as its
// listing passes the bound: the headers after that are never read, neither
// by the extraction nor by a plain listing of the archive.
TEST_F(ExtractorTest, AListingStopsOnceItsEntriesPassTheBound) {
    std::vector<ArchiveEntry> entries;
    for (int i = 0; i < 2000; ++i) {
        entries.push_back({"e" + std::to_string(i) + ".txt", ""});
    }
    ASSERT_TRUE(kestest::MakeZip(folder / "many.zip", entries));
    // Sets no byte limit and 10 items: the entries are empty, so it is their number that counts.
    SevenZip::SevenZipExtractor::SetLimitsForTesting(0, 10);
    TakeLog();
    CRecordingProgress progress;
    unsigned long long before = GetHeadersReadForTesting();
    EXPECT_EQ(SevenZip::SevenZipExtractor::kBoundResult,
              Extract(folder / "many.zip", folder / "out", &progress));
    // The format detection and the open each stop at the eleventh.
    EXPECT_LE(GetHeadersReadForTesting() - before, 22u);
    EXPECT_FALSE(fs::exists(folder / "out"));
    EXPECT_TRUE(progress.begun.empty());
    std::vector<std::string> log = TakeLog();
    ASSERT_EQ(1u, log.size());
    // The listing broke off, so the full number is unknown and the line says "at least".
    EXPECT_NE(std::string::npos, log[0].find("at least 11 entries, more than 10")) << log[0];

    before = GetHeadersReadForTesting();
    SevenZip::SevenZipArchive archive;
    archive.SetArchivePath(kestest::WidePath(folder / "many.zip"));
    // No extractor takes part here: the limit also ends a plain listing, which then fails instead
    // of returning a shortened list.
    EXPECT_FALSE(archive.ReadArchiveInfo());
    EXPECT_LE(GetHeadersReadForTesting() - before, 22u);
}

// A zip holds its entries' headers in one directory at its end, which
// libarchive reads whole before the first entry: the listing that stops at
// the bound does not read that directory to its end either.
TEST_F(ExtractorTest, AZipDirectoryPastTheBoundIsNotReadToItsEnd) {
    // Empty files leave almost nothing but headers in the zip, so the directory takes a large
    // share of the file.
    ASSERT_TRUE(archivetest::MakeZipOfEmptyFiles(folder / "many.zip", 50000));
    // The directory alone is about half of the file.
    const auto halfFile = fs::file_size(folder / "many.zip") / 2;
    SevenZip::SevenZipExtractor::SetLimitsForTesting(0, 1000);
    TakeLog();
    // Taken after the zip is made and measured, so the difference covers the extraction alone.
    unsigned long long before = archivetest::BytesReadByProcess();
    EXPECT_EQ(SevenZip::SevenZipExtractor::kBoundResult, Extract(folder / "many.zip", folder / "out"));
    // Detection and open each read the start and the last 16 KiB of the
    // file, and the directory's first thousand records (about 1 MB in all).
    EXPECT_LT(archivetest::BytesReadByProcess() - before, halfFile) << "of " << 2 * halfFile;
    EXPECT_FALSE(fs::exists(folder / "out"));
    std::vector<std::string> log = TakeLog();
    ASSERT_EQ(1u, log.size());
    // The limit is 1000, so the entry that shows it was passed is number 1001.
    EXPECT_NE(std::string::npos, log[0].find("at least 1001 entries, more than 1000")) << log[0];
}

TEST_F(ExtractorTest, WritingPastTheBoundStopsAndRemovesWhatTheRunMade) {
    // An lzma stream declares no size: only what it writes can stop it.
    ASSERT_TRUE(kestest::MakeLzma(folder / "p.lzma", std::string(6000, 'l')));
    fs::path out = folder / "out";
    fs::create_directories(out);
    kestest::WriteAll(out / "keep.txt", "was there");

    // 4096 is less than the 6000 bytes the stream unpacks to, so the limit is met in the middle of
    // the one item.
    SevenZip::SevenZipExtractor::SetLimitsForTesting(4096, 0);
    TakeLog();
    SevenZip::SevenZipExtractor extractor;
    extractor.SetArchivePath(kestest::WidePath(folder / "p.lzma"));
    int result = extractor.ExtractArchive(kestest::WidePath(out), nullptr);
    EXPECT_EQ(SevenZip::SevenZipExtractor::kBoundResult, result);
    // The part already written is removed, while the folder and keep.txt, which were there before,
    // stay.
    EXPECT_EQ((std::vector<std::string>{"keep.txt"}), ListTree(out));
    // One line tells why, beside the unpacking's own lines (the file begun).
    std::vector<std::string> said = TakeLog();
    EXPECT_EQ(1, std::count_if(said.begin(), said.end(),
                               [](const std::string& line) {
                                   // Searching backwards from position 0 matches just at the start
                                   // of the line, so this is a test for the prefix.
                                   return line.rfind("FileBegin:", 0) != 0 && line.rfind("FileDone:", 0) != 0;
                               }))
        << ::testing::PrintToString(said);

    // Within the bound the same stream unpacks whole.
    SevenZip::SevenZipExtractor::SetLimitsForTesting(6000, 0);
    EXPECT_EQ(0, Extract(folder / "p.lzma", out));
    // An lzma stream carries no file name, so its one item gets this fixed one.
    EXPECT_EQ(std::string(6000, 'l'), kestest::ReadAll(out / "[Content]"));
}

}  // namespace
