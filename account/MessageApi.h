#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"
#include "service/BaseModel.h"

// The signed-in member's message box: a page of messages, reading, deleting and clearing them, and
// the unread count behind the badges. Each request sends the user id and, when it has text, the
// access token, both as the caller read them from the session; made for one call, like every service
// object. The callers judge "code" themselves.
class MessageApi : public BaseModel {
public:
    // Pages count from 0. The reply's "msg" holds the page's messages and "pagination" the page
    // answered and "has_next".
    void messageList(int64_t userId, const std::string& accessToken, NSInteger pageIndex, NSInteger pageSize,
                     ResponseBlock response, FailureBlock failure);
    // The message id goes as the list gave it: a number as its decimal text, a text as it stands.
    // Anything else (missing, null, a container) names no message and sends no "id".
    void readMessage(int64_t userId, const std::string& accessToken, const Value& messageId,
                     ResponseBlock response, FailureBlock failure);
    void deleteMessage(int64_t userId, const std::string& accessToken, const Value& messageId,
                       ResponseBlock response, FailureBlock failure);
    void deleteAllMessage(int64_t userId, const std::string& accessToken, ResponseBlock response,
                          FailureBlock failure);
    // The reply's "num".
    void unreadMessageQuantity(int64_t userId, const std::string& accessToken, ResponseBlock response,
                               FailureBlock failure);
};
