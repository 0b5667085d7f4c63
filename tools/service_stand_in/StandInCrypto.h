#pragma once

#include <array>
#include <string>
#include <string_view>

// The public-key boxes of the service wire, both ways. A sealed request carries the Base64 text of a
// combined box (16-byte authenticator, then the ciphertext) as its body, the Base64 text of the
// 24-byte nonce in "x-client-nonce" and the client's one-time public key, 64 lower-case hexadecimal
// digits, in "x-client-pubkey".
class StandInCrypto {
public:
    using Key = std::array<unsigned char, 32>;

    struct KeyPair {
        Key publicKey{};
        Key secretKey{};
    };

    // What the app puts on the wire for one sealed parameter text.
    struct Sealed {
        std::string body;     // Base64 of the box
        std::string nonce;    // "x-client-nonce"
        std::string key;      // "x-client-pubkey"
    };

    // The outcome of opening a request's body; error is empty when it opened.
    struct Opened {
        bool ok = false;
        std::string text;
        std::string error;
    };

    static KeyPair makeKeyPair();
    // The pair whose secret half is the key (the public half is derived from it).
    static KeyPair keyPairFromSecretKey(const Key& secretKey);

    // Seals as the app does, with a fresh key pair and nonce each time: what tests send when they
    // stand in for the app. The server key is given as 64 hexadecimal digits.
    static Sealed seal(std::string_view parameterText, std::string_view serverPublicKeyHex);
    static Opened open(std::string_view body, std::string_view nonceHeader, std::string_view keyHeader,
                       const KeyPair& server);

    static std::string toHex(const Key& key);                      // lower case
    // Exactly 64 hexadecimal digits of either case, or false.
    static bool fromHex(std::string_view text, Key& key);
    static std::string toBase64(std::string_view bytes);           // standard alphabet, padded, one line
    // Strict: the standard alphabet with padding and nothing else, or false.
    static bool fromBase64(std::string_view text, std::string& bytes);
};
