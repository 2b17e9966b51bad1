#include "CCurlGlobal.h"

#include <curl/curl.h>

#include <mutex>

namespace {

// Constant-initialised: nothing runs when the library loads.
std::mutex g_curlLock;
bool g_initialised = false;
int g_users = 0;

// Made on the first request, so it is torn down when the library unloads.
struct CurlCleanup {
    ~CurlCleanup() {
        std::lock_guard<std::mutex> guard(g_curlLock);
        if (g_initialised && g_users == 0) {
            curl_global_cleanup();
            g_initialised = false;
        }
    }
};

}  // namespace

CCurlGlobal::CCurlGlobal() : m_ok(false) {
    std::lock_guard<std::mutex> guard(g_curlLock);
    static CurlCleanup cleanup;
    if (!g_initialised) {
        g_initialised = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
    }
    if (g_initialised) {
        ++g_users;
        m_ok = true;
    }
}

CCurlGlobal::~CCurlGlobal() {
    if (m_ok) {
        std::lock_guard<std::mutex> guard(g_curlLock);
        --g_users;
    }
}
