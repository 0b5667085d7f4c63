/*
 * Settles which key pair the service runs with: the folder is made ready, then an existing key
 * file decides alone, and without one a new pair is generated and written.
 */
#include "tools/demo_service/DemoKeys.h"

#include <sys/stat.h>

#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/foundation/AtomicFile.h"

namespace {

// The file is written with a line end after the digits, which must go before they are parsed.
std::string_view withoutLineEnd(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<StandInCrypto::KeyPair> DemoKeys::loadOrMake(const std::string& dataDirectory, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code failure;
    // The owner-only mode is set just on a folder made here; an existing one keeps its own.
    if (!fs::is_directory(dataDirectory)) {
        fs::create_directories(dataDirectory, failure);
        if (failure) {
            error = "the data folder " + dataDirectory + " cannot be made: " + failure.message();
            return std::nullopt;
        }
        ::chmod(dataDirectory.c_str(), 0700);
    }

    const std::string path = (fs::path(dataDirectory) / kFileName).string();
    if (fs::exists(path, failure)) {
        const auto bytes = AtomicFile::read(path, &failure);
        StandInCrypto::Key secret{};
        if (!bytes || !StandInCrypto::fromHex(withoutLineEnd({reinterpret_cast<const char*>(bytes->data()), bytes->size()}),
                                              secret)) {
            error = "the key file " + path + " holds no key; remove it to make a new key pair";
            return std::nullopt;
        }
        // The public half is derived again, so the file needs to hold only the secret.
        return StandInCrypto::keyPairFromSecretKey(secret);
    }

    const StandInCrypto::KeyPair pair = StandInCrypto::makeKeyPair();
    // The pair is returned only once stored; otherwise the next start would make a different one.
    if (!AtomicFile::write(path, StandInCrypto::toHex(pair.secretKey) + "\n", 0600, &failure)) {
        error = "the key file " + path + " cannot be written: " + failure.message();
        return std::nullopt;
    }
    return pair;
}
