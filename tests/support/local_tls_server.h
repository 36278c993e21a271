// TLS for the local test server: a self-signed certificate for 127.0.0.1
// made when the test runs, which a client trusts only when it is handed the
// PEM file (WriteCertificate).
#pragma once

#include <csignal>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "support/local_http_server.h"

namespace velmora::test {

// Lets CLocalHttpServer speak https. CLocalTls makes a key, a self-signed certificate and a server
// context when constructed; its Transport supplies the accept function that performs the handshake
// on each socket and wraps it in a CTlsConnection. From there the server reads and writes through
// IServerConnection as it does for plain TCP. Functions here that return bool for failure return
// true when they fail, the reverse of OpenSSL's 1 for success.
class CTlsConnection : public IServerConnection {
public:
    CTlsConnection(SSL* ssl, int fd) : m_ssl(ssl), m_fd(fd) {}
    ~CTlsConnection() override {
        // Sends the TLS closing alert, which needs the socket still open. SSL_free does not close
        // a descriptor set with SSL_set_fd, so the socket is closed separately afterwards.
        SSL_shutdown(m_ssl);
        SSL_free(m_ssl);
        ::shutdown(m_fd, SHUT_WR);
        ::close(m_fd);
    }
    CTlsConnection(const CTlsConnection&) = delete;
    CTlsConnection& operator=(const CTlsConnection&) = delete;
    ssize_t Read(char* buffer, size_t size) override { return SSL_read(m_ssl, buffer, static_cast<int>(size)); }
    ssize_t Write(const char* data, size_t size) override { return SSL_write(m_ssl, data, static_cast<int>(size)); }
    // Bytes already decrypted inside the SSL object no longer show up in poll; without this the
    // server's ReadSome could wait for data it already has and give up on the request.
    bool HasBuffered() const override { return SSL_pending(m_ssl) > 0; }
    int Socket() const override { return m_fd; }

private:
    SSL* m_ssl;
    int m_fd;
};

class CLocalTls {
public:
    CLocalTls() {
        // OpenSSL writes with plain send(): a client that drops the
        // connection (an untrusted certificate) must not end the test.
        std::signal(SIGPIPE, SIG_IGN);
        m_key = EVP_EC_gen("P-256");
        m_certificate = X509_new();
        m_context = SSL_CTX_new(TLS_server_method());
        // The order matters: MakeCertificate uses the key and certificate, so the null checks must
        // come first.
        if (!m_key || !m_certificate || !m_context || MakeCertificate() ||
            SSL_CTX_use_certificate(m_context, m_certificate) != 1 || SSL_CTX_use_PrivateKey(m_context, m_key) != 1)
            throw std::runtime_error("test certificate could not be made");
    }
    ~CLocalTls() {
        // The context holds its own references to the certificate and key, so each call gives up
        // only what this object owns.
        SSL_CTX_free(m_context);
        X509_free(m_certificate);
        EVP_PKEY_free(m_key);
    }
    CLocalTls(const CLocalTls&) = delete;
    CLocalTls& operator=(const CLocalTls&) = delete;

    // The certificate as PEM, for a client to trust; true on failure.
    bool WriteCertificate(const std::string& path) const {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) return true;
        const bool failed = PEM_write_X509(file, m_certificate) != 1;
        // fclose stands first so that the file is closed even after a failed write; its result
        // also reveals data that could not be flushed.
        return std::fclose(file) != 0 || failed;
    }

    // The server side; this object must outlive the server.
    SServerTransport Transport() const {
        SSL_CTX* context = m_context;
        return {"https", [context](int fd) -> std::unique_ptr<IServerConnection> {
                    // A client that stops half-way through the handshake
                    // cannot hold the server for ever.
                    timeval limit{5, 0};
                    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
                    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
                    SSL* ssl = SSL_new(context);
                    if (!ssl) {
                        ::close(fd);
                        return nullptr;
                    }
                    SSL_set_fd(ssl, fd);
                    // Built before the handshake so that it owns both ssl and fd: when SSL_accept
                    // fails, its destructor releases them and the null result makes the server
                    // skip this client.
                    auto connection = std::make_unique<CTlsConnection>(ssl, fd);
                    if (SSL_accept(ssl) != 1) return nullptr;
                    return connection;
                }};
    }

private:
    bool MakeCertificate() {
        // The field counts from zero, so 2 means X.509 version 3, which extensions require.
        X509_set_version(m_certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(m_certificate), 1);
        // Valid from one hour ago until one day ahead, in seconds relative to now.
        X509_gmtime_adj(X509_getm_notBefore(m_certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(m_certificate), 86400);
        X509_set_pubkey(m_certificate, m_key);
        X509_NAME* name = X509_get_subject_name(m_certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        // Issuer and subject are the same name, which makes the certificate self-signed.
        X509_set_issuer_name(m_certificate, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, m_certificate, m_certificate, nullptr, nullptr, 0);
        // The "hash" entry is computed from the public key, so the key must be set before this.
        // Clients match an IP address against the subject alternative name, hence the IP entry.
        const std::pair<int, const char*> extensions[] = {
            {NID_basic_constraints, "critical,CA:TRUE"},
            {NID_subject_key_identifier, "hash"},
            {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
        };
        for (const auto& [nid, value] : extensions) {
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
            if (!extension) return true;
            const bool failed = X509_add_ext(m_certificate, extension, -1) != 1;
            // X509_add_ext stores a copy, so the extension is freed whether or not adding it
            // worked.
            X509_EXTENSION_free(extension);
            if (failed) return true;
        }
        // Signing comes last because the signature covers all the fields set above. X509_sign
        // returns the signature size, or 0 on failure.
        return X509_sign(m_certificate, m_key, EVP_sha256()) == 0;
    }

    EVP_PKEY* m_key = nullptr;
    X509* m_certificate = nullptr;
    SSL_CTX* m_context = nullptr;
};

}  // namespace velmora::test
