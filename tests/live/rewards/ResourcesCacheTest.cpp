// The picture cache when the client has no images folder (no private
// temporary folder could be made): nothing counts as cached and nothing is
// fetched, in particular no picture from the current folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CAppPaths.h"
#include "CChildProcess.h"
#include "CResourcesCacheManager.h"
#include "CTempFolder.h"
#include "StringHelper.h"
#include "TestFiles.h"

namespace fs = std::filesystem;

namespace {

const char kChildFolder[] = "KES_CACHE_TEST_CWD";
const char kUrl[] = "http://127.0.0.1:9/gift/20.png";

// Records what it is asked to fetch.
class CAskedDownloader : public NSNET::IDownloader {
public:
    int DownloadEx(const wchar_t* url, const wchar_t* filePath, const char*, NSNET::IDownloadNotify*,
                   intptr_t, intptr_t, uint16_t, int8_t) override {
        asked.push_back(std::wstring(url) + L" -> " + filePath);
        return 0;
    }
    int Download(const wchar_t* url, const wchar_t* filePath, NSNET::IDownloadNotify*, intptr_t, intptr_t,
                 uint16_t, int8_t) override {
        asked.push_back(std::wstring(url) + L" -> " + filePath);
        return 0;
    }
    int CancelAll() override { return 0; }
    int Cancel(const wchar_t*) override { return 0; }
    std::vector<std::wstring> asked;
};

// In the child: the cache over paths built without an images folder, in a
// current folder where the picture lies under the name a relative path
// would give it.
void RunWithoutImagesFolder(const char* folder) {
    ASSERT_EQ(chdir(folder), 0);
    ASSERT_STREQ(CAppPaths::GetInstance().GetImagesDir(), L"");
    CResourcesCacheManager& cache = CResourcesCacheManager::GetInstance();
    CAskedDownloader downloader;
    cache.SetDownloader(&downloader);

    std::wstring path = L"untouched";
    EXPECT_FALSE(cache.IsGiftCached(20, kUrl, path));
    EXPECT_EQ(path, L"untouched");
    EXPECT_FALSE(cache.IsMedalCached(-1, kUrl, path));
    EXPECT_EQ(cache.BuildFinalPath(CResourcesCacheManager::KIND_GIFT, 20, kUrl), L"");
    EXPECT_FALSE(cache.DownloadGift(20, kUrl, CResourcesCacheManager::PRIORITY_HIGH, {}));
    EXPECT_FALSE(cache.DownloadMedalIfModified(-1, kUrl, CResourcesCacheManager::PRIORITY_HIGH, true, {}));
    EXPECT_TRUE(downloader.asked.empty());
    EXPECT_EQ(cache.GetPendingCount(), 0u);
    cache.SetDownloader(nullptr);
    // Nothing was made in the current folder either.
    EXPECT_FALSE(fs::exists("medal"));
}

}  // namespace

TEST(ResourcesCacheTest, WithoutAnImagesFolderNoPictureIsTakenFromTheCurrentFolder) {
    if (const char* folder = getenv(kChildFolder)) {
        RunWithoutImagesFolder(folder);
        return;
    }
    // The paths are built once per process: the case runs in a child of this
    // program whose TMPDIR is a file, where no folder can be made.
    kestest::CTempFolder folder;
    const fs::path current = folder / "current";
    const fs::path picture = current / "gift" / "20" / (GetStringMD5(kUrl) + ".png");
    fs::create_directories(picture.parent_path());
    kestest::WriteAll(picture, "a picture somebody left here");
    kestest::WriteAll(folder / "tmp-file", "");

    kestest::CChildProcess child;
    ASSERT_TRUE(child.Start(
        "/proc/self/exe", {"--gtest_filter=ResourcesCacheTest.*"},
        {std::string(kChildFolder) + "=" + current.string(), "TMPDIR=" + (folder / "tmp-file").string(),
         "HOME=" + folder.Path().string(), "KES_LOG_DIR=" + (folder / "log").string()}));
    const std::string output = child.ReadAll();
    EXPECT_EQ(child.Finish(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    EXPECT_EQ(kestest::ReadAll(picture), "a picture somebody left here");
}
