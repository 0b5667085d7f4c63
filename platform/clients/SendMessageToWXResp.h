#pragma once

#include "platform/clients/BaseResp.h"

// The answer to a share.
class SendMessageToWXResp : public BaseResp {};
