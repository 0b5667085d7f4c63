/*
 * Shares a goods to WeChat, QQ and Weibo and checks what each client is handed: link, title,
 * picture and the logged event. The first test opens the panel by tapping the share item, while
 * the others pass the chosen target straight to the screen's panel method. The Local classes keep
 * the installed clients and the requests they received for the whole process, so tests count them,
 * read them by position or reset them. Weibo's answers come back as a notification, which counts
 * only while the screen is sharing.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZImageCache.h"
#include "common/ShareContentView_iPhone.h"
#include "platform/clients/LocalAnalytics.h"
#include "platform/clients/LocalQQ.h"
#include "platform/clients/LocalWeChat.h"
#include "platform/clients/LocalWeibo.h"
#include "platform/clients/QQApiNewsObject.h"
#include "platform/clients/SendMessageToWXReq.h"
#include "platform/clients/WBAuthorizeRequest.h"
#include "platform/clients/WBHttpRequest.h"
#include "platform/clients/WBImageObject.h"
#include "platform/clients/WBMessageObject.h"
#include "platform/clients/WBSendMessageToWeiboRequest.h"
#include "platform/clients/WXApi.h"
#include "platform/clients/WXMediaMessage.h"
#include "platform/clients/WXWebpageObject.h"
#include "platform/clients/WeiboSDK.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationItem.h"
#include "tests/goods/GoodsDetailFixture.h"
#include "tests/core/SavedScreen.h"

namespace {

class GoodsDetailShareTest : public GoodsDetailFixture {
protected:
    void SetUp() override {
        GoodsDetailFixture::SetUp();
        // Requests go out under a registered app, so both clients are registered before a test
        // shares. The WeChat test resets its client and has to register again.
        WXApi::registerApp(Settings::shared().string("wechat_app_id"), "Plumora");
        WeiboSDK::registerApp(Settings::shared().string("weibo_app_key"));
    }
    std::string shareLink() const { return Settings::shared().string("service_base_url") + "/share?goods_id=12"; }
    // The share item of the navigation bar, left of the "more" item.
    std::shared_ptr<UIControl> shareItem() const {
        // Right bar items are counted from the right edge, so index 0 is the "more" item and index
        // 1 stands to its left. With fewer than two items the result is null instead of a read
        // past the end.
        const auto items = screen->navigationItem()->rightBarButtonItems();
        return items.size() < 2 ? nullptr : std::dynamic_pointer_cast<UIControl>(items[1]->customView());
    }
    // Returns null when the share item is missing, when it cannot be tapped or when no panel
    // appears, so the caller needs just one check.
    std::shared_ptr<ShareContentView_iPhone> openPanel() {
        if (!shareItem() || !driver.tap(shareItem())) return nullptr;
        driver.pump(1);
        return driver.find<ShareContentView_iPhone>();
    }
    // Acts as a tap on a target of the panel. The panel made here is never shown and only serves
    // as the sender, so a target can be chosen whether or not its client is installed.
    void choose(NSInteger target) {
        screen->didSelectItemWithIndex(*make<ShareContentView_iPhone>(&ShareContentView_iPhone::initWithFrame, CGRectZero), target);
        driver.pump(1);
    }
    // A target counts as offered when its button is really visible; a button that is hidden or
    // outside the screen is left out. The numbers are the buttons' tags, in the order of the
    // subviews.
    std::vector<NSInteger> offeredTargets(const std::shared_ptr<ShareContentView_iPhone>& panel) const {
        std::vector<NSInteger> targets;
        for (const auto& view : panel->contentView()->subviews()) {
            if (std::dynamic_pointer_cast<UIButton>(view) && driver.isOnScreen(view)) targets.push_back(view->tag());
        }
        return targets;
    }
    // Gives an empty text when nothing has been logged, so a comparison fails instead of reading
    // the back of an empty list.
    std::string lastEvent() const {
        const auto entries = LocalAnalytics::entries();
        return entries.empty() ? std::string() : entries.back()["id"].stringValue();
    }
};

TEST_F(GoodsDetailShareTest, ThePanelOffersOnlyTheClientsThePhoneHas) {
    // Targets 1 and 2 come with WeChat, 3 and 6 with QQ, and 4 is there without either. Three
    // targets still fit into the height of 220; all five need 320.
    struct Case {
        const char* name;
        bool wechat;
        bool qq;
        std::vector<NSInteger> targets;
        CGFloat height;
    } cases[] = {
        {"both", true, true, {1, 2, 3, 4, 6}, 320},
        {"neither", false, false, {4}, 220},
        {"WeChat alone", true, false, {1, 2, 4}, 220},
    };
    openShown();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The screen is opened once for all the cases, so the panel must look at the installed
        // clients each time it is opened.
        LocalWeChat::setInstalled(c.wechat);
        LocalQQ::setInstalled(c.qq);
        const auto panel = openPanel();
        ASSERT_NE(panel, nullptr);
        // The panel lies on the shell's view and not on the screen's own, so it covers the bars as
        // well.
        EXPECT_EQ(panel->superview(), shell->view());
        EXPECT_TRUE(CGRectEqualToRect(panel->frame(), shell->view()->bounds()));
        auto targets = offeredTargets(panel);
        // Only the set of targets is checked here, not their order in the view.
        std::sort(targets.begin(), targets.end());
        EXPECT_EQ(targets, c.targets);
        EXPECT_EQ(panel->containerView()->frame().size.height, c.height);
        if (c.wechat && c.qq) {
            const std::string shot = driver.savePNG("goods-detail-share-panel");
            const SavedScreen saved(shot);
            ASSERT_TRUE(saved.loaded());
            // The card over the dimmed goods, rising from the bottom.
            const CGRect card = driver.visibleRect(panel->contentView());
            // The screen is 568 high and the container 320, so the container begins at 248; the
            // card has to start below that line.
            EXPECT_GT(card.origin.y, 568 - 320);
            // The point at height 200 lies above 248, where the goods shows through the panel's
            // dimmed ground.
            EXPECT_FALSE(isNearWhitePixel(saved.at(160, 200))) << "the goods are dimmed";
            EXPECT_TRUE(driver.isOnScreen(driver.findText(localized("SinaWeibo"))));
        }
        // Without this the search by type in openPanel could find the panel of the case before.
        panel->dismiss();
        driver.pump(1);
    }
}

TEST_F(GoodsDetailShareTest, WeChatGetsThePageLinkTheNameAndASmallPicture) {
    struct Case {
        NSInteger target;
        int scene;
        const char* event;
    } cases[] = {
        {ShareContentView_iPhone::WechatFriends, WXSceneSession, "EVENT_SHARE_GOODS_TO_WECHAT_FRIENDS"},
        {ShareContentView_iPhone::WechatFriendsCircle, WXSceneTimeline, "EVENT_SHARE_GOODS_TO_WECHAT_FRIENDS_CIRCLE"},
    };
    openShown();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        // Drops the request of the case before, so that exactly one is counted below.
        LocalWeChat::reset();
        WXApi::registerApp(Settings::shared().string("wechat_app_id"), "Plumora");
        choose(c.target);
        const auto sent = LocalWeChat::sentRequests();
        ASSERT_EQ(sent.size(), 1u);
        const auto request = std::dynamic_pointer_cast<SendMessageToWXReq>(sent[0]);
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->scene(), c.scene);
        // In WeChat's interface bText marks a plain text message; it has to be false for the page
        // link to be taken as media.
        EXPECT_FALSE(request->bText());
        EXPECT_EQ(request->message()->title(), "Linen shirt");
        EXPECT_EQ(request->message()->description(), "");
        EXPECT_EQ(request->message()->mediaObject()->webpageUrl(), shareLink());
        // Decoding the bytes proves that they hold a picture. The limit of 200 is checked in
        // pixels, so a scaled image cannot pass by its size in points.
        const auto thumbnail = UIImage::imageWithData(request->message()->thumbData());
        ASSERT_NE(thumbnail, nullptr);
        EXPECT_LE(thumbnail->pixelWidth(), 200u);
        EXPECT_LE(thumbnail->pixelHeight(), 200u);
        EXPECT_EQ(lastEvent(), c.event);
    }
}

TEST_F(GoodsDetailShareTest, TheFirstCachedBannerPictureIsSharedElseTheAppsPictureWithTheLastAddress) {
    openShown();
    // Nothing is cached yet, so the address falls back to the last one of the banner, c.jpg.
    choose(ShareContentView_iPhone::QQFriends);
    auto shares = LocalQQ::shares();
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_FALSE(shares[0].toQZone);
    const auto news = shares[0].request->message();
    EXPECT_EQ(news->url(), shareLink());
    EXPECT_EQ(news->title(), "Linen shirt");
    EXPECT_EQ(news->targetContentType(), QQApiURLTargetTypeNews);
    EXPECT_EQ(news->previewImageURL(), "http://img.example/c.jpg") << "nothing cached: the last banner address";
    EXPECT_EQ(lastEvent(), "EVENT_SHARE_GOODS_TO_QQ_FRIENDS");

    // Once the second picture is cached it is the one shared.
    KZImageCache::sharedImageCache()->storeImage(UIImage::imageNamed("icon_collection"), "http://img.example/b.jpg", true);
    // The picture may reach the disk only after storeImage has returned. Sharing before that would
    // still find nothing cached and send c.jpg.
    ASSERT_TRUE(waitUntil([] { return KZImageCache::sharedImageCache()->imageFromDiskCacheForKey("http://img.example/b.jpg") != nullptr; }));
    choose(ShareContentView_iPhone::QZone);
    // The list is read again because the first copy does not grow; it now holds both shares, and
    // index 1 is the new one.
    shares = LocalQQ::shares();
    ASSERT_EQ(shares.size(), 2u);
    EXPECT_TRUE(shares[1].toQZone);
    EXPECT_EQ(shares[1].request->message()->previewImageURL(), "http://img.example/b.jpg");
    EXPECT_EQ(lastEvent(), "EVENT_SHARE_GOODS_TO_QZONE");

    // A goods without pictures has no address at all.
    Value record = goodsRecord().mutableCopy();
    // A single sku without images leaves the banner empty, and a new screen has to be opened to
    // load this record.
    record.setObject(Value::array({Value::dictionary({{"sku_num", Value(1)}})}), "sku");
    answerGoods(record);
    openShown();
    choose(ShareContentView_iPhone::QQFriends);
    EXPECT_EQ(LocalQQ::shares().back().request->message()->previewImageURL(), "");
}

TEST_F(GoodsDetailShareTest, WeiboWithoutItsAppAuthorisesFirstThenPostsThroughItsOpenInterface) {
    LocalWeibo::setInstalled(false);
    openShown();
    // This send result arrives before any share has been started, so it must not produce the
    // success tip.
    NSNotificationCenter::defaultCenter().postNotificationName(
        "sinaRequestDidFinishNotificationName", nullptr, Value::dictionary({{"method", Value("send")}, {"code", Value("1")}}));
    driver.pump(1);
    EXPECT_NE(tipText(), localized("ShareSucceed")) << "a result of no share of this screen is ignored";

    // Opening the screen may have logged events; after the reset an empty list speaks for this
    // share alone.
    LocalAnalytics::reset();
    choose(ShareContentView_iPhone::SinaWeibo);
    ASSERT_EQ(LocalWeibo::sentRequests().size(), 1u);
    const auto authorize = std::dynamic_pointer_cast<WBAuthorizeRequest>(LocalWeibo::sentRequests()[0]);
    ASSERT_NE(authorize, nullptr);
    EXPECT_EQ(authorize->redirectURI(), Settings::shared().string("weibo_redirect_uri"));
    EXPECT_EQ(authorize->scope(), "all");
    // The screen counts as sharing while it waits for the authorisation, which is what lets it
    // take the notification that follows.
    EXPECT_TRUE(screen->isSharing());
    EXPECT_TRUE(LocalWeibo::httpRequests().empty());
    EXPECT_TRUE(LocalAnalytics::entries().empty()) << "not counted while only authorising";

    // The successful authorisation does two things in one step: user_id is stored as open_id
    // beside the token, and the waiting share is posted without being chosen again.
    NSNotificationCenter::defaultCenter().postNotificationName(
        "sinaRequestDidFinishNotificationName", nullptr,
        Value::dictionary({{"method", Value("auth")}, {"code", Value("1")}, {"user_id", Value("77")},
                           {"access_token", Value("wb-token")}}));
    driver.pump(1);
    EXPECT_FALSE(screen->isSharing());
    // The sign-in is kept in the user defaults and not in the screen, so the next screen opened
    // below finds it.
    const Value sina = NSUserDefaults::standardUserDefaults()->persistentDomainForName("sina");
    EXPECT_EQ(sina["open_id"].stringValue(), "77");
    EXPECT_EQ(sina["access_token"].stringValue(), "wb-token");
    ASSERT_EQ(LocalWeibo::httpRequests().size(), 1u);
    const auto post = LocalWeibo::httpRequests()[0];
    EXPECT_EQ(post->url(), Settings::shared().string("weibo_open_api_base_url") + "/2/statuses/upload_url_text.json");
    EXPECT_EQ(post->httpMethod(), "POST");
    EXPECT_EQ(post->params()["source"].stringValue(), Settings::shared().string("weibo_app_key"));
    EXPECT_EQ(post->params()["access_token"].stringValue(), "wb-token");
    // The name and the link are joined by a line break, the same text that the Weibo app gets when
    // it is installed.
    EXPECT_EQ(post->params()["status"].stringValue(), "Linen shirt\n" + shareLink());
    EXPECT_EQ(post->params()["url"].stringValue(), "http://img.example/c.jpg");
    EXPECT_EQ(post->params()["visible"].stringValue(), "0");
    // The tip follows the server's answer to the post, so it has to be waited for.
    EXPECT_TRUE(waitUntil([] { return tipText() == "Shared"; }));
    EXPECT_FALSE(UIApplication::sharedApplication()->isIgnoringInteractionEvents());

    // Authorised now: the next share posts at once, without a picture address when there is none.
    Value record = goodsRecord().mutableCopy();
    record.setObject(Value::array({Value::dictionary({{"sku_num", Value(1)}})}), "sku");
    answerGoods(record);
    openShown();
    choose(ShareContentView_iPhone::SinaWeibo);
    ASSERT_EQ(LocalWeibo::httpRequests().size(), 2u);
    EXPECT_FALSE(LocalWeibo::httpRequests()[1]->params()["url"]);
    EXPECT_EQ(lastEvent(), "EVENT_SHARE_LINKS_TO_SINA_WEIBO");
    // Two posts but still one request to the Weibo client: the stored token spares the second
    // authorisation.
    EXPECT_EQ(LocalWeibo::sentRequests().size(), 1u);
}

TEST_F(GoodsDetailShareTest, WeiboWithItsAppGetsTheTextAndPictureAndItsAnswerBecomesATip) {
    openShown();
    choose(ShareContentView_iPhone::SinaWeibo);
    ASSERT_EQ(LocalWeibo::sentRequests().size(), 1u);
    const auto request = std::dynamic_pointer_cast<WBSendMessageToWeiboRequest>(LocalWeibo::sentRequests()[0]);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->message()->text(), "Linen shirt\n" + shareLink());
    ASSERT_NE(request->message()->imageObject(), nullptr);
    // The picture must be decodable and not merely present, since nothing of the banner has been
    // cached in this test.
    EXPECT_NE(UIImage::imageWithData(request->message()->imageObject()->imageData()), nullptr);
    EXPECT_EQ(lastEvent(), "EVENT_SHARE_LINKS_TO_SINA_WEIBO");
    // The share stays open after the request has been handed over; only Weibo's answer ends it.
    EXPECT_TRUE(screen->isSharing());
    // The application delegate hands on the Weibo app's answers.
    struct Answer {
        const char* code;
        std::string tip;
    } answers[] = {{"1", localized("ShareSucceed")}, {"0", localized("ShareFailed")}};
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.code);
        // The first pass answers the share begun above. That answer ends the sharing, so the
        // second pass has to start a new share, or its failure would be ignored like any result
        // nobody waits for.
        if (!screen->isSharing()) choose(ShareContentView_iPhone::SinaWeibo);
        NSNotificationCenter::defaultCenter().postNotificationName(
            "sinaRequestDidFinishNotificationName", nullptr, Value::dictionary({{"method", Value("send")}, {"code", Value(answer.code)}}));
        driver.runUntilIdle();
        EXPECT_EQ(tipText(), answer.tip);
        // A failure ends the sharing just as a success does, so the next share is not held up.
        EXPECT_FALSE(screen->isSharing());
    }
}

}  // namespace
