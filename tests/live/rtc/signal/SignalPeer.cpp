// A second participant for the signalling tests: its own session and
// manager (the callback window and the IM client are process-wide, so it
// needs a process of its own). Arguments: the uid, then one entry per
// channel as "type,appId,token,room". It prints what its manager reports
// ("ready", "failed <code>", "reconnecting", "msg <uid> <text>"), "joined"
// once every channel is joined, and obeys "send <text>" and "quit" on its
// standard input. With KES_SIGNAL_PEER_STAMP=1 each "msg" line ends with
// " @<ns>", the monotonic clock when the message reached the handler (for
// the benchmark, whose process reads the same clock).
#include <windows.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CLoginLogic.h"
#include "CSignalMsgMgr.h"
#include "SControlCenter.h"
#include "StringHelper.h"

namespace {

const UINT kCommand = WM_APP + 1;

void Print(const std::string& line) {
    printf("%s\n", line.c_str());
    fflush(stdout);
}

class CPrintingHandler : public ISignalMsgEventHandler {
public:
    void OnSignalReady() override { Print("ready"); }
    void OnSignalFailed(int code, std::map<int, SignalFailInfo>) override {
        Print("failed " + std::to_string(code));
    }
    void OnSignalReconnecting() override { Print("reconnecting"); }
    void OnReceiveMsg(std::string text, uint32_t uid) override {
        std::string line = "msg " + std::to_string(uid) + " " + text;
        if (m_stamp) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            line += " @" + std::to_string(static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        }
        Print(line);
    }
    void OnSignalCreateFailed(int code) override { Print("createFailed " + std::to_string(code)); }

private:
    bool m_stamp = getenv("KES_SIGNAL_PEER_STAMP") != nullptr && getenv("KES_SIGNAL_PEER_STAMP")[0] == '1';
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: signal_peer <uid> <type,appId,token,room>...\n");
        return 2;
    }
    uint32_t uid = static_cast<uint32_t>(strtoul(argv[1], nullptr, 10));
    std::vector<SignalInfo> entries;
    for (int i = 2; i < argc; ++i) {
        std::stringstream fields(argv[i]);
        std::string type, app, token, room;
        std::getline(fields, type, ',');
        std::getline(fields, app, ',');
        std::getline(fields, token, ',');
        std::getline(fields, room, ',');
        entries.push_back(SignalInfo{atoi(type.c_str()), Utf8ToUnicode(app), token, room});
    }
    SControlCenter* center = SControlCenter::Create(L"identity=0,");
    std::shared_ptr<CSignalMsgMgr> manager = center->GetLoginLogic()->GetSignalMsgMgr();
    auto handler = std::make_shared<CPrintingHandler>();
    manager->OpenCallBackWnd();
    manager->SetEventHandler(handler);
    Print("created " + std::to_string(manager->Create(uid, entries)));
    manager->Login();

    DWORD mainThread = GetCurrentThreadId();
    std::thread reader([mainThread] {
        std::string line;
        while (std::getline(std::cin, line)) {
            PostThreadMessageW(mainThread, kCommand, reinterpret_cast<WPARAM>(new std::string(line)), 0);
        }
    });
    bool joined = false;
    bool running = true;
    while (running) {
        MSG msg;
        if (KesGetMessageTimeout(&msg, INFINITE) != KES_LOOP_MESSAGE) {
            break;
        }
        if (msg.hwnd == nullptr && msg.message == kCommand) {
            std::unique_ptr<std::string> command(reinterpret_cast<std::string*>(msg.wParam));
            if (command->compare(0, 5, "send ") == 0) {
                manager->SendMsg(command->substr(5));
            } else if (*command == "quit") {
                running = false;
            }
            continue;
        }
        DispatchMessageW(&msg);
        if (!joined) {
            joined = true;
            for (const SignalInfo& entry : entries) {
                joined = joined && manager->GetSignalState(entry.type) == SIGNAL_STATE_JOINED;
            }
            if (joined) {
                Print("joined");
            }
        }
    }
    manager->Exit();
    Print("bye");
    reader.join();  // until the test closes our input
    SControlCenter::Destroy();
    return 0;
}
