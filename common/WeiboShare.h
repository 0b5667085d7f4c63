#pragma once

#include <functional>
#include <string>

#include "platform/foundation/Value.h"

// Sharing to Weibo as every sharing screen does it. With the Weibo app the message goes to the app;
// without it, through Weibo's open interface with the session the app signed in with, kept in the
// "sina" defaults domain and asked for first when none is kept. The screen keeps the share that waits
// (its "content" and, when it has a picture, the picture's address as "image") and whether it awaits
// the Weibo app's answer.
namespace WeiboShare {

// Sends the text to the Weibo app, with the picture when there are bytes.
void sendToApp(const std::string& text, const NSData& pictureData);

// Whether a session is kept.
bool hasSession();

// Asks the Weibo app to sign in for the open interface (the settings' redirect address, every scope);
// its answer comes back as an "auth" one.
void askToSignIn();

// Posts the waiting share with the kept session under the progress HUD; on the answer dismissProgress
// runs and a tip tells how it went.
void post(const Value& shareInfo, const std::function<void()>& dismissProgress);

// Reads an answer of the Weibo app, handed on by the application delegate, to a screen that awaited
// one: a sign-in that succeeded while a share waits keeps its session and returns true (the screen
// then posts the share); a send's outcome becomes a tip.
bool answered(const Value& result, bool shareWaiting);

}  // namespace WeiboShare
