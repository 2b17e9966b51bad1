// role_bench: a student who joins a lesson late rebuilds the class view from
// N classroom messages: the teacher's re-sent state, then slides,
// whiteboard, shares that do not start the own capture, show-student, page
// turns and reward words, each text twice as over two channels (the second
// copy is a repeat of its id). They go to the real student role's
// OnReceiveMsg with a live window that records what it is asked, the log on.
// The same run parses and frees the same texts with cJSON alone. It prints
// microseconds per message for both and their ratio at N = 1 000, 10 000 and
// 100 000, and whether the targets hold: at least 10 000 messages a second,
// and the cost per message at 100 000 within 1.5 times that at 1 000.
//
//   role_bench
#include <cJSON.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "CAgoraUser.h"
#include "CAppSettings.h"
#include "CDataCenter.h"
#include "CTempFolder.h"
#include "CUILogic.h"
#include "EnvConfig.h"
#include "ILiveWnd.h"
#include "SControlCenter.h"

namespace {

using Clock = std::chrono::steady_clock;

const int kTeacher = 7;
const int kSelf = 1001;
const int kStudents = 20;

// What a live window is asked, counted.
class CCountingLiveWnd : public KESTRIN::ILiveWnd {
public:
    int OnBinderEvent(int, intptr_t, void*) override { return ++m_calls; }
    int SendBinderEvent(int, intptr_t, void*) override { return ++m_calls; }
    HWND GetHwnd() override { return nullptr; }
    void Enable(bool) override { ++m_calls; }
    void ControlPage(const wchar_t*) override { ++m_calls; }
    void Paint(const wchar_t*) override { ++m_calls; }
    void UpdateShutPanel() override { ++m_calls; }
    void ShowPracticeWnd(bool, bool) override { ++m_calls; }
    void GetVideoTileScreenPos(int, POINT*) override { ++m_calls; }
    void ShowCommonTipGuide(bool, const POINT&, int, const wchar_t*, int) override { ++m_calls; }
    HWND GetOwnerHwnd() override { return nullptr; }
    void ShowViewTip(int, const wchar_t*, const wchar_t*, int) override { ++m_calls; }
    long Calls() const { return m_calls; }

private:
    long m_calls = 0;
};

std::string Envelope(int id, const std::string& word, const std::string& param) {
    return "{\"opVersion\":1,\"platform\":\"win32\",\"opClientVersion\":\"1.0.0.1\",\"msgID\":\"m-" +
           std::to_string(id) + "\",\"opType1\":\"" + word + "\",\"opParam1\":" + param + "}";
}

// N texts: the re-sent state first, then the lesson's traffic; each twice.
std::vector<std::string> MakeTexts(int count) {
    const int other = 2001;
    const std::vector<std::pair<std::string, std::string>> state = {
        {"ppt", R"({"opType2":"open"})"},
        {"brush_request", R"({"opType2":"open","opParam2":[{"uID":1001}]})"},
        {"class_excitation",
         R"({"opType2":"excitationmsg","opParam2":"{\"MsgType\":0,\"data\":[{\"uid\":1001,\"ExcitationNum\":2}]}"})"},
    };
    const std::vector<std::pair<std::string, std::string>> traffic = {
        {"ppt", R"({"opType2":"goPage","opParam2":"{\"page\":4}"})"},
        {"whiteBoard", R"({"opType2":"open"})"},
        {"whiteBoard", R"({"opType2":"draw","opParam2":"[1,2,3,4]"})"},
        {"shareStudent", "{\"opType2\":\"open\",\"uID\":" + std::to_string(other) + ",\"type\":1}"},
        {"shareStudent", "{\"opType2\":\"close\",\"uID\":" + std::to_string(other) + ",\"type\":1}"},
        {"studentShow", "{\"opType2\":\"open\",\"uID\":" + std::to_string(other) + "}"},
        {"studentShow", "{\"opType2\":\"close\",\"uID\":" + std::to_string(other) + "}"},
        {"ppt", R"({"opType2":"open"})"},
        {"ppt", R"({"opType2":"goPage","opParam2":"{\"page\":5}"})"},
        {"class_excitation",
         R"({"opType2":"excitationmsg","opParam2":"{\"MsgType\":1,\"GiftID\":3,\"ExcitationUid\":[2001],\"data\":[{\"uid\":2001,\"ExcitationNum\":4}]}"})"},
    };
    std::vector<std::string> texts;
    texts.reserve(count);
    int id = 0;
    while (static_cast<int>(texts.size()) < count) {
        const auto& entry =
            id < static_cast<int>(state.size()) ? state[id] : traffic[(id - state.size()) % traffic.size()];
        std::string text = Envelope(id, entry.first, entry.second);
        texts.push_back(text);
        if (static_cast<int>(texts.size()) < count) {
            texts.push_back(text);
        }
        ++id;
    }
    return texts;
}

double MicrosPerMessage(Clock::time_point start, Clock::time_point end, size_t count) {
    return std::chrono::duration<double, std::micro>(end - start).count() / static_cast<double>(count);
}

struct Result {
    double role = 0;
    double parse = 0;
};

Result Run(int count) {
    std::vector<std::string> texts = MakeTexts(count);
    SControlCenter* center = SControlCenter::Create(L"startType=mainstartup,identity=0,fileVersion=1.0.0.1,");
    CDataCenter* data = center->GetDataCenter();
    data->SetUid(kSelf);
    data->SetTeacherUid(kTeacher);
    auto add = [&](int uid, int role) {
        CAgoraUser* user = new CAgoraUser(uid, (L"user" + std::to_wstring(uid)).c_str(), role);
        user->SetState(2);
        data->AddUser(user);
        user->Release();
    };
    add(kTeacher, 1);
    add(kSelf, 0);
    for (int i = 0; i < kStudents; ++i) {
        add(2001 + i, 0);
    }
    CUILogic* role = center->GetUILogic();
    CCountingLiveWnd live;
    role->SetLiveWnd(&live);
    role->RebuildUserLists();

    Result result;
    Clock::time_point start = Clock::now();
    for (const std::string& text : texts) {
        role->OnReceiveMsg(text.c_str(), static_cast<uint32_t>(kTeacher));
    }
    result.role = MicrosPerMessage(start, Clock::now(), texts.size());
    role->SetLiveWnd(nullptr);
    SControlCenter::Destroy();

    long sink = 0;
    start = Clock::now();
    for (const std::string& text : texts) {
        cJSON* json = cJSON_Parse(text.c_str());
        sink += json != nullptr ? 1 : 0;
        cJSON_Delete(json);
    }
    result.parse = MicrosPerMessage(start, Clock::now(), texts.size());
    if (sink == 0 || live.Calls() == 0) {
        std::printf("nothing was handled\n");
    }
    return result;
}

}  // namespace

int main() {
    static kestest::CTempFolder folder("kes-role-bench");
    std::string root = folder.Path().string();
    setenv("HOME", root.c_str(), 1);
    setenv("TMPDIR", root.c_str(), 1);
    setenv("KES_REGISTRY_FILE", (root + "/registry.json").c_str(), 1);
    setenv("KES_ApiScheme", "http", 1);
    setenv("KES_ApiHostTest", "127.0.0.1:1", 1);
    CAppSettings::ResetForTesting();
    InitEnvConfig(false);

    const int sizes[] = {1000, 10000, 100000};
    double first = 0;
    double last = 0;
    for (int n : sizes) {
        Result r = Run(n);
        std::printf("N=%6d  role %8.2f us/msg  cJSON %6.2f us/msg  ratio %6.1f\n", n, r.role, r.parse,
                    r.role / r.parse);
        if (n == sizes[0]) {
            first = r.role;
        }
        last = r.role;
    }
    std::printf("rate at 100000: %.0f msg/s (target >= 10000): %s\n", 1e6 / last,
                1e6 / last >= 10000 ? "ok" : "MISSED");
    std::printf("growth 100000 vs 1000: %.2f (target <= 1.5): %s\n", last / first,
                last / first <= 1.5 ? "ok" : "MISSED");
    return 0;
}
