#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppDelegate.h"
#include "common/BadgeButton.h"
#include "common/PointerLoadingView.h"
#include "common/PopoverView.h"
#include "common/ShareContentView_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "platform/clients/LocalAnalytics.h"
#include "platform/clients/LocalWeChat.h"
#include "platform/clients/LocalWeibo.h"
#include "platform/clients/SendMessageToWXReq.h"
#include "platform/clients/WBAuthorizeRequest.h"
#include "platform/clients/WBHttpRequest.h"
#include "platform/clients/WXApi.h"
#include "platform/clients/WXMediaMessage.h"
#include "platform/clients/WXWebpageObject.h"
#include "platform/clients/WeiboSDK.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "tests/core/SavedScreen.h"
#include "goods/SearchHistoryDao.h"
#include "goods/SearchHistoryEntity.h"
#include "goods/SearchPromptView_iPhone.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPinchGestureRecognizer.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITextField.h"
#include "tests/core/WebScreenFixture.h"
#include "tests/support/ui/PagePicture.h"

namespace {

// A delegate that refuses one address and counts what it is told.
class RefusingDelegate : public WebViewController_iPhoneDelegate {
public:
    // The address is recorded before the decision, so refused pages appear in the list too. No
    // value means the delegate has no opinion and leaves the choice to the screen; only addresses
    // containing the refused text get a plain no.
    std::optional<bool> shouldStartLoadWithUrl(WebViewController_iPhone&, const std::string& url) override {
        asked.push_back(url);
        if (url.find(refused) != std::string::npos) return false;
        return std::nullopt;
    }
    void webViewControllerDidLoadSuccess(WebViewController_iPhone&) override { ++loads; }
    void didFailLoadWithError(WebViewController_iPhone&, const NSError&) override { ++failures; }
    std::string refused = "/private.html";
    std::vector<std::string> asked;
    int loads = 0;
    int failures = 0;
};

// The script sits in the head, so its variables exist by the time the page has loaded. The title
// is fixed because the title and sharing tests expect exactly these words. The script goes in
// unescaped.
std::string pageWith(const std::string& script, const std::string& body = "<p>Spring sale</p>") {
    return "<html><head><title>Spring sale</title><script>" + script + "</script></head><body>" + body + "</body></html>";
}

class WebViewControllerTest : public WebScreenFixture {
protected:
    static std::vector<std::shared_ptr<UIBarButtonItem>> rightItems(const std::shared_ptr<WebViewController_iPhone>& screen) {
        return screen->navigationItem()->rightBarButtonItems();
    }
    static std::vector<std::shared_ptr<UIBarButtonItem>> leftItems(const std::shared_ptr<WebViewController_iPhone>& screen) {
        return screen->navigationItem()->leftBarButtonItems();
    }
    // What each right item is, by its picture ("badge" for the cart's badge button).
    static std::vector<std::string> rightKinds(const std::shared_ptr<WebViewController_iPhone>& screen) {
        std::vector<std::string> kinds;
        for (const auto& item : rightItems(screen)) {
            const auto button = std::dynamic_pointer_cast<UIButton>(item->customView());
            // The badge button is a UIButton as well, so it has to be recognised before the
            // pictures are compared.
            if (std::dynamic_pointer_cast<BadgeButton>(button)) {
                kinds.push_back("badge");
                continue;
            }
            // Pictures are matched by identity, not by content, which works because asking for the
            // same name gives the same image object again. An unknown picture or a missing button
            // stays "?" and so fails the comparison in the test.
            const auto image = button ? button->imageForState(UIControlStateNormal) : nullptr;
            std::string kind = "?";
            for (const char* name : {"icon_more", "icon_nav_share", "icon_search", "icon_nav_close"})
                if (image && image == UIImage::imageNamed(name)) kind = name;
            kinds.push_back(kind);
        }
        return kinds;
    }
    static NSInteger menuRowCount(const std::shared_ptr<WebViewController_iPhone>& screen) {
        // The popover only fills the parameter; the count comes from the variables the screen has
        // read from its page.
        const auto popover = make<PopoverView>(&PopoverView::initWithFrame, CGRectZero);
        return screen->numberOfRowsInPopoverView(*popover);
    }
    // Sends the button's touch-up action directly, without a touch passing through the window, so
    // it works whatever lies over the button. The assertion leaves only this helper when the item
    // has no control; the calling test goes on.
    static void tapItem(const std::shared_ptr<UIBarButtonItem>& item) {
        auto button = std::dynamic_pointer_cast<UIControl>(item->customView());
        ASSERT_NE(button, nullptr);
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    }
};

TEST_F(WebViewControllerTest, ServicePagesGetTheSessionsHeadersAndAgentOtherHostsGetNeither) {
    signIn();
    const std::string tokenAgent = UIWebView::defaultUserAgent() + " Lumenbay(42/t0k3n/13912345678/iOS)";
    // The agent with the user's data becomes the registered default, so a page of another host
    // gets the plain one only if the screen sees to it.
    NSUserDefaults::standardUserDefaults()->registerDefaults(Value::dictionary({{"UserAgent", Value(tokenAgent)}}));
    // The link carries the full address with the other host name; a relative one would stay on the
    // service's host.
    serve("/service.html", pageWith("var agent = navigator.userAgent;", "<a href='" + outsidePage("/outside.html") + "'>away</a>"));
    serve("/outside.html", pageWith("var agent = navigator.userAgent;"));

    const auto screen = openPushed(servicePage("/service.html"));
    // Asking for the first request throws when none arrived, which fails the test rather than
    // comparing an empty one.
    const StandInRequest own = standIn.requestsTo("/service.html").at(0);
    EXPECT_EQ(own.header("x-http-token"), "t0k3n");
    EXPECT_EQ(own.header("x-http-member"), "42");
    EXPECT_EQ(own.header("User-Agent"), tokenAgent);

    // A link on the service's page to another host: that page gets the plain agent, and its scripts
    // see no token either.
    ASSERT_TRUE(screen->webView()->clickLinkWithText("away"));
    ASSERT_TRUE(waitForPage(screen));
    ASSERT_EQ(standIn.requestsTo("/outside.html").size(), 1u);
    StandInRequest away = standIn.requestsTo("/outside.html").at(0);
    EXPECT_EQ(away.header("User-Agent"), UIWebView::defaultUserAgent());
    EXPECT_EQ(away.header("x-http-token"), "");
    // The header and the script's view of the agent are checked separately, since a page could
    // read from its script what the request had left out.
    EXPECT_EQ(screen->webView()->stringByEvaluatingJavaScriptFromString("agent"), UIWebView::defaultUserAgent());
    EXPECT_TRUE(screen->webView()->canGoBack()) << "the link still made a page of history";

    // Opened on another host directly: no common headers at all.
    standIn.clearRequests();
    // The first screen reached this page by a link; this one starts there. Requests were cleared
    // before, so the first one found now belongs to this screen.
    const auto outside = make<WebViewController_iPhone>();
    outside->setLinkUrl(outsidePage("/outside.html"));
    push(stackOf(shell, 0), outside);
    ASSERT_TRUE(waitForPage(outside));
    away = standIn.requestsTo("/outside.html").at(0);
    for (const char* header : {"x-http-token", "x-http-member", "x-http-version", "x-http-timestamp", "x-http-devicetoken"})
        EXPECT_EQ(away.header(header), "") << header;
    EXPECT_EQ(away.header("User-Agent"), UIWebView::defaultUserAgent());
}

TEST_F(WebViewControllerTest, ThePagesVariablesDecideTheBarButtonsAndTheMenuRows) {
    // The two counts differ so that the badge shows which one was taken: 3 is the mall's, 8 the
    // store's.
    delegate->setCartNumInfo(Value::dictionary({{"cart_num_mall", Value(3)}, {"cart_num_store", Value(8)}}));
    // In these pages 1 asks for a menu row and 2 for a bar button, except that home is a menu row
    // with 2 as well. Any menu request brings the more button. "Bar buttons in order" thus has one
    // row, for scanning, and four buttons. In mode 2 the cart is neither row nor badge but the
    // quick-delivery bar, so a cart asked for in the menu leaves the more button with no rows.
    struct Case {
        const char* name;
        const char* script;
        NSInteger mode;
        bool filmPages;
        std::vector<std::string> right;
        NSInteger menuRows;
        bool cartBarShown;
    } cases[] = {
        {"nothing asked for", "", 1, false, {}, 0, false},
        {"home as a menu row", "var homePos = 2;", 1, false, {"icon_more"}, 1, false},
        {"every menu row", "var cartPos = 1, sharePos = 1, searchPos = 1, scanPos = 1, homePos = 1;", 1, false,
         {"icon_more"}, 5, false},
        {"cart in the menu, quick delivery", "var cartPos = 1;", 2, false, {"icon_more"}, 0, true},
        {"cart button, quick delivery", "var cartPos = 2;", 2, false, {}, 0, true},
        {"cart button, mall", "var cartPos = 2;", 1, false, {"badge"}, 0, false},
        {"bar buttons in order", "var searchPos = 2; var sharePos = 2; var cartPos = 2; var scanPos = 1;", 1, false,
         {"icon_more", "badge", "icon_nav_share", "icon_search"}, 1, false},
        {"film pages always share", "var sharePos = 0;", 1, true, {"icon_nav_share"}, 0, false},
        {"values that are no numbers", "var cartPos = 'x'; var homePos = {};", 1, false, {}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate->setGoodsSourceType(c.mode);
        // The bar is one shared object, so a case that showed it would otherwise leave it shown
        // for the next.
        RecordingCartBar::shared()->shown = false;
        serve("/page.html", pageWith(c.script));
        auto screen = make<WebViewController_iPhone>();
        screen->setIsFilmPages(c.filmPages);
        screen->setLinkUrl(servicePage("/page.html"));
        shell = showAppShell({screen});
        ASSERT_TRUE(waitForPage(screen));
        EXPECT_EQ(rightKinds(screen), c.right);
        EXPECT_EQ(menuRowCount(screen), c.menuRows);
        EXPECT_EQ(RecordingCartBar::shared()->shown, c.cartBarShown);
        const CGFloat webHeight = screen->webView()->frame().size.height;
        // The cart bar takes 50 points from the bottom of the page; without it the page has the
        // view's full height.
        EXPECT_EQ(webHeight, screen->view()->bounds().size.height - (c.cartBarShown ? 50 : 0));
        if (c.cartBarShown) {
            // Leaving the page takes the bar away and gives the page its full height back.
            push(stackOf(shell, 0), make<BaseViewController_iPhone>());
            driver.pump(1);
            EXPECT_FALSE(RecordingCartBar::shared()->shown);
            EXPECT_EQ(screen->webView()->frame().size.height, screen->view()->bounds().size.height);
        }
        // Of the cases above, only the one with several bar buttons reaches this. The badge must
        // be second, after the more button.
        if (c.right.size() > 1 && c.right[1] == "badge") {
            const auto badge = std::dynamic_pointer_cast<BadgeButton>(rightItems(screen)[1]->customView());
            EXPECT_EQ(badge->badgeValue(), std::optional<std::string>("3"));
            // The cart count follows the cart.
            delegate->setCartNumInfo(Value::dictionary({{"cart_num_mall", Value(11)}}));
            // Nothing runs between the post and the check, so the badge has to be updated while
            // the notification is being delivered.
            NSNotificationCenter::defaultCenter().postNotificationName("userShoppingCartDidChangeNotificationName");
            EXPECT_EQ(badge->badgeValue(), std::optional<std::string>("11"));
            // Puts the count back so that the cases after this one start from the same cart.
            delegate->setCartNumInfo(Value::dictionary({{"cart_num_mall", Value(3)}}));
        }
    }
}

TEST_F(WebViewControllerTest, TheMenuRowsRunTheirActions) {
    delegate->setGoodsSourceType(1);
    // Three variables give three rows, with cart at 0 and search at 1; the rows follow the
    // screen's own order, not that of the script.
    serve("/page.html", pageWith("var cartPos = 1; var searchPos = 1; var homePos = 2;"));
    const auto screen = openPushed(servicePage("/page.html"));
    const auto popover = make<PopoverView>(&PopoverView::initWithFrame, CGRectMake(0, 0, 100, 200));
    // Rows take their width from the content size, hence the 100 by 40 expected below.
    popover->setContentSize(CGSizeMake(100, 200));
    ASSERT_EQ(screen->numberOfRowsInPopoverView(*popover), 3);
    EXPECT_EQ(screen->heightForRowAtIndex(*popover, 2), 40);
    // The last row is 2. An index past it must still give a view of row size, not null.
    const auto beyond = screen->viewForRowAtIndex(*popover, 3);
    ASSERT_NE(beyond, nullptr);
    EXPECT_EQ(beyond->frame().size, CGSizeMake(100, 40));

    // Row 1 is search: the bar becomes the search field.
    screen->didSelectRowAtIndex(*popover, 1);
    driver.runUntilIdle();
    EXPECT_EQ(screen->navigationItem()->titleView(), screen->searchContainer());
    EXPECT_TRUE(screen->searchTextField()->isFirstResponder());
    // The search has to end before the next row is chosen, because it holds the navigation bar and
    // the keyboard.
    screen->cancelButtonAction(*screen->searchTextField());
    driver.pump(1);

    // Row 0 is the cart.
    screen->didSelectRowAtIndex(*popover, 0);
    driver.pump(1);
    EXPECT_NE(std::dynamic_pointer_cast<RecordingCart>(stackOf(shell, 0)->topViewController()), nullptr);
}

TEST_F(WebViewControllerTest, SpecialLinksOpenTheirScreenAndTheDelegateMayRefuseOtherPages) {
    // The goods link is relative, so it resolves on the service's own host; the screen knows it by
    // its path and query, and goods_id=12 is the number the goods screen must receive.
    serve("/page.html", pageWith("", "<a href='downloadPage/view/download.html?type=good&goods_id=12'>goods</a>"
                                     "<a href='/private.html'>private</a><a href='/public.html'>public</a>"));
    serve("/public.html", pageWith(""));
    serve("/private.html", pageWith(""));
    auto refusing = std::make_shared<RefusingDelegate>();
    auto screen = make<WebViewController_iPhone>();
    // The delegate is set before the screen is shown, so it hears of the very first load as well.
    screen->setDelegate(refusing);
    screen->setLinkUrl(servicePage("/page.html"));
    shell = showAppShell({screen});
    ASSERT_TRUE(waitForPage(screen));
    EXPECT_EQ(refusing->loads, 1);

    ASSERT_TRUE(screen->webView()->clickLinkWithText("goods"));
    driver.pump(1);
    const auto goods = std::dynamic_pointer_cast<RecordingGoodsScreen>(stackOf(shell, 0)->topViewController());
    ASSERT_NE(goods, nullptr);
    EXPECT_EQ(goods->goodsId, 12);
    EXPECT_TRUE(goods->hidesBottomBarWhenPushed());
    // The link was turned down as a page but opened a screen, so the web view must be left idle on
    // its old address.
    EXPECT_FALSE(screen->webView()->isLoading());
    EXPECT_EQ(screen->webView()->request().URL()->absoluteString(), servicePage("/page.html")) << "the page stays";
    // Links that open a screen are sorted out before the delegate is asked, so it must not have
    // heard of this one.
    for (const auto& asked : refusing->asked) EXPECT_EQ(asked.find("downloadPage"), std::string::npos) << "routed first";

    // The goods screen is taken off without animation so that the web page is on top again for the
    // next click.
    stackOf(shell, 0)->popToRootViewControllerAnimated(false);
    driver.runUntilIdle();
    ASSERT_TRUE(screen->webView()->clickLinkWithText("private"));
    driver.runUntilIdle();
    EXPECT_FALSE(screen->webView()->isLoading());
    // The refusal comes before loading starts, so the server must not have seen the request at
    // all.
    EXPECT_TRUE(standIn.requestsTo("/private.html").empty());
    ASSERT_TRUE(screen->webView()->clickLinkWithText("public"));
    ASSERT_TRUE(waitForPage(screen));
    EXPECT_EQ(standIn.requestsTo("/public.html").size(), 1u);
    // Two loads are the first page and the public one; the routed link and the refused page add
    // nothing.
    EXPECT_EQ(refusing->loads, 2);

    // The gateway itself: a special link is no page to load, anything else is.
    EXPECT_FALSE(WebViewController_iPhone::shouldStartLoadWithRequest(
        NSURLRequest(NSURL::URLWithString("http://m.example/downloadPage/view/download.html?type=nothing"))));
    // The special link above is turned down although its type is unknown, so the path alone
    // decides whether an address counts as a page.
    EXPECT_TRUE(WebViewController_iPhone::shouldStartLoadWithRequest(NSURLRequest(NSURL::URLWithString("http://m.example/a.html"))));
}

TEST_F(WebViewControllerTest, TheTitleComesFromThePageUnlessOneIsFixedAndAFailureOnlyEndsTheLoading) {
    serve("/page.html", pageWith(""));
    auto screen = openRoot(servicePage("/page.html"));
    EXPECT_EQ(screen->title(), "Spring sale");
    EXPECT_EQ(screen->loadingView(), nullptr);

    screen = make<WebViewController_iPhone>();
    // The page still has its own title, so this shows that the fixed one wins even after loading.
    screen->setTitleString("Offers");
    screen->setLinkUrl(servicePage("/page.html"));
    shell = showAppShell({screen});
    ASSERT_TRUE(waitForPage(screen));
    EXPECT_EQ(screen->title(), "Offers");
    // No pinching the page.
    for (const auto& recognizer : screen->webView()->scrollView()->gestureRecognizers())
        EXPECT_EQ(std::dynamic_pointer_cast<UIPinchGestureRecognizer>(recognizer), nullptr);

    // The same delegate class is used here only for its counters; its refused address plays no
    // part.
    auto failing = std::make_shared<RefusingDelegate>();
    screen = make<WebViewController_iPhone>();
    screen->setDelegate(failing);
    screen->setZoomingEnabled(true);
    // Nothing is expected to answer on port 1, so the load fails at the connection without leaving
    // the machine.
    screen->setLinkUrl("http://127.0.0.1:1/nothing.html");
    shell = showAppShell({screen});
    // The wait asks only whether loading has ended, so it succeeds after a failure too; the
    // counters tell the two apart.
    ASSERT_TRUE(waitForPage(screen));
    EXPECT_EQ(failing->failures, 1);
    EXPECT_EQ(failing->loads, 0);
    EXPECT_EQ(screen->loadingView(), nullptr);
    // The pointer view leaves with a fade, so it may still be a subview until some time has
    // passed.
    driver.pump(1);
    for (const auto& subview : screen->view()->subviews())
        EXPECT_EQ(std::dynamic_pointer_cast<PointerLoadingView>(subview), nullptr) << "the pointer faded out";
    EXPECT_TRUE(driver.findAll<UIView>(ViewQuery::text("Sharing failed")).empty()) << "no message of its own";
}

// The screen's web view scales pages to fit: a campaign page made for a wider screen shows whole,
// drawn smaller, its right end in the view. A pinch zooms it only on a screen that allows zooming; on
// any other the pinch is gone once the page has loaded, and the page stays fitted.
TEST_F(WebViewControllerTest, AWidePageShowsWholeAndAPinchZoomsItOnlyWhereZoomingIsAllowed) {
    // The page is 750 wide: orange up to 650 and green for the last 100. Seeing green near the
    // right edge shows that the whole width is in the view.
    serve("/campaign.html", "<html><head><title>Campaign</title></head><body style='margin: 0'>"
                            "<div style='width: 750px; height: 300px; background: #ff8800'>"
                            "<div style='margin-left: 650px; height: 300px; background: #00aa44'></div></div></body></html>");
    for (const bool zooming : {false, true}) {
        SCOPED_TRACE(zooming ? "zooming allowed" : "no zooming");
        auto screen = make<WebViewController_iPhone>();
        screen->setZoomingEnabled(zooming);
        screen->setLinkUrl(servicePage("/campaign.html"));
        shell = showAppShell({screen});
        ASSERT_TRUE(waitForPage(screen));
        const auto& webView = screen->webView();
        const auto& scrollView = webView->scrollView();
        // For a view 320 points wide the scale is 320 / 750, about 0.427, and the scaled content
        // is then exactly as wide as the view.
        const CGFloat fitted = webView->bounds().size.width / 750;
        EXPECT_NEAR(scrollView->zoomScale(), fitted, 1e-9);
        EXPECT_EQ(scrollView->contentSize().width, webView->bounds().size.width);
        driver.runUntilQuiet();
        driver.savePNG(zooming ? "web-screen-wide-page-zooming" : "web-screen-wide-page");
        // The sample points are given in page units and scaled: 200 falls in the orange part and
        // 700 in the green one, which begins at 650. The tolerance of 8 allows for small
        // differences from drawing the page smaller.
        const PagePicture picture(webView->renderedImage());
        EXPECT_TRUE(near(picture.at(200 * fitted, 100 * fitted), Pixel{255, 136, 0, 255}, 8)) << picture.at(200 * fitted, 100 * fitted);
        EXPECT_TRUE(near(picture.at(700 * fitted, 100 * fitted), Pixel{0, 170, 68, 255}, 8)) << "its right end, in the view";

        // Two fingers spread apart on the page.
        const CGPoint middle = webView->convertPointToView(CGPointMake(160, 60), nullptr);
        {
            const auto a = driver.press(CGPointMake(middle.x - 30, middle.y));
            // Both fingers are down before either moves, so the movement is a pinch and not the
            // drag of one finger.
            const auto b = driver.press(CGPointMake(middle.x + 30, middle.y));
            // The fingers start 60 points apart and each moves 40 outward, ending 140 apart, about
            // 2.3 times as far. The check asks only for 1.5 times, leaving room for the movement
            // spent before the pinch is recognised.
            for (int step = 1; step <= 4; ++step) {
                a->moveTo(CGPointMake(middle.x - 30 - 10 * step, middle.y));
                b->moveTo(CGPointMake(middle.x + 30 + 10 * step, middle.y));
            }
            a->lift();
            b->lift();
        }
        driver.runUntilIdle();
        if (zooming) {
            EXPECT_GT(scrollView->zoomScale(), 1.5 * fitted);
            EXPECT_GT(scrollView->contentSize().width, webView->bounds().size.width) << "zoomed, it scrolls sideways";
        } else {
            // The same movement must leave the scale where fitting put it, so a page that can't be
            // zoomed isn't nudged either.
            EXPECT_NEAR(scrollView->zoomScale(), fitted, 1e-9);
        }
    }
}

TEST_F(WebViewControllerTest, BackGoesBackInThePageOnAPushedScreenAndCloseLeavesIt) {
    serve("/one.html", pageWith("", "<a href='/two.html'>two</a>"));
    serve("/two.html", pageWith(""));

    // A root screen without page history has nothing on its left.
    auto root = openRoot(servicePage("/one.html"));
    EXPECT_TRUE(leftItems(root).empty());
    ASSERT_TRUE(root->webView()->clickLinkWithText("two"));
    ASSERT_TRUE(waitForPage(root));
    // A root screen can't be left, so page history adds the back button but no close button.
    EXPECT_EQ(leftItems(root).size(), 1u) << "back only";

    auto screen = openPushed(servicePage("/one.html"));
    // A pushed screen has its back button from the start, since there is a screen under it; close
    // joins it once the page has history.
    ASSERT_EQ(leftItems(screen).size(), 1u);
    ASSERT_TRUE(screen->webView()->clickLinkWithText("two"));
    ASSERT_TRUE(waitForPage(screen));
    ASSERT_EQ(leftItems(screen).size(), 2u) << "back and close";
    // The button is 20 points wider than its picture, which gives the finger more to hit.
    EXPECT_EQ(leftItems(screen)[1]->customView()->frame().size.width,
              UIImage::imageNamed("icon_nav_close")->size().width + 20);

    // With history in the page, back moves within it. The screen must stay on top, and with the
    // history used up the close button goes away again.
    tapItem(leftItems(screen)[0]);
    ASSERT_TRUE(waitForPage(screen));
    EXPECT_FALSE(screen->webView()->canGoBack());
    EXPECT_EQ(stackOf(shell, 0)->topViewController(), screen) << "back went back in the page";
    EXPECT_EQ(leftItems(screen).size(), 1u);

    // The second page is opened again because close is offered only while there is a page to go
    // back to.
    ASSERT_TRUE(screen->webView()->clickLinkWithText("two"));
    ASSERT_TRUE(waitForPage(screen));
    tapItem(leftItems(screen)[1]);
    driver.pump(1);
    // The one screen left is the plain root that openPushed put under the web screen.
    EXPECT_EQ(stackOf(shell, 0)->viewControllers().size(), 1u) << "close left the screen";

    // Presented: one close button, and back closes at once too.
    auto presented = make<WebViewController_iPhone>();
    presented->setLinkUrl(servicePage("/one.html"));
    auto navigation = make<UINavigationController>(&UINavigationController::initWithRootViewController,
                                                   std::shared_ptr<UIViewController>(presented));
    // The shell of the pushed screen is reused to present from; the new web screen is the root of
    // its own navigation stack.
    shell->presentViewController(navigation, false);
    ASSERT_TRUE(waitForPage(presented));
    ASSERT_TRUE(presented->webView()->clickLinkWithText("two"));
    ASSERT_TRUE(waitForPage(presented));
    ASSERT_EQ(leftItems(presented).size(), 1u);
    EXPECT_EQ(std::dynamic_pointer_cast<UIButton>(leftItems(presented)[0]->customView())->imageForState(UIControlStateNormal),
              UIImage::imageNamed("icon_nav_close"));
    // The page has history here, yet back must dismiss the whole presentation rather than return
    // to the first page. The bar item keeps the button alive while its plain pointer is passed.
    presented->backButtonAction(std::dynamic_pointer_cast<UIControl>(leftItems(presented)[0]->customView()).get());
    driver.pump(1);
    EXPECT_EQ(shell->presentedViewController(), nullptr);
}

TEST_F(WebViewControllerTest, SearchingRecordsTheKeywordAndOpensTheKeywordList) {
    // Signing in first makes user 42 the owner of the search record that is read back at the end.
    signIn();
    delegate->setGoodsSourceType(1);
    standIn.on("searchv11/match", [](const StandInRequest&) {
        return Reply::json(R"({"code":200,"matches":[{"word":"apple juice","count":12}]})");
    });
    serve("/page.html", pageWith("var searchPos = 2;"));
    const auto screen = openPushed(servicePage("/page.html"));
    ASSERT_EQ(rightKinds(screen), std::vector<std::string>{"icon_search"});
    tapItem(rightItems(screen)[0]);
    driver.pump(1);
    const auto prompt = screen->searchPromptView();
    EXPECT_EQ(prompt->superview(), screen->view());
    EXPECT_EQ(prompt->alpha(), 1);
    EXPECT_TRUE(leftItems(screen).empty());
    EXPECT_EQ(screen->navigationItem()->titleView(), screen->searchContainer());

    // Typing goes to whatever field has the focus, so this also shows that opening the search gave
    // it to the text field.
    ASSERT_TRUE(driver.type("apple"));
    EXPECT_EQ(prompt->keyword(), "apple");
    ASSERT_TRUE(driver.runUntil([&] { return prompt->matchList().size() == 1; }));
    // Text still being composed is not asked about until it is committed.
    screen->searchTextField()->setMarkedText("pi", NSMakeRange(2, 0));
    driver.runUntilIdle();
    EXPECT_EQ(prompt->keyword(), "apple");
    screen->searchTextField()->unmarkText();
    driver.runUntilIdle();
    EXPECT_EQ(prompt->keyword(), "applepi");

    // Slashes and blanks alone are no keyword.
    screen->searchTextField()->setText(" / /");
    // The return key gives false for a good keyword too, so only the unchanged stack shows that
    // nothing was searched.
    EXPECT_FALSE(screen->textFieldShouldReturn(*screen->searchTextField()));
    EXPECT_EQ(stackOf(shell, 0)->topViewController(), screen);

    // Outer blanks and the slash are removed and the rest is joined, so " apple/pie " becomes
    // "applepie" for both the list and the history.
    screen->searchTextField()->setText(" apple/pie ");
    EXPECT_FALSE(screen->textFieldShouldReturn(*screen->searchTextField()));
    driver.pump(1);
    const auto list = std::dynamic_pointer_cast<RecordingGoodsList>(stackOf(shell, 0)->topViewController());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->keyword, "applepie");
    // The recording list starts with "(unset)", so an empty text here means the screen did pass a
    // store code, an empty one.
    EXPECT_EQ(list->storeCode, "");
    EXPECT_EQ(list->goodsSourceType, 1);
    EXPECT_TRUE(list->hidesBottomBarWhenPushed());
    EXPECT_EQ(screen->searchTextField()->text(), "");
    EXPECT_EQ(prompt->superview(), nullptr) << "the prompt went with the editing";
    const auto history = SearchHistoryDao::dao()->selectSearchHistoryWithUserId(42);
    ASSERT_TRUE(history);
    // One entry also shows that the search for slashes and blanks above recorded nothing.
    ASSERT_EQ(history->size(), 1u);
    EXPECT_EQ(history->front()->content(), "applepie");
}

TEST_F(WebViewControllerTest, InTheQuickDeliveryModeAChosenWordSearchesTheStoreOnTheStack) {
    delegate->setGoodsSourceType(2);
    serve("/page.html", pageWith("var searchPos = 1;"));
    // The store screen lies under the web screen, and its code is what the keyword list must be
    // given in mode 2.
    shell = showAppShell({make<RecordingStoreHome>()});
    auto screen = make<WebViewController_iPhone>();
    screen->setLinkUrl(servicePage("/page.html"));
    push(stackOf(shell, 0), screen);
    ASSERT_TRUE(waitForPage(screen));

    screen->searchButtonAction(nullptr);
    driver.runUntilIdle();
    // The entry is stored after the prompt has opened, so the prompt has to be told to read its
    // data again. Its trailing slash must be gone from the keyword the list receives.
    SearchHistoryDao::dao()->insertSearchHistory([] {
        auto entry = std::make_shared<SearchHistoryEntity>();
        entry->setContent("tea/");
        return entry;
    }());
    screen->searchPromptView()->refreshData();
    ASSERT_EQ(screen->searchPromptView()->historyList().size(), 1u);
    // Section 1 holds the history; the chosen row goes through the table's own handler, as a tap
    // on it would.
    screen->searchPromptView()->didSelectRowAtIndexPath(*screen->searchPromptView()->tableView(), NSIndexPath::indexPathForRow(0, 1));
    driver.pump(1);
    const auto list = std::dynamic_pointer_cast<RecordingGoodsList>(stackOf(shell, 0)->topViewController());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->keyword, "tea");
    EXPECT_EQ(list->storeCode, "S-1024");
    EXPECT_EQ(list->goodsSourceType, 2);
    EXPECT_FALSE(screen->searchTextField()->isFirstResponder());
}

TEST_F(WebViewControllerTest, TheSwipeBackWaitsForTheSearchAndForCanSwipeToBack) {
    serve("/page.html", pageWith(""));
    const auto screen = openPushed(servicePage("/page.html"));
    // The recognizers have no target and see no touches; the screen is only asked whether one of
    // that kind may begin.
    auto pan = std::make_shared<UIPanGestureRecognizer>(std::weak_ptr<void>(), nullptr);
    auto pinch = std::make_shared<UIPinchGestureRecognizer>(std::weak_ptr<void>(), nullptr);
    EXPECT_TRUE(screen->gestureRecognizerShouldBegin(*pan));
    screen->searchButtonAction(nullptr);
    driver.runUntilIdle();
    EXPECT_FALSE(screen->gestureRecognizerShouldBegin(*pan));
    // The search holds back only the swipe; a pinch is still allowed to begin.
    EXPECT_TRUE(screen->gestureRecognizerShouldBegin(*pinch));
    screen->cancelButtonAction(*screen->searchTextField());
    driver.pump(1);
    EXPECT_TRUE(screen->gestureRecognizerShouldBegin(*pan));
    // Checked after the search has ended, so the refusal can only come from this setting.
    screen->setCanSwipeToBack(false);
    EXPECT_FALSE(screen->gestureRecognizerShouldBegin(*pan));
}

TEST_F(WebViewControllerTest, SharingToWeChatSendsThePageWithItsPictureAndAPageOfAnotherSchemeGetsTheAppsPicture) {
    WXApi::registerApp("wx-test", "Plumora");
    // The server hands out one of the app's own pictures, so the download is a real PNG that can
    // be made into a thumbnail.
    const NSData png = UIImagePNGRepresentation(UIImage::imageNamed("share_icon"));
    standIn.on("/pic.png", [png](const StandInRequest&) {
        return Reply::bytes(std::string(png.begin(), png.end()), "image/png");
    });
    // One case has a picture on the service's host, the other an address of the file scheme. They
    // also take different targets, so both WeChat scenes and both event names are covered.
    struct Case {
        const char* pictureAddress;
        NSInteger target;
        int scene;
        const char* event;
    } cases[] = {
        {"/pic.png", ShareContentView_iPhone::WechatFriends, WXSceneSession, "EVENT_SHARE_LINKS_TO_WECHAT_FRIENDS"},
        {"file:///etc/passwd", ShareContentView_iPhone::WechatFriendsCircle, WXSceneTimeline,
         "EVENT_SHARE_LINKS_TO_WECHAT_FRIENDS_CIRCLE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pictureAddress);
        const std::string picture = c.pictureAddress[0] == '/' ? servicePage(c.pictureAddress) : c.pictureAddress;
        serve("/page.html", pageWith("var sharePos = 2; var shareImageUrl = '" + picture + "'; var shareImageDesc = 'Half price';"));
        // The reset starts the record of sent requests afresh, so one is the right number in both
        // rounds; the app is registered again after it.
        LocalWeChat::reset();
        WXApi::registerApp("wx-test", "Plumora");
        const auto screen = openRoot(servicePage("/page.html"));
        EXPECT_EQ(screen->shareImageUrl(), picture);
        tapItem(rightItems(screen)[0]);
        driver.runUntilIdle();
        const auto panel = driver.find<ShareContentView_iPhone>();
        ASSERT_NE(panel, nullptr);
        // The panel belongs to the shell's view, not the web screen's, so it can cover the tab bar
        // as well.
        EXPECT_EQ(panel->superview(), shell->view());
        screen->didSelectItemWithIndex(*panel, c.target);
        driver.pump(1);

        const auto sent = LocalWeChat::sentRequests();
        ASSERT_EQ(sent.size(), 1u);
        const auto request = std::dynamic_pointer_cast<SendMessageToWXReq>(sent[0]);
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->scene(), c.scene);
        EXPECT_FALSE(request->bText());
        EXPECT_EQ(request->message()->title(), "Spring sale");
        EXPECT_EQ(request->message()->description(), "Half price");
        EXPECT_EQ(request->message()->mediaObject()->webpageUrl(), servicePage("/page.html"));
        // A thumbnail is required in both cases: the downloaded picture in the first, the app's
        // own in the second.
        const auto thumbnail = UIImage::imageWithData(request->message()->thumbData());
        ASSERT_NE(thumbnail, nullptr);
        // At two pixels to a point, 100 points make 200 pixels, the widest the thumbnail may be.
        EXPECT_LE(thumbnail->pixelWidth(), 200u) << "100 points at the screen's scale";
        EXPECT_EQ(standIn.requestsTo("/pic.png").size(), c.pictureAddress[0] == '/' ? 1u : 0u);
        ASSERT_FALSE(LocalAnalytics::entries().empty());
        EXPECT_EQ(LocalAnalytics::entries().back()["id"].stringValue(), c.event);
        // Without this the second round would count the first round's picture request and find one
        // where none is expected.
        standIn.clearRequests();
    }
}

TEST_F(WebViewControllerTest, WeiboWithoutItsAppPostsThroughItsOpenInterfaceOnceAuthorised) {
    LocalWeibo::setInstalled(false);
    WeiboSDK::registerApp(Settings::shared().string("weibo_app_key"));
    serve("/page.html", pageWith("var sharePos = 2; var shareImageUrl = 'http://img.example/a.png';"));
    const auto screen = openRoot(servicePage("/page.html"));
    // The panel is made only to be passed as the sender; the screen needs the chosen index, and no
    // panel has to be showing.
    screen->didSelectItemWithIndex(*make<ShareContentView_iPhone>(&ShareContentView_iPhone::initWithFrame, CGRectZero),
                                   ShareContentView_iPhone::SinaWeibo);
    driver.pump(1);
    ASSERT_EQ(LocalWeibo::sentRequests().size(), 1u) << "an authorisation first";
    EXPECT_NE(std::dynamic_pointer_cast<WBAuthorizeRequest>(LocalWeibo::sentRequests()[0]), nullptr);
    // The share stays open while the authorisation is pending, and nothing may be posted before it
    // has come back.
    EXPECT_TRUE(screen->isSharing());
    EXPECT_TRUE(LocalWeibo::httpRequests().empty());

    // This notification plays the part of Weibo's answer. The user number and token in it are what
    // the screen must keep and use for the post that was waiting.
    NSNotificationCenter::defaultCenter().postNotificationName(
        "sinaRequestDidFinishNotificationName", nullptr,
        Value::dictionary({{"method", Value("auth")}, {"code", Value("1")}, {"user_id", Value("77")},
                           {"access_token", Value("wb-token")}}));
    driver.pump(1);
    EXPECT_FALSE(screen->isSharing());
    // The answer's user_id is stored under the name open_id in the "sina" domain.
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->persistentDomainForName("sina")["open_id"].stringValue(), "77");
    // A single request shows that the waiting share went on by itself after the authorisation, and
    // only once.
    ASSERT_EQ(LocalWeibo::httpRequests().size(), 1u);
    const auto post = LocalWeibo::httpRequests()[0];
    EXPECT_EQ(post->url(), Settings::shared().string("weibo_open_api_base_url") + "/2/statuses/upload_url_text.json");
    EXPECT_EQ(post->httpMethod(), "POST");
    EXPECT_EQ(post->params()["access_token"].stringValue(), "wb-token");
    // The text is the page's title, a line break and the page's address; the picture travels
    // separately as an address.
    EXPECT_EQ(post->params()["status"].stringValue(), "Spring sale\n" + servicePage("/page.html"));
    EXPECT_EQ(post->params()["url"].stringValue(), "http://img.example/a.png");
    EXPECT_EQ(post->params()["visible"].stringValue(), "0");
    // The message appears only after the post has been answered, so the test waits for it instead
    // of checking at once.
    EXPECT_TRUE(driver.runUntil([] { return TipsHUD_iPhone::sharedHUD()->tipsLabel()->text() == "Shared"; }));
}

TEST_F(WebViewControllerTest, AWebPageWithThePromptOpenShowsTheSearchBarAndTheHistoryUnderIt) {
    // The word is stored before the prompt opens, so unlike in the quick-delivery test no refresh
    // is needed.
    SearchHistoryDao::dao()->insertSearchHistory([] {
        auto entry = std::make_shared<SearchHistoryEntity>();
        entry->setContent("linen shirt");
        return entry;
    }());
    serve("/page.html", pageWith("var searchPos = 2; var homePos = 1;",
                                 "<h1>Spring sale</h1><p>Everything for the garden at half price.</p>"));
    const auto screen = openPushed(servicePage("/page.html"));
    driver.savePNG("web-page");
    // The home row brings the more button to index 0, which leaves search at 1.
    tapItem(rightItems(screen)[1]);
    driver.pump(1);
    const std::string path = driver.savePNG("web-page-search-prompt");
    ASSERT_FALSE(path.empty());

    const SavedScreen saved(path);
    ASSERT_TRUE(saved.loaded());
    // The field fills the bar but for the cancel button, white on the bar; the prompt lies over the
    // page from the bar down, in the theme's background, its first row the stored word.
    const CGRect field = SavedScreen::frameOf(screen->searchTextField());
    EXPECT_GT(field.size.width, 200);
    EXPECT_TRUE(isWhitePixel(saved.at(CGRectGetMidX(field), CGRectGetMidY(field) + 8)));
    const CGRect prompt = SavedScreen::frameOf(screen->searchPromptView());
    EXPECT_EQ(prompt.origin.y, SavedScreen::frameOf(screen->view()).origin.y);
    // The screen is 568 points high, and the prompt must not run on under the keyboard.
    EXPECT_EQ(CGRectGetMaxY(prompt), 568 - UIKeyboard::kHeight) << "it ends where the keyboard begins";
    const auto row = driver.findText("linen shirt");
    ASSERT_NE(row, nullptr);
    const CGRect rowFrame = SavedScreen::frameOf(row);
    // The word has to lie within the first 80 points of the prompt, which leaves room for a
    // heading but not for several rows above it.
    EXPECT_GT(rowFrame.origin.y, prompt.origin.y);
    EXPECT_LT(rowFrame.origin.y, prompt.origin.y + 80);
    // Finding the label only proves that it exists; the dark pixels in its frame show that the
    // word is really visible.
    EXPECT_GT(saved.count(rowFrame, isDarkTextPixel), 20) << "the word is drawn";
    EXPECT_NE(driver.findText("Clear history"), nullptr);
}

}  // namespace
