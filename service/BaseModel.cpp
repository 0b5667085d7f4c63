#include "service/BaseModel.h"

#include <array>
#include <cmath>
#include <vector>

#include <sodium.h>

#include "KZLibraries/Additions/NSData+KZLibraries.h"
#include "KZLibraries/Additions/NSDate+KZLibraries.h"
#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/KZRequestEngine.h"
#include "app/AppDelegate.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UIApplication.h"

namespace {

constexpr NSInteger kSuccessCode = 200;
constexpr NSInteger kSessionExpiredCode = 10003;
// Below this a "timestamp" is no date the server meant (an unparsable date text gives 0).
constexpr double kEarliestServerClock = 1000000;
// How long a member sees the screen they were on before an expired session sends them to login.
constexpr double kSessionExpiryDelay = 2.0;

// Set from a reply announcing an expired session until the delayed logout has run, so that the
// replies of requests still in flight neither schedule another logout nor lose their nulls.
bool sessionExpiryPending = false;

bool spellsNull(const Value& value) {
    if (!value.isString()) return false;
    const std::string lower = NSString::lowercaseString(value.stringValue());
    return lower == "null" || lower == "<null>";
}

bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Seconds since 1970 of a "timestamp": a date text when it holds a dash, else a number.
double serverClockOf(const Value& timestamp) {
    const std::string text = timestamp.description();
    if (NSString::containsString(text, "-")) {
        const auto date = KZLibraries::dateFromString(text, "yyyy-MM-dd HH:mm:ss");
        return date ? date->timeIntervalSince1970 : 0;
    }
    return NSString::doubleValue(text);
}

void endSessionAfterExpiry() {
    auto application = UIApplication::sharedApplication();
    while (application->isIgnoringInteractionEvents()) application->endIgnoringInteractionEvents();
    if (auto delegate = AppDelegate::sharedAppDelegate()) delegate->logoutAndShowLogin();
    sessionExpiryPending = false;
}

}  // namespace

void BaseModel::removeEmptyObject(const Value& reply) const {
    if (!reply.isMutable()) return;
    Value container = reply;   // the same container, through a handle that may change it
    if (container.isDictionary()) {
        const std::vector<std::string> keys = container.allKeys();
        for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
            const Value value = container[*key];
            if (value.isNull()) {
                container.removeObjectForKey(*key);
            } else if (spellsNull(value)) {
                container.setObject(Value(""), *key);
            } else {
                removeEmptyObject(value);
            }
        }
    } else if (container.isArray()) {
        for (NSUInteger index = container.count(); index-- > 0;) {
            const Value value = container[index];
            if (value.isNull()) {
                container.removeObjectAtIndex(index);
            } else if (spellsNull(value)) {
                container.replaceObjectAtIndex(index, Value(""));
            } else {
                removeEmptyObject(value);
            }
        }
    }
}

Value BaseModel::encryptMessage(const std::string& text) const {
    if (text.empty() || !sodiumReady()) return {};

    std::array<unsigned char, crypto_box_PUBLICKEYBYTES> serverKey{};
    const std::string serverKeyHex = Settings::shared().string("server_public_key");
    size_t decoded = 0;
    sodium_hex2bin(serverKey.data(), serverKey.size(), serverKeyHex.data(), serverKeyHex.size(), nullptr, &decoded,
                   nullptr);

    // A key pair for this message alone: the secret half is wiped as soon as the box is made.
    std::array<unsigned char, crypto_box_PUBLICKEYBYTES> clientPublicKey{};
    std::array<unsigned char, crypto_box_SECRETKEYBYTES> clientSecretKey{};
    crypto_box_keypair(clientPublicKey.data(), clientSecretKey.data());
    std::array<unsigned char, crypto_box_NONCEBYTES> nonce{};
    randombytes_buf(nonce.data(), nonce.size());

    NSData box(crypto_box_MACBYTES + text.size());
    const int sealed = crypto_box_easy(box.data(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                       nonce.data(), serverKey.data(), clientSecretKey.data());
    sodium_memzero(clientSecretKey.data(), clientSecretKey.size());
    if (sealed != 0) return {};

    const std::string message = KZLibraries::base64Encoding(box);
    const std::string nonceText = KZLibraries::base64Encoding(NSData(nonce.begin(), nonce.end()));
    std::array<char, crypto_box_PUBLICKEYBYTES * 2 + 1> keyHex{};   // lower-case, as "%02x" writes each byte
    sodium_bin2hex(keyHex.data(), keyHex.size(), clientPublicKey.data(), clientPublicKey.size());
    const std::string key = keyHex.data();
    if (message.empty() || nonceText.empty() || key.empty()) return {};
    return Value::dictionary({{"message", Value(message)}, {"nonce", Value(nonceText)}, {"key", Value(key)}});
}

Value BaseModel::commonHeaderFields() {
    auto defaults = NSUserDefaults::standardUserDefaults();
    Value headers = Value::mutableDictionary();
    headers.setObject(
        Value(NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleShortVersionString").stringValue()),
        "x-http-version");
    const std::string deviceId = defaults->stringForKey("device_uuid").value_or("");
    if (!deviceId.empty()) headers.setObject(Value(deviceId), "x-http-deviceuid");
    headers.setObject(Value("iphone"), "x-http-devicetype");

    const auto delegate = AppDelegate::sharedAppDelegate();
    if (delegate && delegate->checkIsLoginAndShowLogin(false)) {
        const Value session = defaults->persistentDomainForName("user");
        headers.setObject(Value(session["access_token"].stringValue()), "x-http-token");
        headers.setObject(Value(NSString::stringWithFormat("%lld", session["user_id"].longLongValue())),
                          "x-http-member");
    } else {
        headers.setObject(Value(""), "x-http-token");
        headers.setObject(Value("0"), "x-http-member");
    }
    headers.setObject(Value(defaults->stringForKey("push_token").value_or("")), "x-http-devicetoken");
    headers.setObject(Value(NSString::stringWithFormat("%.f", NSDate::date().timeIntervalSince1970)),
                      "x-http-timestamp");
    return headers;
}

std::string BaseModel::urlStringWithPath(const std::string& path) const {
    return NSString::stringWithFormat("%@/plumora/%@", Settings::shared().string("service_base_url"), path);
}

void BaseModel::addCommonHeaderFieldsForEngine(KZRequestEngine& engine) const {
    if (engine.requestBuilder()) engine.requestBuilder()->setHeaderDictionary(commonHeaderFields());
}

void BaseModel::processCommonResponse(const Value& reply) const {
    if (!reply.isDictionary()) return;
    const auto delegate = AppDelegate::sharedAppDelegate();

    if (const Value timestamp = reply["timestamp"]) {
        const double seconds = serverClockOf(timestamp);
        if (seconds > kEarliestServerClock && delegate) delegate->setTimeInterval(seconds);
    }

    const NSInteger code = reply["code"].integerValue();
    if (code == kSuccessCode) {
        Value cartNumbers = Value::mutableDictionary();
        for (const char* key : {"cart_num_store", "cart_num_mall"}) {
            if (const Value count = reply[key]) cartNumbers.setObject(count, key);
        }
        if (cartNumbers.count() > 0 && delegate) delegate->setCartNumInfo(cartNumbers);
    } else if (code == kSessionExpiredCode && !sessionExpiryPending) {
        sessionExpiryPending = true;
        auto application = UIApplication::sharedApplication();
        if (!application->isIgnoringInteractionEvents()) application->beginIgnoringInteractionEvents();
        DispatchQueue::main()->after(kSessionExpiryDelay, endSessionAfterExpiry);
    }

    if (const Value version = reply["version"]; version && delegate) delegate->setVersionInfo(version);

    if (!sessionExpiryPending) removeEmptyObject(reply);
}

bool BaseModel::isSessionExpiryPending() {
    return sessionExpiryPending;
}

void BaseModel::resetForTesting() { sessionExpiryPending = false; }

std::shared_ptr<KZRequestOperation> BaseModel::requestWithUrl(const std::string& url, const Value& params,
                                                              ResponseBlock response, FailureBlock failure) {
    return requestWithUrl(url, params, 0, std::move(response), std::move(failure));
}

std::shared_ptr<KZRequestOperation> BaseModel::requestWithUrl(const std::string& url, const Value& params,
                                                              int32_t responseDataFormat, ResponseBlock response,
                                                              FailureBlock failure) {
    std::string parameterText;
    for (const auto& [name, value] : params.entries()) {
        const auto encoded = KZLibraries::stringURIEncoding(value.description());
        const Value encodedValue = encoded ? Value(*encoded) : Value();
        parameterText += NSString::stringWithFormat(parameterText.empty() ? "%@=%@" : "&%@=%@", name, encodedValue);
    }
    const Value sealed = encryptMessage(parameterText);

    auto engine = KZRequestEngine::engine();
    engine->responseParser()->setForamt(responseDataFormat);
    addCommonHeaderFieldsForEngine(*engine);
    const std::string nonce = sealed["nonce"].stringValue();
    const std::string key = sealed["key"].stringValue();
    if (!nonce.empty() && !key.empty()) {
        engine->requestBuilder()->setHTTPHeaderField("x-client-pubkey", key);
        engine->requestBuilder()->setHTTPHeaderField("x-client-nonce", nonce);
    }

    const std::string message = sealed["message"].stringValue();
    return engine->post(
        url, Value(),
        [message](KZMultipartFormDataAppendProtocol& formData) {
            if (!message.empty()) formData.appendPartWithPlainText(NSData(message.begin(), message.end()));
        },
        [self = shared_from_this(), responseDataFormat, response = std::move(response)](
            const std::shared_ptr<KZRequestOperation>&, const Value& reply) {
            if (responseDataFormat == 0) self->processCommonResponse(reply);
            if (response) response(reply);
        },
        [failure = std::move(failure)](const std::shared_ptr<KZRequestOperation>&, const NSError& error) {
            if (failure) failure(error);
        });
}
