#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"

class KZRequestEngine;
class KZRequestOperation;

// The base of every service class. It turns a URL and parameters into one POST whose body is sealed
// to the server's public key, sends it through a fresh request engine, and runs the central reply
// handling (server clock, cart counts, session expiry, version record, null removal) before the
// caller sees a reply. It also supplies the common headers to requests that do not go through here.
//
// A service object lives for one call: make it with std::make_shared, call one method and let it go;
// the running request keeps it until the reply has been handled. Main thread only.
class BaseModel : public NSObject, public std::enable_shared_from_this<BaseModel> {
public:
    // The parsed reply: a mutable dictionary as a rule, nil when the body did not parse.
    using ResponseBlock = std::function<void(const Value& reply)>;
    // An HTTP status from 300 to 599 as the code, or the transport's error.
    using FailureBlock = std::function<void(const NSError& error)>;

    ~BaseModel() override = default;

    // Nulls go, and texts that spell null ("null", "<null>", in any case) become empty, in place and
    // all the way down; immutable containers and anything else are left alone.
    void removeEmptyObject(const Value& container) const;

    // {"message": Base64 of the box, "nonce": Base64 of the nonce, "key": the one-time client public
    // key in hex}; nil for an empty text or when sealing fails.
    Value encryptMessage(const std::string& text) const;

    // The "x-http-" headers every request to the service and its pages carries, in their order. They
    // hold the session, so they go to the service's own hosts only (isServiceURL).
    static Value commonHeaderFields();
    // The member a request sent now is for, as its "x-http-member" names him: the user id while the
    // application says somebody is signed in, 0 while nobody is.
    static int64_t signedInMember();

    // Whether the address is on one of the service's own hosts: that of the service base address
    // (and its port), or one named in the setting "service_hosts" ("host" for any port of it,
    // "host:port" for that port alone). Host names are compared without regard to case.
    static bool isServiceURL(const std::string& url);

    // The address of a service path: the service base address, the prefix and the path.
    virtual std::string urlStringWithPath(const std::string& path) const;
    // The service base address and the path, outside the service prefix: one slash between them,
    // whether the base ends in one or the path begins with one.
    static std::string baseUrlWithPath(const std::string& path);
    // A value that goes into an address as one path segment: letters, digits and "-._~" stay,
    // everything else ("/" and "," included) is percent-escaped, and a value of only dots is escaped
    // whole, so a value can neither add nor climb segments.
    static std::string pathSegment(std::string_view value);

    // For a request to the address: on the service's own hosts, the common headers become the
    // builder's whole header set, so the kit's agent goes with them; anywhere else (the store's Wi-Fi
    // portal, the recognition service) the builder is left as it is.
    void addCommonHeaderFieldsForEngine(KZRequestEngine& engine, const std::string& url) const;

    // Central handling of a reply; anything but a dictionary is left alone.
    void processCommonResponse(const Value& reply) const;

    // True from a reply announcing an expired session until the forced logout has run.
    static bool isSessionExpiryPending();
    // Between tests: no expiry pending. A run loop emptied under a pending one drops the delayed logout
    // that would have ended it, which would leave the flag set for good.
    static void resetForTesting();

    // A service request with JSON replies and the central handling.
    std::shared_ptr<KZRequestOperation> requestWithUrl(const std::string& url, const Value& params,
                                                       ResponseBlock response, FailureBlock failure);
    // Format 0 parses JSON and switches the central handling on; any other hands the raw bytes on.
    std::shared_ptr<KZRequestOperation> requestWithUrl(const std::string& url, const Value& params,
                                                       int32_t responseDataFormat, ResponseBlock response,
                                                       FailureBlock failure);

private:
    // The central handling of the reply to a request that went out for requestMember (its
    // "x-http-member"; nil when it carried none).
    void processCommonResponse(const Value& reply, const Value& requestMember) const;
};
