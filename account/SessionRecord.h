#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"

// Who is signed in, as the whole app reads it from the standard user defaults: the persistent domain
// "user" ("user_id", "access_token", "phone", "store_code", "login_type", "enable_app_push"), the
// social clients' domains "tencent", "sina" and "wechat", and the key "should_clear_user_info", which
// marks a session written without a store whose store step has not finished. Writers replace whole
// domains and synchronise at once. Main thread only.
class SessionRecord final {
public:
    SessionRecord() = delete;

    // The domain "user"; nil while nobody is signed in.
    static Value record();

    // Signed in while the record holds both a user id and an access token; an empty token still counts.
    static bool isSignedIn();
    // "user_id" as 64 bits, whether stored as a number or as its text; 0 when missing.
    static int64_t userId();
    // The other values in their text form; the empty text when missing.
    static std::string accessToken();
    static std::string phone();
    static std::string storeCode();
    // 1 password, 6 SMS code, 2 QQ, 3 Weibo, 4 WeChat; 0 when missing.
    static NSInteger loginType();
    // "open_id" of the social domain the login type names (2 "tencent", 3 "sina", 4 "wechat"); the
    // empty text for the app's own logins or when the domain or key is missing.
    static std::string openId();
    // Whom a request is made for: the user id while somebody is signed in, 0 while nobody is.
    static int64_t signedInMember();
    // Whether a reply to a request made for that member (0: for nobody) is still for whoever is
    // signed in. A reply that comes back after its member signed out, or after another member signed
    // in, is theirs no longer: it is neither shown nor kept.
    static bool isSignedInMember(int64_t member);

    // Writes the session of a successful login or sign-up reply: "user_id", "phone" and "store_code"
    // from its "member", "access_token" from its "token" (each only when the reply holds it) and the
    // login type. The new record replaces the old one whole; without a store code the session is
    // marked to be discarded unless a store is bound.
    static void writeLoginReply(const Value& reply, NSInteger loginType);
    // Puts the chosen store into the record and lifts the mark. False, changing nothing, without a
    // record or with an empty store code.
    static bool bindStore(const std::string& storeCode);
    static bool shouldClearUserInfo();
    // While the session lacks its store: removes the mark, the record and the QQ and Weibo sessions.
    // True when it did.
    static bool discardSessionWithoutStore();

    // " Lumenbay(<user id>/<access token>/<phone>/iOS)", the token the web agent carries for the
    // app's pages; a missing access token or phone prints as "(null)".
    static std::string userAgentToken();
    // Puts the current session's token in place of the one the web agent carries.
    static bool updateUserAgentToken();
    // Replaces the first " Lumenbay(" (in any case) through the next ")" of the registered web agent
    // with the token and registers the result. False, changing nothing, when the agent carries no
    // whole token.
    static bool replaceUserAgentToken(std::string_view token);
};
