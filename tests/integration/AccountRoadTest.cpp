#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account/AccountViewController_iPhone.h"
#include "account/AddressTableViewCell_iPhone.h"
#include "account/AddressViewController_iPhone.h"
#include "account/ManageAddressViewController_iPhone.h"
#include "account/NickNameViewController_iPhone.h"
#include "account/ProfileViewController_iPhone.h"
#include "account/SettingsViewController_iPhone.h"
#include "account/SignInViewController_iPhone.h"
#include "account/StreetViewController_iPhone.h"
#include "common/AlertView_iPhone.h"
#include "platform/clients/LocalQQ.h"
#include "platform/clients/LocalWeChat.h"
#include "platform/clients/ReturnToApplication.h"
#include "platform/clients/WXApi.h"
#include "platform/clients/WeiboSDK.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITextView.h"
#include "stores/StoreListViewController_iPhone.h"
#include "tests/integration/AccountDriving.h"

namespace {

// The account road: a new member signs up and chooses a store; a member signs in each of the five
// ways from the account tab, which then shows them.
class AccountRoadTest : public AccountDriving {
protected:
    void SetUp() override {
        // Goes first because it resets the shared model state and installs the catch-all replies;
        // the paths registered below are the exceptions to those.
        AccountDriving::SetUp();
        // The social clients answer through the app's opened-address callback, as their apps do.
        WXApi::registerApp(Settings::shared().string("wechat_app_id"), "Plumora");
        WeiboSDK::registerApp(Settings::shared().string("weibo_app_key"));
        // The opener takes a weak pointer to the delegate as it stands at this moment. A shared
        // pointer here would let the social client keep the app alive beyond its test; once the
        // delegate is gone, an arriving address is dropped.
        ReturnToApplication::setOpener([weakDelegate = std::weak_ptr(delegate)](const NSURL& url, const std::string& source) {
            if (const auto app = weakDelegate.lock()) app->openURL(*UIApplication::sharedApplication(), url, source, Value());
        });
        // The token reply carries both an openid and a unionid. The WeChat case later expects
        // openid=WX-OPENID in the login request, so a mix-up of the two would show there.
        outside.on("/sns/oauth2/access_token", [](const StandInRequest&) {
            return StandInReply::json(R"({"access_token":"WX-TOKEN","openid":"WX-OPENID","unionid":"WX-UNION"})");
        });
        // The nickname differs from the member's on purpose of the check: the account tab must
        // show "Lin", which comes from the member service, and not "Wei".
        outside.on("/sns/userinfo", [](const StandInRequest&) {
            return StandInReply::json(R"({"nickname":"Wei","headimgurl":"","sex":1})");
        });
        // Two stores, so that a choice can be told from a default: the sign-up test taps the
        // second, Harbour, and expects S-12 to be bound. Code that took the first entry would send
        // S-11.
        answer("mall/list", R"({"code":200,"hotmalles":[{"mall_id":"S-11","name":"Riverside"},{"mall_id":"S-12","name":"Harbour"}]})");
        answer("member/bind/storecode", R"({"code":200})");
        // The reply for tests that leave the member unchanged. The test that edits the nickname
        // registers its own handler for the same path, which takes the place of this one.
        answer("member/fetch/profile", R"({"code":200,"member":{"phone":"13800138000"},"profile":{"nickname":"Lin"}})");
    }

    // A title may be absent for the normal state; it then reads as an empty string, so the result
    // can be streamed into a failure message without a check.
    static std::string title(const std::shared_ptr<UIButton>& button) {
        return button->titleForState(UIControlStateNormal).value_or("");
    }
};

// Sign-up: the code button counts down 60 seconds on the clock; the registration, with no store
// yet, goes to the chooser; the store chosen is bound, and the road ends where login was asked for.
TEST_F(AccountRoadTest, SignUpWithAnSMSCodeChoosesAStoreAndIsBound) {
    answer("member/sms/captcha", R"({"code":200})");
    // An empty store code makes loginReply leave out the store_code field altogether, and a member
    // without a store is what leads the app to the chooser instead of back to the start.
    answer("member/register", loginReply(""));
    const auto stack = showShell();
    // Kept as an object, not just as a class, so the end of the test can tell a return to this
    // very screen from a new one of the same kind.
    const auto asking = stack->topViewController();
    ASSERT_TRUE(openLink("type=sign"));
    const auto login = topAs<LoginViewController_iPhone>();
    ASSERT_TRUE(login);
    ASSERT_TRUE(driver.tap(login->accountLoginButton()));
    ASSERT_TRUE(driver.tap(login->signInButton()));
    driver.pump(UIViewController::kTransitionDuration);
    const auto signUp = topAs<SignInViewController_iPhone>();
    ASSERT_TRUE(signUp) << top()->className();

    ASSERT_TRUE(typeInto(signUp->mobileTextField(), kPhone));
    ASSERT_TRUE(driver.tap(signUp->codeButton()));
    ASSERT_TRUE(driver.runUntil([&] { return !service.requestsTo("member/sms/captcha").empty(); }));
    EXPECT_EQ(service.requestsTo("member/sms/captcha").at(0).parameterText, "phone=13800138000&sms_template=1001");
    // Lets the reply be handled before the clock is moved, so the countdown is measured from an
    // answered request and not from one still under way.
    driver.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; });
    EXPECT_FALSE(signUp->codeButton()->isEnabled());
    // The two pumps bracket the 60 seconds: after 59.0 the button must still be disabled, after
    // 59.0 + 1.5 = 60.5 it must be enabled. The margins absorb the little clock time that may pass
    // around the request.
    driver.pump(59.0);
    EXPECT_FALSE(signUp->codeButton()->isEnabled()) << title(signUp->codeButton());
    driver.pump(1.5);
    EXPECT_TRUE(signUp->codeButton()->isEnabled()) << "the code may be asked for again after 60 seconds";

    ASSERT_TRUE(typeInto(signUp->codeTextField(), "246810"));
    ASSERT_TRUE(typeInto(signUp->passwordTextField(), "s3cret"));
    EXPECT_TRUE(signUp->agreeButton()->isSelected()) << "the terms come agreed";
    ASSERT_TRUE(driver.tap(signUp->signInButton()));
    ASSERT_TRUE(driver.runUntil([&] { return topAs<StoreListViewController_iPhone>() != nullptr; }));
    EXPECT_EQ(service.requestsTo("member/register").at(0).parameterText,
              "phone=13800138000&password=s3cret&captcha=246810&platform=1");
    // The chooser is on top as soon as it is pushed, but its rows depend on the mall/list reply;
    // the tap by text needs them on screen.
    settle();
    ASSERT_TRUE(driver.tapText("Harbour"));
    ASSERT_TRUE(driver.runUntil([&] { return top() == asking; }));
    EXPECT_EQ(service.requestsTo("member/bind/storecode").at(0).parameterText, "member_id=4711&store_code=S-12");
    EXPECT_TRUE(SessionRecord::isSignedIn());
    EXPECT_EQ(SessionRecord::userId(), kMemberId);
    // The bind reply holds nothing but a code, so S-12 in the session can't have come from it: the
    // app has to record the chosen store itself.
    EXPECT_EQ(SessionRecord::storeCode(), "S-12");
    settle();
    EXPECT_FALSE(touchesBlocked());
    EXPECT_FALSE(loadingOnScreen());
}

// Each way in, from the account tab's login button: login closes back to the account tab, which
// shows the member's nickname from the profile it asks for.
TEST_F(AccountRoadTest, EachWayOfSigningInEndsOnTheAccountTabShowingTheMember) {
    // One row per way in: a name for the trace, the steps on the login screen, the path expected
    // and the exact parameter text. A failed ASSERT inside a step ends that lambda alone; the
    // loop's own wait for the account tab still follows.
    const struct {
        const char* name;
        std::function<void(LoginViewController_iPhone&)> signIn;
        const char* path;
        std::string parameters;
    } cases[] = {
        {"password",
         [this](LoginViewController_iPhone& login) {
             ASSERT_TRUE(driver.tap(login.accountLoginButton()));
             ASSERT_TRUE(typeInto(login.userNameTextField(), kPhone));
             ASSERT_TRUE(typeInto(login.passwordTextField(), "s3cret"));
             ASSERT_TRUE(driver.tap(login.loginButton()));
         },
         "member/login", "platform=1&phone=13800138000&password=s3cret"},
        {"SMS code",
         [this](LoginViewController_iPhone& login) {
             // Unlike the password row, this one doesn't tap accountLoginButton first: the login
             // screen opens ready for a phone number and an SMS code.
             ASSERT_TRUE(typeInto(login.userNameTextField(), kPhone));
             ASSERT_TRUE(driver.tap(login.codeButton()));
             ASSERT_TRUE(driver.runUntil([&] { return !service.requestsTo("member/sms/captcha").empty(); }));
             ASSERT_TRUE(typeInto(login.codeTextField(), "135790"));
             ASSERT_TRUE(driver.tap(login.loginButton()));
         },
         "member/fast/login", "platform=6&phone=13800138000&captcha=135790"},
        {"QQ",
         [this](LoginViewController_iPhone& login) {
             // The local client has to hold an account before the button is tapped, since the tap
             // starts the exchange. Its openid must turn up in the login parameters.
             LocalQQ::setAccount("QQ-TOKEN", "QQ-OPENID");
             ASSERT_TRUE(driver.tap(login.qqButton()));
         },
         "member/thirdparty/login", "platform=2&openid=QQ-OPENID"},
        {"WeChat", [this](LoginViewController_iPhone& login) { ASSERT_TRUE(driver.tap(login.wechatButton())); },
         "member/thirdparty/login", "platform=4&openid=WX-OPENID"},
        // The sandbox's own account.
        {"Weibo", [this](LoginViewController_iPhone& login) { ASSERT_TRUE(driver.tap(login.sinaButton())); },
         "member/thirdparty/login", "platform=3&openid=1000000001"},
    };
    // Set once for all rounds: clearRequests in the loop empties the record of requests, while the
    // replies registered earlier stay in force.
    answer("member/sms/captcha", R"({"code":200})");
    const auto stack = showShell();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the session of the round before. Without this the next account page would open
        // signed in, ask for a profile at once and hide the login button this round has to tap.
        NSUserDefaults::standardUserDefaults()->removePersistentDomainForName("user");
        stack->popToRootViewControllerAnimated(false);
        // Three rows share member/thirdparty/login, and the check below reads entry 0. With the
        // record kept, the WeChat round would find the QQ request, platform=2, where it expects
        // platform=4.
        service.clearRequests();
        answer(c.path, loginReply());

        // With no tab of its own here, the account page opens as a screen of the tab in use.
        ASSERT_TRUE(openLink("type=my"));
        const auto account = topAs<AccountViewController_iPhone>();
        ASSERT_TRUE(account) << top()->className();
        settle();
        // The settle before this matters: a check that nothing was sent proves something just when
        // a late request has had time to appear.
        EXPECT_TRUE(service.requestsTo("member/fetch/profile").empty()) << "nobody's profile is asked for";
        ASSERT_TRUE(driver.isOnScreen(account->loginButton()));
        ASSERT_TRUE(driver.tap(account->loginButton()));
        driver.pump(UIViewController::kTransitionDuration);
        const auto login = topAs<LoginViewController_iPhone>();
        ASSERT_TRUE(login) << top()->className();

        c.signIn(*login);
        ASSERT_TRUE(driver.runUntil([&] { return top() == account; })) << top()->className();
        EXPECT_EQ(service.requestsTo(c.path).at(0).parameterText, c.parameters);
        settle();
        EXPECT_TRUE(SessionRecord::isSignedIn());
        EXPECT_EQ(SessionRecord::userId(), kMemberId);
        // Asked as the login ends and again as the tab comes back into view: each time as the member.
        const auto profile = service.requestsTo("member/fetch/profile");
        // The loop below would pass without checking anything on an empty list, so the presence of
        // a request is demanded first.
        ASSERT_FALSE(profile.empty());
        for (const auto& asked : profile) EXPECT_EQ(asked.parameters["member_id"], "4711");
        EXPECT_FALSE(driver.isOnScreen(account->loginButton()));
        EXPECT_EQ(account->nickNameLabel()->text(), "Lin");
        EXPECT_FALSE(touchesBlocked());
        EXPECT_FALSE(loadingOnScreen());
    }
}

// Signed in, from the account tab: the profile, the nickname changed, an address added through the
// area picker, a store's address edited through the street search, and the logout, which leaves
// the account tab signed out.
TEST_F(AccountRoadTest, TheProfileNicknameAndAddressesThenLogout) {
    // The member service as it keeps the member: the nickname and the addresses change as asked.
    std::string nickname = "Lin";
    // Neighbouring string literals join, so these five pieces are two elements, one JSON object
    // each. The first address is the default and has no store; the second, Bo's, has store_code
    // S-21 and is the one edited through the street search.
    std::vector<std::string> addresses = {
        R"({"member_address_id":1,"is_default":1,"name":"Ann","phone":"13900000000","province":"Shanghai","province_code":31,)"
        R"("city":"Shanghai","city_code":3101,"area":"Huangpu","area_code":310101,"street":"","detail":"1 Bund Rd"})",
        R"({"member_address_id":2,"is_default":0,"name":"Bo","phone":"13900000001","province":"Jiangsu","province_code":32,)"
        R"("city":"Suzhou","city_code":3205,"area":"Gusu","area_code":320508,"street":"Old St","street_code":"ST0",)"
        R"("store_code":"S-21","detail":"8 Canal Rd"})"};
    // Reads the variable at each request, so the same handler answers "Lin" before the change and
    // "Mei" after it. This is how the test can see that the app asks again instead of showing an
    // old value.
    service.on("member/fetch/profile", [&nickname](const StandInRequest&) {
        return StandInReply::json(R"({"code":200,"member":{"phone":"13800138000"},"profile":{"nickname":")" + nickname + "\"}}");
    });
    service.on("member/modify/profile", [&nickname](const StandInRequest& r) {
        nickname = r.parameters["nickname"];
        return StandInReply::json(R"({"code":200})");
    });
    service.on("member/fetch/address", [&addresses](const StandInRequest&) {
        std::string list;
        // The comma goes before each element but the first: two addresses give [a,b], and none
        // would give a valid empty array.
        for (const auto& a : addresses) list += (list.empty() ? "" : ",") + a;
        return StandInReply::json(R"({"code":200,"address":[)" + list + "]}");
    });
    // Adds a fixed third address whatever the app sent. The list's refresh is thus tested apart
    // from the request's contents, which are compared field by field further down.
    service.on("member/add/address", [&addresses](const StandInRequest&) {
        addresses.push_back(R"({"member_address_id":3,"is_default":0,"name":"Cai","phone":"13800138000","province":"Jiangsu",)"
                            R"("province_code":32,"city":"Suzhou","city_code":3205,"area":"Gusu","area_code":320508,"detail":"9 Lake Rd"})");
        return StandInReply::json(R"({"code":200})");
    });
    // Answers success without touching the stored addresses, so the list looks the same after the
    // edit; the edit is judged by its request.
    answer("member/edit/address", R"({"code":200})");
    answer("member/logout", R"({"code":200})");
    // Shanghai is two levels deep and Jiangsu three, so the picker has to go by the children it
    // finds. The test takes the deeper branch, and the ids on the way, 32, 3205 and 320508, are
    // the codes expected in the added address.
    answer("get_province_list",
           R"({"code":200,"data":[{"id":31,"name":"Shanghai","children":[{"id":3101,"name":"Huangpu"}]},)"
           R"({"id":32,"name":"Jiangsu","children":[{"id":3205,"name":"Suzhou","children":[{"id":320508,"name":"Gusu"}]}]}]})");
    // The street depends on the keyword: Old St with ST0 when there is none, Canal St with ST1
    // when there is. "Canal St" can therefore be tapped just when the search itself has been
    // answered.
    service.on("match/merchant/storecode", [](const StandInRequest& r) {
        const bool searched = !r.parameters["keyword"].empty();
        return StandInReply::json(std::string(R"({"code":200,"matches":[)") +
                                  R"({"province":"Jiangsu","province_code":32,"city":"Suzhou","city_code":3205,"county":"Gusu",)"
                                  R"("county_code":320508,"street":")" + (searched ? "Canal St" : "Old St") +
                                  R"(","street_code":")" + (searched ? "ST1" : "ST0") + R"("}]})");
    });
    const auto save = [this] {
        ASSERT_TRUE(driver.tapText(NSBundle::mainBundle()->localizedStringForKey("Save", "")));
    };
    const auto tapRow = [this](const std::shared_ptr<UITableView>& table, NSInteger row, NSInteger section) {
        const auto path = NSIndexPath::indexPathForRow(row, section);
        // A table hands out cells for visible rows, and gives none for a row scrolled away.
        // Scrolling without animation and letting the loop run puts the row on screen before its
        // cell is asked for. Note the order of the arguments: row, then section.
        table->scrollToRowAtIndexPath(path, UITableViewScrollPosition::Middle, false);
        driver.runUntilIdle();
        const auto cell = table->cellForRowAtIndexPath(path);
        ASSERT_TRUE(cell);
        ASSERT_TRUE(driver.tap(cell)) << driver.describe();
        driver.pump(UIViewController::kTransitionDuration);
        settle();
    };

    const auto stack = showShell();
    ASSERT_TRUE(openLink("type=my"));
    const auto account = topAs<AccountViewController_iPhone>();
    ASSERT_TRUE(account);
    ASSERT_TRUE(driver.tap(account->loginButton()));
    driver.pump(UIViewController::kTransitionDuration);
    signInWithPassword();
    settle();
    // An ASSERT that fails in signInWithPassword returns from that helper and not from this test;
    // this check stops the test if the login did not lead back.
    ASSERT_EQ(top(), account);
    EXPECT_EQ(account->nickNameLabel()->text(), "Lin");

    // The profile, from the header's button; the nickname row.
    ASSERT_TRUE(driver.tap(account->mailingAddressButton()));
    driver.pump(UIViewController::kTransitionDuration);
    settle();
    const auto profile = topAs<ProfileViewController_iPhone>();
    ASSERT_TRUE(profile) << top()->className();
    tapRow(profile->tableView(), 1, 0);
    const auto nick = topAs<NickNameViewController_iPhone>();
    ASSERT_TRUE(nick) << top()->className();
    EXPECT_EQ(nick->nickNameTextField()->text(), "Lin");
    ASSERT_TRUE(driver.tap(nick->nickNameTextField()));
    // Three deletions empty the field of "Lin", so typing "Mei" gives exactly that name; one fewer
    // would save "LMei".
    ASSERT_TRUE(driver.deleteBackward(3));
    ASSERT_TRUE(driver.type("Mei"));
    save();
    ASSERT_TRUE(waitFor([&] { return top() == profile; }));
    driver.pump(UIViewController::kTransitionDuration);
    EXPECT_EQ(service.requestsTo("member/modify/profile").at(0).parameterText, "member_id=4711&platform=1&openid=&nickname=Mei");

    // The addresses: one added with the area picker.
    tapRow(profile->tableView(), 1, 1);
    const auto list = topAs<AddressViewController_iPhone>();
    ASSERT_TRUE(list) << top()->className();
    EXPECT_EQ(service.requestsTo("member/fetch/address").at(0).parameterText, "member_id=4711&address_type=0");
    // Each address is a section of its own. Two stored addresses make two sections here, three
    // after the addition, and put Bo's at section 1.
    ASSERT_EQ(list->tableView()->numberOfSections(), 2);
    ASSERT_TRUE(driver.tapText(NSBundle::mainBundle()->localizedStringForKey("Add", "")));
    driver.pump(UIViewController::kTransitionDuration);
    settle();
    auto editor = topAs<ManageAddressViewController_iPhone>();
    ASSERT_TRUE(editor) << top()->className();
    ASSERT_TRUE(typeInto(editor->nameTextField(), "Cai"));
    // The number may already be filled in from the member. Typing regardless would append a second
    // copy, so the field is filled just when empty and compared either way.
    if (editor->mobileTextField()->text().empty()) {
        ASSERT_TRUE(typeInto(editor->mobileTextField(), kPhone));
    }
    EXPECT_EQ(editor->mobileTextField()->text(), kPhone);
    tapRow(editor->tableView(), 2, 0);
    for (const char* place : {"Jiangsu", "Suzhou", "Gusu"}) {
        ASSERT_TRUE(driver.tapText(place)) << place;
        // Each choice brings up the next level, whose rows must be on screen before the next name
        // is tapped.
        settle();
    }
    EXPECT_EQ(editor->areaTextField()->text(), "JiangsuSuzhouGusu");
    // With the keyboard up, the screen's first tap only puts it away; the second focuses the field.
    for (int tap = 0; tap < 2 && !editor->detailTextView()->isFirstResponder(); ++tap) {
        ASSERT_TRUE(driver.tap(editor->detailTextView()));
        driver.pump(0.5);
    }
    // The loop above ends on focus or after two taps; this tells the two apart. The keys go to
    // whatever has focus, so without it the address could land in another field.
    ASSERT_TRUE(editor->detailTextView()->isFirstResponder());
    ASSERT_TRUE(driver.type("9 Lake Rd"));
    save();
    ASSERT_TRUE(waitFor([&] { return top() == list; })) << top()->className();
    driver.pump(UIViewController::kTransitionDuration);
    const auto added = service.requestsTo("member/add/address");
    ASSERT_EQ(added.size(), 1u);
    // Fields are compared by name here, not as one parameter text, so their order and further
    // fields don't matter to this test.
    EXPECT_EQ(added[0].parameters["member_id"], "4711");
    EXPECT_EQ(added[0].parameters["consignee_name"], "Cai");
    EXPECT_EQ(added[0].parameters["mobile_phone_number"], kPhone);
    EXPECT_EQ(added[0].parameters["province_code"], "32");
    EXPECT_EQ(added[0].parameters["city_code"], "3205");
    EXPECT_EQ(added[0].parameters["area_code"], "320508");
    EXPECT_EQ(added[0].parameters["detail_address"], "9 Lake Rd");
    settle(0.5, 6);
    EXPECT_EQ(list->tableView()->numberOfSections(), 3) << "the list is asked again and shows the new address";

    // The store's address: its street from the store's streets, found by a word.
    const auto cell = std::dynamic_pointer_cast<AddressTableViewCell_iPhone>(
        list->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1)));
    // Null if the row isn't on screen or its cell is of another class, so one check covers both.
    ASSERT_TRUE(cell);
    ASSERT_TRUE(driver.tap(cell->editButton()));
    driver.pump(UIViewController::kTransitionDuration);
    settle();
    editor = topAs<ManageAddressViewController_iPhone>();
    ASSERT_TRUE(editor) << top()->className();
    // Confirms that the editor opened on the second address, the one with a store, before its
    // street is changed.
    EXPECT_EQ(editor->nameTextField()->text(), "Bo");
    tapRow(editor->tableView(), 3, 0);
    const auto streets = topAs<StreetViewController_iPhone>();
    ASSERT_TRUE(streets) << top()->className();
    ASSERT_TRUE(typeInto(streets->searchTextField(), "Canal"));
    ASSERT_TRUE(driver.pressReturn());
    settle();
    const auto searched = service.requestsTo("match/merchant/storecode");
    // Exactly two: one request as the screen opens, without a keyword, and one on Return. A search
    // for each typed letter would raise the count.
    ASSERT_EQ(searched.size(), 2u);
    EXPECT_EQ(searched[0].parameterText, "merchant_code=S-21");
    EXPECT_EQ(searched[1].parameterText, "merchant_code=S-21&keyword=Canal");
    ASSERT_TRUE(driver.tapText("Canal St"));
    driver.pump(UIViewController::kTransitionDuration);
    settle();
    ASSERT_EQ(top(), editor);
    EXPECT_EQ(editor->streetTextField()->text(), "Canal St");
    save();
    ASSERT_TRUE(waitFor([&] { return top() == list; })) << top()->className();
    driver.pump(UIViewController::kTransitionDuration);
    const auto edited = service.requestsTo("member/edit/address");
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_EQ(edited[0].parameters["member_address_id"], "2");
    EXPECT_EQ(edited[0].parameters["street"], "Canal St");
    // ST1 belongs to the searched street; ST0 here would mean a new name saved with the old
    // street's code. The address id and store code have to come back unchanged.
    EXPECT_EQ(edited[0].parameters["street_code"], "ST1");
    EXPECT_EQ(edited[0].parameters["store_code"], "S-21");
    settle(0.5, 6);

    // Back through the profile to the account tab, which shows the new nickname; then the settings'
    // logout.
    for (const auto& back : std::vector<std::shared_ptr<UIViewController>>{profile, account}) {
        // The back button is hit by its position at the top left, the same on both screens. The
        // list's element type is spelled out because the two controllers are of different classes
        // and need their common base.
        ASSERT_TRUE(driver.tapAt(CGPointMake(27, 42)));
        driver.pump(UIViewController::kTransitionDuration);
        settle();
        ASSERT_EQ(top(), back) << top()->className();
    }
    EXPECT_EQ(account->nickNameLabel()->text(), "Mei");
    tapRow(account->tableView(), 4, 2);
    const auto settings = topAs<SettingsViewController_iPhone>();
    ASSERT_TRUE(settings) << top()->className();
    ASSERT_TRUE(driver.tap(settings->logoutButton()));
    driver.pump(0.5);   // the alert's entrance holds touches
    const auto alert = driver.find<AlertView_iPhone>();
    ASSERT_TRUE(alert);
    // The search for the label is confined to the alert, so the same word elsewhere on the screen
    // can't take the tap.
    ASSERT_TRUE(driver.tap(ViewQuery::text(NSBundle::mainBundle()->localizedStringForKey("Confirm", ""))
                               .within(std::static_pointer_cast<UIView>(alert))));
    driver.pump(1.0);
    settle();
    EXPECT_FALSE(SessionRecord::isSignedIn());
    EXPECT_EQ(service.requestsTo("member/logout").size(), 1u);
    EXPECT_EQ(stack->viewControllers().size(), 1u) << "every tab back at its root";
    // The earlier account page was taken off the stack by the logout, so the link opens the page
    // anew and shows what a signed-out person gets.
    ASSERT_TRUE(openLink("type=my"));
    const auto signedOut = topAs<AccountViewController_iPhone>();
    ASSERT_TRUE(signedOut);
    settle();
    EXPECT_TRUE(driver.isOnScreen(signedOut->loginButton()));
    EXPECT_FALSE(touchesBlocked());
    EXPECT_FALSE(loadingOnScreen());
}

}  // namespace
