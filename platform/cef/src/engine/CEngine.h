// The browser process's one engine: GTK, the web context, the loop waker,
// the open browsers and the cookie manager.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "CGLibWaker.h"
#include "cef_app.h"

namespace KesCef {

class CBrowserImpl;

struct CEngine {
    bool started = false;
    WebKitWebContext* context = nullptr;
    // A page of no browser, started with the engine: its web process (and
    // the render sub-process that the extension starts there) is up before
    // the first browser asks, and every browser's view is related to it, so
    // that all pages of this program share that one web process.
    WebKitWebView* processSeed = nullptr;
    // The seed's web process ended: the next browser starts another one.
    bool seedProcessGone = false;
    unsigned long uiThreadId = 0;
    std::string userAgent;
    std::unique_ptr<KesWin32::CGLibWaker> waker;
    std::vector<CefRefPtr<CBrowserImpl>> browsers;
    int nextBrowserId = 1;
    // Cookies handed to the engine whose storing has not finished: loads
    // wait for them, so that a load started after SetCookie carries them.
    int pendingCookies = 0;
    // The browser whose navigation is starting (0: none). Two views sharing
    // the web process that start their first navigations at once can have
    // one of them restarted by the engine in another process, and the other
    // then never gets its answer; so a load waits until the navigation before
    // it has committed (or failed, or a bound passed). A navigation passed
    // over at the bound is started again when the others have gone on.
    int navigatingBrowser = 0;
    unsigned navigatingBound = 0;  // the GLib source of the bound
};

CEngine& Engine();

// Asks the UI thread for one more turn of loop work (after work was queued
// from the UI thread itself, which wakes no waiting poll).
void Nudge();

// Loads held back until the cookies set before them are stored.
void OnCookiesSettled();
// The starting navigation committed or gave up: held loads go on, and pages
// passed over (except the browser `passedOver`, just passed over) start
// again.
void OnNavigationSettled(int passedOver = 0);

// The view that a new browser's view is related to (its web process is
// started ahead when there is none running).
WebKitWebView* ProcessSeed();

}  // namespace KesCef
