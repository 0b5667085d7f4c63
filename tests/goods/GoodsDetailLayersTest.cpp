/*
 * Drives the goods detail screen between the goods table and the picture details waiting below it,
 * checking frames, titles, scroll flags and saved pixels on the way. A test opens the screen with
 * openShown, crosses to the details by a pull held past the table's end, and comes back by a pull
 * down, the wheel or a button. The end frames of a move are set when it starts but the title
 * changes when it is done, so the clock is pumped between an action and its later checks. Goods
 * records and pages a test changes have to be answered before the screen opens, since opening it
 * sends the requests.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/KZBannerView.h"
#include "KZLibraries/KZImageCache.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "goods/GoodsDetailTableViewCell_iPhone.h"
#include "goods/PreviewImageView_iPhone.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWebView.h"
#include "tests/goods/GoodsDetailFixture.h"
#include "tests/core/SavedScreen.h"

namespace {

// Adds the finger movements that cross between the layers. The helpers keep no state of their own:
// they read the current screen of the fixture, so openShown has to come first.
class GoodsDetailLayersTest : public GoodsDetailFixture {
protected:
    void SetUp() override {
        GoodsDetailFixture::SetUp();
        serve("/params.html", "<html><head><title>Parameters</title></head><body><p>Linen 100%</p></body></html>");
        // The goods' pictures, as the image cache would hold them after showing the banner.
        const NSData png = UIImagePNGRepresentation(UIImage::imageNamed("share_icon"));
        // The bytes are captured by value, since the handler runs long after this method has
        // returned.
        standIn.on("/a.jpg", [png](const StandInRequest&) { return Reply::bytes(std::string(png.begin(), png.end()), "image/png"); });
    }

    // The goods table dragged until it is that far past its end, the finger still down.
    void pullPastEnd(CGFloat distance) {
        // Reads how far the table is already past its end and drags only the difference, so it
        // works from any offset and can be called again during the same pull. With 100 points
        // already pulled, a call for 131 drags 31 more. While the end is still below the visible
        // part the measure is negative, and the drag then covers that distance as well.
        const auto table = screen->goodsTableView();
        table->beginDrag();
        const CGFloat pulled = table->contentOffset().y + table->bounds().size.height - table->contentSize().height;
        // A negative y is a finger moving up, which raises the content offset.
        table->dragBy(0, -(distance - pulled));
        driver.runUntilIdle();
    }
    // The extra second lets the movement that follows the lifted finger run out before a test goes
    // on.
    void release(UIScrollView& scrollView) {
        scrollView.endDrag();
        driver.pump(1);
    }
    // Straight into the details layer.
    void enterDetails() {
        // 131 is the first whole point past the 130 at which the layers switch. The clock runs
        // while the finger is still down, so the move is finished before the release.
        pullPastEnd(131);
        driver.pump(1);
        release(*screen->goodsTableView());
        driver.pump(1);
        // A failed ASSERT in a helper returns from the helper only. The calling test goes on and
        // fails again at its own checks.
        ASSERT_EQ(screen->containerView()->frame().origin.y, 0);
    }
    // Tag 500 is the picture details' button and 501 the parameters' button. The result is null
    // when the tag is not found or belongs to another kind of view, and callers use it without
    // checking.
    std::shared_ptr<UIButton> menuButton(NSInteger tag) const {
        return std::dynamic_pointer_cast<UIButton>(screen->menuBarView()->viewWithTag(tag));
    }
};

// Checks the layout twice: first by the frames the views report, then by the colours in a saved
// picture, which also catches a view that has the right frame but is covered or not drawn.
TEST_F(GoodsDetailLayersTest, TheGoodsLayerShowsTheBannerTheSectionsAndTheBar) {
    openShown();
    EXPECT_EQ(rowTypes(), (std::vector<std::string>{"goodsName", "address", "shop_info"}));
    const auto table = screen->goodsTableView();
    // The 49 points left free at the bottom are the tool bar's, which the picture check below
    // finds at 568 - 49 = 519.
    EXPECT_TRUE(CGRectEqualToRect(table->frame(), CGRectMake(0, 0, 320, screen->view()->bounds().size.height - 49)));
    EXPECT_GE(screen->containerView()->frame().origin.y, table->frame().size.height) << "the details wait below";
    EXPECT_EQ(screen->containerView()->frame().size.height, table->frame().size.height);
    EXPECT_EQ(table->tableHeaderView()->frame().size.height, 320);
    EXPECT_EQ(screen->title(), localized("GoodsDetail"));

    const std::string shot = driver.savePNG("goods-detail-goods-layer");
    const SavedScreen saved(shot);
    ASSERT_TRUE(saved.loaded());
    // Under the navigation bar the banner (its placeholder while the pictures load), then the rows on
    // white, and the bar at the bottom with the yellow and red buttons at their places.
    const CGFloat top = driver.visibleRect(table).origin.y;
    EXPECT_EQ(top, 64);
    const CGFloat bar = driver.visibleRect(screen->toolBarView()).origin.y;
    EXPECT_EQ(bar, 568 - 49);
    // The samples lie at y 519 + 7 + 5 = 531. x 169 is well inside the yellow button, while x 120
    // on the next line is 4 points left of its edge at 124 and must not be yellow.
    EXPECT_TRUE(isColour(saved.at(124 + 45, bar + 7 + 5), 0xFFD129, 20)) << "add to cart, yellow, from x 124";
    EXPECT_FALSE(isColour(saved.at(120, bar + 7 + 5), 0xFFD129, 20));
    EXPECT_TRUE(isColour(saved.at(222 + 45, bar + 7 + 5), 0xFE2C22, 20)) << "buy now, red, from x 222";
    EXPECT_TRUE(isColour(saved.at(222 + 88, bar + 7 + 18), 0xFE2C22, 20));
    // Together with the line above this pins the red button's right edge: x 310 is still red and x
    // 314 no longer is.
    EXPECT_FALSE(isColour(saved.at(222 + 92, bar + 7 + 18), 0xFE2C22, 20));
    // The shop, favourite and cart icons draw dark lines in their columns.
    for (const CGFloat x : {5.0, 42.0, 79.0}) {
        // The columns are 36 points wide and start 37 apart, so they do not overlap and one icon
        // cannot be counted for its neighbour. A pixel counts as dark when both red and green are
        // under 170.
        EXPECT_GT(saved.count(CGRectMake(x, bar + 2, 36, 24), [](const Pixel& p) { return p.red < 170 && p.green < 170; }), 10)
            << "an icon at x " << x;
    }
}

// Holds one drag through several distances. The details begin to follow at 44 points, so a pull of
// 100 raises them by 100 - 44 = 56, and the switch needs more than 130.
TEST_F(GoodsDetailLayersTest, APullPastTheEndFollowsFrom44AndSwitchesLayersPast130) {
    openShown();
    const CGFloat tableHeight = screen->goodsTableView()->bounds().size.height;
    pullPastEnd(100);
    EXPECT_EQ(screen->containerView()->frame().origin.y, tableHeight - 56);
    EXPECT_FALSE(screen->goodsTableView()->isHidden());
    EXPECT_TRUE(KZLibraries::pullUpShowMoreEnabled(*screen->goodsTableView()));
    // Continues the same drag, as the finger was not lifted after the first 100 points.
    pullPastEnd(131);
    EXPECT_EQ(screen->containerView()->frame().origin.y, 0) << "the move starts at once";
    // The two pumps bracket the end of the move: at 0.4 seconds the old title still stands, at 0.6
    // the new one is set.
    driver.pump(0.4);
    EXPECT_EQ(screen->title(), localized("GoodsDetail")) << "the layer changes when the move is done";
    driver.pump(0.2);
    EXPECT_EQ(screen->title(), localized("GraphicDetails"));
    EXPECT_TRUE(screen->goodsTableView()->isHidden());
    EXPECT_EQ(screen->goodsTableView()->frame().origin.y, -tableHeight);
    // The scroll-to-top flags change over with the layer, so of these two tables only the one in
    // view answers a request to scroll to the top.
    EXPECT_FALSE(screen->goodsTableView()->scrollsToTop());
    EXPECT_TRUE(screen->detailsTableView()->scrollsToTop());
    EXPECT_EQ(screen->viewForScrollingToTop(), screen->detailsTableView());
    EXPECT_FALSE(KZLibraries::pullUpShowMoreEnabled(*screen->goodsTableView()));
    // Pulling on does not move the goods table away a second time.
    pullPastEnd(150);
    driver.pump(1);
    EXPECT_EQ(screen->goodsTableView()->frame().origin.y, -tableHeight);
    release(*screen->goodsTableView());
}

// The window's wheel, turned down over the goods, scrolls them to their end and, turned on, pulls them
// past it into the picture details, as a finger does; one turn at the end pulls too little, and the
// details stay below. Turned up at the top of the details, it pulls them down back to the goods.
TEST_F(GoodsDetailLayersTest, TheWheelPullsTheGoodsIntoTheirPictureDetailsAndBackAsAFingerDoes) {
    openShown();
    const auto table = screen->goodsTableView();
    const CGPoint over = CGPointMake(160, 300);
    // A table shorter than its bounds would give a negative end, so the end is at least 0.
    const CGFloat end = std::max<CGFloat>(table->contentSize().height - table->bounds().size.height, 0);
    table->setContentOffset(CGPointMake(0, end));
    driver.runUntilIdle();
    const CGFloat below = screen->containerView()->frame().origin.y;
    // The wheel reports the view that took the turn. A turn of -40 raises the offset by 40, which
    // is less than the 44 points at which the details begin to follow, so they have not moved at
    // all.
    EXPECT_EQ(driver.wheel(over, CGPointMake(0, -40)), table) << "pulled past its end";
    EXPECT_EQ(table->contentOffset().y, end + 40);
    driver.pump(1);
    EXPECT_EQ(screen->title(), localized("GoodsDetail"));
    EXPECT_EQ(screen->containerView()->frame().origin.y, below) << "the details stay below";

    // Starts the second part from the top, so that the turns first scroll through the goods and
    // then pull past their end.
    table->setContentOffset(CGPointZero);
    driver.runUntilIdle();
    const auto pulled = [&] { return table->contentOffset().y + table->bounds().size.height - table->contentSize().height; };
    CGFloat pulledMost = 0;
    // The loop ends at the turn that brings the details to 0. The limit of 100 turns keeps a
    // screen that never switches from hanging the test.
    for (int turns = 0; turns < 100 && screen->containerView()->frame().origin.y > 0; ++turns) {
        driver.wheel(over, CGPointMake(0, -40));
        pulledMost = std::max(pulledMost, pulled());
    }
    EXPECT_EQ(screen->containerView()->frame().origin.y, 0) << "the details move in";
    EXPECT_GT(pulledMost, GoodsDetailViewController_iPhone::kDetailsPullDistance) << "as far as a finger pulls them";
    // A turn adds 40 points and the loop stops at the one that switches the layers, so the pull
    // overshoots the distance by less than one turn.
    EXPECT_LT(pulledMost, GoodsDetailViewController_iPhone::kDetailsPullDistance + 40);
    driver.pump(1);
    EXPECT_EQ(screen->title(), localized("GraphicDetails"));
    EXPECT_TRUE(table->isHidden());

    ASSERT_TRUE(waitUntil([this] { return !screen->graphicsWebView()->isHidden(); }));
    const auto details = screen->detailsTableView();
    ASSERT_EQ(details->contentOffset().y, 0);
    driver.wheel(over, CGPointMake(0, 40));
    EXPECT_EQ(details->contentOffset().y, -40);
    // No time is pumped between the two upward turns, so their pulls can add up instead of the
    // first one springing back.
    driver.wheel(over, CGPointMake(0, 40));
    driver.pump(2);
    EXPECT_EQ(screen->title(), localized("GoodsDetail")) << "pulled past the details' drag distance, they go";
    EXPECT_FALSE(table->isHidden());
    // Touches may be ignored while a move runs, but that has to end with it, or the whole
    // application would stay deaf to the finger.
    EXPECT_FALSE(UIApplication::sharedApplication()->isIgnoringInteractionEvents());
}

// Each round starts and ends in the goods layer, so the checks at its end are also what the next
// enterDetails relies on.
TEST_F(GoodsDetailLayersTest, APullDownInTheDetailsReturnsLockingFurtherPullsOnlyWhenPulledFar) {
    struct Case {
        CGFloat offset;
        // Whether the return locks further pulls. The cases put the limit between 60 and 70
        // points: a pull of 60 returns without the lock, one of 70 sets it.
        bool locked;
    } cases[] = {{-70, true}, {-60, false}, {-120, true}};
    openShown();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        enterDetails();
        // The offset is set and the refresh callback called by hand, without the pull-down header,
        // so only the screen's own reading of the offset decides about the lock.
        screen->detailsTableView()->setContentOffset(CGPointMake(0, c.offset));
        screen->scrollViewDidRefresh(*screen->detailsTableView());
        EXPECT_EQ(screen->isPullLocked(), c.locked);
        EXPECT_EQ(screen->scrollViewIsLoading(*screen->detailsTableView()), std::optional<bool>(c.locked));
        // The goods table is shown and back at 0 before the clock has moved, so it is there to be
        // seen sliding in.
        EXPECT_FALSE(screen->goodsTableView()->isHidden());
        EXPECT_EQ(screen->goodsTableView()->frame().origin.y, 0);
        driver.pump(0.6);
        EXPECT_FALSE(screen->isPullLocked());
        EXPECT_EQ(screen->title(), localized("GoodsDetail"));
        // The details are parked exactly one container height down, not hidden, so the next pull
        // can bring them up again.
        EXPECT_EQ(screen->containerView()->frame().origin.y, screen->containerView()->frame().size.height);
        EXPECT_FALSE(screen->containerView()->isHidden());
        EXPECT_TRUE(screen->goodsTableView()->scrollsToTop());
        EXPECT_FALSE(screen->detailsTableView()->scrollsToTop());
        EXPECT_EQ(screen->viewForScrollingToTop(), nullptr);
        driver.pump(1);
        EXPECT_FALSE(UIApplication::sharedApplication()->isIgnoringInteractionEvents());
    }

    // A real pull: the header of the details takes it past its drag distance, and the goods come back.
    enterDetails();
    const auto details = screen->detailsTableView();
    details->beginDrag();
    // A positive y is a finger moving down, which takes the details' offset below 0.
    details->dragBy(0, 90);
    driver.runUntilIdle();
    details->endDrag();
    driver.pump(2);
    EXPECT_FALSE(screen->goodsTableView()->isHidden());
    EXPECT_EQ(screen->title(), localized("GoodsDetail"));
    EXPECT_FALSE(UIApplication::sharedApplication()->isIgnoringInteractionEvents());
}

// The tap locks pulls at once, while the title changes somewhere between 0.4 and 1.1 seconds
// later. The lock has to be gone by then, or the goods could not be pulled again.
TEST_F(GoodsDetailLayersTest, TheFloatingButtonOfTheDetailsScrollsUpAndGoesBackToTheGoods) {
    openShown();
    EXPECT_TRUE(screen->isScrollToTopButtonHidden()) << "no target in the goods layer";
    enterDetails();
    const auto button = screen->scrollToTopButton();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(driver.isOnScreen(button)) << "shown from any offset in the details";
    ASSERT_TRUE(driver.tap(button));
    EXPECT_TRUE(screen->isPullLocked());
    driver.pump(0.4);
    EXPECT_EQ(screen->title(), localized("GraphicDetails"));
    driver.pump(0.7);
    EXPECT_EQ(screen->title(), localized("GoodsDetail"));
    EXPECT_FALSE(screen->goodsTableView()->isHidden());
    EXPECT_FALSE(screen->isPullLocked());
    EXPECT_FALSE(driver.isOnScreen(button));
}

// Follows the two menu buttons through their selected state, the visibility of the two pages and
// the colour of their titles, and counts the requests to see that the parameters page is kept.
TEST_F(GoodsDetailLayersTest, TheMenuSwitchesBetweenPictureDetailsAndParametersLoadingTheParametersOnce) {
    openShown();
    enterDetails();
    EXPECT_TRUE(menuButton(500)->isSelected());
    ASSERT_TRUE(waitUntil([this] { return !screen->graphicsWebView()->isHidden(); }));

    // The second round taps a button that is already selected. It must leave the same state behind
    // and, as the count after the loop shows, not ask for the page again.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(driver.tap(menuButton(501)));
        ASSERT_TRUE(waitUntil([this] { return !screen->parametersWebView()->isLoading(); }));
        driver.pump(1);
        EXPECT_EQ(screen->loadingView(), nullptr);
        EXPECT_TRUE(menuButton(501)->isSelected());
        EXPECT_FALSE(menuButton(500)->isSelected());
        EXPECT_FALSE(screen->parametersWebView()->isHidden());
        EXPECT_TRUE(screen->detailsTableView()->isHidden());
    }
    EXPECT_EQ(standIn.requestsTo("/params.html").size(), 1u);
    EXPECT_EQ(screen->parametersWebView()->stringByEvaluatingJavaScriptFromString("document.title"), "Parameters");
    const std::string shot = driver.savePNG("goods-detail-parameters");
    const SavedScreen saved(shot);
    ASSERT_TRUE(saved.loaded());
    const CGRect selected = driver.visibleRect(menuButton(501));
    // A title has thin strokes with soft edges, so the check allows 30 of difference in colour and
    // asks for more than 20 matching pixels. The other title must have none.
    EXPECT_GT(saved.count(selected, [](const Pixel& p) { return isColour(p, 0xFD847C, 30); }), 20) << "the chosen title's colour";
    EXPECT_EQ(saved.count(driver.visibleRect(menuButton(500)), [](const Pixel& p) { return isColour(p, 0xFD847C, 30); }), 0);

    // A finger pulling the short page down leads back to the goods.
    ASSERT_TRUE(driver.dragTouch(CGPointMake(160, 150), CGPointMake(160, 400), 0.3));
    driver.pump(2);
    EXPECT_EQ(screen->title(), localized("GoodsDetail"));
    EXPECT_FALSE(screen->goodsTableView()->isHidden());
    // Returning to the goods and entering again is part of the case: the menu has to work after
    // the parameters page itself was pulled away.
    enterDetails();

    ASSERT_TRUE(driver.tap(menuButton(500)));
    driver.pump(1);
    EXPECT_TRUE(menuButton(500)->isSelected());
    EXPECT_TRUE(screen->parametersWebView()->isHidden());
    EXPECT_FALSE(screen->detailsTableView()->isHidden());
    EXPECT_EQ(screen->loadingView(), nullptr);
}

// Opens a new screen for each address and reads the headers that arrived with the page request.
TEST_F(GoodsDetailLayersTest, TheParametersPageCarriesTheSessionOnlyToTheServicesOwnHosts) {
    signInAs(42);
    const std::string tokenAgent = UIWebView::defaultUserAgent() + " Lumenbay(42/t0k3n/(null)/iOS)";
    // The registered user agent contains the user's id and token, so the agent alone would carry
    // the session to an outside host. That is why the last check wants the plain default agent
    // there, not only a missing token header.
    NSUserDefaults::standardUserDefaults()->registerDefaults(Value::dictionary({{"UserAgent", Value(tokenAgent)}}));
    serve("/outside.html", "<html><body>Elsewhere</body></html>");
    struct Case {
        const char* name;
        std::string address;
        const char* path;
        bool own;
    } cases[] = {
        {"the service's page", standIn.url("/params.html"), "/params.html", true},
        {"another host's page", outsidePage("/outside.html"), "/outside.html", false},
        {"no page", "", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the requests of the case before, so that the count of exactly one below belongs
        // to this address.
        standIn.clearRequests();
        Value record = goodsRecord().mutableCopy();
        if (c.address.empty()) {
            // The detail text goes too, so that neither of the two web views has anything to load
            // and both menu buttons are tried with no page behind them.
            record.removeObjectForKey("param_url");
            record.removeObjectForKey("detail");
        } else {
            record.setObject(Value(c.address), "param_url");
        }
        answerGoods(record);
        openShown();
        enterDetails();
        ASSERT_TRUE(driver.tap(menuButton(501)));
        ASSERT_TRUE(waitUntil([this] { return !screen->parametersWebView()->isLoading(); }));
        driver.pump(1);
        EXPECT_EQ(screen->loadingView(), nullptr);
        if (!c.path) {
            // With nothing to load no request may be made, and the loading view must still go away
            // rather than wait for a page that never comes.
            EXPECT_FALSE(screen->parametersWebView()->request().URL());
            EXPECT_FALSE(screen->graphicsWebView()->request().URL()) << "no picture details either";
            ASSERT_TRUE(driver.tap(menuButton(500)));
            driver.pump(1);
            EXPECT_EQ(screen->loadingView(), nullptr);
            continue;
        }
        const auto asked = standIn.requestsTo(c.path);
        // An ASSERT, because the first request is read on the next lines and would not exist in an
        // empty list.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].header("x-http-token"), c.own ? "t0k3n" : "");
        EXPECT_EQ(asked[0].header("User-Agent"), c.own ? tokenAgent : UIWebView::defaultUserAgent());
    }
}

// The script in the page's head gives document.body made-up sizes, so that unusable numbers reach
// the code that sizes the header. NaN, negative and infinite heights must all end as a header of
// height 0.
TEST_F(GoodsDetailLayersTest, ThePictureDetailsSizeTheirHeaderByThePageAndCountBadSizesAsNone) {
    struct Case {
        const char* name;
        const char* script;
        bool zero;
    } cases[] = {
        {"a page of its own size", "", false},
        {"not a number", "document.body = {scrollWidth: 320, scrollHeight: NaN, offsetHeight: NaN};", true},
        {"negative", "document.body = {scrollWidth: -5, scrollHeight: -300, offsetHeight: -300};", true},
        {"infinite", "document.body = {scrollWidth: 320, scrollHeight: Infinity, offsetHeight: Infinity};", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Value record = goodsRecord().mutableCopy();
        record.setObject(Value(std::string("<html><head><script>") + c.script +
                               "</script></head><body><p>Soft linen.</p><p>Washable.</p></body></html>"),
                         "detail");
        answerGoods(record);
        openShown();
        ASSERT_TRUE(waitUntil([this] { return !screen->graphicsWebView()->isHidden(); }));
        const CGFloat header = screen->detailsTableView()->tableHeaderView()->frame().size.height;
        if (c.zero) {
            EXPECT_EQ(header, 0);
        } else {
            EXPECT_GT(header, 10);
        }
        // The header ends where the web view ends, in the bad cases as well: there the web view's
        // bottom edge has to be at 0 too.
        EXPECT_EQ(header, CGRectGetMaxY(screen->graphicsWebView()->frame()));
        // An infinite height must not get through to the scroll view either, where every offset
        // worked out from it would be useless.
        EXPECT_TRUE(std::isfinite(screen->graphicsWebView()->scrollView()->contentSize().height));
    }
}

// Puts rows of chosen types into the model and asks the screen for their cells directly. The
// separator depends on a row's place and on how the list ends: with six rows ending in shop_goods,
// rows 3 and 5 draw none while row 4 between them does; with four ending in shop_info, rows 2 and
// 3 draw none.
TEST_F(GoodsDetailLayersTest, TheMerchantsRowsAtTheEndDrawNoSeparators) {
    struct Case {
        const char* name;
        std::vector<std::string> types;
        std::vector<bool> draws;
    } cases[] = {
        {"six rows ending in the merchant's goods", {"goodsName", "coupon", "limit", "address", "guess_like", "shop_goods"},
         {true, true, true, false, true, false}},
        {"two rows ending in the shop", {"goodsName", "shop_info"}, {true, false}},
        {"four rows ending in the shop", {"goodsName", "address", "integral", "shop_info"}, {true, true, false, false}},
        {"other rows", {"goodsName", "address", "guess_like"}, {true, true, true}},
    };
    openShown();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Value> rows;
        // The rows carry nothing but their type, so the cells also have to cope with every other
        // field missing.
        for (const auto& type : c.types) rows.push_back(Value::dictionary({{"type", Value(type)}}));
        screen->infoModel()->setGoodsDataSource(Value::array(rows));
        for (size_t i = 0; i < c.types.size(); ++i) {
            const auto cell = std::dynamic_pointer_cast<GoodsDetailTableViewCell_iPhone>(screen->cellForRowAtIndexPath(
                *screen->goodsTableView(), NSIndexPath::indexPathForRow(static_cast<NSInteger>(i), 0)));
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->isDraw(), c.draws[i]) << "row " << i;
        }
    }
    // Past the rows: an empty cell, never a crash.
    EXPECT_NE(screen->cellForRowAtIndexPath(*screen->goodsTableView(), NSIndexPath::indexPathForRow(40, 0)), nullptr);
    // The model still holds the three rows of the last case, so 40 lies past the end and -1 before
    // the start. The height for such a row is a small 0.1 rather than a read outside the list.
    EXPECT_EQ(screen->heightForRowAtIndexPath(*screen->goodsTableView(), NSIndexPath::indexPathForRow(-1, 0)), 0.1);
}

// Calls the banner's and the preview's callbacks by hand, in the order in which choosing a picture
// and then pulling in the preview would bring them.
TEST_F(GoodsDetailLayersTest, TheBannerOpensThePreviewOverTheShellAndAPullThereLeadsToTheDetails) {
    openShown();
    screen->didSelectBannerAtIndex(*screen->bannerView(), 1);
    const auto preview = screen->previewImageView();
    ASSERT_NE(preview, nullptr);
    // The preview hangs on the shell's view, not on the screen's own, so it does not go away with
    // the screen. The screen has to remove it, which the end of this test checks.
    EXPECT_EQ(preview->superview(), shell->view());
    EXPECT_FALSE(screen->bannerView()->autoScroll());
    EXPECT_EQ(preview->index(), 1);
    EXPECT_EQ(preview->imageURLData(), screen->bannerImageUrls());
    EXPECT_TRUE(preview->showGraphics());
    driver.pump(1);
    EXPECT_FALSE(preview->isHidden());

    screen->previewImageViewDidScroll(*preview);
    EXPECT_TRUE(screen->isPullLocked());
    EXPECT_EQ(screen->previewImageViewIsLoading(*preview), std::optional<bool>(true));
    driver.pump(1);
    EXPECT_FALSE(screen->isPullLocked());
    EXPECT_EQ(screen->title(), localized("GraphicDetails"));
    EXPECT_EQ(screen->containerView()->frame().origin.y, 0);
    driver.pump(2);
    // Either way of leaving is accepted, hidden or merely out of sight, since only what the user
    // sees matters here.
    EXPECT_TRUE(preview->isHidden() || !driver.isOnScreen(preview));

    // Popped, the screen takes its preview off the shell.
    stackOf(shell, 0)->popViewControllerAnimated(false);
    driver.pump(1);
    // The local pointer keeps the preview alive after the pop, so its superview can still be asked
    // for.
    EXPECT_EQ(preview->superview(), nullptr);
}

// Enters the details twice, with a real touch pulling back to the goods in between, so the picture
// is taken of a layer that has already been left once.
TEST_F(GoodsDetailLayersTest, TheDetailsLayerShowsThePictureDetailsUnderTheMenu) {
    openShown();
    enterDetails();
    // A finger pulling the picture details down leads back to the goods.
    ASSERT_TRUE(driver.dragTouch(CGPointMake(160, 150), CGPointMake(160, 400), 0.3));
    driver.pump(2);
    EXPECT_EQ(screen->title(), localized("GoodsDetail"));
    enterDetails();
    ASSERT_TRUE(waitUntil([this] { return !screen->graphicsWebView()->isHidden(); }));
    driver.pump(1);
    const std::string shot = driver.savePNG("goods-detail-details-layer");
    const SavedScreen saved(shot);
    ASSERT_TRUE(saved.loaded());
    const CGRect menu = driver.visibleRect(screen->menuBarView());
    EXPECT_EQ(menu.origin.y, 64) << "the menu right under the navigation bar";
    EXPECT_GT(saved.count(driver.visibleRect(menuButton(500)), [](const Pixel& p) { return isColour(p, 0xFD847C, 30); }), 20);
    EXPECT_TRUE(isNearWhitePixel(saved.at(300, menu.origin.y + 3)));
}

// The picture details as the goods has them, over a tall text: as wide as the phone, or wider (a
// 750-point table, a 750-point picture whose width the page does not set), orange but for their last
// 100 points, green. A sideways drag over a wider page brings its green end into view and back; a drag
// up over it scrolls the details around it, the page staying where it is sideways; a page as wide as
// the phone does not move sideways.
TEST_F(GoodsDetailLayersTest, PictureDetailsWiderThanThePhoneAreReachedSidewaysWhileUprightDragsScrollTheDetails) {
    // A page's picture is as many points wide as it has pixels.
    CGContext context(CGSizeMake(750, 150), false, 1);
    // Orange covers x 0 to 650 and green the last 100, so green in a saved screen proves that the
    // right end of the picture is in view.
    context.setFillColor(UIColor::colorWithHex(0xFF8800));
    context.fillRect(CGRectMake(0, 0, 650, 150));
    context.setFillColor(UIColor::colorWithHex(0x00AA44));
    context.fillRect(CGRectMake(650, 0, 100, 150));
    const NSData png = UIImagePNGRepresentation(context.makeImage());
    standIn.on("/wide.png", [bytes = std::string(png.begin(), png.end())](const StandInRequest&) {
        return Reply::bytes(bytes, "image/png");
    });
    // The tall text makes the details longer than the screen, as the upright drag further down
    // needs something to scroll.
    const std::string text = "<div style='height: 1200px'>Soft linen. Washable.</div>";
    const struct {
        const char* name;
        std::string band;
        // For a width of 750 on a screen of 320 points this is 750 - 320 = 430.
        CGFloat reach;   // how far it moves sideways
    } rows[] = {
        {"as wide as the phone", "<div style='height: 150px; background: #ff8800'></div>", 0},
        {"a 750-point table",
         "<table width='750' style='border-spacing: 0'><tr><td style='height: 150px; padding: 0; background: #ff8800'></td>"
         "<td width='100' style='padding: 0; background: #00aa44'></td></tr></table>",
         430},
        {"a 750-point picture of no set width", "<img src='" + standIn.url("/wide.png") + "' style='display: block'>", 430},
    };
    const auto isGreen = [](const Pixel& p) { return isColour(p, 0x00AA44, 30); };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Value record = goodsRecord().mutableCopy();
        record.setObject(Value("<html><body style='margin: 0'>" + row.band + text + "</body></html>"), "detail");
        answerGoods(record);
        openShown();
        enterDetails();
        const auto web = screen->graphicsWebView();
        const auto page = web->scrollView();
        const auto details = screen->detailsTableView();
        ASSERT_TRUE(waitUntil([&] { return !web->isHidden() && web->isPageSettled(); }));
        driver.pump(1);
        EXPECT_EQ(page->contentSize().width, 320 + row.reach);
        EXPECT_EQ(page->contentSize().height, web->bounds().size.height) << "as tall as its page";

        // The band is 150 points high, so 75 below the web view's top is its middle.
        const CGFloat band = driver.visibleRect(web).origin.y + 75;
        // The finger covers 280 points, less than the 430 to the right end. The rest comes from
        // the page running on after the release, so it is settled before its offset is read.
        ASSERT_TRUE(driver.dragTouch(CGPointMake(300, band), CGPointMake(20, band), 0.3));
        driver.settle(page);
        EXPECT_EQ(page->contentOffset().x, row.reach) << "its right end, and no further";
        EXPECT_EQ(page->contentOffset().y, 0);
        EXPECT_EQ(details->contentOffset().y, 0) << "a sideways drag leaves the details where they are";
        // What came into view is drawn once a drawing wants it: its pictures' bitmaps made, its tiles.
        ASSERT_TRUE(waitUntil([&] { return web->isPageSettled(); }));
        // Each saved picture is itself a drawing that asks for what is missing, and the quiet loop
        // after it lets that be made. The picture that is checked is the third.
        for (int round = 0; round < 2; ++round) {
            driver.savePNG("goods-detail-wide-description");
            driver.runUntilQuiet();
        }
        // The place of the row in the list goes into the name, so the three rows do not overwrite
        // each other's pictures.
        const std::string shot = driver.savePNG(std::string("goods-detail-wide-description-") + (row.reach > 0 ? "dragged-" : "") +
                                                std::to_string(static_cast<int>(&row - rows)));
        const SavedScreen saved(shot);
        ASSERT_TRUE(saved.loaded());
        if (row.reach > 0) {
            // Moved by 430, the green from 650 to 750 lies at 220 to 320 on the screen, and the
            // counted area from 230 to 310 stays 10 points inside it. The orange sample at x 100
            // is the page's x 530.
            EXPECT_GT(saved.count(CGRectMake(230, band - 50, 80, 100), isGreen), 2000) << "the green end shows at the right";
            EXPECT_TRUE(isColour(saved.at(100, band), 0xFF8800, 30));
        } else {
            EXPECT_EQ(saved.count(CGRectMake(0, band - 50, 320, 100), isGreen), 0);
            EXPECT_TRUE(isColour(saved.at(300, band), 0xFF8800, 30));
        }

        ASSERT_TRUE(driver.dragTouch(CGPointMake(160, band + 200), CGPointMake(160, band), 0.3));
        driver.settle(details);
        EXPECT_GT(details->contentOffset().y, 150) << "an upright drag over the page scrolls the details";
        EXPECT_EQ(page->contentOffset().y, 0);
        EXPECT_EQ(page->contentOffset().x, row.reach);

        if (row.reach > 0) {
            // The upright drag moved the band away, so the details go back to the top before a
            // touch at the band's height can meet it again.
            details->setContentOffset(CGPointZero);
            // This drag starts at x 20 and runs right, much like a swipe back from the left edge.
            // The page has to take it, and the screen has to stay on its navigation stack.
            ASSERT_TRUE(driver.dragTouch(CGPointMake(20, band), CGPointMake(300, band), 0.3));
            driver.settle(page);
            EXPECT_EQ(page->contentOffset().x, 0) << "and back to its left edge";
            EXPECT_EQ(screen->navigationController(), stackOf(shell, 0)) << "not a swipe back";
        }
        // The window's wheel turned sideways over the page moves it alike.
        EXPECT_EQ(driver.wheel(CGPointMake(160, band), CGPointMake(-100, 0)), row.reach > 0 ? page : nullptr);
        EXPECT_EQ(page->contentOffset().x, std::min<CGFloat>(row.reach, 100));
        // Takes this row's screen off its stack before the next round builds a new shell and
        // screen.
        stackOf(shell, 0)->popToRootViewControllerAnimated(false);
        driver.pump(1);
    }
}

}  // namespace
