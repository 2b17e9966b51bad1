// What the video grids cost on top of laying their windows out: event 1 on
// the paired grids (ten tiles) and user assignment, each against the UI
// stand-in's relayout of the same two window trees with nothing changed.
// Prints microseconds per relayout and the ratio (target: at most 2). Times
// are the main thread's CPU time, so that a busy machine does not skew them,
// and each case's best of five rounds, grid and floor in turns. Before each
// grid event both trees are marked for layout, so the grid always pays for
// one layout of each tree, as the floor does. The first argument sets the
// repetitions per round (300).
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "CAgoraUser.h"
#include "CSouiRealWndHandler.h"
#include "CUILogic.h"
#include "Loglane.h"
#include "RegisterLiveUiClasses.h"
#include "SControlCenter.h"
#include "SLiveVideoContainerWnd.h"
#include "souistd.h"

namespace {

double ThreadCpuUs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

struct Grids {
    SOUI::SHostWnd renderHost{L"LAYOUT:PAGE_LIVEVIDEO"};
    SOUI::SHostWnd controlHost{L"LAYOUT:PAGE_LIVEVIDEO"};
    KESTRIN::SLiveVideoContainerWnd* render = nullptr;
    KESTRIN::SLiveVideoContainerWnd* control = nullptr;

    bool Make(int width, int height) {
        if (!renderHost.Create(nullptr, WS_POPUP, 0, 0, 0, width, height) ||
            !controlHost.Create(nullptr, WS_POPUP, 0, 0, 0, width, height)) {
            return false;
        }
        render = SOUI::sobj_cast<KESTRIN::SLiveVideoContainerWnd>(
            renderHost.CreateChildren(L"<videoContainer name=\"video\" render=\"1\" />"));
        control = SOUI::sobj_cast<KESTRIN::SLiveVideoContainerWnd>(
            controlHost.CreateChildren(L"<videoContainer name=\"video\" render=\"0\" />"));
        if (render == nullptr || control == nullptr) {
            return false;
        }
        control->Bind(render);
        return true;
    }
    void Resize(int width, int height) {
        renderHost.SetWindowPos(nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOMOVE);
        controlHost.SetWindowPos(nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOMOVE);
    }
    // Both trees to be laid out at the next look, as after a change of the
    // parent: the grid's events then pay for the layout as the floor does,
    // whether or not they changed a position themselves.
    void Dirty() {
        renderHost.RequestRelayout();
        controlHost.RequestRelayout();
    }
    // The floor: both trees laid out again with every position as it is.
    void Floor() {
        renderHost.RequestRelayout();
        renderHost.UpdateChildrenPosition();
        controlHost.RequestRelayout();
        controlHost.UpdateChildrenPosition();
    }
};

template <class F>
double Time(int reps, F f) {
    f();  // warm
    double t0 = ThreadCpuUs();
    for (int i = 0; i < reps; ++i)
        f();
    return (ThreadCpuUs() - t0) / reps;
}

// The grid and the floor timed in turns, a few rounds each, keeping each
// one's best round: on a shared machine a slow stretch then hits both alike
// instead of only the one that happened to run in it.
struct Pair {
    double grid;
    double floor;
};
template <class G, class F>
Pair TimePair(int reps, G grid, F floor) {
    const int rounds = 5;
    Pair best{1e300, 1e300};
    for (int r = 0; r < rounds; ++r) {
        best.grid = std::min(best.grid, Time(reps, grid));
        best.floor = std::min(best.floor, Time(reps, floor));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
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
    SControlCenter::Create(L"identity=1,");

    int sizes[][2] = {{800, 600}, {1280, 720}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
    // More repetitions (the first argument) for a profiler's run.
    const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    double worst = 0;
    {
        Grids grids;
        if (!grids.Make(800, 600)) {
            std::fprintf(stderr, "grid_bench: the grids could not be made\n");
            return 1;
        }
        std::printf("relayout (event 1)      grid us   floor us   ratio\n");
        for (auto& size : sizes) {
            grids.Resize(size[0], size[1]);
            RECT rc = {0, 0, size[0], size[1]};
            Pair t = TimePair(
                reps,
                [&] {
                    grids.Dirty();
                    grids.render->SendBinderEvent(1, reinterpret_cast<intptr_t>(&rc), nullptr);
                },
                [&] { grids.Floor(); });
            double grid = t.grid;
            double floor = t.floor;
            double ratio = grid / floor;
            worst = std::max(worst, ratio);
            std::printf("%4d x %-4d            %9.1f  %9.1f  %6.2f\n", size[0], size[1], grid, floor, ratio);
        }

        std::vector<CAgoraUser*> users;
        users.push_back(new CAgoraUser(1, L"teacher", 1));
        for (int i = 1; i < 16; ++i)
            users.push_back(new CAgoraUser(100 + i, L"student", 0));
        grids.Resize(1920, 1080);
        RECT rc = {0, 0, 1920, 1080};
        grids.render->SendBinderEvent(1, reinterpret_cast<intptr_t>(&rc), nullptr);
        std::printf("users (event 4)         grid us   floor us   ratio\n");
        for (int n = 1; n <= 16; ++n) {
            std::vector<CAgoraUser*> list(users.begin(), users.begin() + n);
            Pair t = TimePair(
                reps,
                [&] {
                    grids.Dirty();
                    grids.render->SendBinderEvent(4, reinterpret_cast<intptr_t>(&list), nullptr);
                },
                [&] { grids.Floor(); });
            double grid = t.grid;
            double floor = t.floor;
            double ratio = grid / floor;
            worst = std::max(worst, ratio);
            std::printf("%2d users               %9.1f  %9.1f  %6.2f\n", n, grid, floor, ratio);
        }
        std::vector<CAgoraUser*> none;
        grids.render->SendBinderEvent(4, reinterpret_cast<intptr_t>(&none), nullptr);
        for (CAgoraUser* user : users)
            user->Release();
        grids.renderHost.DestroyWindow();
        grids.controlHost.DestroyWindow();
    }
    std::printf("worst ratio %.2f (target: at most 2: %s)\n", worst, worst <= 2.0 ? "MET" : "MISSED");
    SControlCenter::Destroy();
    delete app;
    return 0;
}
