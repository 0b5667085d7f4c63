#include "account/AccountViewController_iPhone.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "KZLibraries/KZButton.h"
#include "account/ProfileViewController_iPhone.h"
#include "account/SessionRecord.h"
#include "common/WebViewController_iPhone.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UINavigationController.h"
#include "tests/account/SignInFixture.h"
#include "tests/core/SavedScreen.h"

namespace {

// Two tests skip openTab and build the tab as the first screen of a stack, because a pushed tab
// has a back button and a root one has not.
class AccountTabTest : public SignInFixture {
protected:
    void SetUp() override {
        SignInFixture::SetUp();
        // These names all resolve to one placeholder type. A test can therefore tell that a
        // destination was opened, but not which of the eight it was.
        for (const char* name : {"OrdersViewController_iPhone", "MyCouponListViewController_iPhone",
                                 "VipCardsViewController_iPhone", "FavoritesViewController_iPhone",
                                 "InviteViewController_iPhone", "SettingsViewController_iPhone",
                                 "ProfileViewController_iPhone", "MessageListViewController_iPhone"})
            Class::registerClass<LinkTarget<"AccountDestination">>(name);
        // The nickname is left out and full_name comes without an idno, so the defaults exercise
        // the fallback name and the rule that half an identity is not stored.
        answer("member/fetch/profile", R"({"code":200,"member":{"member_id":4711},"profile":{"headimgurl":""},
            "identity":{"full_name":"Ann Lee"},"address":{},"enable_app_push":1})");
        answer("message_count_v2", R"({"code":200,"num":12})");
        // The counts cover the badge's cases: nothing waiting, one digit, the first two-digit
        // number and a three-digit one.
        answer("order/status_stat", R"({"code":200,"stat":{"1":0,"2":7,"3":10,"4":250}})");
        // A negative number, a plain number and a number sent as text: the coupon buttons must
        // show 0, 5 and 2 for them.
        answer("coupon/my_coupon_count", R"({"code":200,"offline":-3,"shanghu":5,"online":"2"})");
    }

    // Pushes a new tab above the home stack's root, so the stack holds two controllers afterwards.
    // Whatever the tab should find on its first appearance has to be in place before this call.
    std::shared_ptr<AccountViewController_iPhone> openTab() {
        tab = make<AccountViewController_iPhone>();
        homeStack()->pushViewController(tab, false);
        settle();
        return tab;
    }
    // Pops whatever lies above the tab, however many screens that is, so a table of cases can
    // start each round from the same stack.
    void backToTab() {
        homeStack()->popToViewController(tab, false);
        settle();
    }
    // Writes the session record directly instead of going through the login screen. It posts no
    // login notification itself, unlike memberSignsIn further down, so the tests call it before
    // the tab is opened.
    void signIn() {
        SessionRecord::writeLoginReply(Value::JSONObjectWithData(loginReply("S-11")), 1);
        SessionRecord::bindStore("S-11");
    }
    // Folds visibility and text into one string, so a table can expect "hidden" whatever text the
    // label still holds.
    static std::string badgeText(const std::shared_ptr<UILabel>& badge) {
        return badge->isHidden() ? "hidden" : badge->text();
    }

    // The tab under test. backToTab pops to this very object, and openTab replaces it with a new
    // one.
    std::shared_ptr<AccountViewController_iPhone> tab;
};

TEST_F(AccountTabTest, SignedOutEveryMemberActionAsksForTheLoginFirst) {
    openTab();
    ASSERT_TRUE(tab->backButton()->superview()) << "pushed, the tab offers a way back";
    EXPECT_FALSE(tab->loginButton()->isHidden());
    EXPECT_TRUE(tab->mailingAddressButton()->isHidden());
    EXPECT_TRUE(standIn.requestsTo("member/fetch/profile").empty());
    for (const auto& button : tab->couponButtons()) EXPECT_EQ(title(button), "0");
    driver.savePNG("account_tab_signed_out");

    // The avatar sits centred, 72 square, 55 above the middle of the header.
    const CGRect avatar = tab->avatarButton()->frame();
    // On a 320-point screen a 72-point square is centred at (320 - 72) / 2 = 124.
    EXPECT_DOUBLE_EQ(avatar.origin.x, 124);
    EXPECT_DOUBLE_EQ(avatar.size.width, 72);
    EXPECT_DOUBLE_EQ(avatar.origin.y, tab->tableView()->tableHeaderView()->bounds().size.height / 2 - 55);
    // "Log in/Sign up" is wider than the button's usual 80 points: the button grows around the centre.
    const auto& login = *tab->loginButton();
    EXPECT_EQ(title(tab->loginButton()), localized("Login") + "/" + localized("SignIn"));
    EXPECT_GE(login.frame().size.width, 80);
    // Measured against a width of 10000 the text fits without wrapping or cutting, so a label at
    // least that wide shows its whole title.
    EXPECT_GE(login.titleLabel()->frame().size.width, login.titleLabel()->sizeThatFits(CGSizeMake(1e4, 28)).width);
    EXPECT_DOUBLE_EQ(CGRectGetMidX(login.frame()), 160);
    EXPECT_DOUBLE_EQ(login.frame().origin.y, CGRectGetMaxY(avatar) + 10);

    struct Case {
        const char* what;
        std::function<void()> act;
    };
    // Takes the row first and the section second, and returns an action instead of selecting at
    // once. The tab is looked up when the action runs.
    const auto row = [this](NSInteger r, NSInteger s) {
        return [this, r, s] { tab->didSelectRowAtIndexPath(*tab->tableView(), NSIndexPath::indexPathForRow(r, s)); };
    };
    // The message button is tapped through the driver, which also proves that it can be hit and is
    // wired up. The other entries call the tab's handlers directly.
    const std::vector<Case> cases = {
        {"avatar", [this] { tab->avatarButtonAction(*tab->avatarButton()); }},
        {"order button", [this] { tab->orderButtonAction(*tab->orderButtons()[1]); }},
        {"coupon button", [this] { tab->couponButtonAction(*tab->couponButtons()[0]); }},
        {"message button", [this] { EXPECT_TRUE(driver.tap(tab->messageButton())); }},
        {"orders row", row(0, 0)},
        {"coupon row", row(0, 1)},
        {"cards row", row(0, 2)},
        {"favourites row", row(2, 2)},
        {"invitation row", row(3, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        settle();
        EXPECT_TRUE(topAs<LoginViewController_iPhone>()) << "top is " << Class::registeredNameOfType(typeid(*top()));
        // Root, tab and login make three. A fourth controller would mean that the destination was
        // pushed as well, or the login twice.
        EXPECT_EQ(homeStack()->viewControllers().size(), 3u) << "only the login screen was pushed";
        backToTab();
    }

    // The second pair of brackets runs the action that row has just built. Rows 1 and 4 of this
    // section are the exceptions to the login rule, while rows 0, 2 and 3 are in the table above.
    row(1, 2)();
    settle();
    ASSERT_TRUE(topAs<WebViewController_iPhone>()) << "customer service needs no login";
    EXPECT_EQ(topAs<WebViewController_iPhone>()->linkUrl(), standIn.baseURL() + "/v2.1/plumora/customer_service");
    backToTab();
    row(4, 2)();
    settle();
    EXPECT_TRUE(topAs<LinkTarget<"AccountDestination">>()) << "settings need no login";
}

TEST_F(AccountTabTest, SignedInShowsTheProfileAndTheCounts) {
    signIn();
    openTab();
    // The profile and the three counts come in separate replies in no fixed order, so all four
    // conditions must hold before any label is read.
    ASSERT_TRUE(waitUntil([&] { return !tab->profileData().isNil() && !tab->needRefreshCoupons() &&
                                       !tab->needRefreshOrders() && !tab->needRefreshMessages(); }));
    EXPECT_EQ(tab->nickNameLabel()->text(), localized("XiaoPimbo"));
    // The fallback name is written into the dictionary too, not just the label, so a screen that
    // is handed the dictionary shows the same name.
    EXPECT_EQ(tab->profileData()["nickname"].stringValue(), localized("XiaoPimbo"));
    EXPECT_TRUE(tab->loginButton()->isHidden());
    EXPECT_FALSE(tab->mailingAddressButton()->isHidden());
    EXPECT_EQ(tab->enableAppPush(), 1);
    EXPECT_TRUE(defaults()->objectForKey("user_id_card_name_4711").isNil()) << "a name without its number is not kept";

    // Tags 1 to 4 match the keys of the stat reply: 0 hides the badge, 7 is shown as it is, and 10
    // and 250 both become dots, so the limit lies between one digit and two.
    const std::vector<std::pair<NSInteger, std::string>> badges = {{1, "hidden"}, {2, "7"}, {3, "···"}, {4, "···"}};
    for (const auto& [tag, text] : badges) EXPECT_EQ(badgeText(tab->badgeOfOrderButton(tag)), text) << tag;
    // The reply said -3; a count below zero is shown as 0.
    EXPECT_EQ(title(tab->couponButtons()[0]), "0");
    EXPECT_EQ(title(tab->couponButtons()[1]), "5");
    EXPECT_EQ(title(tab->couponButtons()[2]), "2");
    EXPECT_FALSE(tab->messageCountContainer()->isHidden());
    // Twelve unread messages follow the same two-digit rule. The dots use a 6-point font, whereas
    // the single digit further down uses 8 points.
    EXPECT_EQ(tab->messageCountLabel()->text(), "···");
    EXPECT_DOUBLE_EQ(tab->messageCountLabel()->font()->pointSize(), 6);
    driver.savePNG("account_tab_signed_in");

    // A change flagged while away shows on return; unflagged counts are not asked again.
    answer("message_count_v2", R"({"code":200,"num":3})");
    // Counted before leaving, so that any further order request made on return shows up as a
    // difference.
    const size_t orderAsks = standIn.requestsTo("order/status_stat").size();
    NSNotificationCenter::defaultCenter().postNotificationName("userMessagesDidChangeNotificationName");
    // With a member signed in the avatar leads to the profile destination rather than the login.
    // Going there and back gives the tab a second appearance, which is when the flagged count is
    // fetched.
    tab->avatarButtonAction(*tab->avatarButton());
    settle();
    ASSERT_TRUE(topAs<LinkTarget<"AccountDestination">>());
    backToTab();
    ASSERT_TRUE(waitUntil([&] { return tab->messageCountLabel()->text() == "3"; }));
    EXPECT_DOUBLE_EQ(tab->messageCountLabel()->font()->pointSize(), 8);
    EXPECT_EQ(standIn.requestsTo("order/status_stat").size(), orderAsks);
}

TEST_F(AccountTabTest, AsARootScreenThereIsNoBackButtonTheButtonsSitInQuartersAndTheHeaderStretches) {
    tab = make<AccountViewController_iPhone>();
    driver.showController(make<UINavigationController>(&UINavigationController::initWithRootViewController,
                                                       std::static_pointer_cast<UIViewController>(tab)));
    settle();
    EXPECT_FALSE(tab->backButton()->superview()) << "the tab bar's own instance has nowhere to go back to";
    EXPECT_TRUE(tab->messageButton()->superview());

    // Four quarters of a 320-point screen are 80 points wide, with centres at 40, 120, 200 and
    // 280. The three coupon buttons share the first three centres.
    const double orderCentres[] = {40, 120, 200, 280};
    for (size_t i = 0; i < tab->orderButtons().size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_LT(i, std::size(orderCentres));
        EXPECT_DOUBLE_EQ(CGRectGetMidX(SavedScreen::frameOf(tab->orderButtons()[i])), orderCentres[i]);
        if (i < tab->couponButtons().size()) {
            EXPECT_DOUBLE_EQ(CGRectGetMidX(SavedScreen::frameOf(tab->couponButtons()[i])), orderCentres[i]);
        }
    }
    EXPECT_EQ(tab->couponButtons().size(), 3u);

    // Pulled down, the picture grows upwards and the buttons stay; scrolled up, the buttons go with it.
    const double headerHeight = tab->tableView()->tableHeaderView()->bounds().size.height;
    struct Case {
        double offset;
        double pictureTop;
        double buttonShift;
    };
    // The last case returns to offset 0 to show that neither the stretch nor the shift is left
    // behind.
    for (const Case& c : {Case{-50, -50, 0}, Case{30, 0, -30}, Case{0, 0, 0}}) {
        SCOPED_TRACE(c.offset);
        tab->tableView()->setContentOffset(CGPointMake(0, c.offset));
        const CGRect picture = tab->avatarBgView()->frame();
        EXPECT_DOUBLE_EQ(picture.origin.y, c.pictureTop);
        // The bottom edge stays on the header's: at offset -50 the top is -50 and the height grows
        // by 50, while at offset 30 the picture keeps its normal size.
        EXPECT_DOUBLE_EQ(picture.size.height, headerHeight - c.pictureTop);
        EXPECT_DOUBLE_EQ(tab->messageButton()->transform().ty, c.buttonShift);
        EXPECT_DOUBLE_EQ(tab->backButton()->transform().ty, c.buttonShift);
    }
}

TEST_F(AccountTabTest, TheAvatarShowsTheMembersPictureAndAFailedOneKeepsThePlaceholder) {
    // A dark blue picture against the light grey placeholder: the avatar's middle tells which one shows.
    std::ifstream file("resources/images/sign_bg-568@2x.png", std::ios::binary);
    const std::string picture((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The path is relative, so a run from another working directory ends here instead of comparing
    // an empty picture later.
    ASSERT_FALSE(picture.empty());
    // Held until the test has seen the placeholder.
    standIn.on("/pictures/member.png", [&](const StandInRequest&) { return Reply::bytes(picture, "image/png").delayedOnClock(5); });
    standIn.on("/pictures/gone.png", [](const StandInRequest&) { return Reply::status(404).delayedOnClock(5); });

    struct Case {
        const char* path;
        bool loads;
    };
    for (const Case& c : {Case{"/pictures/gone.png", false}, Case{"/pictures/member.png", true}}) {
        SCOPED_TRACE(c.path);
        // Forgets the requests of the round before, so the wait below is met by this round's
        // picture request.
        standIn.clearRequests();
        answer("member/fetch/profile", std::string(R"({"code":200,"profile":{"headimgurl":")") + standIn.baseURL() +
                                           c.path + R"("}})");
        signIn();
        openTab();
        ASSERT_TRUE(waitForRequests(c.path));
        // With the picture's reply still held back, the image read next must be the placeholder.
        ASSERT_TRUE(driver.runUntil([&] { return standIn.heldReplies() == 1; }));
        const auto placeholder = tab->avatarButton()->imageForState(UIControlStateNormal);
        // Moves the clock by the full delay of the picture's reply, which releases it.
        driver.pump(5);
        ASSERT_TRUE(driver.runUntilQuiet());
        settle();
        // Compares image objects, not pixels: a different object means the picture was set, the
        // same one that the placeholder stayed.
        EXPECT_EQ(tab->avatarButton()->imageForState(UIControlStateNormal) != placeholder, c.loads);
        ASSERT_TRUE(tab->avatarButton()->imageForState(UIControlStateNormal));
        SavedScreen shot(driver.savePNG(std::string("account_tab_avatar_") + (c.loads ? "loaded" : "failed")));
        ASSERT_TRUE(shot.loaded());
        const CGRect avatar = SavedScreen::frameOf(tab->avatarButton());
        // Red tells dark blue from light grey. The limits of 100 and 150 leave a band between them
        // in which neither outcome passes.
        const Pixel middle = shot.at(CGRectGetMidX(avatar), CGRectGetMidY(avatar) - 20);
        if (c.loads) EXPECT_LT(middle.red, 100);
        else EXPECT_GT(middle.red, 150);
        homeStack()->popViewControllerAnimated(false);
        settle();
    }
}

TEST_F(AccountTabTest, BackFromTheProfileReloadsItOnlyAfterASave) {
    // Takes the place of the placeholder that SetUp registered under this name, so the avatar now
    // opens the real profile screen.
    Class::registerClass<ProfileViewController_iPhone>("ProfileViewController_iPhone");
    answer("member/modify/profile", R"({"code":200})");
    signIn();
    openTab();
    ASSERT_TRUE(waitUntil([&] { return !tab->profileData().isNil(); }));
    struct Case {
        const char* what;
        bool save;
        size_t fetches;
    };
    // The running total of profile requests. It is taken again at the end of each round, so a
    // round is judged by its own requests alone.
    size_t fetches = standIn.requestsTo("member/fetch/profile").size();
    for (const Case& c : {Case{"only viewed", false, 0}, Case{"gender saved", true, 1}}) {
        SCOPED_TRACE(c.what);
        tab->avatarButtonAction(*tab->avatarButton());
        settle();
        const auto profile = topAs<ProfileViewController_iPhone>();
        ASSERT_TRUE(profile);
        EXPECT_EQ(profile->profileData()["nickname"].stringValue(), localized("XiaoPimbo")) << "the tab's own dictionary";
        if (c.save) {
            // The third argument is the gender, which the tab's dictionary must show as 2 without
            // a new fetch, because both screens hold the same dictionary.
            profile->saveProfile("", nullptr, 2);
            // The screen has to be marked before going back, since the tab decides on return
            // whether to reload.
            ASSERT_TRUE(waitUntil([&] { return profile->isNeedRefresh(); }));
            EXPECT_EQ(tab->profileData()["gender"].integerValue(), 2) << "the saved gender shows in the tab's dictionary";
        }
        profile->backButtonAction(nullptr);
        settle();
        EXPECT_EQ(top(), tab);
        driver.runUntilQuiet();
        // A save asks again (the appearance that follows the refresh may ask a second time).
        if (c.fetches == 0) EXPECT_EQ(standIn.requestsTo("member/fetch/profile").size(), fetches);
        else EXPECT_GE(standIn.requestsTo("member/fetch/profile").size(), fetches + c.fetches);
        fetches = standIn.requestsTo("member/fetch/profile").size();
        // A reload may leave the tab without a profile for a while, and the next round needs one
        // to hand over.
        ASSERT_TRUE(waitUntil([&] { return !tab->profileData().isNil(); }));
    }
}

TEST_F(AccountTabTest, IdentityWithBothValuesIsKeptForTheMember) {
    answer("member/fetch/profile", R"({"code":200,"profile":{"nickname":"Ann"},"identity":{"full_name":"Ann Lee","idno":"11010519491231002X"}})");
    // Text where a dictionary is expected must count as no orders, so all four badges stay hidden.
    answer("order/status_stat", R"({"code":200,"stat":"none"})");
    signIn();
    openTab();
    ASSERT_TRUE(waitUntil([&] { return !tab->profileData().isNil() && !tab->needRefreshOrders(); }));
    EXPECT_EQ(tab->nickNameLabel()->text(), "Ann");
    // The member's number is part of the key, which keeps the identities of several members on one
    // device apart.
    EXPECT_EQ(defaults()->objectForKey("user_id_card_name_4711").stringValue(), "Ann Lee");
    EXPECT_EQ(defaults()->objectForKey("user_id_card_no_4711").stringValue(), "11010519491231002X");
    EXPECT_EQ(tab->enableAppPush(), 0) << "a reply without the push setting reads as 0";
    for (NSInteger tag = 1; tag <= 4; ++tag) EXPECT_TRUE(tab->badgeOfOrderButton(tag)->isHidden());
}

// The tab of the tab bar asks for member 4711's profile and counts, and the service is slow to answer
// him; what happens meanwhile decides whose tab his answers land on.
TEST_F(AccountTabTest, RepliesAreShownAndKeptOnlyForTheMemberWhoAsked) {
    constexpr double kSlowAnswer = 30;
    // Each member has a profile and counts of his own; 4711's answers wait on the clock.
    const auto byMember = [&](const std::string& path, const std::string& first, const std::string& other) {
        // Captures copies because the handler outlives this call, while the strings passed in are
        // temporaries that end with it.
        standIn.on(path, [=](const StandInRequest& r) {
            // The header names the member who asked. Everyone else is answered at once, so a new
            // member's replies overtake those still held for 4711.
            if (r.header("x-http-member") == "4711") return Reply::json(first).delayedOnClock(kSlowAnswer);
            return Reply::json(other);
        });
    };
    // The cart count of 9 appears in this reply alone, so finding it later proves that the reply
    // was applied.
    byMember("member/fetch/profile",
             R"({"code":200,"cart_num_mall":9,"profile":{"nickname":"Ann","headimgurl":""},
                 "identity":{"full_name":"Ann Lee","idno":"11010519491231002X"},"address":{"address":"Elm Road 1"}})",
             R"({"code":200,"profile":{"nickname":"Bo","headimgurl":""}})");
    byMember("message_count_v2", R"({"code":200,"num":5})", R"({"code":200,"num":0})");
    byMember("order/status_stat", R"({"code":200,"stat":{"1":3,"2":0,"3":0,"4":0}})",
             R"({"code":200,"stat":{"1":0,"2":0,"3":0,"4":1}})");
    byMember("coupon/my_coupon_count", R"({"code":200,"offline":7,"shanghu":0,"online":0})",
             R"({"code":200,"offline":1,"shanghu":0,"online":0})");

    // Unlike signIn, this takes any member number and posts the login notification, because here
    // the tab is already on screen and must learn of the change.
    const auto memberSignsIn = [](long long member) {
        SessionRecord::writeLoginReply(
            Value::dictionary({{"token", Value("T-" + std::to_string(member))},
                               {"member", Value::dictionary({{"member_id", Value(member)}, {"store_code", Value("S-11")}})}}),
            1);
        NSNotificationCenter::defaultCenter().postNotificationName(applicationLoginStateDidChangeNotificationName);
    };
    const auto nickname = [this] { return tab->nickNameLabel()->isHidden() ? "hidden" : tab->nickNameLabel()->text(); };

    struct Case {
        const char* what;
        std::function<void()> meanwhile;
        std::string nickname;
        std::string address;          // of the dictionary the profile screen is handed
        std::string waitingForPayment;
        std::string storeCoupons;
        bool unreadShown;
        std::string keptName;          // the ID card kept for 4711
        std::string keptNumber;
    };
    // In the first case every late answer lands. In the second the tab must stay empty, and in the
    // third it must keep Bo's values although 4711's answers arrive after them.
    const std::vector<Case> cases = {
        {"still signed in", [] {}, "Ann", "Elm Road 1", "3", "7", true, "Ann Lee", "11010519491231002X"},
        {"signed out since", [this] { delegate->logout(); }, "hidden", "", "hidden", "0", false, "", ""},
        {"another member signed in since",
         [&] {
             delegate->logout();
             // Lets the tab go through its signed-out state before the next member arrives.
             settle();
             memberSignsIn(4712);
         },
         "Bo", "", "hidden", "1", false, "", ""},
    };
    // The tab as the first screen of the tab bar's own "my" tab, where a logout leaves it in place.
    ASSERT_EQ(shell->viewControllers().size(), 4u);
    const auto stack = std::dynamic_pointer_cast<UINavigationController>(shell->viewControllers()[3]);
    ASSERT_TRUE(stack);
    tab = make<AccountViewController_iPhone>();
    stack->setViewControllers({tab}, false);
    shell->setSelectedIndex(3);
    settle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round starts signed out and without stored identities, so a value found at the end
        // was written in this round. The keys ending in 0 would reveal an identity kept under no
        // real member.
        delegate->logout();
        for (const char* key : {"user_id_card_name_4711", "user_id_card_no_4711", "user_id_card_name_4712",
                                "user_id_card_no_4712", "user_id_card_name_0", "user_id_card_no_0"})
            defaults()->removeObjectForKey(key);
        settle();
        memberSignsIn(4711);
        // Profile, messages, orders and coupons make four. All must be under way before the
        // session changes, or the case would not test late answers.
        ASSERT_TRUE(waitUntil([&] { return standIn.heldReplies() == 4; })) << "4711's answers are on their way";

        c.meanwhile();
        // The order matters: first the immediate replies to the current session settle, then the
        // clock releases 4711's, which makes his the last to arrive.
        ASSERT_TRUE(driver.runUntilQuiet());
        driver.pump(kSlowAnswer);
        ASSERT_TRUE(driver.runUntilQuiet());
        ASSERT_EQ(standIn.heldReplies(), 0u) << "every answer to 4711 has come";
        settle();

        EXPECT_EQ(nickname(), c.nickname);
        EXPECT_EQ(tab->addressData()["address"].stringValue(), c.address);
        EXPECT_EQ(badgeText(tab->badgeOfOrderButton(1)), c.waitingForPayment);
        EXPECT_EQ(title(tab->couponButtons()[0]), c.storeCoupons);
        EXPECT_EQ(!tab->messageCountContainer()->isHidden(), c.unreadShown);
        // A key that was never written reads as empty text, which is what the second and third
        // cases expect.
        EXPECT_EQ(defaults()->objectForKey("user_id_card_name_4711").stringValue(), c.keptName);
        EXPECT_EQ(defaults()->objectForKey("user_id_card_no_4711").stringValue(), c.keptNumber);
        for (const char* key : {"user_id_card_name_4712", "user_id_card_no_4712", "user_id_card_name_0", "user_id_card_no_0"})
            EXPECT_TRUE(defaults()->objectForKey(key).isNil()) << key << " holds another member's identity";
        const bool cartOf4711 = delegate->cartNumInfo()["cart_num_mall"].integerValue() == 9;
        // The kept name is "Ann Lee" in the first case alone, so it doubles here as the sign that
        // 4711's answers were accepted.
        EXPECT_EQ(cartOf4711, c.keptName == "Ann Lee") << "the cart count of 4711 goes with his answer";
        if (c.nickname == "Bo") driver.savePNG("account_tab_after_a_late_answer_for_the_member_before");
    }
}

}  // namespace
