/*
 * Plays the push service by reading and changing the shared LocalPush state. startApp and
 * initForReregister may come in either order, and registerDevice needs a non-zero access id and
 * files the token under the account set before it. Outcomes are queued rather than called
 * directly, so callers hear them after their own call.
 */
#include "platform/clients/PushClient.h"

#include "platform/clients/LocalPush.h"
#include "platform/foundation/DispatchQueue.h"

namespace {

// An empty callback is dropped here, because calling an empty std::function throws.
void later(const PushClient::Callback& callback) {
    if (callback) DispatchQueue::main()->async(callback);
}

}  // namespace

void PushClient::startApp(uint64_t accessId, const std::string& accessKey) {
    auto& push = LocalPush::state();
    push.accessId = accessId;
    push.accessKey = accessKey;
    if (!push.unregistered) later(push.reregister);
}

void PushClient::initForReregister(Callback reregister) {
    auto& push = LocalPush::state();
    push.reregister = std::move(reregister);
    // A zero access id means the client has not been started; startApp then queues the stored hook
    // itself.
    if (push.accessId && !push.unregistered) later(push.reregister);
}

bool PushClient::isUnRegisterStatus() { return LocalPush::state().unregistered; }

void PushClient::handleLaunching(const Value& launchOptions, Callback successCallback, Callback errorCallback) {
    auto& push = LocalPush::state();
    if (!push.accessId) return later(errorCallback);
    push.launchOptions.push_back(launchOptions.copy());
    later(successCallback);
}

void PushClient::setAccount(const std::string& account) { LocalPush::state().account = account; }

std::string PushClient::registerDevice(const NSData& deviceToken, Callback successCallback, Callback errorCallback) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : deviceToken) {
        // High half first, two digits a byte: 0x0A becomes "0a".
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    auto& push = LocalPush::state();
    // The text is returned on failure too, so only the callbacks tell the outcome.
    if (!push.accessId || text.empty()) {
        later(errorCallback);
        return text;
    }
    // The account is copied in, so a later setAccount leaves this registration as it was.
    push.registrations.push_back({text, push.account});
    push.unregistered = false;
    later(successCallback);
    return text;
}

void PushClient::handleReceiveNotification(const Value& userInfo) { LocalPush::state().received.push_back(userInfo.copy()); }

void PushClient::unRegisterDevice(Callback successCallback, Callback /*errorCallback*/) {
    LocalPush::state().unregistered = true;
    later(successCallback);
}
