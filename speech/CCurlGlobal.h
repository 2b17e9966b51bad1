// libcurl's process-wide set-up. curl_global_init and curl_global_cleanup are
// not thread-safe, so running them around every request on the speech and the
// face worker at the same time can tear libcurl down under a transfer of the
// other thread. Every request holds a CCurlGlobal instead: the first one
// initialises libcurl (all features) once for the library, and it stays
// initialised until the library unloads; the clean-up at unload is skipped
// while a request is still in flight.
#pragma once

class CCurlGlobal {
public:
    CCurlGlobal();
    ~CCurlGlobal();
    CCurlGlobal(const CCurlGlobal&) = delete;
    CCurlGlobal& operator=(const CCurlGlobal&) = delete;

    // True when libcurl is initialised and usable for this request.
    bool Ok() const { return m_ok; }

private:
    bool m_ok;
};
