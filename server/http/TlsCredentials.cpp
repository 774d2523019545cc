/*
 * Loads or makes the TLS certificate and key as PEM text with GnuTLS. Prepare reads the two
 * configured files when they are named. Otherwise it falls back to a self-signed pair kept in a
 * folder, reused while it is usable, lasts past the renewal margin and names the first host. Any
 * other case makes a new pair with MakeSelfSigned and writes key then certificate through
 * WriteFile. GnuTLS handles sit in unique_ptrs with deleters, so every early return frees them.
 */
#include "server/http/TlsCredentials.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>

namespace lq {

namespace {

constexpr std::time_t kDay = 24 * 60 * 60;
// 3650 days, the ten-year lifetime of a self-signed certificate.
constexpr std::time_t kLifetime = 3650 * kDay;
// A stored certificate expiring within these 30 days is replaced by Prepare.
constexpr std::time_t kRenewBefore = 30 * kDay;
// 1 MiB; checked after the whole file has been read.
constexpr std::size_t kLargestFile = 1 << 20;

struct CertificateDeleter {
    void operator()(gnutls_x509_crt_t crt) const { gnutls_x509_crt_deinit(crt); }
};
struct KeyDeleter {
    void operator()(gnutls_x509_privkey_t key) const { gnutls_x509_privkey_deinit(key); }
};
struct CredentialsDeleter {
    void operator()(gnutls_certificate_credentials_t credentials) const
    {
        gnutls_certificate_free_credentials(credentials);
    }
};
using Certificate = std::unique_ptr<std::remove_pointer_t<gnutls_x509_crt_t>, CertificateDeleter>;
using Key = std::unique_ptr<std::remove_pointer_t<gnutls_x509_privkey_t>, KeyDeleter>;
using Credentials = std::unique_ptr<std::remove_pointer_t<gnutls_certificate_credentials_t>, CredentialsDeleter>;

gnutls_datum_t Datum(const std::string& text)
{
    // The datum points into `text` without copying, so it is valid only while `text` lives
    // unchanged.
    return gnutls_datum_t{reinterpret_cast<unsigned char*>(const_cast<char*>(text.data())),
                          static_cast<unsigned int>(text.size())};
}

Certificate ReadCertificate(const std::string& pem)
{
    gnutls_x509_crt_t crt = nullptr;
    if (gnutls_x509_crt_init(&crt) < 0) return nullptr;
    // Owned only after init succeeds, so a failed import frees the handle through the deleter on
    // return.
    Certificate owned(crt);
    const gnutls_datum_t data = Datum(pem);
    if (gnutls_x509_crt_import(crt, &data, GNUTLS_X509_FMT_PEM) < 0) return nullptr;
    return owned;
}

bool ReadFile(const std::string& path, std::string& text, std::string& failure)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        failure = path + " cannot be read: " + std::strerror(errno);
        return false;
    }
    std::ostringstream out;
    out << file.rdbuf();
    text = out.str();
    if (text.size() > kLargestFile) {
        failure = path + " is too large for a PEM file";
        return false;
    }
    return true;
}

// Written whole under a new name, then put in place: no half file, and a
// key that is never readable by others on the way.
bool WriteFile(const std::string& path, const std::string& text, mode_t mode, std::string& failure)
{
    const std::string fresh = path + ".new";
    ::unlink(fresh.c_str());
    // O_EXCL and O_NOFOLLOW refuse any existing file or symbolic link at the new name, so the file
    // opened is the one just created.
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        failure = fresh + " cannot be written: " + std::strerror(errno);
        return false;
    }
    // open's mode is reduced by the umask, so fchmod sets exactly `mode`.
    bool ok = ::fchmod(fd, mode) == 0;
    std::size_t done = 0;
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // An interrupted write is retried; a short write continues from `done`.
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    // The content reaches the disk before the rename puts the file in place.
    ok = ok && ::fsync(fd) == 0;
    // Saved before close, which may change errno.
    const int error = errno;
    ::close(fd);
    if (!ok || ::rename(fresh.c_str(), path.c_str()) != 0) {
        // Write failures report the saved error; a failed rename reports the rename's own errno.
        failure = path + " cannot be written: " + std::strerror(ok ? errno : error);
        ::unlink(fresh.c_str());
        return false;
    }
    return true;
}

std::string Export(gnutls_x509_crt_t crt)
{
    gnutls_datum_t out{};
    if (gnutls_x509_crt_export2(crt, GNUTLS_X509_FMT_PEM, &out) < 0) return {};
    // export2 allocates the buffer, so it is copied into the string and then released with
    // gnutls_free.
    std::string text(reinterpret_cast<char*>(out.data), out.size);
    gnutls_free(out.data);
    return text;
}

std::string Export(gnutls_x509_privkey_t key)
{
    gnutls_datum_t out{};
    // PKCS#8 with no password (GNUTLS_PKCS_PLAIN), so the key file is unencrypted.
    if (gnutls_x509_privkey_export2_pkcs8(key, GNUTLS_X509_FMT_PEM, nullptr, GNUTLS_PKCS_PLAIN, &out) < 0) return {};
    std::string text(reinterpret_cast<char*>(out.data), out.size);
    // The key's bytes are wiped before the buffer is freed, so they do not stay in freed memory.
    gnutls_memset(out.data, 0, out.size);
    gnutls_free(out.data);
    return text;
}

}  // namespace

bool TlsCredentials::Usable(const TlsCredentials& pair, std::string& failure)
{
    const Certificate crt = ReadCertificate(pair.certificate);
    if (!crt) {
        failure = "the certificate is no PEM certificate";
        return false;
    }
    const std::time_t now = std::time(nullptr);
    // Only the expiration time is compared with now.
    if (gnutls_x509_crt_get_expiration_time(crt.get()) <= now) {
        failure = "the certificate has expired";
        return false;
    }
    gnutls_certificate_credentials_t raw = nullptr;
    if (gnutls_certificate_allocate_credentials(&raw) < 0) {
        failure = "no memory for TLS credentials";
        return false;
    }
    const Credentials credentials(raw);
    const gnutls_datum_t cert = Datum(pair.certificate);
    const gnutls_datum_t key = Datum(pair.key);
    // GnuTLS loads the pair here with no password, and a negative result carries its reason. The
    // credentials exist only for this check and are freed on return.
    const int result = gnutls_certificate_set_x509_key_mem2(raw, &cert, &key, GNUTLS_X509_FMT_PEM, nullptr, 0);
    if (result < 0) {
        failure = std::string("the key does not serve the certificate (") + gnutls_strerror(result) + ")";
        return false;
    }
    return true;
}

std::string TlsCredentials::Fingerprint(const TlsCredentials& pair)
{
    const Certificate crt = ReadCertificate(pair.certificate);
    unsigned char digest[32];
    // In and out: the buffer's size going in, the digest's length coming out (32 for SHA-256).
    std::size_t size = sizeof digest;
    // An unreadable certificate or a failed digest gives an empty string.
    if (!crt || gnutls_x509_crt_get_fingerprint(crt.get(), GNUTLS_DIG_SHA256, digest, &size) < 0) return {};
    std::string text;
    static const char* hex = "0123456789ABCDEF";
    for (std::size_t i = 0; i < size; ++i) {
        // Example: bytes 0xAB, 0x0C become "AB:0C".
        if (i > 0) text.push_back(':');
        text.push_back(hex[digest[i] >> 4]);
        text.push_back(hex[digest[i] & 15]);
    }
    return text;
}

std::optional<TlsCredentials> TlsCredentials::MakeSelfSigned(const std::vector<std::string>& names,
                                                             std::string& failure)
{
    const auto fail = [&](const char* what, int code) {
        failure = std::string(what) + ": " + gnutls_strerror(code);
        // The lambda returns std::nullopt_t, which converts to the empty optional at each return
        // site.
        return std::nullopt;
    };
    gnutls_x509_privkey_t rawKey = nullptr;
    int result = gnutls_x509_privkey_init(&rawKey);
    if (result < 0) return fail("no key", result);
    const Key key(rawKey);
    result = gnutls_x509_privkey_generate(rawKey, GNUTLS_PK_RSA, 2048, 0);
    if (result < 0) return fail("making the key failed", result);
    gnutls_x509_crt_t rawCrt = nullptr;
    result = gnutls_x509_crt_init(&rawCrt);
    if (result < 0) return fail("no certificate", result);
    const Certificate crt(rawCrt);

    unsigned char serial[16];
    result = gnutls_rnd(GNUTLS_RND_NONCE, serial, sizeof serial);
    if (result < 0) return fail("no random serial", result);
    serial[0] &= 0x7f;  // a positive number
    const std::time_t now = std::time(nullptr);
    // With no names the subject is "localhost" and no alternative names are added.
    const std::string subject = names.empty() ? std::string("localhost") : names.front();
    const std::string organisation = "Lanternquill Server";
    // Each later step runs only while `result` stays non-negative, so the first failure skips the
    // rest and is reported once.
    result = gnutls_x509_crt_set_version(rawCrt, 3);
    if (result >= 0) result = gnutls_x509_crt_set_serial(rawCrt, serial, sizeof serial);
    // A day back, for clients whose clock is a little behind.
    if (result >= 0) result = gnutls_x509_crt_set_activation_time(rawCrt, now - kDay);
    if (result >= 0) result = gnutls_x509_crt_set_expiration_time(rawCrt, now + kLifetime);
    if (result >= 0)
        result = gnutls_x509_crt_set_dn_by_oid(rawCrt, GNUTLS_OID_X520_COMMON_NAME, 0, subject.data(),
                                               static_cast<unsigned>(subject.size()));
    if (result >= 0)
        result = gnutls_x509_crt_set_dn_by_oid(rawCrt, GNUTLS_OID_X520_ORGANIZATION_NAME, 0, organisation.data(),
                                               static_cast<unsigned>(organisation.size()));
    for (const std::string& name : names) {
        if (result < 0) break;
        unsigned char address[16];
        if (::inet_pton(AF_INET, name.c_str(), address) == 1)
            result = gnutls_x509_crt_set_subject_alt_name(rawCrt, GNUTLS_SAN_IPADDRESS, address, 4, GNUTLS_FSAN_APPEND);
        else if (::inet_pton(AF_INET6, name.c_str(), address) == 1)
            result =
                gnutls_x509_crt_set_subject_alt_name(rawCrt, GNUTLS_SAN_IPADDRESS, address, 16, GNUTLS_FSAN_APPEND);
        else
            result = gnutls_x509_crt_set_subject_alt_name(rawCrt, GNUTLS_SAN_DNSNAME, name.data(),
                                                          static_cast<unsigned>(name.size()), GNUTLS_FSAN_APPEND);
    }
    if (result >= 0) result = gnutls_x509_crt_set_key(rawCrt, rawKey);
    // CA flag 0 marks an end certificate; -1 sets no path length.
    if (result >= 0) result = gnutls_x509_crt_set_basic_constraints(rawCrt, 0, -1);
    if (result >= 0)
        result = gnutls_x509_crt_set_key_usage(rawCrt, GNUTLS_KEY_DIGITAL_SIGNATURE | GNUTLS_KEY_KEY_ENCIPHERMENT);
    if (result >= 0) result = gnutls_x509_crt_set_key_purpose_oid(rawCrt, GNUTLS_KP_TLS_WWW_SERVER, 0);
    // The certificate is both subject and issuer, signed with its own key.
    if (result >= 0) result = gnutls_x509_crt_sign2(rawCrt, rawCrt, rawKey, GNUTLS_DIG_SHA256, 0);
    if (result < 0) return fail("making the certificate failed", result);
    TlsCredentials pair{Export(rawCrt), Export(rawKey)};
    // Export returns an empty string on failure, which is caught here.
    if (pair.certificate.empty() || pair.key.empty()) {
        failure = "the new certificate cannot be exported";
        return std::nullopt;
    }
    return pair;
}

std::optional<TlsCredentials> TlsCredentials::Prepare(const std::string& certificateFile, const std::string& keyFile,
                                                      const std::string& folder, const std::vector<std::string>& names,
                                                      std::string& failure, bool& made)
{
    // Reset first, so every failure path leaves `made` false.
    made = false;
    TlsCredentials pair;
    if (!certificateFile.empty() || !keyFile.empty()) {
        // Naming only one of the two files is an error rather than a fallback to the folder.
        if (certificateFile.empty() || keyFile.empty()) {
            failure = "TlsCertificate and TlsKey must both name a file";
            return std::nullopt;
        }
        if (!ReadFile(certificateFile, pair.certificate, failure) || !ReadFile(keyFile, pair.key, failure))
            return std::nullopt;
        if (!Usable(pair, failure)) return std::nullopt;
        return pair;
    }
    const std::string certificatePath = folder + "/" + kCertificateFile;
    const std::string keyPath = folder + "/" + kKeyFile;
    // A missing or broken stored pair only means a new pair is made, so these reasons are dropped.
    std::string ignored;
    if (ReadFile(certificatePath, pair.certificate, ignored) && ReadFile(keyPath, pair.key, ignored) &&
        Usable(pair, ignored)) {
        const Certificate crt = ReadCertificate(pair.certificate);
        // Example: with kRenewBefore of 30 days, a certificate expiring in 20 days is not lasting
        // and is remade.
        const bool lasting = gnutls_x509_crt_get_expiration_time(crt.get()) > std::time(nullptr) + kRenewBefore;
        // Only the first name is checked against the certificate; with no names any stored
        // certificate passes.
        const bool named = names.empty() || gnutls_x509_crt_check_hostname(crt.get(), names.front().c_str()) != 0;
        if (lasting && named) {
            // Kept private even where an older copy loosened its mode.
            ::chmod(keyPath.c_str(), 0600);
            return pair;
        }
    }
    auto fresh = MakeSelfSigned(names, failure);
    if (!fresh) return std::nullopt;
    // The key is written first with mode 0600; the certificate then goes in with 0644.
    if (!WriteFile(keyPath, fresh->key, 0600, failure) ||
        !WriteFile(certificatePath, fresh->certificate, 0644, failure))
        return std::nullopt;
    made = true;
    return fresh;
}

}  // namespace lq
