#pragma once

#include "platform/clients/WBBaseResponse.h"

// The answer to a post.
class WBSendMessageToWeiboResponse : public WBBaseResponse {};
