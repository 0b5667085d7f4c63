#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "app/PageManager.h"
#include "goods/HaiTaoViewController_iPhone.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWebView.h"
#include "tests/core/WebScreenFixture.h"

namespace {

class OverseasPageTest : public WebScreenFixture {
protected:
    void SetUp() override {
        WebScreenFixture::SetUp();
        shell = showAppShell({make<BaseViewController_iPhone>()});
    }
    // The page as the router opens it for the link record.
    std::shared_ptr<HaiTaoViewController_iPhone> openLink(const Value& link) {
        PageManager::sharedManager()->processSpecialLinkWithInfo(link);
        driver.pump(1);
        auto page = std::dynamic_pointer_cast<HaiTaoViewController_iPhone>(stackOf(shell, 0)->topViewController());
        EXPECT_NE(page, nullptr);
        // A helper that returns a value cannot use ASSERT, so a missing page is recorded here and
        // handed back as null; the tests that use the page stop on that null themselves.
        if (page) {
            EXPECT_TRUE(waitForPage(page));
        }
        return page;
    }
    // Empty content or an empty title leaves its key out of the record altogether, so link("") is
    // a link without an address, not one with an empty address.
    static Value link(const std::string& content, const std::string& title = "") {
        Value info = Value::mutableDictionary();
        info.setObject(Value("link"), "type");
        info.setObject(Value("APP_HWG"), "position");
        if (!content.empty()) info.setObject(Value(content), "content");
        if (!title.empty()) info.setObject(Value(title), "title");
        return info;
    }
    // A person pulls the page down past the refresh header and lets go.
    void pullDown(const std::shared_ptr<HaiTaoViewController_iPhone>& page) {
        driver.drag(page->webView()->scrollView(), CGPointMake(0, 160), 8);
        driver.pump(1);
    }
};

// The served page carries a title of its own, so a match shows that the name comes from the link
// or, when that has none, from the localized channel name, and not from the HTML.
TEST_F(OverseasPageTest, TheTitleIsTheLinksOrTheChannelsName) {
    serve("/hwg.html", "<html><head><title>Page title</title></head><body>Imports</body></html>");
    for (const auto& [title, shown] : {std::pair<std::string, std::string>{"Global picks", "Global picks"},
                                       {"", NSBundle::mainBundle()->localizedStringForKey("HaiTaoGoods", "")}}) {
        SCOPED_TRACE(shown);
        const auto page = openLink(link(servicePage("/hwg.html"), title));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->title(), shown);
        EXPECT_EQ(page->linkString(), servicePage("/hwg.html"));
        stackOf(shell, 0)->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

// Both addresses end in the same path, so one lookup returns both requests. openLink waits for
// each load, which keeps the service's own request first and the outside one second.
TEST_F(OverseasPageTest, TheSessionsHeadersGoOnlyToTheServicesOwnHost) {
    signIn();
    serve("/hwg.html", "<html><body>Imports</body></html>");
    openLink(link(servicePage("/hwg.html")));
    openLink(link(outsidePage("/hwg.html")));
    const auto requests = standIn.requestsTo("/hwg.html");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("x-http-token"), "t0k3n");
    EXPECT_EQ(requests[0].header("x-http-member"), "42");
    for (const char* header : {"x-http-token", "x-http-member", "x-http-timestamp"})
        EXPECT_EQ(requests[1].header(header), "") << header;
    EXPECT_EQ(requests[1].header("User-Agent"), UIWebView::defaultUserAgent());
}

TEST_F(OverseasPageTest, PullingDownLoadsThePageAgainButNotWhileItLoads) {
    serve("/hwg.html", "<html><body>Imports</body></html>");
    const auto page = openLink(link(servicePage("/hwg.html")));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(KZLibraries::pullDownRefreshEnabled(*page->webView()->scrollView()));
    ASSERT_EQ(standIn.requestsTo("/hwg.html").size(), 1u);

    pullDown(page);
    ASSERT_TRUE(waitForPage(page));
    ASSERT_EQ(standIn.requestsTo("/hwg.html").size(), 2u) << "asked again, past any cached copy";
    EXPECT_EQ(page->webView()->request().cachePolicy(), NSURLRequestReloadIgnoringLocalCacheData);
    EXPECT_FALSE(page->webView()->isLoading());
    EXPECT_FALSE(page->webView()->canGoBack()) << "the page asked again is no page to go back to";

    // While the page is still on its way, a pull starts nothing.
    standIn.on("/hwg.html", [](const StandInRequest&) {
        return StandInReply::text("<html><body>Late</body></html>", "text/html").delayedOnClock(5);
    });
    pullDown(page);
    ASSERT_TRUE(driver.runUntil([&] { return standIn.heldReplies() == 1; }));
    ASSERT_TRUE(page->webView()->isLoading());
    pullDown(page);
    driver.runUntilIdle();
    // The three are the opening, the first pull and the second; the pull made during the load
    // added none.
    EXPECT_EQ(standIn.requestsTo("/hwg.html").size(), 3u);
    // Five seconds on the clock let the held reply go, so the load ends inside the test.
    driver.pump(5);
    EXPECT_TRUE(waitForPage(page));
}

TEST_F(OverseasPageTest, WithoutAnAddressNothingLoadsEvenWhenPulled) {
    const auto page = openLink(link(""));
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->webView()->isLoading());
    pullDown(page);
    driver.runUntilIdle();
    EXPECT_EQ(standIn.requestCount(), 0u);
    EXPECT_FALSE(page->webView()->isLoading());
}

TEST_F(OverseasPageTest, AKeywordOpensTheGoodsListAndAnEmptyOneNothing) {
    const auto page = openLink(link(""));
    ASSERT_NE(page, nullptr);
    // The page needs no address here, because the test calls the keyword handler directly.
    page->showGoodsList("");
    driver.pump(1);
    EXPECT_EQ(stackOf(shell, 0)->topViewController(), page);
    page->showGoodsList("olive oil");
    driver.pump(1);
    const auto list = std::dynamic_pointer_cast<RecordingGoodsList>(stackOf(shell, 0)->topViewController());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->keyword, "olive oil");
    EXPECT_TRUE(list->hidesBottomBarWhenPushed());
}

}  // namespace
