/*
 * Checks which path and parameters each message request is sent with, and that a broken connection
 * is reported once, as a failure. The cases form a table of a name, a call, a path and the
 * expected parameter text, and the shared fixture runs them all. Ids are taken out of parsed JSON,
 * because a record may carry them as a number, as text or not at all.
 */
#include "account/MessageApi.h"

#include <vector>

#include <gtest/gtest.h>

#include "tests/account/AccountServiceFixture.h"

namespace {

class MessageApiTest : public AccountServiceFixture {};

using MessageCase = AccountServiceCase<MessageApi>;

// A message record as the list reply gives it.
Value listedMessage(const char* json) { return Value::JSONObjectWithData(std::string_view(json)); }

TEST_F(MessageApiTest, EveryRequestReachesItsPathWithItsParameters) {
    const std::vector<MessageCase> cases = {
        {"first page",
         [](MessageApi& api, ServiceOutcome& o) {
             // 4294967297 is 2^32 + 1. Cut to 32 bits it would become 1, so the case proves that
             // the full width is kept.
             api.messageList(4294967297LL, "t0k3n", 0, 10, o.response(), o.failure());
         },
         "/v2.1/plumora/message_list_v2", "user_id=4294967297&access_token=t0k3n&page_index=0&page_size=10"},
        {"a later page with an empty token",
         [](MessageApi& api, ServiceOutcome& o) { api.messageList(42, "", 3, 10, o.response(), o.failure()); },
         "/v2.1/plumora/message_list_v2", "user_id=42&page_index=3&page_size=10"},
        {"read, an id that came as a 64-bit number",
         [](MessageApi& api, ServiceOutcome& o) {
             api.readMessage(42, "t", listedMessage(R"({"id":4294967297})")["id"], o.response(), o.failure());
         },
         "/v2.1/plumora/message_read", "user_id=42&access_token=t&id=4294967297"},
        {"read, an id that came as text",
         [](MessageApi& api, ServiceOutcome& o) {
             // Text is sent as it came: the leading zeros stay, and the blank and the slash are
             // escaped as %20 and %2F.
             api.readMessage(42, "t", listedMessage(R"({"id":"0012 a/b"})")["id"], o.response(), o.failure());
         },
         "/v2.1/plumora/message_read", "user_id=42&access_token=t&id=0012%20a%2Fb"},
        {"read, a record without an id",
         [](MessageApi& api, ServiceOutcome& o) {
             // A missing id drops the whole parameter instead of sending an empty one.
             api.readMessage(42, "t", listedMessage(R"({"content":"x"})")["id"], o.response(), o.failure());
         },
         "/v2.1/plumora/message_read", "user_id=42&access_token=t"},
        {"delete, an id that came as a number",
         [](MessageApi& api, ServiceOutcome& o) {
             api.deleteMessage(42, "t", listedMessage(R"({"id":12})")["id"], o.response(), o.failure());
         },
         "/v2.1/plumora/message_delete", "user_id=42&access_token=t&id=12"},
        {"delete, an id that is a container",
         [](MessageApi& api, ServiceOutcome& o) {
             // A list is not turned into text; the parameter is left out just as for a missing id.
             api.deleteMessage(42, "t", listedMessage(R"({"id":[12]})")["id"], o.response(), o.failure());
         },
         "/v2.1/plumora/message_delete", "user_id=42&access_token=t"},
        {"clear the box",
         [](MessageApi& api, ServiceOutcome& o) { api.deleteAllMessage(42, "a+b/c=", o.response(), o.failure()); },
         "/v2.1/plumora/message_clear", "user_id=42&access_token=a%2Bb%2Fc%3D"},
        {"unread count with an empty token",
         [](MessageApi& api, ServiceOutcome& o) {
             // An empty token is left out too, whereas the user id 0 of the next case is sent as
             // it is.
             api.unreadMessageQuantity(4294967297LL, "", o.response(), o.failure());
         },
         "/v2.1/plumora/message_count_v2", "user_id=4294967297"},
        {"unread count without a stored user",
         [](MessageApi& api, ServiceOutcome& o) { api.unreadMessageQuantity(0, "t", o.response(), o.failure()); },
         "/v2.1/plumora/message_count_v2", "user_id=0&access_token=t"},
    };
    expectEachReachesItsPath(cases);
}

TEST_F(MessageApiTest, ATransportFailureReachesOnlyTheFailureCallback) {
    standIn.on("message_count_v2", [](const StandInRequest&) { return Reply::closeConnection(); });
    ServiceOutcome outcome;
    // The temporary pointer is gone after this statement, so the request must reach its callback
    // without the caller keeping the object.
    std::make_shared<MessageApi>()->unreadMessageQuantity(42, "t", outcome.response(), outcome.failure());
    ASSERT_TRUE(waitFor(outcome));
    EXPECT_EQ(outcome.responses, 0);
    EXPECT_EQ(outcome.failures, 1);
}

}  // namespace
