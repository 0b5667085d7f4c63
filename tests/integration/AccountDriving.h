#pragma once

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "account/LoginViewController_iPhone.h"
#include "account/SessionRecord.h"
#include "platform/foundation/NSURL.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITextField.h"
#include "service/BaseModel.h"
#include "tests/integration/WholeAppFixture.h"
#include "tests/support/StandInReply.h"

// The whole app with a member who is not signed in yet, and the hands that sign one in through the
// login screen as a person does. The service answers what a test does not set with a plain 200.
class AccountDriving : public WholeAppFixture {
protected:
    static constexpr long long kMemberId = 4711;
    static constexpr const char* kPhone = "13800138000";

    void SetUp() override {
        WholeAppFixture::SetUp();
        BaseModel::resetForTesting();
        service.setFallback([](const StandInRequest&) { return StandInReply::json(R"({"code":200})"); });
        outside.setFallback([](const StandInRequest&) { return StandInReply::text("<html><body></body></html>", "text/html"); });
    }
    void TearDown() override {
        // An expired session's delayed logout must not outlive the test that caused it.
        BaseModel::resetForTesting();
        WholeAppFixture::TearDown();
    }

    // What the member service answers a login or a registration with: the member, the session and,
    // unless none is given, the store the member is bound to.
    static std::string loginReply(const std::string& storeCode = "S-9") {
        return std::string(R"({"code":200,"token":")") + kMemberToken + R"(","isSetPwd":0,"member":{"member_id":)" +
               std::to_string(kMemberId) + R"(,"phone":")" + kPhone + "\",\"nick_name\":\"Lin\"" +
               (storeCode.empty() ? std::string() : R"(,"store_code":")" + storeCode + "\"") + "}}";
    }
    void answer(const std::string& path, const std::string& json) {
        service.on(path, [json](const StandInRequest&) { return StandInReply::json(json); });
    }

    // The app's shell with two tabs, each a plain root, the second selected: where the member is when
    // something asks for a login. The delegate owns it.
    std::shared_ptr<UINavigationController> showShellOnSecondTab() {
        showShell();
        auto second = make<UINavigationController>(&UINavigationController::initWithRootViewController,
                                                   make<BaseViewController_iPhone>());
        shell->setViewControllers({shell->viewControllers().front(), second});
        shell->setSelectedIndex(1);
        driver.runUntilIdle();
        return second;
    }

    std::shared_ptr<UINavigationController> selectedStack() const {
        return std::dynamic_pointer_cast<UINavigationController>(shell->selectedViewController());
    }
    std::shared_ptr<UIViewController> top() const { return selectedStack()->topViewController(); }
    template <class T>
    std::shared_ptr<T> topAs() const {
        return std::dynamic_pointer_cast<T>(top());
    }

    // Runs the loop, network included, and the clock on in quarter seconds, until the condition
    // holds or the clock has run the seconds given. What a quarter second started is done before the
    // clock moves on, however slow the machine.
    bool waitFor(const std::function<bool()>& done, double clockSeconds = 10.0) {
        for (double ran = 0; ran <= clockSeconds; ran += 0.25) {
            driver.runUntilQuiet();
            if (done()) return true;
            driver.pump(0.25);
        }
        return done();
    }

    // Types into the field as a person does: a tap to focus, then the keys.
    bool typeInto(const std::shared_ptr<UITextField>& field, const std::string& text) {
        return driver.tap(field) && driver.type(text);
    }

    // An address of the app's scheme arriving from outside, as another app or the browser opens it;
    // the app routes it after its second of held touches, and its screen has come in.
    bool openLink(const std::string& query) {
        const auto url = NSURL::URLWithString(Settings::shared().string("app_url_scheme") + "://" + query);
        if (!url || !delegate->openURL(*UIApplication::sharedApplication(), *url, "", Value())) return false;
        driver.pump(1.0 + UIViewController::kTransitionDuration);
        return true;
    }

    // The login screen on top signs the member in by phone and password; waits until it has closed.
    void signInWithPassword() {
        const auto login = topAs<LoginViewController_iPhone>();
        ASSERT_TRUE(login) << top()->className();
        answer("member/login", loginReply());
        ASSERT_TRUE(driver.tap(login->accountLoginButton())) << driver.describe();
        ASSERT_TRUE(typeInto(login->userNameTextField(), kPhone));
        ASSERT_TRUE(typeInto(login->passwordTextField(), "s3cret"));
        ASSERT_TRUE(driver.tap(login->loginButton()));
        ASSERT_TRUE(driver.runUntil([&] { return top() != login; }));
        driver.pump(UIViewController::kTransitionDuration);
        ASSERT_TRUE(SessionRecord::isSignedIn());
    }
};
