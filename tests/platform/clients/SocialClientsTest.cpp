/*
 * Checks sign-in, sharing and open interface calls for QQ, WeChat and Weibo. A test sets the
 * answer on LocalQQ, LocalWeChat or LocalWeibo, sends a request through the public client and runs
 * the main loop. Sign-in and share answers travel back as URLs through the fixture's opener, which
 * notes the taker; QQ sign-in then tells the session's delegate, and the others fill the recorder.
 * Open interface calls and the QQ profile answer their delegate or handler without a URL. Refusals
 * show in the return value, and the Local classes record nothing for them.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ClientsTestFixture.h"
#include "platform/clients/APIResponse.h"
#include "platform/clients/SendAuthReq.h"
#include "platform/clients/TCAPIRequest.h"
#include "platform/clients/SendMessageToWXReq.h"
#include "platform/clients/WBAuthorizeRequest.h"
#include "platform/clients/WBHttpRequest.h"
#include "platform/clients/WBSendMessageToWeiboRequest.h"
#include "platform/foundation/DispatchQueue.h"

namespace {

class SocialClientsTest : public ClientsTest {};

// Notes every callback as a word, in order of arrival, so one comparison shows both that the right
// callback came and that no other did. The profile is kept apart because only getUserInfoResponse
// brings data.
struct QQSession : TencentSessionDelegate {
    void tencentDidLogin() override { heard.push_back("login"); }
    void tencentDidNotLogin(bool cancelled) override { heard.push_back(cancelled ? "cancelled" : "failed"); }
    void tencentDidNotNetWork() override { heard.push_back("no network"); }
    void getUserInfoResponse(const APIResponse& response) override {
        heard.push_back("profile");
        profile = response.jsonResponse();
    }
    std::vector<std::string> heard;
    Value profile;
};

TEST_F(SocialClientsTest, QQSignInFillsTheSessionOrSaysWhyNot) {
    struct Case {
        QQLoginAnswer answer;
        std::string heard;
    };
    const Case cases[] = {{QQLoginAnswer::Success, "login"},
                          {QQLoginAnswer::Cancel, "cancelled"},
                          {QQLoginAnswer::Failure, "failed"},
                          {QQLoginAnswer::NoNetwork, "no network"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heard);
        LocalQQ::reset();
        // The answer is set after the reset, and the account is set for all four cases, so an
        // invalid session after a refusal is due to the answer and not to a lacking account.
        LocalQQ::setLoginAnswer(c.answer);
        LocalQQ::setAccount("QQTOKEN", "QQOPENID", 3600);
        // A new delegate and session per case keep the words and tokens of the previous case out
        // of the comparison.
        auto delegate = std::make_shared<QQSession>();
        auto session = std::make_shared<TencentOAuth>("8025326970", delegate);
        ASSERT_TRUE(session->authorize({"get_user_info", "add_share"}, false));
        loop.runUntilIdle();
        EXPECT_EQ(delegate->heard, std::vector<std::string>{c.heard});
        const bool signedIn = c.answer == QQLoginAnswer::Success;
        EXPECT_EQ(session->isSessionValid(), signedIn);
        if (signedIn) {
            EXPECT_EQ(session->accessToken(), "QQTOKEN");
            EXPECT_EQ(session->openId(), "QQOPENID");
            EXPECT_EQ(session->localAppId(), "8025326970");
            ASSERT_TRUE(session->expirationDate());
            // The remaining time is a floating-point difference between two dates, so it is
            // compared within a millisecond instead of exactly.
            EXPECT_NEAR(session->expirationDate()->timeIntervalSinceNow(), 3600, 1e-3);
        }
    }
    // This list spans all four cases. Success, cancel and failure each return through a URL, while
    // the case without network is told to the delegate directly, which leaves three entries.
    EXPECT_EQ(takenBy, (std::vector<std::string>{"qq-login", "qq-login", "qq-login"})) << "no network opens nothing";
    EXPECT_EQ(LocalQQ::authorizations().back().permissions, (std::vector<std::string>{"get_user_info", "add_share"}));
}

TEST_F(SocialClientsTest, AQQSessionExpiresAndOnlyAValidOneFetchesTheProfile) {
    LocalQQ::setAccount("QQTOKEN", "QQOPENID", 60);
    LocalQQ::setUserInfo(Value::dictionary({{"nickname", "小明"}, {"gender", "男"}, {"figureurl_qq_2", "http://q.example/1.png"}}));
    auto delegate = std::make_shared<QQSession>();
    auto session = std::make_shared<TencentOAuth>("8025326970", delegate);
    EXPECT_FALSE(session->getUserInfo()) << "not signed in";
    // The second argument, true, sends the sign-in through the browser, which is why the source
    // below is Safari.
    session->authorize({"get_user_info"}, true);
    loop.runUntilIdle();
    EXPECT_EQ(sources.back(), "com.apple.mobilesafari");

    ASSERT_TRUE(session->getUserInfo());
    loop.runUntilIdle();
    // A single "profile" shows that the call made before signing in was refused outright and not
    // answered later.
    EXPECT_EQ(delegate->heard, (std::vector<std::string>{"login", "profile"}));
    EXPECT_EQ(delegate->profile["nickname"].stringValue(), "小明");

    // The account was given 60 seconds, so 61 puts the session just past its end. The profile is
    // then refused although the token was once valid.
    clock->advance(61);
    EXPECT_FALSE(session->isSessionValid());
    EXPECT_FALSE(session->getUserInfo());
}

// Copies the interesting fields out of the request and response, which are passed by reference.
// Taking the URL from the request and the sequence from the response shows that the two were
// matched.
struct QQApiCallback : TCAPIRequestDelegate {
    void didResponse(TCAPIRequest& request, const APIResponse& response) override {
        heard.push_back({request.apiURL(), response.seq(), response.retCode(), response.detailRetCode()});
    }
    struct Heard {
        std::string url;
        long long seq;
        int retCode;
        int detailRetCode;
        // The defaulted comparison goes member by member and lets a whole vector of answers be
        // checked at once.
        bool operator==(const Heard&) const = default;
    };
    std::vector<Heard> heard;
};

TEST_F(SocialClientsTest, AnOpenInterfaceRequestNeedsASessionAndItsAnswerCarriesItsSequenceLater) {
    LocalQQ::setAccount("QQTOKEN", "QQOPENID", 60);
    auto session = std::make_shared<TencentOAuth>("8025326970", std::make_shared<QQSession>());
    auto callback = std::make_shared<QQApiCallback>();
    const auto request = TCAPIRequest::requestWithURL("https://openmobile.qq.com/api/share/add_share", Value::dictionary(), 1003);
    EXPECT_FALSE(session->sendAPIRequest(request, callback)) << "not signed in";
    session->authorize({"add_share"}, false);
    loop.runUntilIdle();
    // The session is valid by now, so the missing request is the sole reason for this refusal.
    EXPECT_FALSE(session->sendAPIRequest(nullptr, callback));

    // The two codes differ on purpose: 0 must arrive as retCode and 100030 as detailRetCode. An
    // outer success can thus hide an inner failure, and a listener has to look at both.
    LocalQQ::setApiAnswer({0, 100030, "", Value()});
    ASSERT_TRUE(session->sendAPIRequest(request, callback));
    EXPECT_TRUE(callback->heard.empty()) << "never during the call";
    loop.runUntilIdle();
    EXPECT_EQ(callback->heard, (std::vector<QQApiCallback::Heard>{{"https://openmobile.qq.com/api/share/add_share", 1003, 0, 100030}}));
    // The calls refused for lack of a session and of a request left no record, so three calls make
    // one.
    EXPECT_EQ(LocalQQ::apiRequests().size(), 1u);

    // A listener gone before the answer hears nothing, and nothing breaks.
    ASSERT_TRUE(session->sendAPIRequest(TCAPIRequest::requestWithURL("u", Value(), 2), callback));
    // The listener has to go before the loop runs, otherwise the pending answer would reach it
    // first.
    callback.reset();
    loop.runUntilIdle();

    clock->advance(61);
    // A new listener is passed, so the refusal comes from the 60 second session being 61 seconds
    // older.
    EXPECT_FALSE(session->sendAPIRequest(request, std::make_shared<QQApiCallback>())) << "the session ran out";
}

TEST_F(SocialClientsTest, QQSignInNeedsTheApplicationUnlessInTheBrowser) {
    LocalQQ::setInstalled(false);
    EXPECT_FALSE(TencentOAuth::iphoneQQInstalled());
    auto session = std::make_shared<TencentOAuth>("8025326970", std::make_shared<QQSession>());
    // With QQ missing, the same permissions are refused by way of the application and accepted by
    // way of the browser. The loop is not run, as only the return values matter here.
    EXPECT_FALSE(session->authorize({"get_user_info"}, false));
    EXPECT_TRUE(session->authorize({"get_user_info"}, true));
}

TEST_F(SocialClientsTest, AQQShareGoesToFriendsOrQZoneAndItsResultComesToOnResp) {
    auto news = QQApiNewsObject::objectWithURL("http://m.example/share?goods_id=7", "毛巾", "", "http://img.example/7.jpg");
    news->setTargetContentType(QQApiURLTargetTypeNews);
    auto req = SendMessageToQQReq::reqWithContent(news);
    EXPECT_EQ(req->type(), 1);
    EXPECT_EQ(QQApiInterface::sendReq(req), QQApiAppNotRegistered) << "no QQ session made yet";

    // Making a TencentOAuth is enough for sharing to work; this session is never authorized. The
    // same request that was refused above is now accepted.
    auto session = std::make_shared<TencentOAuth>("8025326970", std::make_shared<QQSession>());
    EXPECT_EQ(QQApiInterface::sendReq(req), QQApiSendSuccess);
    // The result changes between the two sends, before the loop has delivered either. The answers
    // are still "0" and "-4", so each share keeps the result that was set when it was sent.
    LocalQQ::setShareResult("-4");
    EXPECT_EQ(QQApiInterface::SendReqToQZone(req), QQApiSendSuccess);
    loop.runUntilIdle();
    EXPECT_EQ(recorder->qqResults, (std::vector<std::string>{"0", "-4"}));
    EXPECT_EQ(takenBy, (std::vector<std::string>{"qq", "qq"}));

    const auto shares = LocalQQ::shares();
    ASSERT_EQ(shares.size(), 2u);
    // The two calls take the same request; only the recorded destination tells them apart.
    EXPECT_FALSE(shares[0].toQZone);
    EXPECT_TRUE(shares[1].toQZone);
    EXPECT_EQ(shares[0].request->message()->url(), "http://m.example/share?goods_id=7");
    EXPECT_EQ(shares[0].request->message()->previewImageURL(), "http://img.example/7.jpg");
    EXPECT_EQ(shares[0].request->message()->targetContentType(), QQApiURLTargetTypeNews);

    LocalQQ::setSupportsApi(false);
    EXPECT_EQ(QQApiInterface::sendReq(req), QQApiQQNotSupportApi);
    // API support is still off here, yet the answer is now QQApiQQNotInstalled: a missing
    // application is reported ahead of a missing API.
    LocalQQ::setInstalled(false);
    EXPECT_EQ(QQApiInterface::sendReq(req), QQApiQQNotInstalled);
    // Three refused sends, one before the session and two just above, added nothing to the two
    // shares.
    EXPECT_EQ(LocalQQ::shares().size(), 2u);
}

TEST_F(SocialClientsTest, AWeChatShareCarriesTheWebPageToTheChosenScene) {
    WXApi::registerApp("wx00test00app00id", "Plumora");
    EXPECT_EQ(LocalWeChat::registeredDescription(), "Plumora");
    // The page sits in a message and the message in the request. The checks below walk the same
    // nesting to see that nothing was lost on the way.
    auto page = WXWebpageObject::object();
    page->setWebpageUrl("http://m.example/share?goods_id=7");
    auto message = WXMediaMessage::message();
    message->setTitle("毛巾");
    message->setDescription("柔软");
    message->setThumbData(NSData{0xFF, 0xD8, 0xFF});
    message->setMediaObject(page);
    auto req = std::make_shared<SendMessageToWXReq>();
    req->setBText(false);
    req->setMessage(message);
    req->setScene(WXSceneTimeline);
    ASSERT_TRUE(WXApi::sendReq(req));
    loop.runUntilIdle();

    // at() throws on an empty list, so a request that was not recorded fails the test instead of
    // reading out of bounds.
    auto sent = std::dynamic_pointer_cast<SendMessageToWXReq>(LocalWeChat::sentRequests().at(0));
    // Each link is tested before the next is followed, because the checks after this one
    // dereference all three.
    ASSERT_TRUE(sent && sent->message() && sent->message()->mediaObject());
    EXPECT_EQ(sent->scene(), WXSceneTimeline);
    EXPECT_FALSE(sent->bText());
    EXPECT_EQ(sent->message()->title(), "毛巾");
    EXPECT_EQ(sent->message()->description(), "柔软");
    EXPECT_EQ(sent->message()->thumbData(), (NSData{0xFF, 0xD8, 0xFF}));
    EXPECT_EQ(sent->message()->mediaObject()->webpageUrl(), "http://m.example/share?goods_id=7");
    ASSERT_EQ(recorder->weChat.size(), 1u);
    // The cast tells a share response from the sign-in and payment responses that the same
    // recorder may hold.
    EXPECT_TRUE(std::dynamic_pointer_cast<SendMessageToWXResp>(recorder->weChat[0]));
}

TEST_F(SocialClientsTest, AWeChatSignInBringsTheCodeAndStateBackOrOnlyAnError) {
    WXApi::registerApp("wx00test00app00id", "Plumora");
    // The code contains an ampersand and an equals sign, which also separate the fields of a URL
    // query. Without escaping, it would come back cut off as 0a1B2c.
    LocalWeChat::setAuthCode("0a1B2c&3=");
    // Both requests are sent before the loop runs. The first is still granted and the second
    // denied, so the error code belongs to the request from the moment it is sent.
    for (int code : {int(WXSuccess), int(WXErrCodeAuthDeny)}) {
        LocalWeChat::setErrCode(code);
        auto req = std::make_shared<SendAuthReq>();
        req->setScope("snsapi_base,snsapi_userinfo");
        req->setState("WeChat_Success");
        ASSERT_TRUE(WXApi::sendReq(req));
    }
    loop.runUntilIdle();
    ASSERT_EQ(recorder->weChat.size(), 2u);
    auto granted = std::dynamic_pointer_cast<SendAuthResp>(recorder->weChat[0]);
    auto denied = std::dynamic_pointer_cast<SendAuthResp>(recorder->weChat[1]);
    ASSERT_TRUE(granted && denied);
    EXPECT_EQ(granted->errCode(), WXSuccess);
    EXPECT_EQ(granted->code(), "0a1B2c&3=");
    EXPECT_EQ(granted->state(), "WeChat_Success");
    EXPECT_EQ(denied->errCode(), WXErrCodeAuthDeny);
    // The authorization code is still set on LocalWeChat, but a denied sign-in must not bring it
    // along.
    EXPECT_EQ(denied->code(), "");
    auto sent = std::dynamic_pointer_cast<SendAuthReq>(LocalWeChat::sentRequests()[0]);
    EXPECT_EQ(sent->scope(), "snsapi_base,snsapi_userinfo");
}

TEST_F(SocialClientsTest, AWeiboAuthorisationBringsTheAccountThroughDidReceiveWeiboResponse) {
    ASSERT_TRUE(WeiboSDK::registerApp("1000000001"));
    LocalWeibo::setAccount("5527000001", "2.00WEIBOTOKEN", 7200);
    // The status changes between the two requests while neither has been answered, so the
    // responses have to keep their own status and the order of sending.
    for (int status : {int(WeiboSDKResponseStatusCodeSuccess), int(WeiboSDKResponseStatusCodeUserCancel)}) {
        LocalWeibo::setStatusCode(status);
        auto request = WBAuthorizeRequest::request();
        request->setRedirectURI("https://api.weibo.com/oauth2/default.html");
        request->setScope("all");
        ASSERT_TRUE(WeiboSDK::sendRequest(request));
    }
    loop.runUntilIdle();
    EXPECT_EQ(takenBy, (std::vector<std::string>{"weibo", "weibo"}));
    ASSERT_EQ(recorder->weibo.size(), 2u);
    auto granted = std::dynamic_pointer_cast<WBAuthorizeResponse>(recorder->weibo[0]);
    auto cancelled = std::dynamic_pointer_cast<WBAuthorizeResponse>(recorder->weibo[1]);
    ASSERT_TRUE(granted && cancelled);
    EXPECT_EQ(granted->statusCode(), WeiboSDKResponseStatusCodeSuccess);
    EXPECT_EQ(granted->userID(), "5527000001");
    EXPECT_EQ(granted->accessToken(), "2.00WEIBOTOKEN");
    ASSERT_TRUE(granted->expirationDate());
    EXPECT_NEAR(granted->expirationDate()->timeIntervalSinceNow(), 7200, 1e-3);
    EXPECT_EQ(cancelled->statusCode(), WeiboSDKResponseStatusCodeUserCancel);
    // The account stays set for both requests; a cancelled authorization leaves the token empty
    // all the same.
    EXPECT_EQ(cancelled->accessToken(), "");
    auto sent = std::dynamic_pointer_cast<WBAuthorizeRequest>(LocalWeibo::sentRequests()[0]);
    EXPECT_EQ(sent->redirectURI(), "https://api.weibo.com/oauth2/default.html");
    EXPECT_EQ(sent->scope(), "all");
}

TEST_F(SocialClientsTest, AWeiboPostNeedsTheApplicationAndAuthorisationGoesThroughTheBrowserWithoutIt) {
    WeiboSDK::registerApp("1000000001");
    auto message = WBMessageObject::message();
    message->setText("毛巾\nhttp://m.example/share?goods_id=7");
    LocalWeibo::setInstalled(false);
    EXPECT_FALSE(WeiboSDK::isWeiboAppInstalled());
    // A post has no way around the missing application, whereas the authorization sent next goes
    // through the browser.
    EXPECT_FALSE(WeiboSDK::sendRequest(WBSendMessageToWeiboRequest::requestWithMessage(message)));
    ASSERT_TRUE(WeiboSDK::sendRequest(WBAuthorizeRequest::request()));
    loop.runUntilIdle();
    // One source for two requests: the refused post opened nothing.
    EXPECT_EQ(sources, std::vector<std::string>{"com.apple.mobilesafari"});

    LocalWeibo::setInstalled(true);
    LocalWeibo::setStatusCode(WeiboSDKResponseStatusCodeSentFail);
    ASSERT_TRUE(WeiboSDK::sendRequest(WBSendMessageToWeiboRequest::requestWithMessage(message)));
    loop.runUntilIdle();
    ASSERT_EQ(recorder->weibo.size(), 2u);
    // Index 0 holds the earlier authorization response, so the answer to the post is at index 1.
    // Its failure arrives as a normal response with a status, not as a refused send.
    auto sent = std::dynamic_pointer_cast<WBSendMessageToWeiboResponse>(recorder->weibo[1]);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->statusCode(), WeiboSDKResponseStatusCodeSentFail);
}

TEST_F(SocialClientsTest, WeiboOpenInterfaceCallsAnswerOnTheirQueueWithTheSetResult) {
    LocalWeibo::setOpenAPIAnswer(Value::dictionary({{"id", 42}}));
    const Value params = Value::dictionary({{"source", "1000000001"}, {"access_token", "T"}, {"status", "hi"}, {"visible", "0"}});
    std::vector<Value> results;
    bool onMain = false;
    // Making the request also sends it; no further call is needed before the loop runs. With
    // nullptr passed ahead of the handler, the answer comes on the main thread.
    auto request = WBHttpRequest::requestWithURL("https://api.weibo.com/2/statuses/upload_url_text.json", "POST", params,
                                                 nullptr, [&](WBHttpRequest&, const Value& result, const std::optional<NSError>& error) {
                                                     EXPECT_FALSE(error);
                                                     onMain = NSRunLoop::isMainThread();
                                                     results.push_back(result);
                                                 });
    loop.runUntilIdle();
    EXPECT_TRUE(onMain);
    EXPECT_EQ(results, std::vector<Value>{Value::dictionary({{"id", 42}})});
    ASSERT_EQ(LocalWeibo::httpRequests().size(), 1u);
    EXPECT_EQ(LocalWeibo::httpRequests()[0]->httpMethod(), "POST");
    EXPECT_EQ(LocalWeibo::httpRequests()[0]->params()["status"].stringValue(), "hi");

    LocalWeibo::setUserProfileError(NSError("WeiboSDKErrorDomain", 21327));
    std::optional<NSError> profileError;
    // The user starts as a real object, so finding it null afterwards proves that the handler ran
    // and passed no user along with the error.
    std::shared_ptr<WeiboUser> user = std::make_shared<WeiboUser>();
    std::string token;
    WBHttpRequest::requestForUserProfile("5527000001", "2.00WEIBOTOKEN", Value(), nullptr,
                                         [&](WBHttpRequest& r, const std::shared_ptr<WeiboUser>& u, const std::optional<NSError>& e) {
                                             user = u;
                                             profileError = e;
                                             // No parameters were given in the call, so the token
                                             // read here was put into the request's parameters by
                                             // requestForUserProfile itself.
                                             token = r.params()["access_token"].stringValue();
                                         });
    loop.runUntilIdle();
    EXPECT_FALSE(user);
    ASSERT_TRUE(profileError);
    EXPECT_EQ(profileError->code(), 21327);
    EXPECT_EQ(token, "2.00WEIBOTOKEN");
}

TEST_F(SocialClientsTest, EachClientTakesOnlyURLsOfItsOwnScheme) {
    // The session and both registrations come first, because the schemes below contain the
    // application ids given here.
    auto session = std::make_shared<TencentOAuth>("8025326970", std::make_shared<QQSession>());
    WXApi::registerApp("wx00test00app00id", "Plumora");
    WeiboSDK::registerApp("1000000001");
    // The QQ share scheme carries the application id in hexadecimal: 8025326970 is 1DE58C57A. The
    // upper-case WeChat entry shows that letter case in a scheme does not matter. The last two use
    // the application's own scheme, which none of the four clients may claim, even with the host
    // safepay.
    const std::pair<std::string, std::string> cases[] = {
        {"tencent8025326970://auth?ret=0", "qq-login"},
        {"QQ1DE58C57A://response_from_qq?result=0", "qq"},
        {"wx00test00app00id://pay/?ret=0", "wechat"},
        {"WX00TEST00APP00ID://pay/?ret=0", "wechat"},
        {"wb1000000001://send?statusCode=0", "weibo"},
        {"molvane-plumora://goods?id=7", "none"},
        {"molvane-plumora://safepay/?%7B%7D", "none"},
    };
    for (const auto& [text, taker] : cases) ReturnToApplication::open(*NSURL::URLWithString(text), "test");
    loop.runUntilIdle();
    std::vector<std::string> expected;
    for (const auto& c : cases) expected.push_back(c.second);
    // Each opened URL adds one taker, so comparing the whole list also checks the order and that
    // no URL was taken twice.
    EXPECT_EQ(takenBy, expected);
}

}  // namespace
