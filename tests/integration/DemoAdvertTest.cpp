#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/UITabbarController_iPhone.h"
#include "common/WebViewController_iPhone.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/integration/FaultingDemoFixture.h"

namespace {

class DemoAdvertTest : public FaultingDemoFixture {};

// The demo's own pop-up advert, on a launch after the first: its card shows over the shell once its
// page and picture have come, drawn as laid out, with its go and its close link both where a finger
// reaches them, and stays; its close link closes it.
TEST_F(DemoAdvertTest, TheDemosAdvertStaysShownWithBothItsLinksWithinReach) {
    NSUserDefaults::standardUserDefaults()->setBool(true, "welcome_v2.1.0");
    UIApplication::sharedApplication()->launchWithOptions();
    settle();
    driver.pump(1);
    settle();
    const auto shell = std::dynamic_pointer_cast<UITabbarController_iPhone>(delegate->window()->rootViewController());
    ASSERT_TRUE(shell) << driver.describe();
    const auto advert = std::dynamic_pointer_cast<WebViewController_iPhone>(shell->presentedViewController());
    ASSERT_TRUE(advert) << "the advert over the shell";
    const auto& webView = advert->webView();
    ASSERT_TRUE(driver.runUntil([&] { return webView->isPageSettled(); }));
    settle();
    // Its picture's bitmap is made once a drawing wants it.
    driver.savePNG("demo-advert");
    driver.runUntilQuiet();
    driver.savePNG("demo-advert");

    EXPECT_EQ(webView->scrollView()->zoomScale(), 1) << "no wider than the view";
    std::vector<std::string> shown = webView->linksShown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].find("type=link"), std::string::npos) << shown[0];
    EXPECT_NE(shown[1].find("type=close"), std::string::npos) << shown[1];
    EXPECT_EQ(shell->presentedViewController(), advert) << "still shown once settled";

    ASSERT_TRUE(webView->clickLinkWithText("关闭"));
    settle();
    EXPECT_FALSE(shell->presentedViewController());
}

}  // namespace
