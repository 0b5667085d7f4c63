/*
 * Checks how a login reply becomes the stored session and how that session is read, completed and
 * discarded. writeLoginReply turns the reply into the "user" domain of the defaults, and the
 * getters, isSignedIn and the agent token all read from there. A member without a store code is
 * also marked by a key outside that domain, until bindStore supplies the store or
 * discardSessionWithoutStore removes the session. The tests build replies with the small helpers
 * at the top and often look into the defaults directly, to see what was stored and not only what
 * the getters return.
 */
#include "account/SessionRecord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Make.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIWebView.h"

namespace {

std::shared_ptr<NSUserDefaults> defaults() { return NSUserDefaults::standardUserDefaults(); }

// The member is nested in the reply while the token stands beside it. A nil token leaves the key
// out, which differs from an empty text.
Value loginReply(Value member, Value token) {
    Value reply = Value::mutableDictionary({{"code", Value(200)}, {"member", std::move(member)}});
    if (token) reply.setObject(std::move(token), "token");
    return reply;
}

// The id is a text above the 32-bit range: 4294967297 is 2^32 + 1.
Value fullMember() {
    return Value::mutableDictionary(
        {{"member_id", Value("4294967297")}, {"phone", Value("13800138000")}, {"store_code", Value("A1")}});
}

// Asks a newly made web view, so the result is the agent a page would see and not merely the text
// in the defaults.
std::string webAgent() { return make<UIWebView>()->stringByEvaluatingJavaScriptFromString("navigator.userAgent"); }

// Registered defaults are a fallback that is kept in memory only. They apply as long as no stored
// value has the same key.
void registerAgent(const std::string& agent) {
    defaults()->registerDefaults(Value::dictionary({{"UserAgent", Value(agent)}}));
}

TEST(SessionRecordTest, ALoginReplyBecomesTheSessionThatTheNextRunReads) {
    SessionRecord::writeLoginReply(loginReply(fullMember(), Value("t0k3n")), 1);
    NSUserDefaults::resetStandardUserDefaults();   // what is read now comes from the file

    // Comparing the whole record also catches surplus keys. member_id is stored as user_id, the
    // token comes from the top of the reply, and login_type is the second argument of the write.
    EXPECT_EQ(SessionRecord::record(), Value::dictionary({{"user_id", Value("4294967297")},
                                                          {"phone", Value("13800138000")},
                                                          {"store_code", Value("A1")},
                                                          {"access_token", Value("t0k3n")},
                                                          {"login_type", Value(1)}}));
    EXPECT_TRUE(SessionRecord::isSignedIn());
    EXPECT_EQ(SessionRecord::userId(), 4294967297);
    EXPECT_EQ(SessionRecord::accessToken(), "t0k3n");
    EXPECT_EQ(SessionRecord::phone(), "13800138000");
    EXPECT_EQ(SessionRecord::storeCode(), "A1");
    EXPECT_EQ(SessionRecord::loginType(), 1);
    EXPECT_FALSE(SessionRecord::shouldClearUserInfo());
    EXPECT_FALSE(defaults()->objectForKey("should_clear_user_info"));
}

// Text and number must give the same id without loss. 9223372036854775807 is the largest 64-bit
// value, a longer number stops there instead of wrapping round, and whatever is no number reads as
// 0.
TEST(SessionRecordTest, TheUserIdReadsWholeFromANumberOrItsText) {
    struct Case {
        const char* name;
        Value memberId;
        int64_t userId;
    };
    const Case cases[] = {
        {"text", Value("4294967297"), 4294967297},
        {"number", Value(4294967297LL), 4294967297},
        {"largest", Value("9223372036854775807"), INT64_MAX},
        {"beyond 64 bits", Value("99999999999999999999"), INT64_MAX},
        {"not a number", Value("member"), 0},
        {"a dictionary", Value::dictionary({{"id", Value(1)}}), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The store code is given so that the mark for a missing store plays no part here.
        Value member = Value::mutableDictionary({{"member_id", c.memberId}, {"store_code", Value("A1")}});
        SessionRecord::writeLoginReply(loginReply(member, Value("t")), 6);
        EXPECT_EQ(SessionRecord::userId(), c.userId);
    }
}

TEST(SessionRecordTest, AMemberWithoutAStoreIsMarkedUntilTheStoreIsBound) {
    struct Case {
        const char* name;
        Value storeCode;   // nil: the key is missing
    };
    const Case cases[] = {{"missing", Value()}, {"empty", Value("")}, {"null", Value::null()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed in every round, so the mark checked below was set by this round's write and is
        // not left from the one before.
        defaults()->removeObjectForKey("should_clear_user_info");
        Value member = Value::mutableDictionary({{"member_id", Value(42)}});
        if (c.storeCode) member.setObject(c.storeCode, "store_code");
        SessionRecord::writeLoginReply(loginReply(member, Value("t")), 1);
        EXPECT_TRUE(SessionRecord::shouldClearUserInfo());
        EXPECT_EQ(defaults()->objectForKey("should_clear_user_info"), Value(1));
        EXPECT_EQ(SessionRecord::storeCode(), "");
    }
    // The last case wrote a null store code. The key must be absent from the record, not present
    // with a null.
    EXPECT_FALSE(SessionRecord::record()["store_code"]) << "a null is not stored";

    // An empty code changes nothing, so the mark stays until a real store is bound.
    EXPECT_FALSE(SessionRecord::bindStore("")) << "an empty store binds nothing";
    EXPECT_TRUE(SessionRecord::shouldClearUserInfo());
    EXPECT_TRUE(SessionRecord::bindStore("B7"));
    EXPECT_EQ(SessionRecord::storeCode(), "B7");
    EXPECT_EQ(SessionRecord::userId(), 42) << "the rest of the record stays";
    EXPECT_EQ(SessionRecord::accessToken(), "t");
    EXPECT_FALSE(SessionRecord::shouldClearUserInfo());
    // The mark decides: with it gone there is nothing to discard, and the call reports false.
    EXPECT_FALSE(SessionRecord::discardSessionWithoutStore()) << "a bound session stays";
    EXPECT_TRUE(SessionRecord::isSignedIn());
}

// Binding completes an existing session but never starts one, so no record may appear that holds
// only a store.
TEST(SessionRecordTest, AStoreCannotBeBoundWithoutASession) {
    EXPECT_FALSE(SessionRecord::bindStore("B7"));
    EXPECT_FALSE(SessionRecord::record());
}

TEST(SessionRecordTest, ASessionWithoutAStoreIsDiscardedWithTheQQAndWeiboSessions) {
    // Each of the three social domains gets an entry, to show which of them the discard removes.
    for (const char* domain : {"tencent", "sina", "wechat"}) {
        defaults()->setPersistentDomain(Value::dictionary({{"open_id", Value(domain)}}), domain);
    }
    // This member has no store code, which marks the session as one to discard.
    SessionRecord::writeLoginReply(loginReply(Value::dictionary({{"member_id", Value(42)}}), Value("t")), 4);
    ASSERT_TRUE(SessionRecord::isSignedIn());

    EXPECT_TRUE(SessionRecord::discardSessionWithoutStore());
    EXPECT_FALSE(SessionRecord::isSignedIn());
    EXPECT_FALSE(SessionRecord::shouldClearUserInfo());
    for (const char* domain : {"user", "tencent", "sina"}) {
        EXPECT_FALSE(defaults()->persistentDomainForName(domain)) << domain;
    }
    // The discard takes the session and the first two social domains with it but leaves this one
    // in place.
    EXPECT_TRUE(defaults()->persistentDomainForName("wechat"));
    // The first call removed the mark along with the session, so a second finds nothing to do.
    EXPECT_FALSE(SessionRecord::discardSessionWithoutStore()) << "once";
}

TEST(SessionRecordTest, SignedInNeedsAUserIdAndAnAccessToken) {
    struct Case {
        const char* name;
        Value member;
        Value token;
        bool signedIn;
    };
    // What counts is that the token is present, not what it contains: an empty text signs in,
    // while a missing or null token does not. A member that is missing or no dictionary yields no
    // user id.
    const Case cases[] = {
        {"both", Value::dictionary({{"member_id", Value(42)}}), Value("t"), true},
        {"an empty token still counts", Value::dictionary({{"member_id", Value(42)}}), Value(""), true},
        {"no token", Value::dictionary({{"member_id", Value(42)}}), Value(), false},
        {"a null token", Value::dictionary({{"member_id", Value(42)}}), Value::null(), false},
        {"no member id", Value::dictionary({{"phone", Value("13800138000")}}), Value("t"), false},
        {"no member", Value(), Value("t"), false},
        {"a member of another kind", Value("42"), Value("t"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionRecord::writeLoginReply(loginReply(c.member, c.token), 1);
        EXPECT_EQ(SessionRecord::isSignedIn(), c.signedIn);
    }
    SessionRecord::writeLoginReply(loginReply(Value::dictionary({{"member_id", Value(42)}}), Value()), 1);
    // Code that needs a signed-in user must therefore ask isSignedIn, as a user id other than 0
    // does not prove it.
    EXPECT_EQ(SessionRecord::userId(), 42) << "the id is kept though nobody is signed in";
    EXPECT_FALSE(SessionRecord::record()["access_token"]);

    defaults()->removePersistentDomainForName("user");
    EXPECT_FALSE(SessionRecord::isSignedIn());
    EXPECT_EQ(SessionRecord::userId(), 0);
}

TEST(SessionRecordTest, WritingADifferentLoginReplacesEveryKey) {
    SessionRecord::writeLoginReply(loginReply(fullMember(), Value("old")), 1);
    Value earlier = SessionRecord::record().mutableCopy();   // the mobile-data gift also writes this key
    earlier.setObject(Value(1), "enable_app_push");
    defaults()->setPersistentDomain(earlier, "user");
    // The second reply has neither phone, store nor token, so anything left of the first session
    // would show up in the record.
    Value second = Value::dictionary({{"member_id", Value(7)}});
    SessionRecord::writeLoginReply(loginReply(second, Value()), 3);

    // The write replaces the domain and does not merge into it: even enable_app_push, which was
    // not written by a login, is gone. The id keeps the kind it came in, here a number.
    EXPECT_EQ(SessionRecord::record(), Value::dictionary({{"user_id", Value(7)}, {"login_type", Value(3)}}));
    EXPECT_EQ(SessionRecord::phone(), "");
    EXPECT_EQ(SessionRecord::storeCode(), "");
}

// Login type 2 reads the open id from "tencent", 3 from "sina" and 4 from "wechat". The other
// types tried here give an empty text, as does a type whose domain does not exist.
TEST(SessionRecordTest, TheOpenIdComesFromTheSocialDomainOfTheLoginType) {
    defaults()->setPersistentDomain(Value::dictionary({{"open_id", Value("qq-id")}}), "tencent");
    defaults()->setPersistentDomain(Value::dictionary({{"open_id", Value("weibo-id")}}), "sina");
    struct Case {
        NSInteger loginType;
        std::string openId;
    };
    const Case cases[] = {{2, "qq-id"}, {3, "weibo-id"}, {4, ""} /* no wechat domain */, {1, ""}, {6, ""}, {5, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loginType);
        SessionRecord::writeLoginReply(loginReply(fullMember(), Value("t")), c.loginType);
        EXPECT_EQ(SessionRecord::openId(), c.openId);
    }
    // With the domain in place, type 4 now finds its id. The token beside it is not mistaken for
    // the id.
    defaults()->setPersistentDomain(Value::dictionary({{"token", Value("wx")}, {"open_id", Value("wx-id")}}), "wechat");
    SessionRecord::writeLoginReply(loginReply(fullMember(), Value("t")), 4);
    EXPECT_EQ(SessionRecord::openId(), "wx-id");
}

TEST(SessionRecordTest, TheAgentTokenCarriesTheNewSession) {
    SessionRecord::writeLoginReply(loginReply(fullMember(), Value("t0k3n")), 1);
    // The order is user id, access token, phone. The leading space is part of the token, so it can
    // be appended to an agent as it is.
    EXPECT_EQ(SessionRecord::userAgentToken(), " Lumenbay(4294967297/t0k3n/13800138000/iOS)");

    // The first token is in capitals and the second in mixed case, so the search must ignore case
    // to replace the right one. The parenthesis that closes "(iPhone)" stands before the token and
    // must not be taken for its end.
    registerAgent("Mozilla/5.0 (iPhone) LUMENBAY(null/null/null/iOS) Mobile Lumenbay(1/a/b/iOS) (x)");
    EXPECT_TRUE(SessionRecord::updateUserAgentToken());
    EXPECT_EQ(webAgent(),
              "Mozilla/5.0 (iPhone) Lumenbay(4294967297/t0k3n/13800138000/iOS) Mobile Lumenbay(1/a/b/iOS) (x)")
        << "only the first token, through its own closing parenthesis";
}

TEST(SessionRecordTest, AMissingPhoneOrTokenPrintsAsNullInTheAgentToken) {
    SessionRecord::writeLoginReply(loginReply(Value::dictionary({{"member_id", Value(42)}}), Value()), 1);
    // A missing text prints as "(null)" inside the token's own parentheses. The user id is a
    // number, so without a session it prints as 0.
    EXPECT_EQ(SessionRecord::userAgentToken(), " Lumenbay(42/(null)/(null)/iOS)");
    defaults()->removePersistentDomainForName("user");
    EXPECT_EQ(SessionRecord::userAgentToken(), " Lumenbay(0/(null)/(null)/iOS)");
}

// The first agent has no token and the second has one that never closes. Replacing the latter
// would mean guessing where it ends, so the update returns false and the agent stays as it was.
TEST(SessionRecordTest, AnAgentWithoutAWholeTokenIsLeftAlone) {
    SessionRecord::writeLoginReply(loginReply(fullMember(), Value("t")), 1);
    for (const std::string agent : {"Mozilla/5.0 (iPhone) Mobile/13G36", "Mozilla/5.0 (iPhone) Lumenbay(42/t"}) {
        SCOPED_TRACE(agent);
        registerAgent(agent);
        EXPECT_FALSE(SessionRecord::updateUserAgentToken());
        EXPECT_EQ(webAgent(), agent);
    }
}

}  // namespace
