#pragma once

#include <optional>
#include <string>

#include "tools/service_stand_in/StandInCrypto.h"

// The demo service's own key pair: made at its first start and kept in its data folder, so that the
// app, once given the public half, keeps talking to it across restarts. The file "server-key" holds the
// secret half as 64 hexadecimal digits, readable and writable by its owner only.
class DemoKeys {
public:
    static constexpr const char* kFileName = "server-key";

    // The pair kept in the folder, or a new one kept there (the folder is made, owner-only, when missing).
    // Nothing, with error, when the folder or the file cannot be made, or the file holds no key: a damaged
    // key is never silently replaced, since the app would then hold a public key that no longer fits.
    static std::optional<StandInCrypto::KeyPair> loadOrMake(const std::string& dataDirectory, std::string& error);
};
