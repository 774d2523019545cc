#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lq {

// The certificate and private key of the TLS listener, as PEM text.
struct TlsCredentials {
    std::string certificate;
    std::string key;

    // Where the pair made at the first start is kept.
    static constexpr const char* kCertificateFile = "eSCL-tls-certificate.pem";
    static constexpr const char* kKeyFile = "eSCL-tls-key.pem";

    // The files named by TlsCertificate and TlsKey; with both empty, the
    // self-signed pair in folder, made afresh (key mode 0600) when it is
    // missing, unusable, expires within a month or does not name this host
    // (`names`, the first being the host name). Nothing on failure, with the
    // reason in `failure`, which never quotes the key; `made` tells whether
    // a new pair was written.
    static std::optional<TlsCredentials> Prepare(const std::string& certificateFile, const std::string& keyFile,
                                                 const std::string& folder, const std::vector<std::string>& names,
                                                 std::string& failure, bool& made);
    // A self-signed pair (RSA 2048, SHA-256, ten years) for these names:
    // DNS names, or addresses, the first also the subject's common name.
    static std::optional<TlsCredentials> MakeSelfSigned(const std::vector<std::string>& names, std::string& failure);
    // Whether the pair can serve: both readable, the key the certificate's,
    // the certificate valid now.
    static bool Usable(const TlsCredentials& pair, std::string& failure);
    // The certificate's SHA-256 fingerprint, for the log ("AB:CD:...").
    static std::string Fingerprint(const TlsCredentials& pair);
};

}  // namespace lq
