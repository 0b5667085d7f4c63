/*
 * Turns byte buffers into Base64 text and back, and runs AES-256 over them. Both encoders share
 * one loop, with a line length of 0 meaning no breaks, and both cipher directions share crypt,
 * which differs only by a flag. The decoder collects 6-bit values in groups of four and emits
 * three bytes for each full group. Cipher failures come back as an empty optional, while the
 * decoder returns whatever bytes it could read.
 */
#include "KZLibraries/Additions/NSData+KZLibraries.h"

#include <array>
#include <climits>
#include <cstring>
#include <memory>

#include <openssl/evp.h>

namespace KZLibraries {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of an alphabet character, -1 for anything else.
int sextet(unsigned char c) {
    // The three ranges follow the order of the alphabet table, so 'a' is 26 and '0' is 52; the two
    // must change together.
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

constexpr size_t kKeySize = 32;
constexpr size_t kBlockSize = 16;

std::optional<NSData> crypt(const NSData& data, std::string_view key, bool encrypt) {
    // A longer key would otherwise be cut or, worse, leave the block all zeros: refuse it.
    if (key.size() > kKeySize) return std::nullopt;
    std::array<unsigned char, kKeySize> keyBlock{};
    std::memcpy(keyBlock.data(), key.data(), key.size());
    const std::array<unsigned char, kBlockSize> iv{};
    // The cipher calls take int lengths. Leaving room for one block keeps the padded output within
    // int as well.
    if (data.size() > size_t(INT_MAX) - kBlockSize) return std::nullopt;

    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                            &EVP_CIPHER_CTX_free);
    if (!context ||
        EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, keyBlock.data(), iv.data(), encrypt ? 1 : 0) != 1)
        return std::nullopt;

    // Padding adds 1 to 16 bytes, so 32 bytes of input encrypt to 48. The buffer allows for the
    // largest case and is cut to the written length at the end.
    NSData output(data.size() + kBlockSize);
    int written = 0;
    int finalWritten = 0;
    // The final call writes behind what the update wrote. When decrypting, it is also the step
    // that checks the padding and fails if that is malformed.
    if (EVP_CipherUpdate(context.get(), output.data(), &written, data.data(), int(data.size())) != 1 ||
        EVP_CipherFinal_ex(context.get(), output.data() + written, &finalWritten) != 1)
        return std::nullopt;
    output.resize(size_t(written) + size_t(finalWritten));
    return output;
}

}  // namespace

std::string base64Encoding(const NSData& data) {
    return base64EncodingWithLineLength(data, 0);
}

std::string base64EncodingWithLineLength(const NSData& data, NSUInteger lineLength) {
    std::string text;
    text.reserve((data.size() + 2) / 3 * 4 + (lineLength ? data.size() / lineLength + 1 : 0));
    NSUInteger charactersOnLine = 0;
    for (size_t i = 0; i < data.size(); i += 3) {
        const size_t remaining = data.size() - i;
        // Bytes missing from the last group count as zero bits, and their characters become "=".
        // The single byte 77 gives indices 19 and 16, hence "TQ==".
        const unsigned b0 = data[i];
        const unsigned b1 = remaining > 1 ? data[i + 1] : 0;
        const unsigned b2 = remaining > 2 ? data[i + 2] : 0;
        text.push_back(alphabet[b0 >> 2]);
        text.push_back(alphabet[((b0 & 0x03) << 4) | (b1 >> 4)]);
        text.push_back(remaining > 1 ? alphabet[((b1 & 0x0F) << 2) | (b2 >> 6)] : '=');
        text.push_back(remaining > 2 ? alphabet[b2 & 0x3F] : '=');

        charactersOnLine += 4;
        // The length is checked only after a whole group, so a limit of 10 breaks after 12
        // characters.
        if (lineLength > 0 && charactersOnLine >= lineLength) {
            text.push_back('\n');
            charactersOnLine = 0;
        }
    }
    return text;
}

NSData initWithBase64EncodedString(std::string_view text) {
    NSData bytes;
    // The whole text is checked before any decoding, so a non-ASCII character near the end cannot
    // leave a partial result.
    for (const char c : text) {
        if (static_cast<unsigned char>(c) > 0x7F) return bytes;
    }
    bytes.reserve(text.size() / 4 * 3);

    std::array<unsigned, 4> group{};
    size_t collected = 0;
    for (const char c : text) {
        if (c == '=') {
            // Padding ends the text; what the group holds so far is the tail. Values the group
            // never received count as zero bits.
            if (collected == 0) break;
            const unsigned b0 = (group[0] << 2) | (group[1] >> 4);
            const unsigned b1 = ((group[1] & 0x0F) << 4) | (group[2] >> 2);
            bytes.push_back(uint8_t(b0));
            if (collected == 3) bytes.push_back(uint8_t(b1));
            break;
        }
        const int value = sextet(static_cast<unsigned char>(c));
        // A skipped character leaves the group as it is, so a line break may fall inside one.
        if (value < 0) continue;
        group[collected++] = unsigned(value);
        if (collected == 4) {
            bytes.push_back(uint8_t((group[0] << 2) | (group[1] >> 4)));
            bytes.push_back(uint8_t(((group[1] & 0x0F) << 4) | (group[2] >> 2)));
            bytes.push_back(uint8_t(((group[2] & 0x03) << 6) | group[3]));
            // Clearing the group matters for the tail: a short group must find zeros, not values
            // of the previous one, in its unfilled places.
            group = {};
            collected = 0;
        }
    }
    return bytes;
}

std::optional<NSData> AES256EncryptWithKey(const NSData& data, std::string_view key) {
    return crypt(data, key, true);
}

std::optional<NSData> AES256DecryptWithKey(const NSData& data, std::string_view key) {
    return crypt(data, key, false);
}

}  // namespace KZLibraries
