/*
 * Runs an httplib server on a thread of its own inside the test process, with a throwaway
 * certificate made in memory when TLS is asked for. The constructor picks the server type, Start
 * binds a port and hands the accept loop to m_thread, and Stop ends that loop and joins the
 * thread. The certificate and key belong to this object and are freed only after Stop.
 */
#include "CLoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace kestest {

int ClosedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the system to choose a free port; getsockname then reads back which one. The
    // socket never listens.
    addr.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t len = sizeof(addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

CLoopbackHttpServer::CLoopbackHttpServer(bool tls) {
    if (tls) {
        // The certificate must exist first, as the server is built from m_cert and m_key.
        MakeSelfSignedCertificate();
        m_server.reset(new httplib::SSLServer(m_cert, m_key));
    } else {
        m_server.reset(new httplib::Server());
    }
    m_scheme = tls ? "https" : "http";
}

CLoopbackHttpServer::~CLoopbackHttpServer() {
    Stop();
    if (m_cert != nullptr) {
        X509_free(m_cert);
    }
    if (m_key != nullptr) {
        EVP_PKEY_free(m_key);
    }
}

void CLoopbackHttpServer::Start() {
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) {
        throw std::runtime_error("loopback server: no free port");
    }
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // The socket already listens; Stop() needs the accept loop to run.
    auto start = std::chrono::steady_clock::now();
    // The flag is set from the server thread, so this thread yields until it sees it, for about
    // ten seconds at most.
    while (!m_server->is_running()) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) {
            throw std::runtime_error("loopback server did not start");
        }
        std::this_thread::yield();
    }
}

std::string CLoopbackHttpServer::CertificatePem() const {
    std::string pem;
    if (m_cert == nullptr) {
        return pem;
    }
    BIO* out = BIO_new(BIO_s_mem());
    if (out != nullptr && PEM_write_bio_X509(out, m_cert) == 1) {
        char* data = nullptr;
        // data points into memory the BIO owns, so the text is copied before BIO_free.
        long length = BIO_get_mem_data(out, &data);
        pem.assign(data, static_cast<size_t>(length));
    }
    BIO_free(out);
    return pem;
}

void CLoopbackHttpServer::Stop() {
    // Does nothing before Start or on a second call, so the destructor can call it regardless.
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

void CLoopbackHttpServer::MakeSelfSignedCertificate() {
    m_key = EVP_RSA_gen(2048);
    m_cert = X509_new();
    if (m_key == nullptr || m_cert == nullptr) {
        throw std::runtime_error("loopback server: no key");
    }
    ASN1_INTEGER_set(X509_get_serialNumber(m_cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(m_cert), 0);
    // The offsets are in seconds from now: the certificate is valid for one hour.
    X509_gmtime_adj(X509_getm_notAfter(m_cert), 3600);
    X509_set_pubkey(m_cert, m_key);
    // This is the certificate's own name object, so the entry is added in place. Using the same
    // name as issuer makes it self-signed.
    X509_NAME* name = X509_get_subject_name(m_cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    X509_set_issuer_name(m_cert, name);
    // A client checks an address against the certificate's alternative
    // names: with this one, a client that trusts CertificatePem() verifies
    // the server fully.
    X509_set_version(m_cert, 2);
    // The version field counts from zero, so the 2 above means version 3, which extensions need.
    // The certificate is both issuer and subject in this context.
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, m_cert, m_cert, nullptr, nullptr, 0);
    X509_EXTENSION* altName = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1");
    if (altName != nullptr) {
        X509_add_ext(m_cert, altName, -1);
        // X509_add_ext stored a copy, so this one is still ours to free.
        X509_EXTENSION_free(altName);
    }
    // Signing comes last because the signature covers every field set above.
    X509_sign(m_cert, m_key, EVP_sha256());
}

}  // namespace kestest
