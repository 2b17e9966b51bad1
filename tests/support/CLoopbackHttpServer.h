// A real HTTP (or HTTPS, self-signed) server on 127.0.0.1 with a free port,
// running in the test process, for every test that talks HTTP and for the
// transfer benchmark. Register handlers on Raw() before Start(); Stop() or
// the destructor ends it.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include "Waiters.h"

namespace kestest {

// A loopback port that was free a moment ago and has no listener now: where a
// request must find nobody.
int ClosedPort();

class CLoopbackHttpServer {
public:
    explicit CLoopbackHttpServer(bool tls = false);
    ~CLoopbackHttpServer();
    CLoopbackHttpServer(const CLoopbackHttpServer&) = delete;
    CLoopbackHttpServer& operator=(const CLoopbackHttpServer&) = delete;

    httplib::Server& Raw() { return *m_server; }

    // Binds a free port and serves until Stop; returns once requests are served.
    void Start();
    void Stop();

    int Port() const { return m_port; }
    std::string Url(const std::string& path) const { return Host() + path; }
    std::string Host() const { return m_scheme + "://127.0.0.1:" + std::to_string(m_port); }
    // The TLS server's certificate as PEM text ("" without TLS), for a
    // client that is to trust it.
    std::string CertificatePem() const;

private:
    void MakeSelfSignedCertificate();

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    std::string m_scheme;
    int m_port = 0;
    X509* m_cert = nullptr;
    EVP_PKEY* m_key = nullptr;
};

}  // namespace kestest
