/*
 * Exposes what the push client left in one shared state, mostly as copies.
 */
#include "platform/clients/LocalPush.h"

LocalPush::State& LocalPush::state() {
    static State shared;
    return shared;
}

bool LocalPush::wasStartedWith(uint64_t accessId, const std::string& accessKey) {
    // Before a start the id is an empty optional, which equals no number, not even 0.
    return state().accessId == accessId && state().accessKey == accessKey;
}

const std::string& LocalPush::account() { return state().account; }
std::vector<PushRegistration> LocalPush::registrations() { return state().registrations; }
std::vector<Value> LocalPush::launchOptions() { return state().launchOptions; }
std::vector<Value> LocalPush::receivedNotifications() { return state().received; }
void LocalPush::reset() { state() = State(); }
