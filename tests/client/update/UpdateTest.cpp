// The self-update as the user meets it: the question dialog, and the update
// window downloading from a loopback server, checking the digest, starting a
// real installer program and keeping "lastUpdateFile" in config.dat on disk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CAppPaths.h"
#include "CConfigIni.h"
#include "CDataCenter.h"
#include "CLoginLogic.h"
#include "CLoopbackHttpServer.h"
#include "CNewUpdateDlg.h"
#include "EnvConfig.h"
#include "HttpRequest.h"
#include "IResProvider.h"
#include "KesClock.h"
#include "KesWideText.h"
#include "Loglane.h"
#include "MD5.h"
#include "SApplication.h"
#include "SControlCenter.h"
#include "SMessageBoxScript.h"
#include "SUiDriver.h"
#include "TestFiles.h"
#include "UpdateWndEx.h"

namespace fs = std::filesystem;

namespace {

// The default bound, in milliseconds, on waiting for an installer's report. It is reached only
// when the expected line does not come.
const int kWaitMs = 20000;

// A temporary folder that every user may write, as /tmp is (sticky, 1777),
// in which another user made "kestrin/download/" first and planted a link
// named like the installer to a file of ours (the download folder lies under
// it, and the client must find one of its own); registry file and
// config.dat; the UI over the program's resources; the control centre with
// its login; a clock ten times fast for the window's timer.
class CUpdateEnvironment : public ::testing::Environment {
public:
    // The order matters: the folder, the planted link and the environment variables are in place
    // before CAppPaths is first asked for here, and the application with its resources stands
    // before the control centre is created. config.dat is loaded last, because it belongs to the
    // login logic that the control centre provides.
    void SetUp() override {
        char pattern[] = "/tmp/kes-update-XXXXXX";
        root = mkdtemp(pattern);
        // mkdtemp creates the folder with mode 0700. It is widened here to resemble /tmp, where
        // anyone may write but the sticky bit lets only an owner remove an entry.
        chmod(root.c_str(), 01777);
        PlantAnotherUsersFolder();
        setenv("TMPDIR", root.c_str(), 1);
        setenv("KES_REGISTRY_FILE", (root + "/registry.json").c_str(), 1);
        KesClock::SetScaleForTesting(10);
        CAppPaths::GetInstance();
        app = new SOUI::SApplication(nullptr, nullptr, L"SOUIHOST");
        SOUI::IResProvider* res = nullptr;
        ASSERT_TRUE(SOUI::CreateResProvider(SOUI::RES_FILE, reinterpret_cast<SOUI::IObjRef**>(&res)));
        std::wstring dir = KesWin32::Utf8ToWide(std::string(KES_SOURCE_DIR) + "/res");
        ASSERT_TRUE(res->Init(reinterpret_cast<WPARAM>(dir.c_str()), 0));
        app->GetResProviderMgr()->AddResProvider(res);
        res->Release();
        ASSERT_NE(nullptr, SControlCenter::Create());
        configFile = root + "/config.dat";
        Login()->GetConfig()->LoadFile(KesWin32::Utf8ToWide(configFile));
    }
    void TearDown() override {
        SControlCenter::Destroy();
        // The control centre was created after the application and goes before it.
        delete app;
        // With an error_code remove_all reports a failure without throwing, so leftovers in the
        // folder cannot break the end of the run.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    static CLoginLogic* Login() { return SControlCenter::GetInstance()->GetLoginLogic(); }

    // "<root>/kestrin/download/" of user nobody (open to all), holding a link
    // "kestrin_client_mainupdate.exe" to our "<root>/victim.exe". Only root
    // may give folders away: elsewhere nothing is planted.
    void PlantAnotherUsersFolder() {
        victim = root + "/victim.exe";
        kestest::WriteAll(victim, "the user's own program");
        fs::path download = fs::path(root) / "kestrin" / "download";
        fs::create_directories(download);
        plantedLink = (download / "kestrin_client_mainupdate.exe").string();
        fs::create_symlink(victim, plantedLink);
        // The mode is set explicitly because the umask may have narrowed what create_directories
        // made.
        chmod(download.parent_path().c_str(), 0777);
        chmod(download.c_str(), 0777);
        // lchown changes the link itself, where chown would follow it and give away the victim
        // file. The flag is true only when all three calls succeed. Without the right to change
        // owners the first call fails, and the folder and link stay with the current user.
        planted = lchown(download.parent_path().c_str(), 65534, 65534) == 0 &&
                  lchown(download.c_str(), 65534, 65534) == 0 &&
                  lchown(plantedLink.c_str(), 65534, 65534) == 0;
    }

    std::string root;
    std::string victim;
    std::string plantedLink;
    bool planted = false;
    std::string configFile;
    SOUI::SApplication* app = nullptr;
};

// googletest takes ownership of the environment and runs its SetUp before the first test. The
// pointer is kept only so that tests can read the paths, which are empty until then.
CUpdateEnvironment* const g_env =
    static_cast<CUpdateEnvironment*>(::testing::AddGlobalTestEnvironment(new CUpdateEnvironment()));

// Serves the installer whole ("/files/"), without a size ("/chunked/"), and
// trickled ("/trickle/" with a size, "/trickle-nosize/" without): its first
// kilobyte, then nothing until the test is over.
class CInstallerServer {
public:
    // The routes are in place before the server starts listening. Their handlers hold `this`, so
    // the object must outlive the server's threads, which is why the destructor stops the server
    // itself.
    explicit CInstallerServer(bool tls = false) : m_server(tls) {
        auto& raw = m_server.Raw();
        raw.Get(R"(/files/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
            std::string body;
            if (!Find(request.matches[1], body)) {
                response.status = 404;
                return;
            }
            response.set_content(body, "application/octet-stream");
        });
        raw.Get(R"(/chunked/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
            std::string body;
            if (!Find(request.matches[1], body)) {
                response.status = 404;
                return;
            }
            // The provider is called again and again with the offset reached so far and sends at
            // most 4096 bytes each time: 10000 bytes go out as 4096, 4096 and 1808, and the next
            // call ends the transfer. It owns a copy of the body, because it runs after this
            // handler has returned.
            response.set_chunked_content_provider(
                "application/octet-stream", [body](size_t offset, httplib::DataSink& sink) {
                    if (offset >= body.size()) {
                        sink.done();
                        return true;
                    }
                    return sink.write(body.data() + offset, std::min<size_t>(4096, body.size() - offset));
                });
        });
        // Builds the handlers for both trickle routes. They differ only in whether the response
        // announces the full size, which decides whether the client can show progress.
        auto trickle = [this](bool sized) {
            return [this, sized](const httplib::Request& request, httplib::Response& response) {
                std::string body;
                Find(request.matches[1], body);
                auto provide = [this, body](size_t offset, httplib::DataSink& sink) {
                    if (offset == 0) {
                        // The cancel test counts on this number: it expects 1024 bytes in the
                        // partial file and "1024 / " in the size text.
                        sink.write(body.data(), 1024);
                        {
                            std::lock_guard<std::mutex> guard(m_lock);
                            m_trickling = true;
                        }
                        m_changed.notify_all();
                    }
                    std::unique_lock<std::mutex> lock(m_lock);
                    // Ends when the destructor sets the flag, or after 30 seconds, so that a
                    // client that never cancels cannot hold the server's thread for good.
                    m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_released; });
                    // False breaks the transfer off. The client can never mistake the first
                    // kilobyte for a complete file, whether or not a size was announced.
                    return false;
                };
                if (sized) {
                    response.set_content_provider(body.size(), "application/octet-stream",
                                                  [provide](size_t offset, size_t, httplib::DataSink& sink) {
                                                      return provide(offset, sink);
                                                  });
                } else {
                    response.set_chunked_content_provider("application/octet-stream", provide);
                }
            };
        };
        raw.Get(R"(/trickle/(.+))", trickle(true));
        raw.Get(R"(/trickle-nosize/(.+))", trickle(false));
        raw.Get("/to-file", [](const httplib::Request&, httplib::Response& response) {
            // The address itself is HTTP and only the redirect leads to a local file, so this
            // checks the protocol limit on the second hop as well as on the first.
            response.set_redirect("file:///etc/passwd");
        });
        m_server.Start();
    }
    // The flag is set and announced before the server stops. A provider still waiting then returns
    // at once and does not sit out the rest of its 30 seconds.
    ~CInstallerServer() {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_released = true;
        }
        m_changed.notify_all();
        m_server.Stop();
    }
    void Add(const std::string& name, const std::string& bytes) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_files[name] = bytes;
    }
    bool IsTrickling() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_trickling;
    }
    std::string Url(const std::string& path) const { return m_server.Url(path); }
    std::string CertificatePem() const { return m_server.CertificatePem(); }

private:
    // Copies the bytes while the lock is held, so a response never refers to a map entry that
    // Add() may replace meanwhile. When the name is unknown, `body` is left as it was.
    bool Find(const std::string& name, std::string& body) {
        std::lock_guard<std::mutex> guard(m_lock);
        auto found = m_files.find(name);
        if (found == m_files.end()) {
            return false;
        }
        body = found->second;
        return true;
    }

    kestest::CLoopbackHttpServer m_server;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<std::string, std::string> m_files;
    bool m_trickling = false;
    bool m_released = false;
};

// The pipe on which the stand-in installer reports its start.
class CInstallerReport {
public:
    // Each report gets a pipe with its own number, so a late line from one case's installer cannot
    // be read in the next. The path goes into the environment, from which a started program
    // inherits it.
    CInstallerReport() {
        m_path = g_env->root + "/report-" + std::to_string(++s_count);
        mkfifo(m_path.c_str(), 0600);
        // The read end has to come first: opening a FIFO for writing without blocking fails while
        // nobody reads it. Non-blocking also lets this open return before any writer exists.
        m_reader = open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // Holds a write end open for the object's whole life. Otherwise the pipe would reach end
        // of file each time an installer closed it, and poll would return at once with nothing to
        // read.
        m_keeper = open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        setenv("KES_UPDATE_REPORT", m_path.c_str(), 1);
    }
    ~CInstallerReport() {
        close(m_reader);
        close(m_keeper);
        unlink(m_path.c_str());
    }
    // The next line, "" when none comes within the bound.
    std::string ReadLine(int waitMs = kWaitMs) {
        // One deadline for the whole call. Bytes that arrive without a newline shorten the
        // remaining time and do not start the wait afresh.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (true) {
            size_t end = m_buffer.find('\n');
            if (end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                // Only the returned line and its newline are removed; whatever was read beyond
                // them waits in the buffer for the next call.
                m_buffer.erase(0, end + 1);
                return line;
            }
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            deadline - std::chrono::steady_clock::now())
                                            .count());
            pollfd entry{m_reader, POLLIN, 0};
            if (left <= 0 || poll(&entry, 1, left) <= 0) {
                return std::string();
            }
            char chunk[256];
            ssize_t got = read(m_reader, chunk, sizeof(chunk));
            if (got > 0) {
                m_buffer.append(chunk, static_cast<size_t>(got));
            }
        }
    }
    // Whether anything was written at all (for a run that must start nothing).
    bool Empty() {
        // A single read that does not wait: with nothing in the pipe it returns -1 and the buffer
        // stays as it was. It tells what has been written so far, not what may still come.
        char chunk[256];
        ssize_t got = read(m_reader, chunk, sizeof(chunk));
        if (got > 0) {
            m_buffer.append(chunk, static_cast<size_t>(got));
        }
        return m_buffer.empty();
    }

private:
    static int s_count;
    std::string m_path;
    std::string m_buffer;
    int m_reader = -1;
    int m_keeper = -1;
};
int CInstallerReport::s_count = 0;

// One message box as it was asked for. The thread is kept so that a test can prove the box came
// from the window's thread and not from the download worker.
struct ShownBox {
    HWND owner;
    std::wstring text;
    std::wstring caption;
    UINT type;
    std::thread::id thread;
};

// Records every box and answers from a queue (OK once it is empty).
class CBoxes {
public:
    explicit CBoxes(std::vector<int> answers = {}) : m_answers(std::move(answers)) {
        SOUI::SetMessageBoxScript(
            [this](HWND owner, const SOUI::SStringW& text, const SOUI::SStringW& caption, UINT type) {
                // A box may be asked for on any thread, so the record and the answers share a
                // lock. Tests read `boxes` without it, after DoModal has returned.
                std::lock_guard<std::mutex> guard(m_lock);
                boxes.push_back({owner, text.c_str(), caption.c_str(), type, std::this_thread::get_id()});
                if (m_answers.empty()) {
                    return static_cast<int>(IDOK);
                }
                int answer = m_answers.front();
                m_answers.erase(m_answers.begin());
                return answer;
            });
    }
    // The script holds `this`, so it must be taken away before the object is gone.
    ~CBoxes() { SOUI::SetMessageBoxScript(nullptr); }
    std::vector<ShownBox> boxes;

private:
    std::mutex m_lock;
    std::vector<int> m_answers;
};

// Every log line of the run.
class CLogLines {
public:
    CLogLines() {
        // Lines also come from the download worker, hence the lock. The id is needed to remove
        // this sink again, since the callback refers to this object.
        m_id = Loglane::AddSinkForTesting([this](Loglane::Level, const std::string& line) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_lines.push_back(line);
        });
    }
    ~CLogLines() { Loglane::RemoveSinkForTesting(m_id); }
    bool Has(const std::string& text) {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const std::string& line : m_lines) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

private:
    int m_id = 0;
    std::mutex m_lock;
    std::vector<std::string> m_lines;
};

// The update window with a look at every tick of its timer.
class CTestUpdateWnd : public UpdateWndEx {
public:
    // Lets a test act from inside the modal loop, at a moment when the window is live and its
    // texts have just been refreshed.
    std::function<void(CTestUpdateWnd*)> onTick;
    std::vector<std::pair<std::wstring, std::wstring>> seen;  // (percent text, size text) per tick

    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD dwMsgMapID = 0) override {
        // The window handles the message first. On a timer tick the texts read below are therefore
        // the ones this tick has just written, and `seen.back()` describes the present state.
        BOOL handled = UpdateWndEx::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
        if (uMsg == WM_TIMER && wParam == kRefreshTimer) {
            seen.emplace_back(FindChildByName(L"recvpercent")->GetWindowText().c_str(),
                              FindChildByName(L"desInfo")->GetWindowText().c_str());
            // Handling the tick may already have ended the dialog, and a test's click must not
            // reach a window that is closing.
            if (onTick && IsModalRunning() && !m_bEnded) {
                onTick(this);
            }
        }
        return handled;
    }
};

std::wstring Upper(std::wstring text) {
    for (wchar_t& c : text) {
        c = static_cast<wchar_t>(towupper(c));
    }
    return text;
}

// Loads config.dat into a fresh object and does not ask the client's own configuration, so the
// result shows what was really saved to disk.
std::wstring StoredLastUpdateFile() {
    CConfigIni stored;
    stored.LoadFile(KesWin32::Utf8ToWide(g_env->configFile));
    return stored.GetLastUpdateFile();
}

class UpdateTest : public ::testing::Test {
protected:
    // Every test starts with the same offerable files, no installer on disk, role 0, an empty
    // "lastUpdateFile" and the loopback API address. The client behind the tests lives for the
    // whole run, so what one test changes would otherwise reach the next.
    void SetUp() override {
        installerBytes = kestest::ReadAll(KES_FAKE_UPDATE_INSTALLER);
        // More than 4096 bytes means that the chunked route needs at least two pieces, and that
        // the trickled kilobyte is a true part of the file.
        ASSERT_GT(installerBytes.size(), 4096u);
        MD5::GetFileMD5(KesWin32::Utf8ToWide(KES_FAKE_UPDATE_INSTALLER), installerMd5);
        ASSERT_EQ(32u, installerMd5.size());
        server.Add("setup.exe", installerBytes);
        // Not a program, though a digest that matches it can be offered. This separates a failed
        // start from a failed digest check.
        server.Add("notes.exe", std::string(8192, 'n'));
        installer = KesWin32::WideToUtf8(UpdateWndEx::GetInstallerPath());
        std::error_code ec;
        // An earlier test may have left a file or even a folder at this path; remove_all takes
        // either and accepts that nothing is there.
        fs::remove_all(installer, ec);
        CUpdateEnvironment::Login()->SetRole(0);
        SetLastUpdateFile(L"");
        g_EnvConfig.strApiBaseUrl = "https://127.0.0.1/api";
    }

    // Puts the offer where the update window looks for it, in the data centre, without a version
    // request to any service. The offer stays until the next call replaces it.
    void Offer(int kind, const std::string& url, const std::wstring& md5) {
        VersionCheckInfo offer;
        offer.kind = kind;
        offer.count = 1;
        offer.version = L"3.2.1";
        offer.url = KesWin32::Utf8ToWide(url);
        offer.MD5 = md5;
        SControlCenter::GetInstance()->GetDataCenter()->SetVersionCheck(offer);
    }

    // Changes the value in memory and saves it, so that the client and StoredLastUpdateFile()
    // start from the same state.
    void SetLastUpdateFile(const std::wstring& path) {
        CLoginLogic* login = CUpdateEnvironment::Login();
        login->GetConfig()->SetLastUpdateFile(path);
        login->SaveConfig();
    }

    CInstallerServer server;
    std::string installerBytes;
    std::wstring installerMd5;
    std::string installer;
};

}  // namespace

// Uses no fixture; the control centre comes from the global environment. Closing the dialog must
// give the same result as "later": 2, while only the update button gives 1.
TEST(NewUpdateDlgTest, ShowsTheOfferedVersionAndAnswersByButton) {
    VersionCheckInfo offer;
    offer.kind = 1;
    offer.version = L"3.2.1";
    SControlCenter::GetInstance()->GetDataCenter()->SetVersionCheck(offer);
    struct Case {
        const wchar_t* button;
        INT_PTR result;
    } cases[] = {{L"btn_updateNow", 1}, {L"btn_updateLater", 2}, {L"btn_close", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(KesWin32::WideToUtf8(c.button));
        // Drives the dialog from within, as DoModal does not return until a button ends it. The
        // base class handles WM_INITDIALOG first, so the version text is already filled in when it
        // is read, and only then is the button clicked.
        class CProbe : public CNewUpdateDlg {
        public:
            const wchar_t* button = nullptr;
            std::wstring version;
            BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                      DWORD dwMsgMapID = 0) override {
                BOOL handled =
                    CNewUpdateDlg::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
                if (uMsg == WM_INITDIALOG) {
                    version = FindChildByName(L"textVersion")->GetWindowText().c_str();
                    EXPECT_TRUE(SOUI::SUiDriver::Click(this, button));
                }
                return handled;
            }
        } dialog;
        dialog.button = c.button;
        EXPECT_EQ(c.result, dialog.DoModal(nullptr));
        EXPECT_EQ(L"New version 3.2.1", dialog.version);
    }
}

// Follows one installer through its whole life: downloaded, checked, started, noted in config.dat,
// and removed at the start of the next update. DoModal returns 2 on success too, so the proof lies
// in the report, the log and the files.
TEST_F(UpdateTest, StudentUpdateStartsTheInstallerAndTheNextUpdateDeletesIt) {
    // The digest in capitals: letter case does not matter.
    Offer(1, server.Url("/files/setup.exe"), Upper(installerMd5));
    CInstallerReport report;
    CBoxes boxes;
    CLogLines log;
    {
        CTestUpdateWnd dialog;
        EXPECT_EQ(2, dialog.DoModal(nullptr));
        EXPECT_FALSE(dialog.IsRunning());
    }
    // The installer is a separate process that may report after the dialog has closed, so this
    // waits for the line. The line also carries the path, which shows which file was run.
    EXPECT_EQ("started " + installer, report.ReadLine());
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(log.Has("UpdateWndEx::DownLoadFile end"));
    EXPECT_EQ(KesWin32::Utf8ToWide(installer), StoredLastUpdateFile());
    ASSERT_TRUE(fs::exists(installer));

    // The next update deletes it before its own download (which, without an
    // address, fails before writing anything).
    Offer(1, "", installerMd5);
    {
        CTestUpdateWnd dialog;
        EXPECT_EQ(2, dialog.DoModal(nullptr));
    }
    EXPECT_FALSE(fs::exists(installer));
    EXPECT_TRUE(boxes.boxes.empty());
}

// Another user's download folder under the shared temporary folder is not
// the client's: the installer goes to a private folder of its own, is
// checked and started from there, and the link planted in the other folder
// is neither written through nor touched.
TEST_F(UpdateTest, AnotherUsersDownloadFolderIsNeitherUsedNorWrittenThrough) {
    if (!g_env->planted) {
        GTEST_SKIP() << "another user's folder needs root";
    }
    // The folder name carries the effective user id, so for root, with id 0, it is
    // "<root>/kestrin-0/download". The planted folder is "<root>/kestrin/download".
    const fs::path own = fs::path(g_env->root) / ("kestrin-" + std::to_string(geteuid())) / "download";
    EXPECT_EQ(fs::path(installer), own / "kestrin_client_mainupdate.exe");
    struct stat info {};
    // lstat does not follow links: a link that leads to a proper folder would fail the S_ISDIR
    // check below.
    ASSERT_EQ(lstat(own.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_uid, geteuid());
    // Masks the group's and others' bits. Mode 0700 gives 0 and passes; 0755 would leave 055 and
    // fail.
    EXPECT_EQ(info.st_mode & 077, 0u);

    Offer(1, server.Url("/files/setup.exe"), installerMd5);
    CInstallerReport report;
    CBoxes boxes;
    {
        CTestUpdateWnd dialog;
        EXPECT_EQ(2, dialog.DoModal(nullptr));
    }
    EXPECT_EQ("started " + installer, report.ReadLine());
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(kestest::ReadAll(installer), installerBytes);
    // Had the download been written through the planted link, the victim would now hold the
    // installer's bytes.
    EXPECT_EQ(kestest::ReadAll(g_env->victim), "the user's own program");
    EXPECT_TRUE(fs::is_symlink(g_env->plantedLink));
    EXPECT_EQ(fs::read_symlink(g_env->plantedLink), fs::path(g_env->victim));
}

// "lastUpdateFile" is read from a file on disk and may name anything, so deletion has to be
// limited by what the path really leads to. Each case names something that must survive the
// update.
TEST_F(UpdateTest, OnlyTheInstallerInTheDownloadFolderIsDeleted) {
    fs::path downloads = fs::path(installer).parent_path();
    fs::path outside = fs::path(g_env->root) / "mine.exe";
    kestest::WriteAll(outside, "the user's own file");
    fs::create_directories(downloads / "folder.exe");
    fs::create_symlink(outside, downloads / "link.exe");
    fs::create_directories(downloads / "sub");
    kestest::WriteAll(downloads / "sub" / "deep.exe", "deeper");
    struct Case {
        // `named` goes into config.dat and `kept` must still exist afterwards. They differ for the
        // link, whose target is checked in the loop and the link itself after it.
        fs::path named;
        fs::path kept;
    } cases[] = {
        {outside, outside},
        {downloads / "folder.exe", downloads / "folder.exe"},
        {downloads / "link.exe", outside},
        {downloads / "sub" / "deep.exe", downloads / "sub" / "deep.exe"},
        {downloads / "sub" / ".." / ".." / "mine.exe", outside},
    };
    // Without an address the update goes as far as deleting the earlier installer and then fails,
    // so no download can cover up what was deleted.
    Offer(1, "", installerMd5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named.string());
        SetLastUpdateFile(KesWin32::Utf8ToWide(c.named.string()));
        CTestUpdateWnd dialog;
        EXPECT_EQ(2, dialog.DoModal(nullptr));
        EXPECT_TRUE(fs::exists(c.kept));
    }
    EXPECT_TRUE(fs::is_symlink(downloads / "link.exe"));
    // The download folder serves the later tests as well, so the entries made here are taken out
    // again. remove() takes away the link and leaves its target.
    fs::remove(downloads / "link.exe");
    fs::remove_all(downloads / "folder.exe");
    fs::remove_all(downloads / "sub");
}

// In every case the download itself succeeds, and the installer is then refused or cannot be
// started. The user must get exactly one box, nothing may run, and the path stored before must
// stay.
TEST_F(UpdateTest, RefusedOrUnstartableInstallersShowTheFailureBoxOnTheWindowsThread) {
    std::wstring notesMd5;
    MD5 md5;
    std::string notes(8192, 'n');
    // The digest of the same 8192 bytes that the server offers as notes.exe. That case passes the
    // check and fails only at the start, so its file is the one that stays on disk.
    md5.GetBufferMD5(reinterpret_cast<const unsigned char*>(notes.data()), notes.size(), notesMd5);
    // Set afresh for each case. A failed update that wrote its own path, or cleared the entry,
    // would show up against this value.
    const std::wstring before = L"/nowhere/earlier.exe";
    struct Case {
        const char* label;
        int role;
        std::string path;
        std::wstring md5;
        bool fileKept;
    } cases[] = {
        {"digest differs", 0, "/files/setup.exe", L"00112233445566778899aabbccddeeff", false},
        {"short digest", 0, "/files/setup.exe", L"0011", false},
        {"digest not hex", 0, "/files/setup.exe", L"zz112233445566778899aabbccddeeff", false},
        {"student without digest", 0, "/files/setup.exe", L"", false},
        {"teacher without digest over http", 1, "/files/setup.exe", L"", false},
        {"teacher with a wrong digest", 1, "/files/setup.exe", L"00112233445566778899aabbccddeeff", false},
        {"no program", 0, "/files/notes.exe", notesMd5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CUpdateEnvironment::Login()->SetRole(c.role);
        SetLastUpdateFile(before);
        Offer(2, server.Url(c.path), c.md5);
        CInstallerReport report;
        CBoxes boxes;
        {
            CTestUpdateWnd dialog;
            EXPECT_EQ(2, dialog.DoModal(nullptr));
        }
        ASSERT_EQ(1u, boxes.boxes.size());
        EXPECT_EQ(L"The update could not be installed. Try again later.", boxes.boxes[0].text);
        EXPECT_EQ(L"Tip", boxes.boxes[0].caption);
        EXPECT_EQ(nullptr, boxes.boxes[0].owner);
        EXPECT_EQ(static_cast<UINT>(MB_OK), boxes.boxes[0].type);
        // The checking happens away from the window, so a box opened straight from the worker
        // would carry another thread's id than the one that called DoModal.
        EXPECT_EQ(std::this_thread::get_id(), boxes.boxes[0].thread);
        EXPECT_EQ(c.fileKept, fs::exists(installer));
        EXPECT_EQ(before, StoredLastUpdateFile());
        EXPECT_TRUE(report.Empty());
    }
}

// The counterpart to the refused installers: when no complete file arrives, the window closes with
// the same result 2 but shows no box, starts nothing and stores nothing.
TEST_F(UpdateTest, FailedDownloadsCloseWithoutABox) {
    // Where the installer goes is a folder: nothing can be written there.
    struct Case {
        const char* label;
        std::string url;
    } cases[] = {
        {"missing", server.Url("/files/missing.exe")},
        {"empty address", ""},
        {"local file", "file:///etc/passwd"},
        {"ftp", "ftp://127.0.0.1/setup.exe"},
        {"redirect to a local file", server.Url("/to-file")},
        {"no port listening", "http://127.0.0.1:" + std::to_string(kestest::ClosedPort()) + "/setup.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Offer(1, c.url, installerMd5);
        // Made anew for every address, so that anything written belongs to this case alone.
        CInstallerReport report;
        CBoxes boxes;
        {
            CTestUpdateWnd dialog;
            EXPECT_EQ(2, dialog.DoModal(nullptr));
        }
        EXPECT_TRUE(boxes.boxes.empty());
        EXPECT_TRUE(report.Empty());
        EXPECT_EQ(L"", StoredLastUpdateFile());
    }
    // The installer's place cannot be written (a folder stands there).
    fs::remove(installer);
    fs::create_directories(installer);
    Offer(1, server.Url("/files/setup.exe"), installerMd5);
    CBoxes boxes;
    {
        CTestUpdateWnd dialog;
        EXPECT_EQ(2, dialog.DoModal(nullptr));
    }
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(fs::is_directory(installer));
    fs::remove_all(installer);
}

// The chunked response carries no length, so the client learns the size only at the end of the
// transfer. The digest must still match and the installer must start as it does with a size.
TEST_F(UpdateTest, ChunkedInstallerWithoutSizeInstallsToo) {
    Offer(1, server.Url("/chunked/setup.exe"), installerMd5);
    CInstallerReport report;
    CBoxes boxes;
    {
        CTestUpdateWnd dialog;
        EXPECT_EQ(2, dialog.DoModal(nullptr));
    }
    EXPECT_EQ("started " + installer, report.ReadLine());
    EXPECT_TRUE(boxes.boxes.empty());
}

// The offer's kind decides the question: 1 asks whether to cancel, 2 warns that the program will
// quit, and 0 cancels without asking. In each case the transfer is stuck after its first kilobyte,
// so the cancel has to stop a worker that is receiving nothing.
TEST_F(UpdateTest, CancelAsksByKindAndStopsTheTransferWithOrWithoutSize) {
    struct Case {
        const char* label;
        int kind;
        const char* path;
        std::vector<int> answers;
        std::vector<std::wstring> questions;
    } cases[] = {
        {"optional, sized, first answer Cancel",
         1,
         "/trickle/setup.exe",
         {IDCANCEL, IDOK},
         {L"Cancel the update?", L"Cancel the update?"}},
        {"forced, no size",
         2,
         "/trickle-nosize/setup.exe",
         {IDOK},
         {L"This update is needed to go on. Cancel it and quit?"}},
        {"other kind, sized", 0, "/trickle/setup.exe", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new server for each case, because its trickling flag stays set once raised and would
        // let the next case click too early.
        CInstallerServer trickler;
        trickler.Add("setup.exe", installerBytes);
        Offer(c.kind, trickler.Url(c.path), installerMd5);
        // Only the sized route lets the window show sizes, so both the moment to click and the
        // expected texts depend on this.
        bool sized = std::string(c.path) == "/trickle/setup.exe";
        CInstallerReport report;
        CBoxes boxes(c.answers);
        CLogLines log;
        CTestUpdateWnd dialog;
        size_t clicks = 0;
        std::vector<std::pair<std::wstring, std::wstring>> beforeCancel;
        dialog.onTick = [&](CTestUpdateWnd* wnd) {
            // Once the first kilobyte is in (and, with a size, shown by this
            // tick's refresh: a fresh look at the counts can be ahead of it).
            if (!trickler.IsTrickling() || (sized && wnd->seen.back().second.empty()) || wnd->IsCancelled()) {
                return;
            }
            // Keeps the texts from before the first click only; later ticks may show the window in
            // the middle of cancelling.
            if (clicks == 0) {
                beforeCancel = wnd->seen;
            }
            ++clicks;
            ASSERT_TRUE(SOUI::SUiDriver::Click(wnd, L"btn_cancel_up"));
            // When the question was answered with Cancel the download must still be running, and
            // the next tick clicks again. In the first case this gives two clicks and two
            // questions.
            if (!wnd->IsCancelled()) {
                EXPECT_TRUE(wnd->IsRunning());
            }
        };
        EXPECT_EQ(2, dialog.DoModal(nullptr));
        EXPECT_FALSE(dialog.IsRunning());
        std::vector<std::wstring> questions;
        for (const ShownBox& box : boxes.boxes) {
            questions.push_back(box.text);
            EXPECT_EQ(static_cast<UINT>(MB_OKCANCEL), box.type);
        }
        EXPECT_EQ(c.questions, questions);
        // One click for each answer: two in the first case and one in the second. Kind 0 has no
        // answers and still needs its single click.
        EXPECT_EQ(c.answers.empty() ? 1u : c.answers.size(), clicks);
        EXPECT_TRUE(log.Has("UpdateWndEx::DownLoadFile user canceled"));
        // The partial file stays; nothing was started.
        ASSERT_TRUE(fs::exists(installer));
        // Exactly the trickled kilobyte, so the worker neither removed the partial file nor wrote
        // anything after the cancel.
        EXPECT_EQ(1024u, fs::file_size(installer));
        EXPECT_TRUE(report.Empty());
        // With a size, the last refresh before the cancel shows the sizes and
        // speed; while no size is known the texts read "0%" and nothing.
        ASSERT_FALSE(beforeCancel.empty());
        if (sized) {
            const std::wstring& text = beforeCancel.back().second;
            EXPECT_NE(std::wstring::npos, text.find(L"1024 / ")) << KesWin32::WideToUtf8(text);
            // The last two characters are the end of the speed. The figure before them depends on
            // timing and is not compared.
            EXPECT_EQ(L"/s", text.substr(text.size() - 2));
        } else {
            // Checks every recorded tick, not only the last, since a percentage worked out from an
            // unknown size might appear for just a moment.
            for (const auto& texts : beforeCancel) {
                EXPECT_EQ(L"0%", texts.first);
                EXPECT_EQ(L"", texts.second);
            }
        }
    }
}

// Ends the window in two ways other than its cancel button. Neither may ask a question, and both
// must wait for a worker that is stuck in a transfer.
TEST_F(UpdateTest, CloseOrQuitDuringATrickledDownloadEndsAfterTheWorker) {
    for (UINT message : {static_cast<UINT>(WM_CLOSE), static_cast<UINT>(WM_QUIT)}) {
        SCOPED_TRACE(message == WM_CLOSE ? "WM_CLOSE" : "WM_QUIT");
        CInstallerServer trickler;
        trickler.Add("setup.exe", installerBytes);
        Offer(1, trickler.Url("/trickle-nosize/setup.exe"), installerMd5);
        CInstallerReport report;
        CBoxes boxes;
        // On the heap, so that the window can be destroyed before the message queue is looked at
        // below.
        auto dialog = std::make_unique<CTestUpdateWnd>();
        bool posted = false;
        dialog->onTick = [&](CTestUpdateWnd* wnd) {
            // Posted a single time, and only after the first kilobyte has gone out, so that the
            // worker is in the middle of the transfer.
            if (!posted && trickler.IsTrickling()) {
                posted = true;
                if (message == WM_CLOSE) {
                    PostMessageW(wnd->m_hWnd, WM_CLOSE, 0, 0);
                } else {
                    PostQuitMessage(0);
                }
            }
        };
        EXPECT_EQ(2, dialog->DoModal(nullptr));
        EXPECT_TRUE(posted);
        // The worker has ended before the window did.
        EXPECT_FALSE(dialog->IsRunning());
        EXPECT_TRUE(dialog->IsCancelled());
        EXPECT_TRUE(boxes.boxes.empty());
        EXPECT_TRUE(report.Empty());
        dialog.reset();
        // The quit passed on to the loop outside: this test is that loop.
        MSG msg;
        // After WM_QUIT the message must be found, after WM_CLOSE it must not. PM_REMOVE takes it
        // off the queue, where it would otherwise end the next dialog's modal loop at once.
        EXPECT_EQ(message == WM_QUIT, PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE);
    }
}

// Without a digest only the origin of the file can vouch for it. The three cases change one
// condition at a time: the host named by the API address, then whether the server's certificate
// verifies.
TEST_F(UpdateTest, TeacherOfferWithoutDigestRunsOnlyFromTheApiHostOverVerifiedHttps) {
    CInstallerServer tls(true);
    tls.Add("setup.exe", installerBytes);
    fs::path bundle = fs::path(g_env->root) / "loopback-ca.pem";
    // The server's own certificate serves as the bundle, so verification can succeed against the
    // loopback address.
    kestest::WriteAll(bundle, tls.CertificatePem());
    CUpdateEnvironment::Login()->SetRole(1);
    Offer(2, tls.Url("/files/setup.exe"), L"");
    struct Case {
        const char* label;
        std::string apiBase;
        bool trusted;
        bool started;
        size_t boxCount;
    } cases[] = {
        {"verified, the API host", "https://127.0.0.1/api", true, true, 0},
        {"verified, another host", "https://api.kestrin.test/api", true, false, 1},
        // The certificate does not verify: the download itself fails.
        {"not verified", "https://127.0.0.1/api", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        g_EnvConfig.strApiBaseUrl = c.apiBase;
        SetCaBundleForTesting(c.trusted ? bundle.string() : std::string());
        CInstallerReport report;
        CBoxes boxes;
        {
            CTestUpdateWnd dialog;
            EXPECT_EQ(2, dialog.DoModal(nullptr));
        }
        if (c.started) {
            EXPECT_EQ("started " + installer, report.ReadLine());
        } else {
            EXPECT_TRUE(report.Empty());
        }
        // Tells the two failures apart. From another host the file arrives and is refused, which
        // shows one box; with an unverified certificate nothing arrives, and a failed download
        // closes without one.
        EXPECT_EQ(c.boxCount, boxes.boxes.size());
    }
    SetCaBundleForTesting(std::string());
}
