/*
 * Wraps a link as a request whose type is set to kType by the factory.
 */
#pragma once

#include <memory>

#include "platform/clients/QQApiNewsObject.h"
#include "platform/clients/QQBaseReq.h"

// Shares a link into QQ.
class SendMessageToQQReq : public QQBaseReq {
public:
    static constexpr int kType = 1;

    // A null message is accepted here; QQApiInterface refuses it on sending with
    // QQApiMessageContentNull.
    static std::shared_ptr<SendMessageToQQReq> reqWithContent(std::shared_ptr<QQApiNewsObject> message) {
        auto req = std::make_shared<SendMessageToQQReq>();
        req->setType(kType);
        req->message_ = std::move(message);
        return req;
    }

    const std::shared_ptr<QQApiNewsObject>& message() const { return message_; }

private:
    std::shared_ptr<QQApiNewsObject> message_;
};
