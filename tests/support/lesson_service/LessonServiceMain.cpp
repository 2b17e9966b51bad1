// kes_lesson_service: the sample lesson's service for development runs and
// the lesson tests (see CLessonService.h).
//
//   kes_lesson_service [--site DIR] [--images DIR] [--accounts FILE] [--sessions FILE] [--page-query TEXT]
//                      [--students N] [--rtc agora|zego] [--signal agora|nim-room|nim-team|all]
//                      [--links FILE] [--client-version VERSION] [--speech-config TEXT]
//                      [--face-config TEXT] [--logins FILE] [--second-app-id ID]
//
// N (1 to 16, default 2) is the number of students of the lesson. The main
// client's answers: the version offered to it (none by default) and the two
// recognition configuration documents, answered as they stand.
// Listens on a free loopback port, writes the broker accounts, the
// participants' session lines, their lesson links and the students' logins
// (phone and password, for a scripted user) when asked (with the device
// check's test channel account of the application ID among the accounts,
// when given), then prints
// "kes_lesson_service: address 127.0.0.1:<port>" and logs one line per
// request on standard output. Ends cleanly on SIGTERM, and on SIGINT unless
// it was started with SIGINT ignored (a background job of a script, where
// Ctrl-C is meant for the program in front).
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "CAppSettings.h"
#include "CLessonService.h"
#include "CLoopbackHttpServer.h"

#ifndef KES_LESSON_SITE_DIR
#define KES_LESSON_SITE_DIR ""
#endif
#ifndef KES_LESSON_IMAGES_DIR
#define KES_LESSON_IMAGES_DIR ""
#endif

namespace {

int Usage() {
    std::cerr
        << "usage: kes_lesson_service [--site DIR] [--images DIR] [--accounts FILE] [--sessions FILE]"
           " [--page-query TEXT] [--students N] [--rtc agora|zego] [--signal agora|nim-room|nim-team|all]"
           " [--links FILE] [--client-version VERSION] [--speech-config TEXT] [--face-config TEXT]"
           " [--logins FILE] [--second-app-id ID]\n";
    return 2;
}

// A whole decimal number within [low, high], nothing else.
bool ParseCount(const std::string& text, int low, int high, int& out) {
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    int value = std::stoi(text);
    if (value < low || value > high) {
        return false;
    }
    out = value;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    kestest::LessonServiceOptions options;
    options.siteDir = KES_LESSON_SITE_DIR;
    options.imagesDir = KES_LESSON_IMAGES_DIR;
    // The media application id is the one the clients of the test
    // environment use: the same setting, read the same way.
    options.rtcAppId = CAppSettings::GetText("RtcAppIdTest");
    std::string accounts;
    std::string sessions;
    std::string links;
    std::string logins;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc) {
            return Usage();
        }
        std::string value = argv[++i];
        if (arg == "--site") {
            options.siteDir = value;
        } else if (arg == "--images") {
            options.imagesDir = value;
        } else if (arg == "--accounts") {
            accounts = value;
        } else if (arg == "--sessions") {
            sessions = value;
        } else if (arg == "--rtc") {
            if (!options.SetRtc(value)) {
                std::cerr << "kes_lesson_service: --rtc takes agora or zego\n";
                return Usage();
            }
        } else if (arg == "--signal") {
            if (!options.SetSignals(value)) {
                std::cerr
                    << "kes_lesson_service: --signal takes agora, nim-room, nim-team or all (or a list)\n";
                return Usage();
            }
        } else if (arg == "--links") {
            links = value;
        } else if (arg == "--logins") {
            logins = value;
        } else if (arg == "--second-app-id") {
            options.secondAppId = value;
        } else if (arg == "--client-version") {
            options.clientVersionOffer = value;
        } else if (arg == "--speech-config") {
            options.speechConfig = value;
        } else if (arg == "--face-config") {
            options.faceConfig = value;
        } else if (arg == "--page-query") {
            options.pageQuery = value;
        } else if (arg == "--students") {
            if (!ParseCount(value, kestest::LessonServiceOptions::kMinStudents,
                            kestest::LessonServiceOptions::kMaxStudents, options.students)) {
                std::cerr << "kes_lesson_service: --students takes a number from "
                          << kestest::LessonServiceOptions::kMinStudents << " to "
                          << kestest::LessonServiceOptions::kMaxStudents << "\n";
                return Usage();
            }
        } else {
            return Usage();
        }
    }

    // The signals are taken by sigwait below: blocked before any thread
    // starts, so that no server thread takes them.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    struct sigaction previous {};
    sigaction(SIGINT, nullptr, &previous);
    if (previous.sa_handler != SIG_IGN) {
        sigaddset(&stops, SIGINT);
    }
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);

    kestest::CLessonService service(
        options, [](const std::string& line) { std::cout << "kes_lesson_service: " << line << std::endl; });
    kestest::CLoopbackHttpServer server;
    // Each client's browser keeps its connections open between requests,
    // and an open connection holds one of the server's threads: a class of
    // nine clients would hold every thread of the default pool and make the
    // others' requests wait for a keep-alive to run out.
    server.Raw().new_task_queue = [] { return new httplib::ThreadPool(96); };
    service.Register(server.Raw());
    try {
        server.Start();
    } catch (const std::exception& error) {
        std::cerr << "kes_lesson_service: " << error.what() << "\n";
        return 1;
    }
    service.SetBaseUrl(server.Host());
    if ((!accounts.empty() && !service.WriteBrokerAccounts(accounts)) ||
        (!sessions.empty() && !service.WriteSessionLines(sessions)) ||
        (!links.empty() && !service.WriteLaunchLinks(links)) ||
        (!logins.empty() && !service.WriteLogins(logins))) {
        std::cerr << "kes_lesson_service: cannot write the run's files\n";
        return 1;
    }
    std::cout << "kes_lesson_service: address 127.0.0.1:" << server.Port() << std::endl;

    int received = 0;
    sigwait(&stops, &received);
    std::cout << "kes_lesson_service: stopping (signal " << received << ")" << std::endl;
    server.Stop();
    return 0;
}
