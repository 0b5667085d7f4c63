/*
 * Seals parameter texts into the three wire texts of a request and opens them again with
 * libsodium, and converts keys and bytes to and from hexadecimal and Base64. seal() encrypts to
 * the server's public key under a one-time client pair, so the server can open the result with its
 * own secret key and the client's public key sent alongside. open() checks the form of each text
 * in turn before it decrypts, and reports the first failure in the result rather than by throwing.
 * No state is kept between calls.
 */
#include "tools/service_stand_in/StandInCrypto.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace {

// sodium_init() returns 1 when the library is already initialised, so only a negative result is a
// failure and repeated calls do no harm.
void ensureSodium() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

// An empty text passes, so the caller has to check the length itself.
bool isLowerHex(std::string_view text) {
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

const unsigned char* bytesOf(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

}  // namespace

StandInCrypto::KeyPair StandInCrypto::makeKeyPair() {
    ensureSodium();
    KeyPair pair;
    crypto_box_keypair(pair.publicKey.data(), pair.secretKey.data());
    return pair;
}

// The public half follows from the secret one alone, so the same secret key gives the same pair
// each time.
StandInCrypto::KeyPair StandInCrypto::keyPairFromSecretKey(const Key& secretKey) {
    ensureSodium();
    KeyPair pair;
    pair.secretKey = secretKey;
    crypto_scalarmult_base(pair.publicKey.data(), pair.secretKey.data());
    return pair;
}

bool StandInCrypto::fromHex(std::string_view text, Key& key) {
    ensureSodium();
    // Checked first because a shorter text of whole digit pairs would decode without an error: 62
    // digits give 31 bytes.
    if (text.size() != key.size() * 2) return false;
    size_t decoded = 0;
    return sodium_hex2bin(key.data(), key.size(), text.data(), text.size(), nullptr, &decoded, nullptr) == 0 &&
           decoded == key.size();
}

std::string StandInCrypto::toHex(const Key& key) {
    // 32 bytes need 64 digits and one more place for the NUL that sodium_bin2hex writes, which is
    // dropped again below.
    std::string hex(key.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), key.data(), key.size());
    hex.pop_back();
    return hex;
}

std::string StandInCrypto::toBase64(std::string_view bytes) {
    ensureSodium();
    const int variant = sodium_base64_VARIANT_ORIGINAL;
    // The encoded length counts the terminating NUL: 24 bytes give 33 here and a text of 32
    // characters.
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
    sodium_bin2base64(text.data(), text.size(), bytesOf(bytes), bytes.size(), variant);
    text.resize(text.size() - 1);   // the terminating NUL
    return text;
}

bool StandInCrypto::fromBase64(std::string_view text, std::string& bytes) {
    ensureSodium();
    // Room for the longest result, cut to the real length below: 32 characters reserve 27 bytes,
    // of which a nonce fills 24.
    bytes.assign(text.size() / 4 * 3 + 3, '\0');
    size_t length = 0;
    // Without an end pointer libsodium refuses a text it cannot consume whole.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                          nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
        bytes.clear();
        return false;
    }
    bytes.resize(length);
    return true;
}

StandInCrypto::Sealed StandInCrypto::seal(std::string_view parameterText, std::string_view serverPublicKeyHex) {
    ensureSodium();
    Key server{};
    size_t decoded = 0;
    // A foreign character makes the call fail or stop early, while a key that is too short shows
    // only in the decoded count.
    if (sodium_hex2bin(server.data(), server.size(), serverPublicKeyHex.data(), serverPublicKeyHex.size(), nullptr,
                       &decoded, nullptr) != 0 ||
        decoded != server.size()) {
        throw std::invalid_argument("the server key is not 64 hexadecimal digits");
    }
    KeyPair client = makeKeyPair();
    std::array<unsigned char, crypto_box_NONCEBYTES> nonce{};
    randombytes_buf(nonce.data(), nonce.size());

    // The box is 16 bytes longer than the text, for the authenticator in front: 10 bytes of text
    // make a box of 26.
    std::vector<unsigned char> box(parameterText.size() + crypto_box_MACBYTES);
    if (crypto_box_easy(box.data(), bytesOf(parameterText), parameterText.size(), nonce.data(), server.data(),
                        client.secretKey.data()) != 0) {
        throw std::runtime_error("crypto_box_easy failed");
    }
    Sealed sealed;
    sealed.body = toBase64({reinterpret_cast<const char*>(box.data()), box.size()});
    sealed.nonce = toBase64({reinterpret_cast<const char*>(nonce.data()), nonce.size()});
    sealed.key = toHex(client.publicKey);
    return sealed;
}

StandInCrypto::Opened StandInCrypto::open(std::string_view body, std::string_view nonceHeader,
                                          std::string_view keyHeader, const KeyPair& server) {
    ensureSodium();
    Opened opened;
    // The app writes the key with "%02x"; an upper-case or short key is a fault of the client.
    if (keyHeader.size() != 64 || !isLowerHex(keyHeader)) {
        opened.error = "x-client-pubkey is not 64 lower-case hexadecimal digits";
        return opened;
    }
    Key clientKey{};
    // The result needs no check, since 64 hexadecimal digits were established above and fill the
    // key exactly.
    sodium_hex2bin(clientKey.data(), clientKey.size(), keyHeader.data(), keyHeader.size(), nullptr, nullptr, nullptr);

    std::string nonce;
    // The size matters as much as the encoding: crypto_box_open_easy takes no nonce length and
    // would read past a shorter one.
    if (!fromBase64(nonceHeader, nonce) || nonce.size() != crypto_box_NONCEBYTES) {
        opened.error = "x-client-nonce is not the Base64 text of 24 bytes";
        return opened;
    }
    std::string box;
    if (!fromBase64(body, box)) {
        opened.error = "the body is not one line of standard Base64";
        return opened;
    }
    // Keeps the subtraction below from wrapping round. A box of exactly 16 bytes goes on and can
    // open to an empty text.
    if (box.size() < crypto_box_MACBYTES) {
        opened.error = "the body is shorter than a box's authenticator";
        return opened;
    }
    std::string text(box.size() - crypto_box_MACBYTES, '\0');
    if (crypto_box_open_easy(reinterpret_cast<unsigned char*>(text.data()), bytesOf(box), box.size(),
                             bytesOf(nonce), clientKey.data(), server.secretKey.data()) != 0) {
        opened.error = "the box does not open with the server's key";
        return opened;
    }
    opened.ok = true;
    opened.text = std::move(text);
    return opened;
}
