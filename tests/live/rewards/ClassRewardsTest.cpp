// The class reward catalogue, the teacher's list file, the counts and their
// message, and the downloads of the catalogue files.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "ApngTestFiles.h"
#include "CClassExcitationData.h"
#include "CExcitationAnimationList.h"
#include "CFileReplacer.h"
#include "CLineWaiter.h"
#include "CTeacherExcitationIni.h"
#include "ClassRewardsFixture.h"
#include "StringHelper.h"
#include "TestFiles.h"

using classtest::ClassRewardsFixture;
using classtest::ReadIni;

namespace {

std::string IniPath() {
    return UnicodeToUtf8(CTeacherExcitationIni::GetInstance()->GetIniPath());
}

bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

// Transfers' temporary files left in a folder.
int PartFiles(const std::string& folder) {
    int count = 0;
    for (auto& entry : std::filesystem::directory_iterator(folder)) {
        count += entry.path().extension() == ".part" ? 1 : 0;
    }
    return count;
}

}  // namespace

TEST_F(ClassRewardsFixture, ListFileBelongsToOneLesson) {
    Start(1);
    CTeacherExcitationIni* ini = CTeacherExcitationIni::GetInstance();
    std::string path = IniPath();
    EXPECT_EQ(path, Folder() + "Teacher_ExcitationList.ini");

    // Missing: started with the lesson id.
    ini->InitForLesson(L"Lesson-1");
    EXPECT_EQ(ReadIni(path)["LessionId"]["ID"], "Lesson-1");
    ini->Increment(L"7", L"1001");
    ini->Increment(L"7", L"1001");
    ini->Increment(L"nCount", L"1001");
    EXPECT_EQ(ini->GetInt(L"7", L"1001"), 2);
    EXPECT_EQ(ini->GetInt(L"8", L"1001"), 0);
    EXPECT_EQ(ini->GetInt(L"7", L"1002"), 0);
    std::wstring text;
    EXPECT_FALSE(ini->GetString(L"8", L"1001", text));

    // The same lesson (case aside) keeps the counts.
    ini->InitForLesson(L"LESSON-1");
    EXPECT_EQ(ini->GetInt(L"7", L"1001"), 2);
    EXPECT_EQ(ReadIni(path)["1001"]["nCount"], "1");

    // Another lesson: the old file becomes the ".tmp" one, replacing an older.
    ApngTestFiles::WriteFile(path + ".tmp", {'o', 'l', 'd'});
    ini->InitForLesson(L"Lesson-2");
    auto now = ReadIni(path);
    EXPECT_EQ(now.size(), 1u);
    EXPECT_EQ(now["LessionId"]["ID"], "Lesson-2");
    EXPECT_EQ(ReadIni(path + ".tmp")["1001"]["7"], "2");

    // Not an ini file, or one without "LessionId": started anew as well.
    for (const std::string& content : {std::string("\x01\x02 not ini"), std::string("[1001]\nnCount=4\n")}) {
        ApngTestFiles::WriteFile(path, std::vector<uint8_t>(content.begin(), content.end()));
        ini->InitForLesson(L"Lesson-2");
        auto after = ReadIni(path);
        EXPECT_EQ(after.size(), 1u) << content;
        EXPECT_EQ(after["LessionId"]["ID"], "Lesson-2") << content;
        EXPECT_EQ(ini->GetInt(L"nCount", L"1001"), 0) << content;
    }
}

// A new lesson's list file is written whole beside the old one and renamed
// into place: at no moment does the list file's name hold an empty or half
// file (a crash there would leave one).
TEST_F(ClassRewardsFixture, ListFileOfANewLessonIsWrittenWholeBeforeItTakesTheName) {
    Start(1);
    static std::string s_path;
    static std::vector<std::string> s_seen;  // what the name held, then the new file, at the rename
    s_path = IniPath();
    s_seen.clear();
    kestest::WriteAll(s_path, "[LessionId]\nID=1\n");
    CFileReplacer::SetBeforeRenameForTesting([](const std::string& newPath) {
        if (newPath.compare(0, s_path.size() + 1, s_path + ".") != 0) {
            return;  // another file (a download of the lesson)
        }
        s_seen.push_back(Exists(s_path) ? kestest::ReadAll(s_path) : "(none)");
        s_seen.push_back(kestest::ReadAll(newPath));
    });
    CTeacherExcitationIni::GetInstance()->InitForLesson(L"Lesson-2");
    CFileReplacer::SetBeforeRenameForTesting(nullptr);
    EXPECT_EQ(s_seen, (std::vector<std::string>{"(none)", "[LessionId]\nID=Lesson-2\n"}));
    EXPECT_EQ(ReadIni(s_path)["LessionId"]["ID"], "Lesson-2");
    EXPECT_EQ(ReadIni(s_path + ".tmp")["LessionId"]["ID"], "1");
}

TEST_F(ClassRewardsFixture, CatalogueOffersRecordsWithThumbnailsAndCountsPerStudent) {
    Start(1);
    CExcitationAnimationList* list = CExcitationAnimationList::GetInstance();
    WriteFolderFile("a.png", Picture("png"));
    WriteFolderFile("c.png", Picture("png"));
    AddRecord(7, 1, "a.png", "a.apng");
    AddRecord(8, 1, "b.png", "b.apng");  // its thumbnail never came
    AddRecord(9, 1, "c.png", "c.apng");
    list->AddAnimation(nullptr);
    EXPECT_EQ(list->GetCount(), 3u);
    EXPECT_EQ(list->GetReadyCount(), 2);
    UsIncentiveItem item;
    ASSERT_TRUE(list->GetAnimation(1, item));
    EXPECT_EQ(item.id, 9);
    EXPECT_FALSE(list->GetAnimation(2, item));
    EXPECT_FALSE(list->GetAnimation(-1, item));

    std::wstring path = L"unchanged";
    list->GetAnimationPath(8, path);
    EXPECT_EQ(UnicodeToUtf8(path), Folder() + "b.apng");
    list->GetAnimationPath(42, path);
    EXPECT_TRUE(path.empty());

    CTeacherExcitationIni::GetInstance()->InitForLesson(L"LESSON-A");
    CTeacherExcitationIni::GetInstance()->Increment(L"9", L"1001");
    AddUser(1001, L"Amy", 0, 2);
    AddUser(1002, L"Bo", 0, 2);
    AddUser(1003, L"Absent", 0, 1);
    list->InitStudentLists();
    ASSERT_TRUE(list->GetStudentAnimation(1, 1001, item));
    EXPECT_EQ(item.id, 9);
    EXPECT_EQ(item.rewardCount, 1);
    EXPECT_FALSE(list->GetStudentAnimation(2, 1001, item));
    EXPECT_FALSE(list->GetStudentAnimation(0, 1003, item));  // not present: no list
    list->AddStudentCount(0, 1002);
    list->AddStudentCount(0, 1002);
    ASSERT_TRUE(list->GetStudentAnimation(0, 1002, item));
    EXPECT_EQ(item.rewardCount, 2);
    // A first reward builds the list from the file instead of counting.
    CTeacherExcitationIni::GetInstance()->Increment(L"7", L"1003");
    list->AddStudentCount(0, 1003);
    ASSERT_TRUE(list->GetStudentAnimation(0, 1003, item));
    EXPECT_EQ(item.rewardCount, 1);

    EXPECT_EQ(CClassExcitationData::GetInstance()->GetExcitationNum(5555), 0);
}

TEST_F(ClassRewardsFixture, CountMessageListsPresentStudentsWithFileCounts) {
    Start(1);
    CTeacherExcitationIni* ini = CTeacherExcitationIni::GetInstance();
    ini->InitForLesson(L"LESSON-A");
    for (int i = 0; i < 3; ++i) {
        ini->Increment(L"nCount", L"1001");
    }
    AddUser(kTeacherUid, L"Teacher", 1, 2);
    AddUser(1001, L"Amy", 0, 2);
    AddUser(1005, L"Gone", 0, 3);
    AddUser(1002, L"Bo", 0, 2);
    CClassExcitationData* data = CClassExcitationData::GetInstance();
    data->SetExcitationNum(1002, 5);  // the file has the last word
    EXPECT_EQ(
        data->BuildExcitationNumMsg(),
        "{\"MsgType\":2,\"data\":[{\"uid\":1001,\"ExcitationNum\":3},{\"uid\":1002,\"ExcitationNum\":0}]}");
    EXPECT_EQ(data->GetExcitationNum(1001), 3);
    data->SetGiftId(7);
    EXPECT_EQ(data->GetGiftId(), 7);
}

TEST_F(ClassRewardsFixture, StudentFetchesAnimationsOnlyAndFailuresLeaveNothing) {
    Start(0);
    m_files->Put("a.png", Picture("png"));
    m_files->Put("a.apng", Picture("apng"));
    AddRecord(7, 1, "a.png", "a.apng");
    AddRecord(8, 1, "b.png", "b.apng");  // 404 for now
    CExcitationAnimationList* list = CExcitationAnimationList::GetInstance();
    // A name that is not a plain file name never reaches the service.
    for (const char* bad : {"../up.apng", "sub/x.apng", "C:x.apng", "bad\x01.apng", ""}) {
        auto* item = new UsIncentiveItem();
        item->id = 50;
        item->animationName = Utf8ToUnicode(bad);
        item->animationUrl = Utf8ToUnicode(m_files->Url("evil.apng"));
        list->AddAnimation(item);
    }
    list->DownloadFiles();
    EXPECT_TRUE(Exists(Folder() + "a.apng"));
    EXPECT_FALSE(Exists(Folder() + "a.png"));
    EXPECT_EQ(m_files->Hits("a.png"), 0);
    EXPECT_EQ(m_files->Hits("b.apng"), 1);
    EXPECT_EQ(m_files->Hits("evil.apng"), 0);
    EXPECT_EQ(list->GetAt(0).animationPresent, 1);
    EXPECT_EQ(list->GetAt(1).animationPresent, 0);
    for (size_t i = 2; i < 7; ++i) {
        EXPECT_EQ(list->GetAt(i).animationPresent, 0);
    }
    // Nothing of the failed file is left for a later start to count.
    size_t files = 0;
    for (auto& entry : std::filesystem::directory_iterator(Folder())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1u);
    EXPECT_FALSE(list->IsFileCached(L"b.apng"));

    // The next run fetches what is missing, and only that.
    m_files->Put("b.apng", Picture("apng"));
    list->DownloadFiles();
    EXPECT_EQ(list->GetAt(1).animationPresent, 1);
    EXPECT_EQ(m_files->Hits("a.apng"), 1);
    EXPECT_EQ(ApngTestFiles::ReadFile(Folder() + "b.apng"), Picture("apng"));
}

TEST_F(ClassRewardsFixture, TeacherFetchesThumbnailsToo) {
    Start(1);
    m_files->Put("a.png", Picture("png"));
    m_files->Put("a.apng", Picture("apng"));
    AddRecord(7, 1, "a.png", "a.apng");
    AddRecord(8, 1, "b.jpg", "b.apng");  // both 404
    CExcitationAnimationList* list = CExcitationAnimationList::GetInstance();
    EXPECT_EQ(list->GetReadyCount(), 0);
    list->DownloadFiles();
    EXPECT_EQ(list->GetReadyCount(), 1);
    EXPECT_EQ(list->GetAt(0).imagePresent, 1);
    EXPECT_EQ(list->GetAt(0).animationPresent, 1);
    EXPECT_EQ(list->GetAt(1).imagePresent, 0);
    EXPECT_EQ(ApngTestFiles::ReadFile(Folder() + "a.png"), Picture("png"));
    EXPECT_FALSE(Exists(Folder() + "b.jpg"));
    EXPECT_EQ(PartFiles(Folder()), 0);
}

// Clients started from one folder share the catalogue folder beside the
// program, and a lesson's participants enter together: two fetching the same
// files at once both get them, and neither reports a failure.
TEST_F(ClassRewardsFixture, TwoFetchingTheSameFilesAtOnceBothSucceed) {
    Start(1);
    m_files->Put("a.png", Picture("png"));
    m_files->Put("a.apng", Picture("apng"));
    m_files->HoldUntil("a.png", 2);
    m_files->HoldUntil("a.apng", 2);
    AddRecord(7, 1, "a.png", "a.apng");
    kestest::CLineWaiter failures("CExcitationAnimationList::DownloadFiles()");
    CExcitationAnimationList* list = CExcitationAnimationList::GetInstance();
    std::thread other([list] { list->DownloadFiles(); });
    list->DownloadFiles();
    other.join();
    EXPECT_EQ(failures.Count(), 0);
    EXPECT_EQ(m_files->Hits("a.apng"), 2);
    EXPECT_EQ(m_files->Hits("a.png"), 2);
    EXPECT_EQ(ApngTestFiles::ReadFile(Folder() + "a.apng"), Picture("apng"));
    EXPECT_EQ(ApngTestFiles::ReadFile(Folder() + "a.png"), Picture("png"));
    EXPECT_EQ(PartFiles(Folder()), 0);
    EXPECT_EQ(list->GetAt(0).animationPresent, 1);
    EXPECT_EQ(list->GetAt(0).imagePresent, 1);
}
