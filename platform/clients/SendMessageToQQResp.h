#pragma once

#include "platform/clients/QQBaseResp.h"

// The answer to a share.
class SendMessageToQQResp : public QQBaseResp {};
