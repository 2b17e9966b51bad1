// What the live window costs for the media engines' events: a burst of 1000
// events (a volume report of five users, a network report for each of them,
// a microphone and a camera change, and ZEGO's volume and network records)
// posted from another thread, as the engines post them, to a live window
// whose paired video grids show the five users. Timed from the first post
// to the last event handled (a marker posted after the burst, to a window of
// the same thread, is handled after it), against the floor: the same records
// posted to a bare window that only frees them. Prints milliseconds per
// burst and the ratio, best of the rounds (grid and floor in turns; the
// first argument sets the rounds, 7). Target: under 20 ms per burst.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "AgoraEventMessages.h"
#include "CAgoraUser.h"
#include "CLiveDlg.h"
#include "CSouiRealWndHandler.h"
#include "CZegoCallBack.h"
#include "KesClock.h"
#include "Loglane.h"
#include "RegisterLiveUiClasses.h"
#include "SControlCenter.h"
#include "SLiveVideoContainerWnd.h"
#include "ZegoStreamEvent.h"
#include "souistd.h"

namespace {

using Clock = std::chrono::steady_clock;

const int kBurst = 1000;
const uint32_t kUsers[5] = {1, 101, 102, 103, 104};
const UINT kMarker = WM_APP + 77;

// The marker's window: notes when the burst before it was handled.
Clock::time_point g_end;

LRESULT CALLBACK MarkerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kMarker) {
        g_end = Clock::now();
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The floor's window frees every record as the live window must.
LRESULT CALLBACK BareProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LIVE_MEDIA_EVENT) {
        FreeZegoEventRecord(wParam, lParam);
        return 0;
    }
    if (message >= kAgoraEventFirst && message <= kAgoraEventLast) {
        FreeAgoraEventRecord(message, wParam, lParam);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeWindow(const wchar_t* className, WNDPROC proc) {
    WNDCLASSEXW wndClass{};
    wndClass.cbSize = sizeof(wndClass);
    wndClass.lpfnWndProc = proc;
    wndClass.lpszClassName = className;
    RegisterClassExW(&wndClass);
    return CreateWindowExW(0, className, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// One burst of the engines' records, allocated on the posting thread.
void PostBurst(HWND target, HWND marker, Clock::time_point* start) {
    *start = Clock::now();
    int posted = 0;
    bool mute = false;
    auto post = [&](UINT message, WPARAM wParam, LPARAM lParam) {
        PostMessageW(target, message, wParam, lParam);
        ++posted;
    };
    while (posted < kBurst) {
        auto* volume = new _AGE_AUDIO_VOLUME_INDICATION();
        for (uint32_t uid : kUsers)
            volume->speakers.push_back({uid, static_cast<uint32_t>(posted % 255)});
        volume->speakerNumber = 5;
        post(WM_MSGID(EID_AUDIO_VOLUME_INDICATION), reinterpret_cast<WPARAM>(volume), 0);
        for (uint32_t uid : kUsers) {
            auto* quality = new _AGE_NETWORK_QUALITY();
            quality->uid = uid;
            quality->txQuality = 1 + posted % 5;
            quality->rxQuality = 1 + posted % 3;
            post(WM_MSGID(EID_NETWORK_QUALITY), reinterpret_cast<WPARAM>(quality), 0);
        }
        mute = !mute;
        auto* audio = new _AGE_USER_MUTE_AUDIO();
        audio->uid = kUsers[1 + posted % 4];
        audio->muted = mute;
        post(WM_MSGID(EID_USER_MUTE_AUDIO), reinterpret_cast<WPARAM>(audio), 0);
        auto* video = new _AGE_USER_MUTE_AUDIO();
        video->uid = kUsers[1 + posted % 4];
        video->muted = mute;
        post(WM_MSGID(EID_USER_MUTE_VIDEO), reinterpret_cast<WPARAM>(video), 0);
        auto* zegoVolume = new _AGE_AUDIO_VOLUME_INDICATION();
        for (uint32_t uid : kUsers)
            zegoVolume->speakers.push_back({uid, 100});
        post(WM_LIVE_MEDIA_EVENT, ZEGO_EVENT_AUDIO_VOLUME, reinterpret_cast<LPARAM>(zegoVolume));
        auto* zegoQuality = new _AGE_NETWORK_QUALITY();
        zegoQuality->uid = kUsers[posted % 5];
        zegoQuality->txQuality = 2;
        post(WM_LIVE_MEDIA_EVENT, ZEGO_EVENT_NETWORK_QUALITY, reinterpret_cast<LPARAM>(zegoQuality));
    }
    PostMessageW(marker, kMarker, 0, 0);
}

// Milliseconds from the first post to the marker, with the UI thread's loop
// handling the burst meanwhile.
double TimeBurst(HWND target, HWND marker) {
    Clock::time_point start;
    std::thread poster(PostBurst, target, marker, &start);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        DispatchMessageW(&msg);
    }
    poster.join();
    return std::chrono::duration<double, std::milli>(g_end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    SOUI::SApplication* app = new SOUI::SApplication(nullptr, nullptr, L"SOUIHOST");
    SOUI::IResProvider* res = nullptr;
    SOUI::CreateResProvider(SOUI::RES_FILE, reinterpret_cast<SOUI::IObjRef**>(&res));
    SOUI::SStringW dir = SOUI::S_CA2W(std::string(KES_SOURCE_DIR) + "/res");
    res->Init(reinterpret_cast<WPARAM>(dir.c_str()), 0);
    app->GetResProviderMgr()->AddResProvider(res, L"uidef:xml_init");
    res->Release();
    RegisterLiveUiClasses(app);
    auto* handler = new SOUI::CSouiRealWndHandler();
    app->SetRealWndHandler(handler);
    handler->Release();
    SControlCenter* center = SControlCenter::Create(L"identity=1,");
    CDataCenter* data = center->GetDataCenter();
    data->SetUid(static_cast<int>(kUsers[0]));
    std::vector<CAgoraUser*> users;
    for (uint32_t uid : kUsers) {
        auto* user = new CAgoraUser(static_cast<int>(uid), uid == kUsers[0] ? L"teacher" : L"student",
                                    uid == kUsers[0] ? 1 : 0);
        data->AddUser(user);
        users.push_back(user);
    }

    double bestLive = 1e300;
    double bestFloor = 1e300;
    {
        CLiveDlg live;
        if (live.Create(nullptr, 0, 0, 1920, 1080) == nullptr) {
            std::fprintf(stderr, "live_events_bench: the live window could not be made\n");
            return 1;
        }
        live.SendMessage(WM_INITDIALOG);
        live.ShowWindowAll(SW_SHOW);
        auto* grid = live.FindChildByName2<KESTRIN::SLiveVideoContainerWnd>(L"videoContainer");
        if (grid == nullptr || live.GetControlWnd() == nullptr) {
            std::fprintf(stderr, "live_events_bench: no paired video grids\n");
            return 1;
        }
        RECT rc = {0, 0, 1920, 1080};
        grid->SendBinderEvent(1, reinterpret_cast<intptr_t>(&rc), nullptr);
        grid->SendBinderEvent(4, reinterpret_cast<intptr_t>(&users), nullptr);
        HWND bare = MakeWindow(L"LiveEventsBenchBare", BareProc);
        HWND marker = MakeWindow(L"LiveEventsBenchMarker", MarkerProc);
        // The engines' log lines cost the same in both; they are not the point.
        TimeBurst(live.m_hWnd, marker);  // warm
        TimeBurst(bare, marker);
        for (int r = 0; r < rounds; ++r) {
            bestLive = std::min(bestLive, TimeBurst(live.m_hWnd, marker));
            bestFloor = std::min(bestFloor, TimeBurst(bare, marker));
        }
        DestroyWindow(bare);
        DestroyWindow(marker);
        std::vector<CAgoraUser*> none;
        grid->SendBinderEvent(4, reinterpret_cast<intptr_t>(&none), nullptr);
        // The tear-down's 30 s wait for the media engine is not measured.
        KesClock::SetScaleForTesting(100000);
        live.DestroyWindow();
    }
    std::printf("burst of %d media events     live window ms   bare window ms   ratio\n", kBurst);
    std::printf("                              %12.2f   %14.2f   %5.2f\n", bestLive, bestFloor,
                bestLive / bestFloor);
    std::printf("live window %.2f ms per burst (target: under 20 ms)\n", bestLive);
    for (CAgoraUser* user : users)
        user->Release();
    SControlCenter::Destroy();
    delete app;
    return 0;
}
