// A TLS front for the secure web-socket checks: it decrypts what our client
// sends and relays it to one of our servers, and back.
#pragma once

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "NetTestUtil.h"

namespace net_test {

// A TLS front on loopback: each connection it accepts is decrypted and
// relayed to the backend port, one connection at a time. Its certificate,
// made here and trusted through caFile, has the subject alternative name
// given ("DNS:localhost", "IP:127.0.0.1").
struct TlsFront {
    int listener = -1;
    int32_t port = 0;
    int32_t backend = 0;
    SSL_CTX* context = nullptr;
    std::string caFile;
    // Set by the destructor's thread and read by the worker in both Run and Relay, hence atomic.
    std::atomic<bool> stop{false};
    std::thread worker;

    TlsFront(int32_t backendPort, const char* subjectAltName) : backend(backendPort)
    {
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* cert = X509_new();
        // The field counts from zero, so 2 means X.509 v3, the version that may carry the
        // extensions added below.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 68);
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("test front"), -1,
                                   -1, 0);
        // Issuer and subject are the same name, so the certificate is self-signed and can serve as
        // its own CA in caFile.
        X509_set_issuer_name(cert, name);
        X509V3_CTX v3;
        X509V3_set_ctx_nodb(&v3);
        X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
        for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, subjectAltName},
                                         std::pair{NID_basic_constraints, "CA:TRUE"}}) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
            X509_add_ext(cert, ext, -1);
            // X509_add_ext stores a copy, so this one is still ours to free.
            X509_EXTENSION_free(ext);
        }
        // The signature covers the fields and extensions, so it comes after all of them are set.
        X509_sign(cert, key, EVP_sha256());
        char path[] = "/tmp/ostrel_net_caXXXXXX";
        const int fd = mkstemp(path);
        FILE* file = fdopen(fd, "w");
        PEM_write_X509(file, cert);
        // Flushes the PEM text to disk and closes fd with it.
        fclose(file);
        caFile = path;
        context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(context, cert);
        SSL_CTX_use_PrivateKey(context, key);
        // The context holds its own references to both.
        X509_free(cert);
        EVP_PKEY_free(key);

        listener = LoopbackSocket(SOCK_STREAM, &port);
        // Started last, because Run uses the listener and the context at once.
        worker = std::thread([this] { Run(); });
    }
    ~TlsFront()
    {
        stop = true;
        // The worker must have ended before the listener and context it uses go away.
        worker.join();
        close(listener);
        SSL_CTX_free(context);
        remove(caFile.c_str());
    }
    void Run()
    {
        while (!stop) {
            pollfd p{listener, POLLIN, 0};
            // The 20 ms limit lets an idle loop notice stop.
            if (poll(&p, 1, 20) != 1) continue;
            const int client = accept(listener, nullptr, nullptr);
            SSL* ssl = SSL_new(context);
            SSL_set_fd(ssl, client);
            // A client that rejects the certificate fails the handshake; the loop then goes on to
            // the next connection.
            if (SSL_accept(ssl) == 1) Relay(ssl, client);
            SSL_free(ssl);
            close(client);
        }
    }
    void Relay(SSL* ssl, int client)
    {
        const int back = RawConnect(backend);
        uint8_t chunk[16384];
        while (!stop) {
            pollfd p[2] = {{client, POLLIN, 0}, {back, POLLIN, 0}};
            // Bytes OpenSSL has already decrypted don't show up in poll, so they are read without
            // waiting. The poll is then skipped and revents stay 0, leaving the backend for a
            // later pass.
            if (SSL_pending(ssl) == 0 && poll(p, 2, 20) <= 0) continue;
            if (SSL_pending(ssl) > 0 || (p[0].revents & (POLLIN | POLLHUP))) {
                const int r = SSL_read(ssl, chunk, sizeof chunk);
                // A close, an error or a short send ends the relay; MSG_NOSIGNAL turns a closed
                // backend into an error instead of SIGPIPE.
                if (r <= 0 || send(back, chunk, static_cast<size_t>(r), MSG_NOSIGNAL) != r) break;
            }
            if (p[1].revents & (POLLIN | POLLHUP)) {
                const ssize_t r = recv(back, chunk, sizeof chunk, 0);
                if (r <= 0 || SSL_write(ssl, chunk, static_cast<int>(r)) != r) break;
            }
        }
        // Only the backend side is closed here; Run closes the client.
        close(back);
    }
};

}  // namespace net_test
