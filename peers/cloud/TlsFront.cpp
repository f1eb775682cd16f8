/*
 * Ends TLS on a loopback port and relays the plain bytes to a backend port and back. start() makes
 * a key and certificate, opens the listening socket and starts the accept thread. That thread
 * gives each client a thread of its own in serve(), which does the handshake, opens a backend
 * connection and copies both ways until one side ends or a stop is asked for. stop() undoes this
 * in reverse, and start() may then be called again.
 */
#include "TlsFront.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace cloudstandin {

namespace {

constexpr int kPollStepMs = 100;
constexpr long kValidDays = 2;

// sin_port stays 0, so the system picks a free port and getsockname() tells which. port is written
// only on success.
int listenOnLoopback(std::uint16_t& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// Each TLS record and each relayed piece leaves at once, as a web server's keep-alive
// connections do: otherwise a handshake's last small record waits for the peer's delayed ACK.
void sendWithoutDelay(int fd)
{
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

int connectToLoopback(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        sendWithoutDelay(fd);
        return fd;
    }
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// send() may take just part of the data, hence the loop. MSG_NOSIGNAL makes a write to a closed
// connection return an error in place of raising SIGPIPE, which by default ends the process.
bool sendAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// A key and a self-signed certificate for 127.0.0.1, and the server context using them.
struct TlsFront::Tls {
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    SSL_CTX* context = nullptr;

    ~Tls()
    {
        // The free functions accept null, so this also clears up after a make() that failed
        // halfway.
        SSL_CTX_free(context);
        X509_free(certificate);
        EVP_PKEY_free(key);
    }

    bool make(std::string& pem)
    {
        key = EVP_EC_gen("P-256");
        certificate = X509_new();
        if (!key || !certificate)
            return false;
        // The field counts from zero, so 2 means X.509 version 3, which the extensions below need.
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), static_cast<long>(std::chrono::system_clock::now().time_since_epoch().count() & 0x7fffffff));
        // Valid from an hour ago, so a small clock difference does not make it look not yet valid.
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), kValidDays * 24 * 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Subject and issuer are the same name, which goes with signing by its own key and lets a
        // client take the certificate as its authority.
        X509_set_issuer_name(certificate, name);
        X509V3_CTX extensions;
        X509V3_set_ctx(&extensions, certificate, certificate, nullptr, nullptr, 0);
        for (const auto& [id, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                        std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &extensions, id, value);
            if (!extension)
                return false;
            // X509_add_ext() stores a copy, so the extension is freed here.
            X509_add_ext(certificate, extension, -1);
            X509_EXTENSION_free(extension);
        }
        // Signed last: the signature covers the fields and extensions set above, and a later
        // change would break it.
        if (X509_sign(certificate, key, EVP_sha256()) == 0)
            return false;
        BIO* out = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(out, certificate);
        char* data = nullptr;
        const long length = BIO_get_mem_data(out, &data);
        pem.assign(data, static_cast<std::size_t>(length));
        BIO_free(out);
        context = SSL_CTX_new(TLS_server_method());
        return context && SSL_CTX_use_certificate(context, certificate) == 1
            && SSL_CTX_use_PrivateKey(context, key) == 1;
    }
};

TlsFront::TlsFront(std::uint16_t backendPort) : m_backendPort(backendPort) {}

TlsFront::~TlsFront()
{
    // Connection threads use m_tls, so it is deleted only after stop() has joined them.
    stop();
    delete m_tls;
}

std::string TlsFront::baseAddress() const { return "https://127.0.0.1:" + std::to_string(m_port); }

bool TlsFront::start()
{
    if (m_listenFd >= 0)
        return false;
    delete m_tls;
    m_tls = new Tls();
    if (!m_tls->make(m_certificatePem))
        return false;
    m_listenFd = listenOnLoopback(m_port);
    if (m_listenFd < 0)
        return false;
    m_acceptThread = std::jthread([this](std::stop_token stop) { acceptLoop(stop); });
    return true;
}

void TlsFront::stop()
{
    // The accept thread goes first: once it is joined, nothing adds to m_connections or polls the
    // listening socket that is closed below.
    if (m_acceptThread.joinable()) {
        m_acceptThread.request_stop();
        m_acceptThread.join();
    }
    std::list<std::jthread> connections;
    {
        std::lock_guard lock(m_mutex);
        connections.swap(m_connections);
    }
    connections.clear();  // each ends within a poll step once asked to stop
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
    }
}

void TlsFront::acceptLoop(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        pollfd ready{m_listenFd, POLLIN, 0};
        if (::poll(&ready, 1, kPollStepMs) <= 0)
            continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Counted before the handshake, so a client that refuses the certificate counts too.
        ++m_accepted;
        sendWithoutDelay(fd);
        std::lock_guard lock(m_mutex);
        m_connections.emplace_back([this, fd](std::stop_token connectionStop) { serve(connectionStop, fd); });
    }
}

void TlsFront::serve(std::stop_token stop, int clientFd)
{
    SSL* ssl = SSL_new(m_tls->context);
    // The stand-in is reached only once the client accepted the certificate.
    int backendFd = -1;
    if (ssl && SSL_set_fd(ssl, clientFd) == 1 && SSL_accept(ssl) == 1
        && (backendFd = connectToLoopback(m_backendPort)) >= 0) {
        char buffer[16384];
        while (!stop.stop_requested()) {
            pollfd ready[2] = {{clientFd, POLLIN, 0}, {backendFd, POLLIN, 0}};
            // Bytes OpenSSL has already decrypted no longer show in poll(), so waiting while some
            // are pending could hold up the client's data. In that case poll() is skipped and
            // revents stay 0, so only the client side is read this round.
            if (SSL_pending(ssl) == 0 && ::poll(ready, 2, kPollStepMs) <= 0)
                continue;
            // A hang-up or error also leads to the read, whose result then ends the loop.
            if (SSL_pending(ssl) > 0 || (ready[0].revents & (POLLIN | POLLHUP | POLLERR))) {
                const int n = SSL_read(ssl, buffer, sizeof buffer);
                if (n <= 0 || !sendAll(backendFd, buffer, static_cast<std::size_t>(n)))
                    break;
            }
            if (ready[1].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::recv(backendFd, buffer, sizeof buffer, 0);
                if (n <= 0 || SSL_write(ssl, buffer, static_cast<int>(n)) <= 0)
                    break;
            }
        }
        SSL_shutdown(ssl);
    }
    ERR_clear_error();
    // SSL_set_fd() leaves the socket with the caller, so SSL_free() does not close it; clientFd is
    // closed below on every path, after a failed handshake too.
    SSL_free(ssl);
    if (backendFd >= 0)
        ::close(backendFd);
    ::close(clientFd);
}

}  // namespace cloudstandin
