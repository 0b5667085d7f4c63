#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZLabel.h"
#include "app/AppDelegate_iPhone.h"
#include "common/ShareContentView_iPhone.h"
#include "coupons/InviteViewController_iPhone.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/clients/APIResponse.h"
#include "platform/clients/LocalQQ.h"
#include "platform/clients/LocalWeibo.h"
#include "platform/clients/ReturnToApplication.h"
#include "platform/clients/TCAPIRequest.h"
#include "platform/clients/TencentOAuth.h"
#include "platform/clients/WBAuthorizeRequest.h"
#include "platform/clients/WBHttpRequest.h"
#include "platform/clients/WeiboSDK.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Settings.h"
#include "tests/coupons/CouponScreenFixture.h"
#include "tests/coupons/QRCodeReading.h"
#include "tests/core/SavedScreen.h"

namespace {

class InviteTest : public CouponScreenFixture {
protected:
    static constexpr const char* kInvitation = "/v2.1/plumora/invitation";

    // Signs in before the screen is made, as the link's key depends on the user id. The default of
    // 10 is the user whose key the campaign test expects. By the time this returns the screen has
    // been shown and settled, so a caller can check it straight away.
    std::shared_ptr<InviteViewController_iPhone> showInvite(long long userId = 10) {
        signIn(userId, "t0k3n");
        auto screen = pushInNavigation(make<InviteViewController_iPhone>());
        settle();
        return screen;
    }
};

TEST_F(InviteTest, TheLinkCarriesTheEscapedKeyAfterTheRightSeparator) {
    struct Case {
        const char* url;
        long long userId;
        const char* link;
    };
    // The separator follows the address: ? when it has no query, & when a=1 is already there. User
    // 10's key ends in =, which travels as %3D to stay part of the value, while user 123's key
    // needs no escaping. An empty address, or one with a javascript or file scheme, gives an empty
    // link.
    for (const Case& c : std::vector<Case>{
             {"https://invite.example/app", 10, "https://invite.example/app?key=MTBOUDdEUHU%3D"},
             {"https://invite.example/app?a=1", 10, "https://invite.example/app?a=1&key=MTBOUDdEUHU%3D"},
             {"http://invite.example/app", 123, "http://invite.example/app?key=MTIzTlA3RFB1"},
             {"", 10, ""},
             {"javascript:alert(1)", 10, ""},
             {"file:///etc/passwd", 10, ""},
         }) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(InviteViewController_iPhone::invitationLink(c.url, c.userId, "NP7DPu"), c.link);
    }
    // The twelve characters are the bare key, before any escaping; it stands unchanged in the
    // third link of the table.
    EXPECT_EQ(InviteViewController_iPhone::invitationKey(123, "NP7DPu").size(), 12u);
}

TEST_F(InviteTest, TheCampaignShowsItsQRCodeRulesAndSharePanel) {
    answerJSON(kInvitation, R"({"code":200,"share_title":"Come shopping","share_content":"A gift for you",)"
                            R"("url":"https://invite.example/app","content":"Invite three friends and get a coupon."})");
    const auto screen = showInvite();
    ASSERT_FALSE(screen->scrollView()->isHidden());
    EXPECT_EQ(screen->shareTitleString(), "Come shopping");
    EXPECT_EQ(screen->shareDescString(), "A gift for you");
    EXPECT_EQ(screen->shareUrlString(), "https://invite.example/app?key=MTBOUDdEUHU%3D");
    EXPECT_NE(screen->rulesLabel()->text().find("Invite three friends"), std::string::npos);
    // The rules text stretches its label past the minimum, and the button hangs 25 points under
    // the label's bottom edge: a label ending at 400 puts the button at 425. Measuring from the
    // label keeps the check independent of how tall the text turns out.
    EXPECT_GT(screen->rulesLabel()->frame().size.height, InviteViewController_iPhone::kMinimumRulesHeight);
    EXPECT_DOUBLE_EQ(screen->shareButton()->frame().origin.y, CGRectGetMaxY(screen->rulesLabel()->frame()) + 25);

    const std::string path = driver.savePNG("invitation");
    const SavedScreen shot(path);
    ASSERT_TRUE(shot.loaded());
    // A spot ten points from the left and ten below the button, where the bare page shows. The
    // expected channels are 237, 72 and 42 in decimal, and each may be off by 2.
    const Pixel page = shot.at(10, CGRectGetMaxY(SavedScreen::frameOf(screen->shareButton())) + 10);
    EXPECT_NEAR(page.red, 0xED, 2);
    EXPECT_NEAR(page.green, 0x48, 2);
    EXPECT_NEAR(page.blue, 0x2A, 2);
    const auto picture = UIImage::imageWithContentsOfFile(path);
    const CGRect code = SavedScreen::frameOf(screen->qrCodeImageView());
    // Frames are in points, but the saved picture has two pixels to a point, so a code at x 60 is
    // looked for at pixel 120. Reading it back from the screenshot proves that the code as drawn
    // carries the key, and not just the string the screen holds.
    EXPECT_EQ(readQRCode(picture, CGRectMake(code.origin.x * 2, code.origin.y * 2, code.size.width * 2, code.size.height * 2)),
              screen->shareUrlString());

    ASSERT_TRUE(driver.tap(screen->shareButton()));
    driver.pump(1);
    EXPECT_TRUE(driver.find<ShareContentView_iPhone>());
}

// Without the Weibo app: signed in to Weibo first, then the link alone is posted, with no picture
// address, and the session kept.
TEST_F(InviteTest, WeiboWithoutItsAppSignsInThenPostsTheLinkAlone) {
    WeiboSDK::registerApp(Settings::shared().string("weibo_app_key"));
    LocalWeibo::setInstalled(false);
    Settings::shared().set("weibo_open_api_base_url", Value("https://weibo.example"));
    answerJSON(kInvitation, R"({"code":200,"share_title":"Come shopping","url":"https://invite.example/app"})");
    const auto screen = showInvite();
    // The panel serves as the sender argument and isn't added to the window; the screen acts on
    // the index it is given.
    auto panel = make<ShareContentView_iPhone>(&ShareContentView_iPhone::initWithFrame, CGRectMake(0, 0, 320, 568));
    screen->didSelectItemWithIndex(*panel, ShareContentView_iPhone::SinaWeibo);
    ASSERT_EQ(LocalWeibo::sentRequests().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<WBAuthorizeRequest>(LocalWeibo::sentRequests()[0]));
    EXPECT_TRUE(LocalWeibo::httpRequests().empty());

    NSNotificationCenter::defaultCenter().postNotificationName(
        sinaRequestDidFinishNotificationName, nullptr,
        Value::dictionary({{"method", "auth"}, {"code", "1"}, {"user_id", "u77"}, {"access_token", "wb-token"}}));
    driver.pump(0.5);
    const auto posts = LocalWeibo::httpRequests();
    ASSERT_EQ(posts.size(), 1u);
    // The status is the link by itself, although the campaign did supply a title. A parameter that
    // was not set reads as an empty value, which is how the missing picture address shows below.
    EXPECT_EQ(posts[0]->params()["status"].stringValue(), screen->shareUrlString());
    EXPECT_EQ(posts[0]->params()["access_token"].stringValue(), "wb-token");
    EXPECT_FALSE(posts[0]->params()["url"]) << "the invitation has no picture address";
    EXPECT_EQ(defaults()->persistentDomainForName("sina")["open_id"].stringValue(), "u77");
    EXPECT_EQ(tipText(), localized("ShareSucceed"));
    EXPECT_FALSE(screen->isSharing());
}

TEST_F(InviteTest, WithoutATitleRulesOrAWebAddressThePageStillStandsButSharesNothing) {
    // The answer reports success, but its fields are unusable: the title is absent, the address is
    // null and the rules are a list instead of text. A wrong type counts as a missing field, so
    // the title falls back to the localized one and the rules stay empty.
    answerJSON(kInvitation, R"({"code":200,"url":null,"content":["x"]})");
    const auto screen = showInvite();
    ASSERT_FALSE(screen->scrollView()->isHidden());
    EXPECT_EQ(screen->shareTitleString(), localized("InviteForPresents"));
    EXPECT_EQ(screen->shareUrlString(), "");
    EXPECT_FALSE(screen->qrCodeImageView()->image());
    EXPECT_EQ(screen->rulesLabel()->text(), "");
    EXPECT_DOUBLE_EQ(screen->rulesLabel()->frame().size.height, InviteViewController_iPhone::kMinimumRulesHeight);
    // The empty link is caught at the button: the tap brings a tip, and no panel opens.
    ASSERT_TRUE(driver.tap(screen->shareButton()));
    driver.runUntilIdle();
    EXPECT_EQ(tipText(), localized("FetchInviteInfoFailed"));
    EXPECT_FALSE(driver.find<ShareContentView_iPhone>());
}

TEST_F(InviteTest, AFailedCampaignHoldsTouchesTwoSecondsThenLeaves) {
    // The screen must hold and leave alike, whether the server answers with an error code or the
    // connection drops. Only the first gives a message to show, so the tip's words are checked in
    // that pass alone.
    for (bool transport : {false, true}) {
        SCOPED_TRACE(transport);
        if (transport) {
            standIn.on(kInvitation, [](const StandInRequest&) { return Reply::closeConnection(); });
        } else {
            answerJSON(kInvitation, R"({"code":500,"message":"No campaign now"})");
        }
        signInMember();
        // A plain root lies under the invitation, so leaving has a screen to return to and
        // topScreen can show that it happened.
        auto root = make<BaseViewController_iPhone>();
        navigation = make<UINavigationController>(&UINavigationController::initWithRootViewController, root);
        driver.showController(navigation);
        auto screen = make<InviteViewController_iPhone>();
        navigation->pushViewController(screen, false);
        waitForRequests();
        if (!transport) {
            EXPECT_EQ(tipText(), "No campaign now");
        }
        EXPECT_TRUE(ignoringTouches());
        // Two steps close in on the limit: at 1.9 seconds touches are still ignored and the screen
        // is still on top, while 1.9 + 0.2 = 2.1 is past it. The further second leaves time for
        // the return to finish.
        driver.pump(1.9);
        EXPECT_TRUE(ignoringTouches());
        EXPECT_EQ(topScreen(), screen);
        driver.pump(0.2);
        driver.pump(1);
        EXPECT_FALSE(ignoringTouches());
        EXPECT_EQ(topScreen(), root);
        TipsHUD_iPhone::resetForTesting();
    }
    // Freed during the hold: touches still come back.
    answerJSON(kInvitation, R"({"code":500,"message":"No campaign now"})");
    auto root = make<BaseViewController_iPhone>();
    navigation = make<UINavigationController>(&UINavigationController::initWithRootViewController, root);
    driver.showController(navigation);
    {
        // The pop ends the navigation's hold on the screen and the end of the block ends the
        // test's own, so it can be freed while touches are still ignored. If giving them back
        // needed a living screen, the app would stay locked; 2.5 seconds is well past the end of
        // the hold.
        auto screen = make<InviteViewController_iPhone>();
        navigation->pushViewController(screen, false);
        waitForRequests();
        EXPECT_TRUE(ignoringTouches());
        navigation->popViewControllerAnimated(false);
    }
    driver.pump(2.5);
    EXPECT_FALSE(ignoringTouches());
}

}  // namespace

namespace {

class InviteQQTest : public InviteTest {
protected:
    // The base fixture comes first, then QQ is put into a known state: installed, with its API
    // supported. Without the opener, an answer from QQ would not reach TencentOAuth and the
    // sign-in would stay open.
    void SetUp() override {
        InviteTest::SetUp();
        LocalQQ::reset();
        LocalQQ::setInstalled(true);
        LocalQQ::setSupportsApi(true);
        Settings::shared().set("qq_app_id", Value("100200"));
        // QQ comes back to the app through its URL, as the application delegate hands it on.
        ReturnToApplication::setOpener([](const NSURL& url, const std::string&) { TencentOAuth::HandleOpenURL(url); });
    }
    // Undoes SetUp in reverse. The opener is global and would outlive the test, so it goes first,
    // and the base fixture goes last.
    void TearDown() override {
        ReturnToApplication::setOpener(nullptr);
        LocalQQ::reset();
        InviteTest::TearDown();
    }
    // Returns when the driver is idle, which may be before QQ has the share, so tests that expect
    // one wait for it with runUntil. A second call in the same test opens a new screen.
    std::shared_ptr<InviteViewController_iPhone> shareToQQ() {
        answerJSON(kInvitation, R"({"code":200,"share_title":"Come shopping","url":"https://invite.example/app"})");
        const auto screen = showInvite();
        auto panel = make<ShareContentView_iPhone>(&ShareContentView_iPhone::initWithFrame, CGRectMake(0, 0, 320, 568));
        screen->didSelectItemWithIndex(*panel, ShareContentView_iPhone::QQFriends);
        driver.runUntilIdle();
        return screen;
    }
};

TEST_F(InviteQQTest, WithoutAValidSessionQQSignsInFirstThenShares) {
    LocalQQ::setLoginAnswer(QQLoginAnswer::Success);
    LocalQQ::setAccount("qq-token", "qq-open", 3600);
    const auto screen = shareToQQ();
    ASSERT_EQ(LocalQQ::authorizations().size(), 1u);
    ASSERT_TRUE(driver.runUntil([] { return !LocalQQ::shares().empty(); }));
    EXPECT_FALSE(screen->isSharing());
    // A successful sign-in leaves its session in the tencent domain, with the same three keys that
    // the next test writes by hand to skip the sign-in.
    const Value stored = defaults()->persistentDomainForName("tencent");
    EXPECT_EQ(stored["access_token"].stringValue(), "qq-token");
    EXPECT_EQ(stored["open_id"].stringValue(), "qq-open");
    EXPECT_GT(stored["expiration_date"].doubleValue(), 0);
}

TEST_F(InviteQQTest, AStoredValidSessionSharesAtOnceAndARefusedSignInSharesNothing) {
    // An expiry 600 seconds ahead of now makes the stored session valid, so QQ isn't asked to sign
    // in. It is written as text holding the seconds since 1970.
    defaults()->setPersistentDomain(
        Value::dictionary({{"access_token", Value("kept")}, {"open_id", Value("o")},
                           {"expiration_date", Value(NSString::stringWithFormat("%f", NSDate::date().timeIntervalSince1970 + 600))}}),
        "tencent");
    const auto screen = shareToQQ();
    EXPECT_TRUE(LocalQQ::authorizations().empty());
    EXPECT_TRUE(driver.runUntil([] { return !LocalQQ::shares().empty(); }));

    // The second half starts from an empty record, so the share above can't be mistaken for a new
    // one, and the app and its API are switched on again as in SetUp. The stored session has to go
    // too, or the screen would share at once and the cancelled sign-in would not come up.
    LocalQQ::reset();
    LocalQQ::setInstalled(true);
    LocalQQ::setSupportsApi(true);
    LocalQQ::setLoginAnswer(QQLoginAnswer::Cancel);
    defaults()->removePersistentDomainForName("tencent");
    const auto again = shareToQQ();
    EXPECT_EQ(LocalQQ::authorizations().size(), 1u);
    // A share that slipped through could arrive late, so a second passes before the list is
    // checked.
    driver.pump(1);
    EXPECT_TRUE(LocalQQ::shares().empty());
}

TEST_F(InviteQQTest, QQsAnswerToAnOpenInterfaceRequestTellsHowTheShareWent) {
    LocalQQ::setAccount("qq-token", "qq-open", 3600);
    const auto screen = shareToQQ();
    ASSERT_TRUE(driver.runUntil([] { return !LocalQQ::shares().empty(); }));
    // The requests below go out through this session, so the test stops here unless the first
    // share has left it signed in.
    ASSERT_TRUE(screen->tencentAuth() && screen->tencentAuth()->isSessionValid());
    struct Case {
        int retCode;
        int detailRetCode;
        long long seq;
        const char* tip;
    };
    // Both codes at 0 mean success, with sequence number 1 as well as 1003. Once either code is
    // nonzero, the sequence number picks the tip: 1003 gives "Already shared", even for 0 and 7
    // where just the detail code reports trouble, while 1 and 1002 give "Sharing failed".
    for (const Case& c : std::vector<Case>{
             {0, 0, 1003, "Shared"},
             {0, 0, 1, "Shared"},
             {1, 0, 1003, "Already shared"},
             {0, 7, 1003, "Already shared"},
             {1, 0, 1, "Sharing failed"},
             {0, 100030, 1002, "Sharing failed"},
         }) {
        SCOPED_TRACE(c.seq);
        // Wiped for each case, since neighbouring cases expect the same words and an old tip could
        // pass for a new one. It also lets the check right after sending expect an empty tip.
        TipsHUD_iPhone::resetForTesting();
        LocalQQ::setApiAnswer({c.retCode, c.detailRetCode, "", Value()});
        const auto request = TCAPIRequest::requestWithURL("https://openmobile.qq.com/api/share/add_share", Value::dictionary(), c.seq);
        // The delegate is passed as a weak pointer, so the request doesn't keep the screen alive;
        // the test's own pointer does until the answer is in.
        ASSERT_TRUE(screen->tencentAuth()->sendAPIRequest(request, std::weak_ptr<TCAPIRequestDelegate>(screen)));
        // The answer never arrives while the request is being sent.
        EXPECT_EQ(tipText(), "");
        driver.runUntilIdle();
        EXPECT_EQ(tipText(), c.tip);
    }
}

}  // namespace
