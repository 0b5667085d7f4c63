#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppDelegate_iPhone.h"
#include "common/ShareContentView_iPhone.h"
#include "platform/clients/LocalAnalytics.h"
#include "platform/clients/LocalQQ.h"
#include "platform/clients/LocalWeChat.h"
#include "platform/clients/LocalWeibo.h"
#include "platform/clients/QQApiNewsObject.h"
#include "platform/clients/SendMessageToQQReq.h"
#include "platform/clients/SendMessageToWXReq.h"
#include "platform/clients/WBAuthorizeRequest.h"
#include "platform/clients/WBHttpRequest.h"
#include "platform/clients/WBImageObject.h"
#include "platform/clients/WBMessageObject.h"
#include "platform/clients/WBSendMessageToWeiboRequest.h"
#include "platform/clients/WXMediaMessage.h"
#include "platform/clients/WXApi.h"
#include "platform/clients/WXWebpageObject.h"
#include "platform/clients/WeiboSDK.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "tests/coupons/CouponDetailFixture.h"

namespace {

// Keeps the order of the log, so events().back() is the latest event and the size before a share
// can be compared with the size after it. Entries of another kind are dropped and can't shift
// either.
std::vector<std::string> events() {
    std::vector<std::string> ids;
    for (const Value& entry : LocalAnalytics::entries()) {
        if (entry["kind"].stringValue() == "event") ids.push_back(entry["id"].stringValue());
    }
    return ids;
}

class CouponShareTest : public CouponDetailFixture {
protected:
    // Registers the kits and serves a picture before a test body runs. Opening a screen is left to
    // the tests, because the coupon id, the picture and the kind of screen differ between them.
    void SetUp() override {
        CouponDetailFixture::SetUp();
        WXApi::registerApp(Settings::shared().string("wechat_app_id"), "Plumora");
        WeiboSDK::registerApp(Settings::shared().string("weibo_app_key"));
        CGContext paper(CGSizeMake(200, 120), true, 1);
        paper.setFillColor(UIColor::colorWithHex(0xFE2C22));
        paper.fillRect(CGRectMake(0, 0, 200, 120));
        const NSData png = UIImagePNGRepresentation(paper.makeImage());
        // The handler owns a copy of the bytes, since it is called after png and the other locals
        // of SetUp are gone.
        standIn.on("/pictures/coupon.png", [bytes = std::string(png.begin(), png.end())](const StandInRequest&) {
            return Reply::bytes(bytes, "image/png");
        });
    }
    std::string pictureURL() const { return standIn.url("/pictures/coupon.png"); }

    // Screen can't be deduced, so callers name the controller they want. The reply has to be in
    // place before showDetail opens the screen that asks for it. The picture is pasted into the
    // JSON text as it stands: a quote or backslash in it would break the reply, and an empty
    // string gives a coupon whose cp_img is empty.
    template <class Screen>
    std::shared_ptr<Screen> showWithPicture(const std::string& picture, const std::string& couponId = "12") {
        answerDetail(detailReply(R"(,"cp_img":")" + picture + "\""));
        return showDetail<Screen>(couponId);
    }
    // Picks the target as the panel would, then lets a picture fetch come back.
    void shareTo(const std::shared_ptr<CouponDetailBaseViewController_iPhone>& screen, NSInteger target) {
        auto panel = make<ShareContentView_iPhone>(&ShareContentView_iPhone::initWithFrame, driver.window()->bounds());
        driver.window()->addSubview(panel);
        panel->show();
        driver.pump(0.5);
        // The target is handed to the screen directly instead of being tapped, so the tests don't
        // depend on where its button lies in the panel.
        screen->didSelectItemWithIndex(*panel, target);
        // A share that needs the picture goes out once the fetch has ended, whether it worked or
        // not. Waiting on the flag and then pumping half a second lets the request reach the
        // double before the caller looks. A fetch that doesn't end is reported here, yet the test
        // carries on.
        EXPECT_TRUE(driver.runUntil([&] { return !screen->isFetchingSharePicture(); }));
        driver.pump(0.5);
    }
    // Null means that nothing has been sent or that the latest request is of another type, so it
    // has to be checked before the message is read. Nothing here clears the log between the shares
    // of one test; this is the last of perhaps several.
    std::shared_ptr<SendMessageToWXReq> lastWeChatRequest() const {
        const auto sent = LocalWeChat::sentRequests();
        return sent.empty() ? nullptr : std::dynamic_pointer_cast<SendMessageToWXReq>(sent.back());
    }
};

TEST_F(CouponShareTest, ThePanelLeavesOutTheTargetsThatCannotShare) {
    signInMember();
    // Both apps are taken away before the screen and its panel are built. Index 4 is then the one
    // value missing from the disabled set between 0 and 7, which leaves Weibo open.
    LocalWeChat::setInstalled(false);
    LocalQQ::setInstalled(false);
    const auto screen = showWithPicture<CouponDetailViewController_iPhone>("");
    scrollToEnd(screen->tableView());
    ASSERT_TRUE(driver.tap(ViewQuery::text(localized("ShareToFriend"))));
    driver.pump(0.5);
    const auto panel = driver.find<ShareContentView_iPhone>();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->disableIndexSets(), (std::set<NSInteger>{0, 1, 2, 3, 5, 6, 7})) << "Sina Weibo alone";
    panel->dismiss();
    driver.pump(0.5);
}

TEST_F(CouponShareTest, WeChatGetsTheSharePageWithTheCouponsIdAsOneQueryValue) {
    signInMember();
    struct Case {
        const char* couponId;
        bool merchant;
        const char* link;
    };
    // An id with reserved characters must stay one value: 1&x unescaped would end cp_id at 1 and
    // start a parameter x, and the # in the third id would cut off coupon_source as a fragment.
    // Escaped, they become 1%26x and 7%20%23a%3Db. The nearby screen also names another source,
    // shanghu in place of offline.
    for (const Case& c : std::vector<Case>{{"12", false, "/v2.1/plumora/cp_share?cp_id=12&coupon_source=offline"},
                                           {"1&x", false, "/v2.1/plumora/cp_share?cp_id=1%26x&coupon_source=offline"},
                                           {"7 #a=b", true, "/v2.1/plumora/cp_share?cp_id=7%20%23a%3Db&coupon_source=shanghu"}}) {
        SCOPED_TRACE(c.couponId);
        std::shared_ptr<CouponDetailBaseViewController_iPhone> screen;
        if (c.merchant) {
            screen = showWithPicture<NearbyCouponDetailViewController_iPhone>("", c.couponId);
        } else {
            screen = showWithPicture<CouponDetailViewController_iPhone>("", c.couponId);
        }
        EXPECT_EQ(screen->shareLink(), standIn.baseURL() + c.link);
        shareTo(screen, ShareContentView_iPhone::WechatFriendsCircle);
        const auto request = lastWeChatRequest();
        ASSERT_TRUE(request);
        // The share is a media message with a web page in it, not plain text. Scene 1 belongs to
        // the friends' circle; a share to WechatFriends carries 0.
        EXPECT_FALSE(request->bText());
        EXPECT_EQ(request->scene(), 1);
        ASSERT_TRUE(request->message());
        EXPECT_EQ(request->message()->title(), "Spring treat");
        EXPECT_EQ(request->message()->description(), localized("CouponShareWords"));
        ASSERT_TRUE(request->message()->mediaObject());
        EXPECT_EQ(request->message()->mediaObject()->webpageUrl(), standIn.baseURL() + c.link);
        EXPECT_TRUE(request->message()->thumbData().empty()) << "a coupon without a picture shares none";
        // Leaves this screen and lets its work finish, so that the next case starts with a screen
        // of its own.
        navigation->popViewControllerAnimated(false);
        driver.runUntilIdle();
    }
    EXPECT_EQ(events().back(), "EVENT_SHARE_COUPONS_TO_WECHAT_FRIENDS_CIRCLE");
}

TEST_F(CouponShareTest, ThePictureIsFetchedOnceFromTheWebWithoutTheServicesHeaders) {
    signInMember();
    const auto screen = showWithPicture<CouponDetailViewController_iPhone>(pictureURL());
    shareTo(screen, ShareContentView_iPhone::WechatFriends);
    ASSERT_TRUE(driver.runUntil([&] { return lastWeChatRequest() != nullptr; }));
    const auto request = lastWeChatRequest();
    EXPECT_EQ(request->scene(), 0);
    EXPECT_FALSE(request->message()->thumbData().empty());
    // The ticket's own picture and the share's, both plain GETs without the service's headers; the
    // ticket's picture view may still have its download on the way, which is let in before counting.
    waitForPictures();
    const auto fetches = standIn.requestsTo("/pictures/coupon.png");
    ASSERT_FALSE(fetches.empty());
    for (const auto& fetch : fetches) {
        EXPECT_EQ(fetch.method, "GET");
        EXPECT_FALSE(fetch.hasHeader("x-client-pubkey"));
        EXPECT_FALSE(fetch.hasHeader("x-client-nonce"));
    }
    // The baseline is taken after waitForPictures, or a late download by the ticket's view would
    // look like a second fetch by the share. The QQ share below must leave this number unchanged.
    const size_t fetched = fetches.size();

    // QQ gets the picture as preview data and its address unescaped; the fetched picture is kept.
    shareTo(screen, ShareContentView_iPhone::QQFriends);
    const auto shares = LocalQQ::shares();
    ASSERT_FALSE(shares.empty());
    const auto news = shares.back().request->message();
    ASSERT_TRUE(news);
    EXPECT_EQ(news->targetContentType(), 3);
    EXPECT_EQ(news->previewImageURL(), pictureURL());
    EXPECT_FALSE(news->previewImageData().empty());
    // Shares to friends and to QZone land in the same list, so this flag is what tells the two
    // apart.
    EXPECT_FALSE(shares.back().toQZone);
    EXPECT_EQ(standIn.requestsTo("/pictures/coupon.png").size(), fetched) << "the picture is fetched once per screen";
    EXPECT_EQ(events().back(), "EVENT_SHARE_COUPONS_TO_QQ_FRIENDS");
}

TEST_F(CouponShareTest, APictureThatCouldNotBeFetchedIsAskedForAgainAtTheNextShare) {
    signInMember();
    CGContext paper(CGSizeMake(60, 40), true, 1);
    paper.setFillColor(UIColor::colorWithHex(0x22A0FE));
    paper.fillRect(CGRectMake(0, 0, 60, 40));
    const NSData png = UIImagePNGRepresentation(paper.makeImage());
    // The flag is shared between the test and the handler's copy of the pointer, so setting it
    // later turns the same address from a 503 into a picture.
    auto ready = std::make_shared<bool>(false);
    standIn.on("/pictures/later.png", [ready, bytes = std::string(png.begin(), png.end())](const StandInRequest&) {
        return *ready ? Reply::bytes(bytes, "image/png") : Reply::status(503);
    });
    const auto screen = showWithPicture<CouponDetailViewController_iPhone>(standIn.url("/pictures/later.png"));
    shareTo(screen, ShareContentView_iPhone::WechatFriends);
    ASSERT_TRUE(driver.runUntil([&] { return lastWeChatRequest() != nullptr; }));
    EXPECT_TRUE(lastWeChatRequest()->message()->thumbData().empty()) << "out without the picture";
    EXPECT_FALSE(screen->sharingCouponImage());
    // Both numbers are taken after the failed round. The ticket's view may have asked for the
    // address as well, so the picture count is only expected to grow, while the WeChat requests
    // must rise by exactly one.
    const size_t asked = standIn.requestsTo("/pictures/later.png").size();
    const size_t sent = LocalWeChat::sentRequests().size();

    *ready = true;
    shareTo(screen, ShareContentView_iPhone::WechatFriendsCircle);
    ASSERT_EQ(LocalWeChat::sentRequests().size(), sent + 1);
    EXPECT_GT(standIn.requestsTo("/pictures/later.png").size(), asked) << "asked for again";
    // The failed fetch left no kept image, which is why the second share tries again. Now the
    // image is kept, and it travels as the thumbnail.
    EXPECT_TRUE(screen->sharingCouponImage());
    EXPECT_FALSE(lastWeChatRequest()->message()->thumbData().empty());
}

TEST_F(CouponShareTest, OnlyAWebAddressIsFetched) {
    signInMember();
    for (const std::string address : {"file:///etc/passwd", "ftp://127.0.0.1/coupon.png", "/pictures/coupon.png", "javascript:1"}) {
        SCOPED_TRACE(address);
        // Counted before the screen opens, so a fetch by the ticket's own picture view would be
        // noticed too.
        const size_t fetched = standIn.requestsTo("/pictures/coupon.png").size();
        const auto screen = showWithPicture<CouponDetailViewController_iPhone>(address);
        shareTo(screen, ShareContentView_iPhone::WechatFriends);
        ASSERT_TRUE(lastWeChatRequest());
        EXPECT_TRUE(lastWeChatRequest()->message()->thumbData().empty());
        EXPECT_FALSE(screen->sharingCouponImage());
        EXPECT_EQ(standIn.requestsTo("/pictures/coupon.png").size(), fetched);
        navigation->popViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

TEST_F(CouponShareTest, WeiboWithoutItsAppAuthorisesFirstThenPostsOnTheHostOfTheSettings) {
    signInMember();
    // With no app to hand a message to, the share becomes an HTTP post, and that needs an access
    // token. The base address is set before the share and must turn up in the URL of the post.
    LocalWeibo::setInstalled(false);
    Settings::shared().set("weibo_open_api_base_url", Value("https://weibo.example"));
    const auto screen = showWithPicture<CouponDetailViewController_iPhone>(pictureURL() + "?size=big");
    const size_t eventsBefore = events().size();
    shareTo(screen, ShareContentView_iPhone::SinaWeibo);
    const auto sent = LocalWeibo::sentRequests();
    ASSERT_EQ(sent.size(), 1u);
    const auto authorize = std::dynamic_pointer_cast<WBAuthorizeRequest>(sent[0]);
    ASSERT_TRUE(authorize);
    EXPECT_EQ(authorize->scope(), "all");
    // The share is pending: isSharing stays true and sinaShareInfo holds the content until the
    // authorisation is answered. In that content a line break follows the title, while the link
    // follows the words with no separator.
    EXPECT_TRUE(screen->isSharing());
    EXPECT_TRUE(LocalWeibo::httpRequests().empty());
    EXPECT_EQ(events().size(), eventsBefore) << "no event before something is posted";
    EXPECT_EQ(screen->sinaShareInfo()["content"].stringValue(),
              "Spring treat\n" + localized("CouponShareWords") + screen->shareLink());

    // A failed authorisation posts nothing; the next one, successful, posts at once.
    NSNotificationCenter::defaultCenter().postNotificationName(sinaRequestDidFinishNotificationName, nullptr,
                                                               Value::dictionary({{"method", "auth"}, {"code", "0"}}));
    EXPECT_FALSE(screen->isSharing());
    EXPECT_TRUE(LocalWeibo::httpRequests().empty());
    shareTo(screen, ShareContentView_iPhone::SinaWeibo);
    NSNotificationCenter::defaultCenter().postNotificationName(
        sinaRequestDidFinishNotificationName, nullptr,
        Value::dictionary({{"method", "auth"}, {"code", "1"}, {"user_id", "u77"}, {"access_token", "wb-token"}}));
    driver.pump(0.5);
    const auto posts = LocalWeibo::httpRequests();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0]->url(), "https://weibo.example/2/statuses/upload_url_text.json");
    EXPECT_EQ(posts[0]->httpMethod(), "POST");
    EXPECT_EQ(posts[0]->params()["access_token"].stringValue(), "wb-token");
    // The = in the query becomes %3D, while the ? and everything before it stay as they are.
    EXPECT_EQ(posts[0]->params()["url"].stringValue(), pictureURL() + "?size%3Dbig") << "escaped as the kit escapes addresses";
    EXPECT_EQ(posts[0]->params()["visible"].stringValue(), "0");
    // The answer's user_id is stored as open_id in the sina domain. With the credentials kept, the
    // next share needs no second authorisation.
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->persistentDomainForName("sina")["open_id"].stringValue(), "u77");
    EXPECT_EQ(tipText(), localized("ShareSucceed"));
    EXPECT_FALSE(screen->sinaShareInfo());

    // Stored credentials: the post goes out at once; a Weibo result nobody waits for changes nothing.
    shareTo(screen, ShareContentView_iPhone::SinaWeibo);
    driver.pump(0.5);
    EXPECT_EQ(LocalWeibo::httpRequests().size(), 2u);
    EXPECT_EQ(events().back(), "EVENT_SHARE_LINKS_TO_SINA_WEIBO");
    // The tip is wiped first, so an empty one afterwards proves that the stray result was ignored
    // and is not just a leftover being misread. The two posts so far are the one after the
    // authorisation and the one from stored credentials.
    TipsHUD_iPhone::resetForTesting();
    NSNotificationCenter::defaultCenter().postNotificationName(sinaRequestDidFinishNotificationName, nullptr,
                                                               Value::dictionary({{"method", "send"}, {"code", "1"}}));
    EXPECT_EQ(tipText(), "");
}

TEST_F(CouponShareTest, WeiboWithItsAppSendsAMessageAndReportsItsResult) {
    signInMember();
    const auto screen = showWithPicture<NearbyCouponDetailViewController_iPhone>(pictureURL());
    shareTo(screen, ShareContentView_iPhone::SinaWeibo);
    // The Weibo app isn't taken away in this test, so the share leaves as a message with the
    // picture inside instead of an HTTP post.
    ASSERT_TRUE(driver.runUntil([] { return !LocalWeibo::sentRequests().empty(); }));
    const auto send = std::dynamic_pointer_cast<WBSendMessageToWeiboRequest>(LocalWeibo::sentRequests().back());
    ASSERT_TRUE(send);
    EXPECT_EQ(send->message()->text(), "Spring treat\n" + localized("CouponShareWords") + screen->shareLink());
    ASSERT_TRUE(send->message()->imageObject());
    // Sending isn't the end: the screen stays in its sharing state until the result comes. Because
    // it is waiting, the send result brings a tip here, whereas the idle screen in the test above
    // ignored one.
    EXPECT_TRUE(screen->isSharing());
    NSNotificationCenter::defaultCenter().postNotificationName(sinaRequestDidFinishNotificationName, nullptr,
                                                               Value::dictionary({{"method", "send"}, {"code", "0"}}));
    EXPECT_EQ(tipText(), localized("ShareFailed"));
    EXPECT_FALSE(screen->isSharing());
}

}  // namespace
