#pragma once

#include <optional>
#include <string>
#include <string_view>

// Signs a text with an RSA private key for Alipay: SHA-1 of its UTF-8 bytes, PKCS #1 v1.5, the
// signature in Base64 and that escaped for a URL. The key is the Base64 text of a PKCS #8 DER private
// key on one line, as the settings hold it; it is read in memory for each signature and written
// nowhere. Keeps no state but the key; any thread.
class RSADataSigner {
public:
    RSADataSigner() = default;
    explicit RSADataSigner(std::string privateKey) : privateKey_(std::move(privateKey)) {}

    const std::string& privateKey() const { return privateKey_; }
    void setPrivateKey(std::string privateKey) { privateKey_ = std::move(privateKey); }

    // The URL-escaped Base64 signature; nothing when the key does not read as a sound RSA key or the
    // signing fails.
    std::optional<std::string> signString(std::string_view string) const;

    // The key as PEM text: the PKCS #8 header line, the key's characters without line ends in lines of
    // 79, and the footer line.
    std::string formatPrivateKey(std::string_view privateKey) const;

private:
    std::string privateKey_;
};
