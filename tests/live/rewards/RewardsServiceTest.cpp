/*
 * Runs the rewards model, its request tasks, the report timer and the picture cache against
 * scripted HTTP services, and checks what they send, show and store. A test scripts answers by
 * path on m_service, serves pictures from m_pictures and triggers an action through the login
 * session, the model, a task or the cache. The effects come back as numbered text lines on
 * m_window, classroom messages in CSentMessages, picture results in CRecordingCallback and log
 * lines seen by CLineWaiter. Much of this arrives from other threads, so a test waits for the last
 * expected effect before it counts requests or checks that something did not happen.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CAppSettings.h"
#include "CDataCenter.h"
#include "CExcitationDataManager.h"
#include "CLineWaiter.h"
#include "CLoginLogic.h"
#include "CReportEncourageTimer.h"
#include "CRequestTasks.h"
#include "CResourcesCacheManager.h"
#include "TransferStatus.h"
#include "CWebRequestUtil.h"
#include "FileHelper.h"
#include "IDownloader.h"
#include "KesClock.h"
#include "RewardsServiceFixture.h"
#include "SControlCenter.h"
#include "StringHelper.h"
#include "Waiters.h"

using resttest::Answer;
using rewardstest::RewardsFixture;

namespace {

// Query and form fields of a request.
std::multimap<std::string, std::string> Fields(const resttest::SeenRequest& request) {
    // A multimap keeps a name that occurs twice, or once in the query and once in the body,
    // instead of letting one value hide the other.
    std::multimap<std::string, std::string> fields;
    size_t query = request.target.find('?');
    if (query != std::string::npos) {
        for (auto& pair : resttest::DecodeForm(request.target.substr(query + 1))) {
            fields.insert(pair);
        }
    }
    for (auto& pair : resttest::DecodeForm(request.body)) {
        fields.insert(pair);
    }
    return fields;
}

std::string Field(const resttest::SeenRequest& request, const std::string& name) {
    auto fields = Fields(request);
    auto found = fields.find(name);
    return found == fields.end() ? std::string("<none>") : found->second;
}

// Compares the whole path, so a longer path with the same beginning is not counted. The matches
// keep the order of service.Requests().
std::vector<resttest::SeenRequest> RequestsTo(resttest::CRestService& service, const std::string& path) {
    std::vector<resttest::SeenRequest> seen;
    for (const resttest::SeenRequest& request : service.Requests()) {
        if (request.path == path) {
            seen.push_back(request);
        }
    }
    return seen;
}

// Substring search: a needle may match in the middle of a line, so short ones should include
// enough context, such as the leading '|' of a description.
bool Contains(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// Keeps every result rather than the last one, so a comparison with a one-element vector proves
// both the value and that the callback came exactly once so far.
class CRecordingCallback : public IFileDownloadCallBack {
public:
    void OnFileDownloadCompleted(bool success, const std::string&, const std::wstring& path) override {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_results.push_back(success);
            m_path = path;
        }
        // Counted after the result is stored and the lock released, so a test that has waited on
        // m_calls finds the matching entry in Results() and Path().
        m_calls.Add();
    }
    std::vector<bool> Results() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_results;
    }
    std::wstring Path() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_path;
    }
    kestest::Counter m_calls;

private:
    std::mutex m_lock;
    std::vector<bool> m_results;
    std::wstring m_path;
};

CLoginLogic* Login() {
    return SControlCenter::GetInstance()->GetLoginLogic();
}

// The classroom messages the session's sender hands on, recorded from its
// thread; the session's queue sends them one at a time.
class CSentMessages {
public:
    static std::shared_ptr<CSentMessages> Attach() {
        auto sent = std::make_shared<CSentMessages>();
        // The sink holds its own shared_ptr, so the recorder stays alive as long as the sink does,
        // even after the test's pointer is gone. It is set before the threads start, so no message
        // passes unrecorded.
        Login()->SetMsgSinkForTesting([sent](const std::string& text) { sent->Add(text); });
        Login()->StartMsgThreads();
        return sent;
    }
    void Add(const std::string& text) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_texts.push_back(text);
        }
        m_changed.notify_all();
    }
    // True once a message holding `needle` was sent (bounded wait).
    bool WaitFor(const std::string& needle) {
        std::unique_lock<std::mutex> lock(m_lock);
        // The predicate is checked before sleeping and looks at all texts so far, so a message
        // sent before this call counts too. For the same reason, successive waits prove that
        // messages were sent but not in which order.
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return Contains(m_texts, needle); });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_texts;
};

// Paths used both to script answers and to find the requests afterwards, so the two cannot drift
// apart.
const char kScore[] = "/services/api/student/exciting/score/report/upload";
const char kMedalSend[] = "/services/api/account/medal/send";
const char kAccountMedal[] = "/services/api/account/medal/info/id";
const char kCurrent[] = "/services/api/student/skin/data/client/init";
const char kSkinById[] = "/services/api/student/skin/id";

}  // namespace

// Follows one chain in which each answer feeds the next step: the score answer gives the points
// notice, the medal answer gives account medal 88, looking up 88 gives medal 12, and the
// current-items answer gives medal 12 and ornament 3 with their pictures.
TEST_F(RewardsFixture, ScoreReportEndsInBlocksMedalAndPictureNotices) {
    std::shared_ptr<CSentMessages> sent = CSentMessages::Attach();
    std::string medalPic = m_pictures->Url("/pic/m12.png");
    std::string medalGif = m_pictures->Url("/pic/m12.apng");
    m_service->Script(kScore,
                      {{200, "{\"code\":0,\"data\":{\"addScore\":5,\"addScoreDesc\":\"well done\"}}"}});
    m_service->Script(kMedalSend, {{200, "{\"code\":0,\"data\":{\"accountMedalId\":88}}"}});
    m_service->Script(kAccountMedal,
                      {{200, "{\"code\":0,\"data\":{\"medalId\":12,\"medalName\":\"Star\",\"littlePic\":\"" +
                                 medalPic + "\",\"gifUrl\":\"" + medalGif + "\",\"useStatus\":1}}"}});
    m_service->Script(kCurrent,
                      {{200,
                        "{\"code\":0,\"data\":{\"usingMedal\":{\"medalName\":\"Star\",\"medalId\":12,"
                        "\"littlePic\":\"" +
                            medalPic +
                            "\"},\"usingSkin\":{\"skinName\":\"Hat\","
                            "\"skinId\":3,\"gifUrl\":\"" +
                            m_pictures->Url("/pic/o3.apng") + "\"}}}"}});
    m_service->Script(kSkinById, {{200,
                                   "{\"code\":0,\"data\":{\"id\":3,\"name\":\"Hat\",\"price\":1,\"status\":1,"
                                   "\"picUrl\":\"" +
                                       m_pictures->Url("/pic/o3.png") + "\",\"gifUrl\":\"" +
                                       m_pictures->Url("/pic/o3.apng") + "\"}}"}});

    Login()->StartEncourageTimer(0);

    // The tail "5 well done" comes from addScore and addScoreDesc in the scripted answer. 4100 is
    // the user id, which the classroom messages below carry as uID.
    ASSERT_TRUE(m_window->WaitFor("1213 4100 3000 5 well done"));
    ASSERT_TRUE(m_window->WaitFor("1212 4100 1 "));
    ASSERT_TRUE(m_window->WaitFor("1214 4100"));
    ASSERT_TRUE(m_window->WaitFor("1215 4100"));

    // Counted after all four notices have come, so a size of 1 shows that no step of the chain had
    // been repeated by then.
    auto score = RequestsTo(*m_service, kScore);
    ASSERT_EQ(score.size(), 1u);
    EXPECT_EQ(Field(score[0], "way"), "ZCWK");
    EXPECT_NE(Field(score[0], "vtsSyllabusId"), "<none>");
    auto medal = RequestsTo(*m_service, kMedalSend);
    ASSERT_EQ(medal.size(), 1u);
    EXPECT_NE(Field(medal[0], "vtsHourId"), "<none>");
    EXPECT_NE(Field(medal[0], "vtsLessonId"), "<none>");
    auto account = RequestsTo(*m_service, kAccountMedal);
    ASSERT_EQ(account.size(), 1u);
    // 88 is the accountMedalId from the medal answer, which shows that the lookup uses the
    // server's answer and not an id of its own.
    EXPECT_EQ(Field(account[0], "accountMedalId"), "88");
    // A fresh current request after the new medal.
    EXPECT_EQ(RequestsTo(*m_service, kCurrent).size(), 1u);

    EXPECT_TRUE(
        sent->WaitFor("\"opType1\":\"medal\",\"opParam1\":{\"uID\":4100,\"opType2\":\"get\",\"opJsonParam2\":"
                      "{\"medalID\":12}}"));
    EXPECT_TRUE(
        sent->WaitFor("\"opType1\":\"medal\",\"opParam1\":{\"uID\":4100,\"opType2\":\"update\","
                      "\"opJsonParam2\":{\"medalID\":12}}"));
    EXPECT_TRUE(
        sent->WaitFor("\"opType1\":\"ornament\",\"opParam1\":{\"uID\":4100,\"opType2\":\"update\","
                      "\"opJsonParam2\":{\"ornamentID\":3}}"));

    for (const std::string& line : m_window->Lines()) {
        // rfind with position 0 matches at the start of the line, so a 1212 elsewhere in a line is
        // not picked up. The wait above already proved that there is such a line, so the loop
        // checks at least one.
        if (line.rfind("1212 ", 0) == 0) {
            EXPECT_NE(line.find("/medal/12/" + GetStringMD5(medalGif) + ".apng"), std::string::npos) << line;
        }
    }
    // The stored medal picture is built from littlePic and ends in .png, while the 1212 notice
    // above names the file built from gifUrl. Both lie in the folder of medal 12 under the MD5 of
    // their own address.
    std::wstring picture = CExcitationDataManager::GetInstance()->GetUserData(kOwnUid)->GetMedalPicPath();
    EXPECT_NE(UnicodeToUtf8(picture).find("/medal/12/" + GetStringMD5(medalPic) + ".png"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(picture));
    EXPECT_EQ(CExcitationDataManager::GetInstance()->GetUserData(kOwnUid)->GetCurrentOrnamentId(), 3);
}

// Observer ids grow and are not used again: six built-in observers hold 0 to 5, the first one
// registered here gets 6, and after it is removed the next ones get 7 and 8.
TEST_F(RewardsFixture, RegistryIdsPassesAndOpenStateByIdentity) {
    CExcitationDataManager* model = CExcitationDataManager::GetInstance();
    for (int i = 0; i < CExcitationDataManager::kBuiltinObserverCount; ++i) {
        EXPECT_EQ(model->GetBuiltinObserverId(i), i);
    }
    model->Init();
    EXPECT_EQ(model->GetItemsDataObserverCount(), 6u);

    auto first = std::make_shared<resttest::CRecordingObserver>();
    auto second = std::make_shared<resttest::CRecordingObserver>();
    int firstId = model->RegisterItemsDataObserver(first);
    EXPECT_EQ(firstId, 6);
    // Registering the same object again returns its existing id and adds no entry. A null observer
    // is refused with -1.
    EXPECT_EQ(model->RegisterItemsDataObserver(first), firstId);
    EXPECT_EQ(model->RegisterItemsDataObserver(nullptr), -1);
    // Ids that were not given out, including the largest int, must be ignored. The count of 7
    // below is the six built-in observers plus the one registered once.
    model->UnregisterItemsDataObserver(-1);
    model->UnregisterItemsDataObserver(12345);
    model->UnregisterItemsDataObserver(std::numeric_limits<int>::max());
    EXPECT_EQ(model->GetItemsDataObserverCount(), 7u);

    // The second observer is unregistered by one that runs before it in the
    // same pass: that pass still reaches it, the next one does not.
    int secondId = -1;
    struct Remover : ExcitationDataObsever {
        CExcitationDataManager* model = nullptr;
        // A pointer rather than a value, because the remover has to be registered first to run
        // first, and the other observer's id is known only after that.
        int* id = nullptr;
        // Changes the registry from inside a notification, so the model has to allow that. On the
        // second pass the id is already gone and the call must do nothing.
        void NotifyUpdateRemainCount() override { model->UnregisterItemsDataObserver(*id); }
    };
    auto remover = std::make_shared<Remover>();
    remover->model = model;
    remover->id = &secondId;
    model->UnregisterItemsDataObserver(firstId);
    EXPECT_EQ(model->RegisterItemsDataObserver(remover), 7);
    secondId = model->RegisterItemsDataObserver(second);
    EXPECT_EQ(secondId, 8);
    // Two passes but one "remain" line: the first pass still reaches the observer that was just
    // removed, the second does not.
    model->Response_NotifyUpdateRemainCount();
    model->Response_NotifyUpdateRemainCount();
    EXPECT_EQ(second->Lines(), std::vector<std::string>{"remain"});
    EXPECT_TRUE(first->Lines().empty());
    // An observer that comes back is treated as new: it gets 9, not its old id 6.
    EXPECT_EQ(model->RegisterItemsDataObserver(first), 9);

    // A teacher: notice 34 and both lists, no current ornament and medal.
    Login()->SetIdentity(1);
    model->Response_NotifyExcitationOpenStatus(true);
    ASSERT_TRUE(m_window->WaitFor("1216 4100"));
    // Both list requests must have arrived before the hits are compared, otherwise the counts
    // could be read too early.
    ASSERT_TRUE(m_service->WaitRequests(2));
    EXPECT_EQ(m_service->Hits("/services/api/student/gift/findAllGiftByUser"), 1);
    EXPECT_EQ(m_service->Hits("/services/api/student/skin/findAllSkin"), 1);
    EXPECT_EQ(m_service->Hits(kCurrent), 0);
}

// Medal id -1 stands for having no medal. The default picture is kept in the folder /medal/-1/,
// and a second update asks the server for it on condition that it changed, then still gives its
// notice with the same file.
TEST_F(RewardsFixture, NoMedalShowsTheDefaultPictureAndRefreshesItOnlyWhenChanged) {
    std::shared_ptr<CSentMessages> sent = CSentMessages::Attach();
    CExcitationDataManager* model = CExcitationDataManager::GetInstance();
    kestest::CLineWaiter notModified("Image not modified -> ");
    model->GetUserData(kOwnUid)->SetCurrentMedalId(-1);
    model->Response_NotifyUpdateCurrentMedal();
    ASSERT_TRUE(m_window->WaitFor("1214 4100"));
    EXPECT_TRUE(sent->WaitFor(
        "\"opParam1\":{\"uID\":4100,\"opType2\":\"update\",\"opJsonParam2\":{\"medalID\":-1}}"));
    std::wstring picture = model->GetUserData(kOwnUid)->GetMedalPicPath();
    EXPECT_NE(UnicodeToUtf8(picture).find("/medal/-1/"), std::string::npos);
    ASSERT_TRUE(std::filesystem::exists(picture));

    int64_t seconds = 0;
    // The condition sent must be the modification time of the cached file itself, so it can be
    // read only after the first update has stored the picture, and it must be handed to the
    // picture server before the second update.
    ASSERT_TRUE(GetFileModifyTime(picture, seconds));
    m_pictures->ExpectIfModifiedSince(FormatHttpDate(seconds));
    model->Response_NotifyUpdateCurrentMedal();
    // The first update already left a matching line, so waiting for one would return at once; the
    // second is the one that belongs to the repeated update.
    ASSERT_TRUE(m_window->WaitFor("1214 4100", 2));
    // The notice may overtake the cache's log line.
    EXPECT_TRUE(notModified.Wait(1, 60000));
    EXPECT_EQ(notModified.Count(), 1);
    EXPECT_EQ(m_pictures->IfModifiedSince(), std::vector<std::string>{FormatHttpDate(seconds)});
    EXPECT_EQ(model->GetUserData(kOwnUid)->GetMedalPicPath(), picture);
}

// Covers a foreign scheme, a local file, https with no host, and a bare file name. Each must give
// an empty address, and the task must then end by itself.
TEST_F(RewardsFixture, DefaultMedalSettingMustBeAnHttpAddress) {
    for (const char* bad :
         {"ftp://host/x.png", "file:///etc/passwd", "https:///x.png", "default_medal.png"}) {
        setenv("KES_DefaultMedalUrlTest", bad, 1);
        // Drops the settings read so far, so that the value just put into the environment is the
        // one looked at in this round.
        CAppSettings::ResetForTesting();
        EXPECT_EQ(CRequestDefaultMedalFileDonwload::GetDefaultMedalUrl(), "") << bad;
        auto task = std::make_shared<CRequestDefaultMedal>(-1, kOwnUid);
        task->Start();
        // Checked without waiting: with no address to fetch, the task has to be finished when
        // Start returns, or it would wait for a picture that cannot come.
        EXPECT_TRUE(task->IsFinished()) << bad;
    }
}

// One purchase succeeds and two fail in different ways: buyAndUse answers with code 1, while use
// answers with code 0 but with data 99 when ornament 4 was asked for. A zero code alone is
// therefore not enough for success.
TEST_F(RewardsFixture, PurchaseTasksReportSuccessAndFailure) {
    std::shared_ptr<CSentMessages> sent = CSentMessages::Attach();
    std::string giftGif = m_pictures->Url("/pic/g5.apng");
    m_service->Script("/services/api/student/gift/buyAndGive",
                      {{200,
                        "{\"code\":0,\"data\":{\"gift\":{\"id\":5,\"name\":\"Rose\",\"price\":2,\"status\":1,"
                        "\"picUrl\":\"" +
                            m_pictures->Url("/pic/g5.png") + "\",\"gifUrl\":\"" + giftGif +
                            "\"},\"useNum\":1,\"maxNum\":3}}"}});
    m_service->Script("/services/api/student/skin/buyAndUse", {{200, "{\"code\":1}"}});
    m_service->Script("/services/api/student/skin/use", {{200, "{\"code\":0,\"data\":99}"}});

    // The scripted answer describes gift 5, so it must not settle this task for gift 6. Only the
    // second task, which asks for 5, may report it.
    auto other = std::make_shared<CRequestGetAndGiveGiftTask>(6, kOwnUid, 7);
    RunRequestTask(other);
    RunRequestTask(std::make_shared<CRequestGetAndGiveGiftTask>(5, kOwnUid, 7));
    ASSERT_TRUE(m_window->WaitFor("1210 4100 3 "));
    RunRequestTask(std::make_shared<CRequestGetAndUseOrnamentTask>(3, kOwnUid));
    RunRequestTask(std::make_shared<CRequestUseOrnamentTask>(4, kOwnUid));
    // Two lines are expected, one for each ornament task. The checks on the description texts
    // below tell the two failures apart.
    ASSERT_TRUE(m_window->WaitFor("1210 4100 2 ", 2));

    std::vector<std::string> lines = m_window->Lines();
    EXPECT_TRUE(Contains(lines, "|Ann gave Rose x1"));
    EXPECT_TRUE(Contains(lines, "|@string/get_use_ornament_description_ng"));
    EXPECT_TRUE(Contains(lines, "|@string/just_use_ornament_description_ng"));
    EXPECT_TRUE(
        sent->WaitFor("\"opType1\":\"gift\",\"opParam1\":{\"fromID\":4100,\"recvID\":7,\"opType2\":\"give\","
                      "\"opJsonParam2\":{\"giftID\":5}}"));
    // Five requests in all: two gift purchases, buyAndUse, use, and the medal request that follows
    // the successful gift. Waiting for the fifth is needed before the medal request is looked up.
    ASSERT_TRUE(m_service->WaitRequests(5));
    auto medal = RequestsTo(*m_service, kMedalSend);
    // One medal request for two gift tasks: the answer that did not match gift 6 must not ask for
    // a medal as well.
    ASSERT_EQ(medal.size(), 1u);
    EXPECT_EQ(Field(medal[0], "accountGiftId"), "5");
    // The answer for the other gift id never came: that task still waits.
    EXPECT_FALSE(other->IsFinished());
}

// Has two halves: medal 21 has its animation on disk and finishes without touching the network,
// while the picture of medal 22 cannot be fetched, so its task must finish without a 1214 notice.
TEST_F(RewardsFixture, KnownMedalWithCachedPictureNoticesAtOnceAndMissingPictureEndsQuietly) {
    CExcitationDataManager* model = CExcitationDataManager::GetInstance();
    auto known = model->GetMedalItem(21, true);
    known->SetGifUrl(m_pictures->Url("/pic/m21.apng"));
    CResourcesCacheManager& cache = CResourcesCacheManager::GetInstance();
    std::wstring path =
        cache.BuildFinalPath(CResourcesCacheManager::KIND_MEDAL, 21, m_pictures->Url("/pic/m21.apng"));
    // A file at the final path is enough for the cache to count the picture as present; its
    // content is not an image. The temporary stream closes at the end of the statement, so the
    // file is complete before the task starts.
    std::ofstream(std::filesystem::path(path)) << "cached";

    auto task = std::make_shared<CRequestGettingMedalAnimation>(21, kOwnUid);
    CRequestTaskManager::GetInstance().AddTask(task);
    task->Start(task);
    // Checked directly after Start, since a cached picture leaves the task nothing to wait for.
    // The zero hits below confirm that the picture was not fetched.
    EXPECT_TRUE(task->IsFinished());
    ASSERT_TRUE(m_window->WaitFor("1212 4100 1 " + UnicodeToUtf8(path)));
    EXPECT_EQ(m_pictures->Hits("/pic/m21.apng"), 0);

    auto missing = model->GetMedalItem(22, true);
    missing->SetPicUrl(m_pictures->Url("/missing/m22.png"));
    auto failing = std::make_shared<CRequestUpdatingMedal>(22, kOwnUid);
    kestest::CLineWaiter failed("Image downloaded failed -> ");
    RunRequestTask(failing);
    // The log line marks the end of the failed download. Looking for a missing 1214 before it
    // would prove nothing, as the task might still be running.
    ASSERT_TRUE(failed.Wait(1, 15000));
    EXPECT_TRUE(failing->IsFinished());
    EXPECT_FALSE(Contains(m_window->Lines(), "1214"));
}

// A download service that only records what it is asked; the test ends
// the transfers itself.
class CRecordingDownloader : public NSNET::IDownloader {
public:
    // Passes on to Download, so requests made through either entry end up in the same list. The
    // extra arguments are dropped because the tests use just the address and the file.
    int DownloadEx(const wchar_t* url, const wchar_t* filePath, const char*, NSNET::IDownloadNotify*,
                   intptr_t, intptr_t, uint16_t, int8_t) override {
        return Download(url, filePath, nullptr, 0, 0, 0, 0);
    }
    // Copies the address and the path and starts nothing, so no end is reported until the test
    // itself calls OnDownloadNotify.
    int Download(const wchar_t* url, const wchar_t* filePath, NSNET::IDownloadNotify*, intptr_t, intptr_t,
                 uint16_t, int8_t) override {
        std::lock_guard<std::mutex> guard(m_lock);
        m_asked.emplace_back(url, filePath);
        return 0;
    }
    int CancelAll() override { return 0; }
    int Cancel(const wchar_t*) override { return 0; }
    std::vector<std::pair<std::wstring, std::wstring>> Asked() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_asked;
    }

private:
    std::mutex m_lock;
    std::vector<std::pair<std::wstring, std::wstring>> m_asked;
};

// Pictures are asked for again while their transfer is under way (a list
// that arrives twice, a tile and a task): the callers join the one transfer.
// A second transfer into the same temporary file, started after the first
// had fetched its bytes and before its end was reported, cut the picture to
// nothing, and the first's end reported it as failed.
TEST_F(RewardsFixture, APictureAskedForAgainWhileUnderWayJoinsItsTransfer) {
    CResourcesCacheManager& cache = CResourcesCacheManager::GetInstance();
    CRecordingDownloader service;
    cache.SetDownloader(&service);
    // Detaches the downloader when the test ends, also when an ASSERT returns early. It is
    // declared after service and so destroyed before it, which keeps the cache from holding a
    // pointer to a dead object.
    struct Restore {
        CResourcesCacheManager& cache;
        ~Restore() { cache.SetDownloader(nullptr); }
    } restore{cache};
    kestest::CLineWaiter failed("Image downloaded failed");
    std::string url = m_pictures->Url("/pic/joined.png");
    std::wstring wideUrl = Utf8ToUnicode(url);
    auto first = std::make_shared<CRecordingCallback>();
    auto second = std::make_shared<CRecordingCallback>();
    auto third = std::make_shared<CRecordingCallback>();
    // The calls differ in user, and the third asks for a medal instead of a gift, but all carry
    // the same address. That must be enough for them to share one transfer.
    ASSERT_TRUE(cache.DownloadGift(5, url, 7, first));
    ASSERT_TRUE(cache.DownloadGift(5, url, 8, second));
    ASSERT_TRUE(cache.DownloadMedalIfModified(5, url, 7, true, third));
    std::vector<std::pair<std::wstring, std::wstring>> asked = service.Asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, wideUrl);

    // The transfer ends: the picture is in the temporary file.
    {
        // Writes to the temporary path that the cache itself chose. The block closes the stream,
        // so the bytes are on file before the cache is told that the transfer is done.
        std::ofstream out(UnicodeToUtf8(asked[0].second), std::ios::binary);
        out << "\x89PNG picture";
    }
    // One reported end has to answer all three callers, each exactly once and with success.
    cache.OnDownloadNotify(TRANSFER_DONE, wideUrl.c_str(), asked[0].second.c_str(), nullptr, 0, 100, 0, 0);
    for (const auto& callback : {first, second, third}) {
        EXPECT_EQ(callback->Results(), std::vector<bool>{true});
    }
    EXPECT_EQ(failed.Count(), 0);
    std::wstring cached;
    ASSERT_TRUE(cache.IsGiftCached(5, url, cached));
    EXPECT_EQ(cached, first->Path());
    EXPECT_EQ(service.Asked().size(), 1u);
}

// Takes the cache through four cases in turn: file names, failures with a retry, callers sharing a
// stalled transfer, and an end notice that belongs to another file.
TEST_F(RewardsFixture, PictureCacheNamesFailuresAndSharedDownloads) {
    CResourcesCacheManager& cache = CResourcesCacheManager::GetInstance();
    struct NameCase {
        std::string path;
        std::string extension;
    };
    // The extension is taken from the last path segment without its query, so ".png?size=2" gives
    // .png and .jpeg is kept. Names with no extension, a dot in a folder only, an extension that
    // is too long, or one with a character such as '-' fall back to .png.
    const NameCase names[] = {
        {"/pic/a.png?size=2", ".png"}, {"/pic/noext", ".png"},
        {"/pic/b.jpeg", ".jpeg"},      {"/pic/c.png/..%2F..%2Fx", ".png"},
        {"/pic/a.b/c", ".png"},        {"/pic/d.toolong", ".png"},
        {"/pic/e.p-g", ".png"},
    };
    for (const NameCase& c : names) {
        std::string url = m_pictures->Url(c.path);
        // The log names the address without its query and the file on one line.
        kestest::CLineWaiter pathLine("Image cache " + url.substr(0, url.find('?')) + " -> " +
                                      GetStringMD5(url) + c.extension);
        auto callback = std::make_shared<CRecordingCallback>();
        ASSERT_TRUE(cache.DownloadGift(9, url, 7, callback)) << c.path;
        EXPECT_EQ(pathLine.Count(), 1) << c.path;
        ASSERT_TRUE(callback->m_calls.WaitFor(1)) << c.path;
        EXPECT_EQ(callback->Results(), std::vector<bool>{true}) << c.path;
        std::filesystem::path file(callback->Path());
        // The layout is gift/9/ and then the MD5 of the whole address plus the extension. The
        // query is part of the hash, and nothing of the address's own path gets into the file
        // name, so encoded "../" parts cannot lead out of the folder.
        EXPECT_EQ(file.filename().string(), GetStringMD5(url) + c.extension) << c.path;
        EXPECT_EQ(file.parent_path().filename().string(), "9") << c.path;
        EXPECT_EQ(file.parent_path().parent_path().filename().string(), "gift") << c.path;
        std::wstring cached;
        EXPECT_TRUE(cache.IsGiftCached(9, url, cached)) << c.path;
        EXPECT_EQ(cached, callback->Path());
    }
    // The same picture under another query is another file.
    std::wstring one;
    std::wstring two;
    EXPECT_TRUE(cache.IsGiftCached(9, m_pictures->Url("/pic/a.png?size=2"), one));
    EXPECT_FALSE(cache.IsGiftCached(9, m_pictures->Url("/pic/a.png?size=3"), two));

    // An empty address is refused by the call itself, so there is no callback to wait for.
    EXPECT_FALSE(cache.DownloadGift(9, "", 7, std::weak_ptr<IFileDownloadCallBack>()));

    // Failures call back once with false, forget the URL, and a later
    // request tries again.
    for (const char* path : {"/missing/f.png", "/empty/g.png"}) {
        std::string url = m_pictures->Url(path);
        // The failure's log line follows its callbacks: both are waited for,
        // so that no line of theirs comes in later.
        std::wstring finalPath = cache.BuildFinalPath(CResourcesCacheManager::KIND_ORNAMENT, 2, url);
        kestest::CLineWaiter failedLines("Image downloaded failed -> " +
                                         std::string(finalPath.begin(), finalPath.end()));
        auto callback = std::make_shared<CRecordingCallback>();
        cache.DownloadOrnament(2, url, 7, callback);
        ASSERT_TRUE(callback->m_calls.WaitFor(1)) << path;
        EXPECT_EQ(callback->Results(), std::vector<bool>{false}) << path;
        auto again = std::make_shared<CRecordingCallback>();
        // Asked right after the first callback, so the address must already be free again by then.
        // Otherwise this caller would join a finished transfer and wait for nothing.
        cache.DownloadOrnament(2, url, 7, again);
        ASSERT_TRUE(again->m_calls.WaitFor(1)) << path;
        EXPECT_GE(m_pictures->Hits(path), 2) << path;
        ASSERT_TRUE(failedLines.Wait(2, 20000)) << path;
    }

    // Two callers of a stalled picture share one record; a gone caller is
    // skipped.
    std::string stalled = m_pictures->Url("/stall/h.png");
    auto a = std::make_shared<CRecordingCallback>();
    auto b = std::make_shared<CRecordingCallback>();
    auto gone = std::make_shared<CRecordingCallback>();
    cache.DownloadGift(3, stalled, 7, a);
    cache.DownloadGift(3, stalled, 7, gone);
    cache.DownloadGift(3, stalled, 7, b);
    size_t pending = cache.GetPendingCount();
    EXPECT_GE(pending, 1u);
    // The cache is given weak pointers, so dropping this last reference really ends the caller
    // while its request is pending. The callers before and after it must still be answered.
    gone.reset();

    // The same picture is wanted for an ornament next, while a transfer of
    // the gift's request still ends: that end, into the gift's file, is not
    // the ornament's and neither fails nor completes it.
    std::string shared = m_pictures->Url("/stall/i.png");
    auto ornament = std::make_shared<CRecordingCallback>();
    kestest::CLineWaiter failedAgain("Image downloaded failed");
    ASSERT_TRUE(cache.DownloadOrnament(12, shared, 7, ornament));
    // The cache's temporary name is the final path plus .ktqpic. Here it is built for gift 2,
    // while the ornament waits under its own path, so the notice matches in address but not in
    // file.
    std::wstring giftTemp = cache.BuildFinalPath(CResourcesCacheManager::KIND_GIFT, 2, shared) + L".ktqpic";
    std::wstring wideShared(shared.begin(), shared.end());
    cache.OnDownloadNotify(TRANSFER_DONE, wideShared.c_str(), giftTemp.c_str(), nullptr, 0, 100, 0, 0);
    EXPECT_EQ(failedAgain.Count(), 0);
    // The server is still holding the picture back, so any result here could only come from the
    // foreign notice.
    EXPECT_TRUE(ornament->Results().empty());
    m_pictures->Release();
    ASSERT_TRUE(a->m_calls.WaitFor(1));
    ASSERT_TRUE(b->m_calls.WaitFor(1));
    EXPECT_EQ(a->Results(), std::vector<bool>{true});
    EXPECT_EQ(b->Results(), std::vector<bool>{true});
    std::wstring stalledPath;
    EXPECT_TRUE(cache.IsGiftCached(3, stalled, stalledPath));

    ASSERT_TRUE(ornament->m_calls.WaitFor(1));
    EXPECT_EQ(ornament->Results(), std::vector<bool>{true});
    EXPECT_EQ(failedAgain.Count(), 0);
}

// The setting is given in minutes and the interval is kept in milliseconds: encourageTime 2 gives
// 120000 and 4 gives 240000. Arming the timer alone must not send a report.
TEST_F(RewardsFixture, ClassSettingsArmTheScoreReportInMinutes) {
    CWebRequestUtil util;
    const char* twoMinutes =
        "{\"code\":0,\"timestamp\":5000,\"data\":{\"lessonStartTime\":5000,\"encourageTime\":2}}";
    util.OnStudentOwnerClassConf(3, "host", "/path", twoMinutes, 0);
    CReportEncourageTimer* timer = Login()->GetEncourageTimer();
    EXPECT_TRUE(timer->IsRunning());
    EXPECT_EQ(timer->GetInterval(), 120000);
    EXPECT_EQ(m_service->Hits(kScore), 0);

    const char* fourMinutes =
        "{\"code\":0,\"timestamp\":5000,\"data\":{\"lessonStartTime\":5000,\"encourageTime\":4}}";
    // Sent while the timer is running: the new interval replaces the old one without a stop in
    // between, and the timer keeps running.
    util.OnStudentOwnerClassConf(3, "host", "/path", fourMinutes, 0);
    EXPECT_EQ(timer->GetInterval(), 240000);
    EXPECT_TRUE(timer->IsRunning());

    Login()->StopEncourageTimer();
    EXPECT_FALSE(timer->IsRunning());
    EXPECT_EQ(m_service->Hits(kScore), 0);

    // With the clock sped up the report comes after its two minutes.
    struct ScaleGuard {
        // Puts the clock back to normal speed even when an ASSERT leaves the test early, so the
        // tests that follow do not run on fast time.
        ~ScaleGuard() { KesClock::SetScaleForTesting(1); }
    } scaleGuard;
    KesClock::SetScaleForTesting(200);
    // Read after the scale is set and before the timer is armed, so the difference covers the
    // whole interval. At 200 times the speed, 120000 ms pass in about 0.6 seconds of real time.
    uint64_t armed = KesClock::NowMs();
    util.OnStudentOwnerClassConf(3, "host", "/path", twoMinutes, 0);
    kestest::CLineWaiter reported("CReportEncourageTimer::DoAction");
    ASSERT_TRUE(reported.Wait(1, 600000));
    EXPECT_GE(KesClock::NowMs() - armed, 120000u);
    ASSERT_TRUE(m_service->WaitRequests(2));
    EXPECT_EQ(m_service->Hits(kScore), 1);
    EXPECT_EQ(m_service->Hits(kMedalSend), 1);
}

// Sets list answers, four reading threads and a changing set of observers against each other, then
// checks that the final state is the same as after one quiet answer.
TEST_F(RewardsFixture, ListAnswersWhileReadersAndRegistrationsRun) {
    std::string list = "{\"code\":0,\"data\":{\"useNum\":1,\"maxNum\":4,\"giftList\":[";
    for (int id = 1; id <= 20; ++id) {
        // Builds gifts 1 to 20, with a comma before each but the first. gifUrl is left empty, so
        // there is one picture per gift and 20 downloads to expect.
        list += std::string(id > 1 ? "," : "") + "{\"id\":" + std::to_string(id) +
                ",\"name\":\"g\",\"price\":1,\"status\":1,\"picUrl\":\"" +
                m_pictures->Url("/pic/s" + std::to_string(id) + ".png") + "\",\"gifUrl\":\"\"}";
    }
    list += "]}}";
    m_service->Script("/services/api/student/gift/findAllGiftByUser", {{200, list}});
    CExcitationDataManager* model = CExcitationDataManager::GetInstance();
    kestest::CLineWaiter handled("CWebRequestUtil::DispatchUploadResponse");
    kestest::CLineWaiter pictures("Image downloaded success -> ");

    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop variable changes and ends before
        // the threads do; the rest is shared by reference and lives until they are joined.
        readers.emplace_back([&, t] {
            while (!stop) {
                for (int i = 0; i < 20; ++i) {
                    std::shared_ptr<GiftItemModel> gift = model->GetGiftItemAt(i);
                    // There may be no gift at this index, for instance before the first answer has
                    // filled the list. The shared_ptr keeps the gift alive while it is read, even
                    // if the list is replaced meanwhile.
                    if (gift) {
                        gift->GetInfo();
                    }
                    model->GetGiftItem(i + 1, false);
                }
                model->GetGiftList();
                model->GetLeftGiftCount();
                // Each thread asks for a user id of its own, 1000 to 1003, so user data is looked
                // up for different users at the same time.
                model->GetUserData(1000 + t)->GetMedalPicPath();
            }
        });
    }
    const int kAnswers = 10;
    // A request of the same list while the last answer is still being
    // handled is merged by the pool: ask until ten answers were handled.
    for (int round = 0; round < 100 && handled.Count() < kAnswers; ++round) {
        int before = handled.Count();
        model->Request_GiftList();
        // Registering and removing at once meets the notifications of an answer being handled.
        // Every id is given back, so the observer count must be six again at the end.
        for (int j = 0; j < 20; ++j) {
            auto observer = std::make_shared<resttest::CRecordingObserver>();
            int id = model->RegisterItemsDataObserver(observer);
            model->UnregisterItemsDataObserver(id);
        }
        // The result is ignored on purpose: a merged request brings no answer of its own, and the
        // next round simply asks again. The check after the loop decides whether enough answers
        // came.
        handled.Wait(before + 1, 3000);
    }
    ASSERT_GE(handled.Count(), kAnswers);
    // Must come before the joins, since the readers loop until they see it.
    stop = true;
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(model->GetGiftCount(), 20u);
    // maxNum 4 less useNum 1. Ten handled answers must leave the same value as one, with nothing
    // added up.
    EXPECT_EQ(model->GetLeftGiftCount(), 3);
    EXPECT_EQ(model->GetItemsDataObserverCount(), 6u);
    // Every listed picture was fetched into the cache.
    ASSERT_TRUE(pictures.Wait(20, 30000));
    std::wstring path;
    EXPECT_TRUE(
        CResourcesCacheManager::GetInstance().IsGiftCached(20, m_pictures->Url("/pic/s20.png"), path));
}
