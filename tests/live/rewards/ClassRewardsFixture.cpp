/*
 * Runs the real client against loopback HTTP services for tests that drive its UI from one message
 * loop. Start passes the services' address through environment variables, then builds the window,
 * control center, catalogue and UI application on top, and TearDown takes them apart. The file
 * service and the sent-message record guard their state with a mutex and signal changes through a
 * condition variable. UI steps have no lock: their timers and map belong to the thread that
 * created the step window.
 */
#include "ClassRewardsFixture.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ApngTestFiles.h"
#include "CAgoraUser.h"
#include "CAppSettings.h"
#include "CDataCenter.h"
#include "CExcitationAnimationList.h"
#include "CExcitationDataManager.h"
#include "CLoginLogic.h"
#include "CTempFolder.h"
#include "EnvConfig.h"
#include "IRenderFactory.h"
#include "KesClock.h"
#include "CUILogic.h"
#include "SControlCenter.h"
#include "SGifPlayer.h"
#include "SSkinAPNG.h"
#include "StringHelper.h"

namespace classtest {

CFileService::CFileService() {
    m_server.Raw().Get(
        R"(/files/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
            std::string name = request.matches[1];
            // Held for the whole handler, except while the wait below releases it so that other
            // requests can be counted.
            std::unique_lock<std::mutex> guard(m_lock);
            // Counted before the lookup, so a request answered with 404 is a hit too.
            ++m_hits[name];
            m_arrived.notify_all();
            auto hold = m_holds.find(name);
            if (hold != m_holds.end()) {
                int count = hold->second;
                // With HoldUntil("a.png", 2) the first request sees 1 and waits, the second makes
                // it 2 and wakes it, and both are answered. A third passes at once, since 3 >= 2.
                // After 30 seconds a held request is answered anyway.
                m_arrived.wait_for(guard, std::chrono::seconds(30), [&] { return m_hits[name] >= count; });
            }
            // Looked up after the hold, so a file put while the request waited is still served.
            auto found = m_files.find(name);
            if (found == m_files.end()) {
                response.status = 404;
                return;
            }
            response.set_content(std::string(found->second.begin(), found->second.end()),
                                 "application/octet-stream");
        });
    m_server.Start();
}

CFileService::~CFileService() {
    // The handler uses the lock and the maps, which are declared after the server and so destroyed
    // before it; the server has to stop first.
    m_server.Stop();
}

void CFileService::Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_files[name] = bytes;
}

void CFileService::HoldUntil(const std::string& name, int count) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_holds[name] = count;
}

int CFileService::Hits(const std::string& name) {
    std::lock_guard<std::mutex> guard(m_lock);
    // A name never requested gets a zero entry here, which leaves TotalHits unchanged.
    return m_hits[name];
}

int CFileService::TotalHits() {
    std::lock_guard<std::mutex> guard(m_lock);
    int total = 0;
    for (auto& entry : m_hits) {
        total += entry.second;
    }
    return total;
}

namespace {
// The message's lParam carries a heap-allocated function that belongs to the message until _Proc
// or the destructor takes it.
const UINT kRunStep = WM_USER + 901;
}

CUiSteps::CUiSteps() {
    // A window class can be registered only once per process under a name, while each test creates
    // its own CUiSteps.
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &CUiSteps::_Proc;
        wc.lpszClassName = L"KesClassRewardsSteps";
        RegisterClassExW(&wc);
        registered = true;
    }
    m_window = CreateWindowExW(0, L"KesClassRewardsSteps", L"steps", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                               nullptr);
    // Set only after creation, so messages sent while the window is being created find a null
    // pointer; _Proc checks for that.
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

CUiSteps::~CUiSteps() {
    for (auto& entry : m_timed) {
        KillTimer(m_window, entry.first);
    }
    // Steps still queued are freed without being run. Destroying the window first would discard
    // the messages and leak their functions.
    MSG msg;
    while (PeekMessageW(&msg, m_window, kRunStep, kRunStep, PM_REMOVE)) {
        delete reinterpret_cast<std::function<void()>*>(msg.lParam);
    }
    DestroyWindow(m_window);
}

void CUiSteps::Post(std::function<void()> step) {
    PostMessageW(m_window, kRunStep, 0, reinterpret_cast<LPARAM>(new std::function<void()>(std::move(step))));
}

void CUiSteps::After(UINT clockMs, std::function<void()> step) {
    // Ids start at 1 and are not reused, because SetTimer with an id already in use on the window
    // would replace that timer.
    UINT_PTR id = m_nextTimer++;
    m_timed[id] = std::move(step);
    SetTimer(m_window, id, clockMs, nullptr);
}

LRESULT CALLBACK CUiSteps::_Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CUiSteps*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == kRunStep) {
        // Takes ownership, so the function is freed after the step, even if it throws.
        std::unique_ptr<std::function<void()>> step(reinterpret_cast<std::function<void()>*>(lParam));
        (*step)();
        return 0;
    }
    if (message == WM_TIMER && self != nullptr) {
        // Windows timers repeat. Stopping this one before the step runs keeps it from firing again
        // inside a modal loop the step may open.
        KillTimer(window, wParam);
        auto found = self->m_timed.find(wParam);
        if (found != self->m_timed.end()) {
            // Moved out and erased before the call, as the step may itself call After or pump
            // messages that change the map.
            std::function<void()> step = std::move(found->second);
            self->m_timed.erase(found);
            step();
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void CSent::Add(const std::string& text) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_texts.push_back(text);
    }
    m_changed.notify_all();
}

bool CSent::WaitFor(const std::string& needle, size_t count) {
    std::unique_lock<std::mutex> lock(m_lock);
    // Counts texts containing the needle, not occurrences, and includes those added before the
    // call. Gives false if 20 seconds pass without enough of them.
    return m_changed.wait_for(lock, std::chrono::seconds(20), [&] {
        size_t seen = 0;
        for (const std::string& text : m_texts) {
            seen += text.find(needle) != std::string::npos ? 1 : 0;
        }
        return seen >= count;
    });
}

std::vector<std::string> CSent::Texts() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_texts;
}

void ClassRewardsFixture::SetUpTestSuite() {
    // Static, so the folder that the environment variables name outlives each test of the suite.
    static kestest::CTempFolder folder("kes-class-rewards");
    static std::string root = folder.Path().string();
    setenv("HOME", root.c_str(), 1);
    setenv("TMPDIR", root.c_str(), 1);
    setenv("KES_REGISTRY_FILE", (root + "/registry.json").c_str(), 1);
}

void ClassRewardsFixture::Start(int identity) {
    m_tmp = std::string(getenv("TMPDIR")) + "/pictures";
    std::filesystem::create_directories(m_tmp);
    // The services come first because the REST port goes into the environment read further down.
    m_service.reset(new resttest::CRestService());
    m_files.reset(new CFileService());
    setenv("KES_ApiScheme", "http", 1);
    std::string host = "127.0.0.1:" + std::to_string(m_service->Port());
    setenv("KES_ApiHostTest", host.c_str(), 1);
    CAppSettings::ResetForTesting();
    InitEnvConfig(false);
    m_window.reset(new rewardstest::CRewardsWindow());
    std::wstring line =
        L"startType=mainstartup,identity=" + std::to_wstring(identity) + L",fileVersion=1.0.0.1,";
    SControlCenter* center = SControlCenter::Create(line.c_str());
    CDataCenter* data = center->GetDataCenter();
    data->SetMainHwnd(m_window->Window());
    data->SetLessonID(L"LESSON-A");
    if (identity == 1) {
        data->SetUid(kTeacherUid);
        data->SetTeacherUid(kTeacherUid);
    } else {
        data->SetUid(kOwnUid);
        data->SetTeacherUid(kTeacherOfStudent);
    }
    CExcitationDataManager::Create()->Init();
    CExcitationDataManager::GetInstance()->SetOpenFlags(15);

    std::error_code error;
    // Empties the catalogue folder of what an earlier test left. The error code overload keeps a
    // failed removal from throwing.
    std::filesystem::remove_all(Folder(), error);
    CExcitationAnimationList::GetInstance()->InitFolder();

    // The false argument takes over the reference the new object starts with instead of adding
    // one.
    SOUI::SAutoRefPtr<SOUI::IRenderFactory> render(new SOUI::SHeadlessRenderFactory(), false);
    m_app = new SOUI::SApplication(render, nullptr, L"SOUIHOST");
    m_app->RegisterSkinClass<SOUI::SSkinAPNG>();
    m_app->RegisterWindowClass<SOUI::SGifPlayer>();
    SOUI::SAutoRefPtr<SOUI::IResProvider> res;
    ASSERT_TRUE(SOUI::CreateResProvider(SOUI::RES_FILE, reinterpret_cast<SOUI::IObjRef**>(&res)));
    SOUI::SStringW dir = SOUI::S_CA2W(std::string(KES_SOURCE_DIR) + "/res");
    ASSERT_TRUE(res->Init(reinterpret_cast<WPARAM>(dir.c_str()), 0));
    m_app->GetResProviderMgr()->AddResProvider(res);
    // Gives up this function's reference by hand; Detach then keeps the smart pointer from
    // releasing it again.
    res->Release();
    res.Detach();
    m_steps.reset(new CUiSteps());
}

void ClassRewardsFixture::TearDown() {
    KesClock::SetScaleForTesting(1);
    // Steps go first, so none can run against objects already destroyed. The window and the
    // services outlast the control center that was given their handle and address.
    m_steps.reset();
    SControlCenter::Destroy();
    CExcitationDataManager::DestroyForTesting();
    delete m_app;
    m_app = nullptr;
    m_window.reset();
    m_files.reset();
    m_service.reset();
    CAppSettings::ResetForTesting();
}

void ClassRewardsFixture::AddUser(int uid, const std::wstring& name, int role, int state) {
    CAgoraUser* user = new CAgoraUser(uid, name.c_str(), role);
    user->SetState(state);
    SControlCenter* center = SControlCenter::GetInstance();
    center->GetDataCenter()->AddUser(user);
    // Drops the reference held since construction, once the data center has the user.
    user->Release();
    // The role logic keeps the present students as it learns of changes.
    if (CUILogic* logic = center->GetUILogic()) {
        logic->RebuildUserLists();
    }
}

void ClassRewardsFixture::AddRecord(int id, int type, const std::string& image,
                                    const std::string& animation) {
    CExcitationAnimationList* list = CExcitationAnimationList::GetInstance();
    auto* item = new UsIncentiveItem();
    item->id = id;
    item->type = type;
    item->imageName = Utf8ToUnicode(image);
    item->imageUrl = Utf8ToUnicode(m_files->Url(image));
    item->animationName = Utf8ToUnicode(animation);
    item->animationUrl = Utf8ToUnicode(m_files->Url(animation));
    // Presence is read from disk at this moment, so files meant to count as downloaded must be
    // written before the record is added. With only a.png in the folder, the image flag becomes 1
    // and the animation flag 0.
    item->imagePresent = list->IsFileCached(item->imageName) ? 1 : 0;
    item->animationPresent = list->IsFileCached(item->animationName) ? 1 : 0;
    list->AddAnimation(item);
}

std::string ClassRewardsFixture::Folder() {
    return UnicodeToUtf8(CExcitationAnimationList::GetInstance()->GetFolder());
}

void ClassRewardsFixture::WriteFolderFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    ApngTestFiles::WriteFile(Folder() + name, bytes);
}

void ClassRewardsFixture::AttachSender() {
    m_sent = std::make_shared<CSent>();
    std::shared_ptr<CSent> sent = m_sent;
    CLoginLogic* login = SControlCenter::GetInstance()->GetLoginLogic();
    // The sink holds its own shared pointer, so the record lives as long as the sink does. It is
    // set before the threads start, so they find it in place.
    login->SetMsgSinkForTesting([sent](const std::string& text) { sent->Add(text); });
    login->StartMsgThreads();
}

std::vector<uint8_t> ClassRewardsFixture::Picture(const std::string& kind) {
    std::string path = m_tmp + "/picture." + kind;
    // Made once per kind and then reread, so repeated calls return identical bytes that tests can
    // compare with downloads. The "apng" kind has 3 frames (0.3 s at 10 per second) and loops
    // endlessly; other kinds have one.
    if (!std::filesystem::exists(path)) {
        std::string args = kind == "apng" ? "-plays 0 -f apng" : "-frames:v 1";
        ApngTestFiles::Run("ffmpeg -v error -y -f lavfi -i \"testsrc=s=16x12:d=0.3:r=10\" " + args + " '" +
                           path + "'");
    }
    return ApngTestFiles::ReadFile(path);
}

std::map<std::string, std::map<std::string, std::string>> ReadIni(const std::string& path) {
    std::map<std::string, std::map<std::string, std::string>> ini;
    std::ifstream in(path);
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            // Creates the entry even for a section without keys, so the map's size counts it.
            ini[section];
        } else if (size_t eq = line.find('='); eq != std::string::npos) {
            // Splits at the first '=', so "a=b=c" gives key "a" and value "b=c". Spaces are kept,
            // a repeated key takes the last value, and keys before any section go under the empty
            // name. A file that can't be opened gives an empty map.
            ini[section][line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return ini;
}

}  // namespace classtest
