#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Value.h"

class APIResponse;
class QQApiNewsObject;

// The messages every sharing screen sends alike to WeChat and QQ: a web page with its title, words
// and picture. Each screen builds the content and reports its own event.
namespace ShareMessages {

// Sends the page to a WeChat chat with friends (friends) or to the friends' circle, with the thumbnail
// when there are bytes.
void sendWechatPage(const std::string& link, const std::string& title, const std::string& description,
                    const NSData& thumbnail, bool friends);

// Sends the news, as news, to QQ friends (friends) or to QZone.
void sendQQNews(const std::shared_ptr<QQApiNewsObject>& news, bool friends);

// Tells by a tip how a share through QQ's open interface went: shared, or failed, as "already shared"
// for the answer to the repeated share's request.
void showQQAnswer(const APIResponse& response, bool repeatedShare);

}  // namespace ShareMessages
