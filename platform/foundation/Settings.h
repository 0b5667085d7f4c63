#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

// Every address, key and identifier the app is built with: the service base address, the server's
// public key, the outside services' addresses and secrets, the outside clients' app ids and keys.
// None of them is written in code; code asks here by name, e.g.
//     Settings::shared().string("server_public_key")
//
// Where they come from, later ones winning name by name:
//   1. settings.json in the main bundle's resources (what the app ships with);
//   2. the JSON file named by $PLUMORA_SETTINGS, when set (a deployment's or a demo's values);
//   3. set() (tests).
// Each file holds one JSON object of names to values. Safe to use from any thread.
class Settings {
public:
    static Settings& shared();

    Value value(std::string_view name) const;          // nil when missing
    std::string string(std::string_view name) const;   // a text, or a number's description; "" when missing
    NSInteger integer(std::string_view name) const;
    double number(std::string_view name) const;
    bool contains(std::string_view name) const;

    void set(const std::string& name, Value value);    // nil removes the override
    // Drops every override and reads the files again (also after the main bundle moved).
    void reset();

private:
    Value lookup(std::string_view name) const;
    void loadIfNeeded() const;   // with mutex_ held

    mutable std::mutex mutex_;
    mutable bool loaded_ = false;
    mutable std::string loadedFrom_;
    mutable std::map<std::string, Value, std::less<>> files_;
    std::map<std::string, Value, std::less<>> overrides_;
};
