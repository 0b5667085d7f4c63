#pragma once

#include "platform/foundation/Value.h"

class QQBaseReq;
class QQBaseResp;

// Hears what QQ brings back with the URL handed to QQApiInterface::handleOpenURL, during that call.
class QQApiInterfaceDelegate {
public:
    virtual ~QQApiInterfaceDelegate() = default;
    virtual void onReq(QQBaseReq& /*req*/) {}
    // A SendMessageToQQResp after a share.
    virtual void onResp(QQBaseResp& /*resp*/) {}
    virtual void isOnlineResponse(const Value& /*response*/) {}
};
