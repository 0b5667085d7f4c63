#include "service/BaseModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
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
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UIApplication.h"

namespace {

constexpr NSInteger kSuccessCode = 200;
constexpr NSInteger kSessionExpiredCode = 10003;
// Below this a "timestamp" is no date the server meant (an unparsable date text gives 0).
constexpr double kEarliestServerClock = 1000000;
// Longer than any date or number text the server writes ("2016-12-12 08:00:00", "1481500800.25").
constexpr size_t kLongestClockText = 64;
// How long a member sees the screen they were on before an expired session sends them to login.
constexpr double kSessionExpiryDelay = 2.0;

// Set from a reply announcing an expired session until the delayed logout has run, so that the
// replies of requests still in flight neither schedule another logout nor lose their nulls.
bool sessionExpiryPending = false;

bool spellsNull(const Value& value) {
    if (!value.isString()) return false;
    const std::string text = value.stringValue();
    // Only ASCII letters lower-case to these, so a text of another length cannot spell them; every
    // text of a reply comes by here, and lower-casing goes through ICU.
    if (text.size() != 4 && text.size() != 6) return false;
    const std::string lower = NSString::lowercaseString(text);
    return lower == "null" || lower == "<null>";
}

// The session record while the application delegate answers that somebody is signed in.
std::optional<Value> signedInSession() {
    const auto delegate = AppDelegate::sharedAppDelegate();
    if (!delegate || !delegate->checkIsLoginAndShowLogin(false)) return std::nullopt;
    return NSUserDefaults::standardUserDefaults()->persistentDomainForName("user");
}

// The member a request sent for that session is for: its user id, 0 for nobody.
int64_t memberOf(const std::optional<Value>& session) { return session ? (*session)["user_id"].longLongValue() : 0; }

// "x-http-member" of a request sent for that session.
std::string memberHeaderOf(const std::optional<Value>& session) {
    return NSString::stringWithFormat("%lld", static_cast<long long>(memberOf(session)));
}

// "x-http-member" as a request sent now would carry it.
std::string memberHeaderNow() { return memberHeaderOf(signedInSession()); }

// Whether a reply to a request that went out with that "x-http-member" is for whoever is signed in
// now. A request made for nobody, or to a host that gets no headers, belongs to no member.
bool requestForSignedInMember(const Value& member) {
    return member.isNil() || member.stringValue() == "0" || member.stringValue() == memberHeaderNow();
}

bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Seconds since 1970 of a "timestamp": a number, or a short text that is a date when it holds a
// dash and a number otherwise. Whatever else a reply puts there (a container, a text of any length)
// is not read at all, and a clock that is not finite or lies before 1970 is no clock.
std::optional<double> serverClockOf(const Value& timestamp) {
    double seconds = 0;
    if (timestamp.isNumber()) {
        seconds = timestamp.doubleValue();
    } else if (timestamp.isString()) {
        const std::string text = timestamp.stringValue();
        if (text.size() > kLongestClockText) return std::nullopt;
        if (NSString::containsString(text, "-")) {
            const auto date = KZLibraries::dateFromString(text, "yyyy-MM-dd HH:mm:ss");
            if (!date) return std::nullopt;
            seconds = date->timeIntervalSince1970;
        } else {
            seconds = NSString::doubleValue(text);
        }
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(seconds) || seconds < 0) return std::nullopt;
    return seconds;
}

// The port a request to the address goes to: the one written, else the scheme's own.
std::optional<int> effectivePort(const NSURL& url) {
    if (url.port()) return url.port();
    const std::string scheme = NSString::lowercaseString(url.scheme());
    if (scheme == "http") return 80;
    if (scheme == "https") return 443;
    return std::nullopt;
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

int64_t BaseModel::signedInMember() { return memberOf(signedInSession()); }

Value BaseModel::commonHeaderFields() {
    auto defaults = NSUserDefaults::standardUserDefaults();
    Value headers = Value::mutableDictionary();
    headers.setObject(
        Value(NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleShortVersionString").stringValue()),
        "x-http-version");
    const std::string deviceId = defaults->stringForKey("device_uuid").value_or("");
    if (!deviceId.empty()) headers.setObject(Value(deviceId), "x-http-deviceuid");
    headers.setObject(Value("iphone"), "x-http-devicetype");

    const std::optional<Value> session = signedInSession();
    headers.setObject(Value(session ? (*session)["access_token"].stringValue() : std::string()), "x-http-token");
    headers.setObject(Value(memberHeaderOf(session)), "x-http-member");
    headers.setObject(Value(defaults->stringForKey("push_token").value_or("")), "x-http-devicetoken");
    headers.setObject(Value(NSString::stringWithFormat("%.f", NSDate::date().timeIntervalSince1970)),
                      "x-http-timestamp");
    return headers;
}

std::string BaseModel::urlStringWithPath(const std::string& path) const { return baseUrlWithPath("plumora/" + path); }

std::string BaseModel::baseUrlWithPath(const std::string& path) {
    std::string base = Settings::shared().string("service_base_url");
    while (!base.empty() && base.back() == '/') base.pop_back();
    const size_t start = std::min(path.find_first_not_of('/'), path.size());
    return base + "/" + path.substr(start);
}

std::string BaseModel::pathSegment(std::string_view value) {
    static constexpr char hex[] = "0123456789ABCDEF";
    // A segment of only dots would be read as "this" or "parent" folder on the way out.
    if (value == "." || value == "..") return value == "." ? "%2E" : "%2E%2E";
    std::string out;
    out.reserve(value.size());
    for (const unsigned char c : value) {
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '.' || c == '_' || c == '~';
        if (kept) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

bool BaseModel::isServiceURL(const std::string& url) {
    const auto target = NSURL::URLWithString(url);
    if (!target || target->host().empty()) return false;
    const std::string host = NSString::lowercaseString(target->host());
    const std::optional<int> port = effectivePort(*target);

    const auto service = NSURL::URLWithString(Settings::shared().string("service_base_url"));
    if (service && !service->host().empty() && NSString::lowercaseString(service->host()) == host &&
        effectivePort(*service) == port)
        return true;

    const Value listed = Settings::shared().value("service_hosts");
    if (!listed.isArray()) return false;
    for (NSUInteger i = 0; i < listed.count(); ++i) {
        if (!listed[i].isString()) continue;
        // Read as the authority of an address, so that a port and an IPv6 literal read as in one.
        const auto entry = NSURL::URLWithString("http://" + listed[i].stringValue());
        if (!entry || entry->host().empty() || NSString::lowercaseString(entry->host()) != host) continue;
        if (!entry->port() || entry->port() == port) return true;
    }
    return false;
}

void BaseModel::addCommonHeaderFieldsForEngine(KZRequestEngine& engine, const std::string& url) const {
    if (!isServiceURL(url)) return;
    if (engine.requestBuilder()) engine.requestBuilder()->setHeaderDictionary(commonHeaderFields());
}

void BaseModel::processCommonResponse(const Value& reply) const { processCommonResponse(reply, Value()); }

void BaseModel::processCommonResponse(const Value& reply, const Value& requestMember) const {
    if (!reply.isDictionary()) return;
    const auto delegate = AppDelegate::sharedAppDelegate();
    // A reply's cart counts and session expiry are its member's. Once he has signed out, or another
    // member has signed in, they say nothing about whoever is signed in now: the next member neither
    // sees the last one's cart nor is logged out for his expired session.
    const auto forSignedInMember = [&requestMember] {
        return requestMember.isNil() || requestMember.stringValue() == memberHeaderNow();
    };

    if (const Value timestamp = reply["timestamp"]) {
        const std::optional<double> seconds = serverClockOf(timestamp);
        if (seconds && *seconds > kEarliestServerClock && delegate) delegate->setTimeInterval(*seconds);
    }

    const NSInteger code = reply["code"].integerValue();
    if (code == kSuccessCode) {
        Value cartNumbers = Value::mutableDictionary();
        for (const char* key : {"cart_num_store", "cart_num_mall"}) {
            if (const Value count = reply[key]) cartNumbers.setObject(count, key);
        }
        if (cartNumbers.count() > 0 && delegate && forSignedInMember()) delegate->setCartNumInfo(cartNumbers);
    } else if (code == kSessionExpiredCode && !sessionExpiryPending && forSignedInMember()) {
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
    addCommonHeaderFieldsForEngine(*engine, url);
    // Whom the request goes out for, as its headers name him; nil for a host that gets no headers.
    const Value member =
        engine->requestBuilder() ? engine->requestBuilder()->headerDictionary()["x-http-member"] : Value();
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
        [self = shared_from_this(), responseDataFormat, member, response = std::move(response), failure](
            const std::shared_ptr<KZRequestOperation>&, const Value& reply) {
            if (responseDataFormat == 0) self->processCommonResponse(reply, member);
            // What a member's request brings back is his: once he has signed out, or another member
            // has signed in, it is shown to nobody and kept for nobody. The screen that asked hears
            // that its request came to nothing, so that its wheels and headers end as on any failure.
            if (!requestForSignedInMember(member)) {
                if (failure) failure(NSError(NSURLErrorDomain, NSURLErrorCancelled));
                return;
            }
            if (response) response(reply);
        },
        [failure](const std::shared_ptr<KZRequestOperation>&, const NSError& error) {
            if (failure) failure(error);
        });
}
