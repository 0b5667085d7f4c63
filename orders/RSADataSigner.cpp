#include "orders/RSADataSigner.h"

#include <memory>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "KZLibraries/Additions/NSData+KZLibraries.h"
#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "platform/foundation/Value.h"

namespace {

constexpr std::string_view kHeader = "-----BEGIN PRIVATE KEY-----";
constexpr std::string_view kFooter = "-----END PRIVATE KEY-----";
constexpr size_t kLineLength = 79;

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct KeyContextFree {
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// An empty pass phrase: a key that asks for one does not read.
int noPassphrase(char* /*buffer*/, int /*size*/, int /*rwflag*/, void* /*userdata*/) { return 0; }

}  // namespace

std::string RSADataSigner::formatPrivateKey(std::string_view privateKey) const {
    std::string body;
    body.reserve(privateKey.size());
    for (const char c : privateKey) {
        if (c != '\r' && c != '\n') body.push_back(c);
    }
    std::string pem(kHeader);
    pem += '\n';
    for (size_t i = 0; i < body.size(); i += kLineLength) {
        pem.append(body, i, kLineLength);
        pem += '\n';
    }
    pem += kFooter;
    pem += '\n';
    return pem;
}

std::optional<std::string> RSADataSigner::signString(std::string_view string) const {
    // The key is read from memory only: no copy of it is ever written out.
    const std::string pem = formatPrivateKey(privateKey_);
    const std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) return std::nullopt;
    const std::unique_ptr<EVP_PKEY, KeyFree> key(PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassphrase, nullptr));
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) return std::nullopt;

    // The key's parts must agree with each other before anything is signed with it.
    const std::unique_ptr<EVP_PKEY_CTX, KeyContextFree> check(EVP_PKEY_CTX_new(key.get(), nullptr));
    if (!check || EVP_PKEY_check(check.get()) != 1) return std::nullopt;

    const std::unique_ptr<EVP_MD_CTX, DigestContextFree> digest(EVP_MD_CTX_new());
    if (!digest || EVP_DigestSignInit(digest.get(), nullptr, EVP_sha1(), nullptr, key.get()) != 1) return std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*>(string.data());
    size_t length = 0;
    if (EVP_DigestSign(digest.get(), nullptr, &length, bytes, string.size()) != 1) return std::nullopt;
    NSData signature(length);
    if (EVP_DigestSign(digest.get(), signature.data(), &length, bytes, string.size()) != 1) return std::nullopt;
    signature.resize(length);
    return KZLibraries::stringURIEncoding(KZLibraries::base64Encoding(signature));
}
