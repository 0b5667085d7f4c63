#include "account/SettingsViewController_iPhone.h"

#include <filesystem>
#include <memory>
#include <string>

#include "account/SessionRecord.h"
#include "common/AlertView_iPhone.h"
#include "common/WebViewController_iPhone.h"
#include "goods/ProvinceListCache.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "tests/account/SignInFixture.h"

namespace {

// Keeps the reported values in order, so a test can check both what was reported and that a
// refused change added nothing.
struct PushListener : SettingsViewController_iPhoneDelegate {
    void settingsViewControllerPushSwitchDidChange(int64_t enableAppPush) override { told.push_back(enableAppPush); }
    std::vector<int64_t> told;
};

class SettingsTest : public SignInFixture {
protected:
    // Writes the session straight into the "user" domain, with no login screen or request
    // involved. The id 4711 comes back as member_id in the push request.
    void signIn() {
        defaults()->setPersistentDomain(
            Value::dictionary({{"user_id", Value("4711")}, {"access_token", Value("T")}, {"login_type", Value(1)}}), "user");
    }
    std::shared_ptr<SettingsViewController_iPhone> open(int64_t enableAppPush) {
        screen = make<SettingsViewController_iPhone>();
        // Set before the push, so the screen comes up with this value already in place.
        screen->setEnableAppPush(enableAppPush);
        screen->setDelegate(listener);
        homeStack()->pushViewController(screen, false);
        settle();
        return screen;
    }
    // Asks the controller for the cell anew on each call, so the row reflects the clock at that
    // moment and not an earlier one.
    std::shared_ptr<UITableViewCell> versionRow() {
        return screen->cellForRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(0, 0));
    }
    void flipSwitch() {
        screen->pushSwitch()->setOn(!screen->pushSwitch()->isOn());
        // In UIKit setOn() changes the state without sending an event, so the value change has to
        // be sent by hand for the screen to react.
        screen->pushSwitch()->sendActionsForControlEvents(UIControlEventValueChanged);
    }

    // Presses the button with this title. The search stays inside the alert, so the same words
    // elsewhere on the screen can't be hit. Returns false when no alert is up or the tap fails.
    bool pressAlert(const std::string& title) {
        driver.pump(0.5);   // the alert's entrance holds touches
        const auto alert = driver.find<AlertView_iPhone>();
        if (!alert || !driver.tap(ViewQuery::text(title).within(std::static_pointer_cast<UIView>(alert)))) return false;
        driver.pump(0.5);
        return true;
    }

    std::shared_ptr<PushListener> listener = std::make_shared<PushListener>();
    std::shared_ptr<SettingsViewController_iPhone> screen;
};

TEST_F(SettingsTest, SignedOutThereIsNoLogoutAndThePushSwitchAsksForTheLogin) {
    open(1);
    EXPECT_TRUE(screen->logoutButton()->isHidden());
    EXPECT_TRUE(screen->pushSwitch()->isOn());
    // Moves the switch to off without telling the screen. flipSwitch() then turns it on and does
    // tell it, so finding it off at the end shows that the screen turned it back.
    screen->pushSwitch()->setOn(false);
    flipSwitch();
    settle();
    EXPECT_TRUE(topAs<LoginViewController_iPhone>());
    EXPECT_FALSE(screen->pushSwitch()->isOn());
    // Lets pending work finish first, so that a request sent late would still be counted.
    driver.runUntilQuiet();
    EXPECT_TRUE(standIn.requestsTo("member/modify/push").empty());
}

// Goes from off to on with an accepted request, then from on to off with a refused one. The
// refusal must leave three things as they were after the first: the switch on, the value 1 and a
// single report to the listener.
TEST_F(SettingsTest, ThePushSwitchSendsItsValueAndFlipsBackOnARefusal) {
    signIn();
    answer("member/modify/push", R"({"code":200,"message":"Saved"})");
    open(0);
    EXPECT_FALSE(screen->logoutButton()->isHidden());
    EXPECT_FALSE(screen->pushSwitch()->isOn()) << "a missing setting reads as off";
    driver.savePNG("account_settings");

    flipSwitch();
    ASSERT_TRUE(waitUntil([&] { return listener->told.size() == 1; }));
    EXPECT_EQ(standIn.requestsTo("member/modify/push").at(0).parameterText,
              "member_id=4711&enable_app_push=1&platform=1&openid=");
    EXPECT_EQ(listener->told[0], 1);
    EXPECT_EQ(screen->enableAppPush(), 1);

    answer("member/modify/push", R"({"code":500,"message":"Try later"})");
    flipSwitch();
    ASSERT_TRUE(waitUntil([] { return tipText() == "Try later"; }));
    EXPECT_TRUE(screen->pushSwitch()->isOn()) << "flipped back on";
    EXPECT_EQ(screen->enableAppPush(), 1);
    EXPECT_EQ(listener->told.size(), 1u);
}

TEST_F(SettingsTest, TheVersionRowIsPlainUntilTheLaunchWindowEnds) {
    clock = ManualClock::installNew(1462838400);   // 2016-05-10
    open(2);
    auto row = versionRow();
    EXPECT_EQ(row->textLabel()->text(), localized("CurrentVersion"));
    EXPECT_FALSE(row->accessoryView());
    EXPECT_EQ(row->selectionStyle(), UITableViewCellSelectionStyle::None);

    // The row is fetched again after the clock moves. The plain and the update form are pinned at
    // one date each, so the window has to end between them.
    clock = ManualClock::installNew(1481500800);   // 2016-12-12
    row = versionRow();
    EXPECT_EQ(row->textLabel()->text(), localized("VersionUpdate"));
    EXPECT_TRUE(row->accessoryView());
}

TEST_F(SettingsTest, LogoutOfflineStillSignsOut) {
    signIn();
    // The connection drops without a reply, so the local sign-out can't depend on the service's
    // answer.
    standIn.on("member/logout", [](const StandInRequest&) { return Reply::closeConnection(); });
    open(1);
    ASSERT_TRUE(driver.tap(screen->logoutButton()));
    settle();
    ASSERT_TRUE(pressAlert(localized("Confirm")));
    settle();
    EXPECT_FALSE(SessionRecord::isSignedIn());
    EXPECT_EQ(homeStack()->viewControllers().size(), 1u) << "the tab is back at its first screen";
    // The request must still go out, though the session is already gone locally.
    ASSERT_TRUE(waitForRequests("member/logout"));
}

// The logout's answer, held until after the logout, clears the cart counts left behind, but not those
// of a member who has signed in since.
TEST_F(SettingsTest, TheLogoutAnswerClearsTheCartCountsOnlyWhileNobodyIsSignedIn) {
    struct Case {
        const char* what;
        StandInReply answer;
        bool memberSignsIn;
        bool countsKept;
    };
    const Case cases[] = {
        {"answered, nobody signed in", Reply::json(R"({"code":200})"), false, false},
        {"failed, nobody signed in", Reply::status(500), false, false},
        {"answered, another member signed in", Reply::json(R"({"code":200})"), true, true},
        {"failed, another member signed in", Reply::status(500), true, true},
    };
    const Value counts = Value::dictionary({{"cart_num_mall", Value(2)}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the whole "user" domain, so member 4712, left by the third case, is gone before
        // the fourth begins.
        signIn();
        // The reply is held for five seconds of the manual clock, which leaves time to change the
        // session and the counts before it arrives.
        standIn.on("member/logout", [answer = c.answer](const StandInRequest&) { return answer.delayedOnClock(5); });
        open(1);
        ASSERT_TRUE(driver.tap(screen->logoutButton()));
        settle();
        ASSERT_TRUE(pressAlert(localized("Confirm")));
        ASSERT_TRUE(waitUntil([&] { return standIn.heldReplies() == 1; }));
        ASSERT_FALSE(SessionRecord::isSignedIn());
        if (c.memberSignsIn) {
            defaults()->setPersistentDomain(Value::dictionary({{"user_id", Value("4712")}, {"access_token", Value("T2")}}), "user");
        }
        // Set after the logout in all four cases, so if the counts vanish later, it is the answer
        // that cleared them.
        delegate->setCartNumInfo(counts);

        driver.pump(5);
        ASSERT_TRUE(driver.runUntilQuiet());
        // Shows that the reply was really released. Otherwise the cases that keep the counts would
        // pass simply because nothing had arrived.
        ASSERT_EQ(standIn.heldReplies(), 0u);
        // Kept means the very same value, and cleared means nil and not just an altered
        // dictionary.
        EXPECT_EQ(delegate->cartNumInfo() == counts, c.countsKept);
        EXPECT_EQ(delegate->cartNumInfo().isNil(), !c.countsKept);
    }
}

TEST_F(SettingsTest, CleaningRemovesTheProvinceListAndTheProgressGoesAfterTwoSeconds) {
    ASSERT_TRUE(ProvinceListCache::store(Value::array({Value::dictionary({{"name", Value("Shanghai")}})})));
    // The file has to exist first, or its absence after the cleaning would prove nothing.
    ASSERT_TRUE(waitUntil([] { return std::filesystem::exists(ProvinceListCache::path()); }));
    open(1);
    screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(1, 2));
    settle();
    ASSERT_TRUE(pressAlert(localized("Confirm")));
    ASSERT_TRUE(waitUntil([] { return !std::filesystem::exists(ProvinceListCache::path()); }));
    // The progress outlasts the removal of the file. Pumping 2.1 seconds takes it just past its
    // two.
    EXPECT_TRUE(ProgressHUD_iPhone::sharedHUD()->superview());
    driver.pump(2.1);
    EXPECT_FALSE(ProgressHUD_iPhone::sharedHUD()->superview());
}

TEST_F(SettingsTest, AboutAndTheServicePolicyOpenTheirPagesUnderTheServiceBase) {
    const struct {
        NSInteger row;
        const char* page;
    } cases[] = {{0, "aboutus.html"}, {1, "service_policy.html"}};
    open(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(c.row, 1));
        settle();
        const auto page = topAs<WebViewController_iPhone>();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->linkUrl(), standIn.baseURL() + "/v2.1/" + c.page);
        EXPECT_TRUE(page->hidesBottomBarWhenPushed());
        // Returns to the settings before the next row, so that topAs() can't find the previous
        // page.
        homeStack()->popToViewController(screen, false);
        settle();
    }
}

}  // namespace
