// Starts a private broker for a sample run: the accounts of a file (one
// "user name:password" a line, '#' starts a comment), in a given folder.
// Prints "rtcnet_broker: address 127.0.0.1:<port>" once the broker answers
// and runs until SIGTERM or SIGINT, then stops the broker.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "CRtcNetBroker.h"

namespace {

volatile sig_atomic_t g_stop = 0;

void OnSignal(int) {
    g_stop = 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: rtcnet_broker <folder> <accounts file>\n";
        return 2;
    }
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigaction(SIGTERM, &action, nullptr);
    // Started in the background of a script, SIGINT is ignored: a Ctrl-C
    // meant for the program in front leaves the broker to its owner.
    struct sigaction previous {};
    sigaction(SIGINT, nullptr, &previous);
    if (previous.sa_handler != SIG_IGN) {
        sigaction(SIGINT, &action, nullptr);
    }

    KesRtcNet::CRtcNetBroker broker(argv[1]);
    std::ifstream accounts(argv[2]);
    if (!accounts) {
        std::cerr << "rtcnet_broker: cannot read " << argv[2] << "\n";
        return 2;
    }
    std::string line;
    int number = 0;
    while (std::getline(accounts, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        size_t colon = line.find(':');
        if (colon == std::string::npos || !broker.AddAccount(line.substr(0, colon), line.substr(colon + 1))) {
            std::cerr << "rtcnet_broker: line " << number << " is not an account\n";
            return 2;
        }
    }
    if (!broker.Start(false)) {
        std::cerr << "rtcnet_broker: the broker did not start\n";
        return 1;
    }
    std::cout << "rtcnet_broker: address " << broker.Address() << std::endl;
    while (!g_stop) {
        pause();
    }
    broker.Stop();
    return 0;
}
