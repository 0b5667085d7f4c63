/*
 * Gives the client tests a recorder for responses and a fixture that plays the application
 * delegate. A test sends a request and runs the main loop; the returning URL reaches the opener
 * installed in SetUp, which offers it to QQ login, QQ, WeChat and Weibo until one accepts. The
 * last three are handed the recorder, so what they parse ends up in its vectors, while QQ login
 * reports to its own delegate. TearDown clears the opener because its lambda captures the fixture.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clients/LocalAlipay.h"
#include "platform/clients/LocalAnalytics.h"
#include "platform/clients/LocalPush.h"
#include "platform/clients/LocalQQ.h"
#include "platform/clients/LocalUnionPay.h"
#include "platform/clients/LocalWeChat.h"
#include "platform/clients/LocalWeibo.h"
#include "platform/clients/PayResp.h"
#include "platform/clients/QQApiInterface.h"
#include "platform/clients/QQBaseResp.h"
#include "platform/clients/ReturnToApplication.h"
#include "platform/clients/SendAuthResp.h"
#include "platform/clients/SendMessageToWXResp.h"
#include "platform/clients/TencentOAuth.h"
#include "platform/clients/WBAuthorizeResponse.h"
#include "platform/clients/WBSendMessageToWeiboResponse.h"
#include "platform/clients/WXApi.h"
#include "platform/clients/WeiboSDK.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/TestHome.h"

// Keeps what WeChat, QQ and Weibo bring back, as the application delegate hears it.
struct ResponseRecorder : WXApiDelegate, QQApiInterfaceDelegate, WeiboSDKDelegate {
    // The response arrives by reference, so a copy is stored that the test can read after the
    // callback. The casts find the concrete type to copy, since copying through BaseResp would
    // slice off its own fields. Other types are dropped.
    void onResp(BaseResp& resp) override {
        if (auto* auth = dynamic_cast<SendAuthResp*>(&resp)) weChat.push_back(std::make_shared<SendAuthResp>(*auth));
        else if (auto* pay = dynamic_cast<PayResp*>(&resp)) weChat.push_back(std::make_shared<PayResp>(*pay));
        else if (auto* sent = dynamic_cast<SendMessageToWXResp*>(&resp)) weChat.push_back(std::make_shared<SendMessageToWXResp>(*sent));
    }
    void onResp(QQBaseResp& resp) override { qqResults.push_back(resp.result()); }
    void didReceiveWeiboResponse(WBBaseResponse& response) override {
        if (auto* auth = dynamic_cast<WBAuthorizeResponse*>(&response)) weibo.push_back(std::make_shared<WBAuthorizeResponse>(*auth));
        else if (auto* sent = dynamic_cast<WBSendMessageToWeiboResponse*>(&response))
            weibo.push_back(std::make_shared<WBSendMessageToWeiboResponse>(*sent));
    }

    std::vector<std::shared_ptr<BaseResp>> weChat;
    std::vector<std::string> qqResults;
    std::vector<std::shared_ptr<WBBaseResponse>> weibo;
};

// A manual clock, a home, and returning URLs offered to the clients in the order the application
// delegate offers them; which client took each is kept.
class ClientsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The chain stops at the first client that accepts, so a URL has one taker. Both vectors
        // grow by one per opened URL, "none" included, and entry i of sources belongs to entry i
        // of takenBy.
        ReturnToApplication::setOpener([this](const NSURL& url, const std::string& source) {
            sources.push_back(source);
            if (TencentOAuth::HandleOpenURL(url)) takenBy.push_back("qq-login");
            else if (QQApiInterface::handleOpenURL(url, recorder)) takenBy.push_back("qq");
            else if (WXApi::handleOpenURL(url, recorder)) takenBy.push_back("wechat");
            else if (WeiboSDK::handleOpenURL(url, recorder)) takenBy.push_back("weibo");
            else takenBy.push_back("none");
        });
    }
    // The opener holds this fixture.
    void TearDown() override { ReturnToApplication::setOpener(nullptr); }

    TestHome home;
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    std::shared_ptr<ResponseRecorder> recorder = std::make_shared<ResponseRecorder>();
    std::vector<std::string> takenBy;
    std::vector<std::string> sources;
};
