/*
 * Turns each call on the message box into a set of text parameters and passes it to requestWithUrl
 * with the path for that action. The member's id and token form the common base; a page or a
 * message id is added on top where the action needs one. Nothing is stored between calls, and
 * replies go to the caller's blocks uninspected.
 */
#include "account/MessageApi.h"

#include "platform/foundation/NSString.h"

namespace {

// The id goes out as decimal text, so 42 becomes "42". An empty token leaves "access_token" out
// altogether instead of sending it blank.
Value memberParameters(int64_t userId, const std::string& accessToken) {
    Value params = Value::mutableDictionary();
    params.setObject(Value(NSString::stringWithFormat("%lld", userId)), "user_id");
    if (!accessToken.empty()) params.setObject(Value(accessToken), "access_token");
    return params;
}

// Its text as the list gave it; a huge or negative number stays whole, as its description does.
void setMessageId(Value& params, const Value& messageId) {
    // Changes the caller's dictionary in place, so it has to be the mutable one from
    // memberParameters.
    if (messageId.isString() || messageId.isNumber()) params.setObject(Value(messageId.description()), "id");
}

}  // namespace

void MessageApi::messageList(int64_t userId, const std::string& accessToken, NSInteger pageIndex,
                             NSInteger pageSize, ResponseBlock response, FailureBlock failure) {
    Value params = memberParameters(userId, accessToken);
    // Neither number is range-checked here; the first page goes out as "0".
    params.setObject(Value(NSString::stringWithFormat("%ld", pageIndex)), "page_index");
    params.setObject(Value(NSString::stringWithFormat("%ld", pageSize)), "page_size");
    requestWithUrl(urlStringWithPath("message_list_v2"), params, std::move(response), std::move(failure));
}

void MessageApi::readMessage(int64_t userId, const std::string& accessToken, const Value& messageId,
                             ResponseBlock response, FailureBlock failure) {
    Value params = memberParameters(userId, accessToken);
    setMessageId(params, messageId);
    requestWithUrl(urlStringWithPath("message_read"), params, std::move(response), std::move(failure));
}

void MessageApi::deleteMessage(int64_t userId, const std::string& accessToken, const Value& messageId,
                               ResponseBlock response, FailureBlock failure) {
    Value params = memberParameters(userId, accessToken);
    setMessageId(params, messageId);
    requestWithUrl(urlStringWithPath("message_delete"), params, std::move(response), std::move(failure));
}

void MessageApi::deleteAllMessage(int64_t userId, const std::string& accessToken, ResponseBlock response,
                                  FailureBlock failure) {
    // No message id goes along, so the path alone tells this request from the unread count below.
    requestWithUrl(urlStringWithPath("message_clear"), memberParameters(userId, accessToken), std::move(response),
                   std::move(failure));
}

void MessageApi::unreadMessageQuantity(int64_t userId, const std::string& accessToken, ResponseBlock response,
                                       FailureBlock failure) {
    requestWithUrl(urlStringWithPath("message_count_v2"), memberParameters(userId, accessToken),
                   std::move(response), std::move(failure));
}
