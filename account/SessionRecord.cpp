/*
 * Keeps the signed-in session in the standard user defaults and holds no copy in memory, so each
 * getter reads the domain "user" afresh through record(). writeLoginReply() starts a session,
 * bindStore() completes one that came without a store, and discardSessionWithoutStore() drops one
 * still waiting for it; the mark that links the three is a separate key outside that domain. The
 * web agent has its own copy of the identity, which none of these writers touch:
 * updateUserAgentToken() must be called after a change for the pages to see it.
 */
#include "account/SessionRecord.h"

#include "platform/foundation/Make.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIWebView.h"

namespace {

constexpr const char* kUserDomain = "user";
constexpr const char* kShouldClearUserInfo = "should_clear_user_info";

std::shared_ptr<NSUserDefaults> defaults() { return NSUserDefaults::standardUserDefaults(); }

// A null counts as missing: a reply's null id or token is no session.
bool holds(const Value& value) { return !value.isNil() && !value.isNull(); }

}  // namespace

Value SessionRecord::record() {
    // Anything stored here that is not a dictionary is turned into nil, since the getters below
    // index the result without checking it first.
    Value domain = defaults()->persistentDomainForName(kUserDomain);
    return domain.isDictionary() ? domain : Value();
}

bool SessionRecord::isSignedIn() {
    // One read serves both tests, so the id and the token come from the same record.
    const Value session = record();
    return holds(session["user_id"]) && holds(session["access_token"]);
}

int64_t SessionRecord::userId() { return record()["user_id"].longLongValue(); }

int64_t SessionRecord::signedInMember() { return isSignedIn() ? userId() : 0; }

// A request made for member 42 whose reply arrives after sign-out compares 0 with 42 and is
// refused; one made for 0 passes only while nobody is signed in.
bool SessionRecord::isSignedInMember(int64_t member) { return signedInMember() == member; }

std::string SessionRecord::accessToken() { return record()["access_token"].stringValue(); }

std::string SessionRecord::phone() { return record()["phone"].stringValue(); }

std::string SessionRecord::storeCode() { return record()["store_code"].stringValue(); }

NSInteger SessionRecord::loginType() { return record()["login_type"].integerValue(); }

std::string SessionRecord::openId() {
    const char* domain = nullptr;
    switch (loginType()) {
    case 2: domain = "tencent"; break;
    case 3: domain = "sina"; break;
    case 4: domain = "wechat"; break;
    default: return "";
    }
    return defaults()->persistentDomainForName(domain)["open_id"].stringValue();
}

void SessionRecord::writeLoginReply(const Value& reply, NSInteger loginType) {
    const Value member = reply["member"];
    Value session = Value::mutableDictionary();
    const std::pair<const char*, Value> taken[] = {
        {"user_id", member["member_id"]},
        {"phone", member["phone"]},
        {"store_code", member["store_code"]},
        {"access_token", reply["token"]},
    };
    // Values that are missing or null are left out rather than stored, so isSignedIn() stays false
    // for a reply without a token.
    for (const auto& [key, value] : taken) {
        if (holds(value)) session.setObject(value, key);
    }
    session.setObject(Value(loginType), "login_type");

    auto store = defaults();
    store->setPersistentDomain(session, kUserDomain);
    // Tests the session just built, so a store code that is missing, null or empty sets the mark
    // alike.
    if (session["store_code"].stringValue().empty()) store->setInteger(1, kShouldClearUserInfo);
    store->synchronize();
}

bool SessionRecord::bindStore(const std::string& storeCode) {
    const Value session = record();
    if (!session || storeCode.empty()) return false;
    // Setting a persistent domain replaces it whole, so the other keys have to travel along in the
    // copy or the member would be signed out.
    Value bound = session.mutableCopy();
    bound.setObject(Value(storeCode), "store_code");
    auto store = defaults();
    store->setPersistentDomain(bound, kUserDomain);
    store->removeObjectForKey(kShouldClearUserInfo);
    store->synchronize();
    return true;
}

bool SessionRecord::shouldClearUserInfo() { return defaults()->integerForKey(kShouldClearUserInfo) == 1; }

bool SessionRecord::discardSessionWithoutStore() {
    if (!shouldClearUserInfo()) return false;
    auto store = defaults();
    store->removeObjectForKey(kShouldClearUserInfo);
    for (const char* domain : {kUserDomain, "tencent", "sina"}) store->removePersistentDomainForName(domain);
    store->synchronize();
    return true;
}

std::string SessionRecord::userAgentToken() {
    const Value session = record();
    // The id is printed as a number, so a missing one gives 0, while the other two go through %@.
    // Id 42, token abc and phone 555 give " Lumenbay(42/abc/555/iOS)".
    return NSString::stringWithFormat(" Lumenbay(%lld/%@/%@/iOS)", session["user_id"].longLongValue(),
                                      session["access_token"], session["phone"]);
}

bool SessionRecord::updateUserAgentToken() { return replaceUserAgentToken(userAgentToken()); }

bool SessionRecord::replaceUserAgentToken(std::string_view token) {
    // The agent as a page would read it: a new web view picks up the registered "UserAgent" default.
    std::string agent = make<UIWebView>()->stringByEvaluatingJavaScriptFromString("navigator.userAgent");
    const NSRange start = NSString::rangeOfString(agent, " Lumenbay(", NSCaseInsensitiveSearch);
    if (start.location == NSNotFound) return false;
    // The search for ")" begins at the token, because a web agent usually has a bracketed platform
    // part before it whose ")" would otherwise match first.
    const NSRange rest = NSMakeRange(start.location, NSString::length(agent) - start.location);
    const NSRange close = NSString::rangeOfString(agent, ")", NSCaseInsensitiveSearch, rest);
    if (close.location == NSNotFound || close.location <= start.location) return false;
    // The range takes in the leading space and the closing bracket: with start 10 and ")" at 30,
    // NSMaxRange is 31 and 21 characters are replaced. The new token must therefore bring its own
    // space and brackets, as userAgentToken() does.
    agent = NSString::stringByReplacingCharactersInRange(
        agent, NSMakeRange(start.location, NSMaxRange(close) - start.location), token);
    auto store = defaults();
    // Registered defaults are not written to disk, so the new agent lasts for this run of the app
    // only.
    store->registerDefaults(Value::dictionary({{"UserAgent", Value(agent)}}));
    store->synchronize();
    return true;
}
