#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UIKitTestFixture.h"
#include "TouchSimulation.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/WebPageLayout.h"
#include "platform/uikit/WebPageView.h"
#include "platform/uikit/WebViewBudget.h"
#include "tests/support/ServiceStandIn.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/PagePicture.h"
#include "tests/support/ui/PixelReading.h"
#include "tests/support/ui/UIDriver.h"

namespace {

const Pixel kOrange{255, 136, 0, 255};
const Pixel kGreen{0, 170, 68, 255};

// Writes down each link followed, and refuses it: the page stays.
class RefusingDelegate : public UIWebViewDelegate {
public:
    std::optional<bool> shouldStartLoadWithRequest(UIWebView&, const NSURLRequest& request, UIWebViewNavigationType type) override {
        if (type != UIWebViewNavigationType::LinkClicked) return true;
        asked.push_back(request.URL() ? request.URL()->absoluteString() : "");
        return false;
    }
    std::vector<std::string> asked;
};

// A picture 750 points wide at two pixels a point, orange but for its last 100 points, green.
std::string widePicture() {
    CGContext context(CGSizeMake(750, 150), false, 2);
    context.setFillColor(UIColor::colorWithHex(0xFF8800));
    context.fillRect(CGRectMake(0, 0, 650, 150));
    context.setFillColor(UIColor::colorWithHex(0x00AA44));
    context.fillRect(CGRectMake(650, 0, 100, 150));
    const NSData png = UIImagePNGRepresentation(context.makeImage());
    return std::string(png.begin(), png.end());
}

// Pages as wide as their authors made them: 750 points, orange with a green link over their last 100
// points at least from 50 down to 150, and text over and under them.
struct WidePage {
    const char* name;
    const char* shot;
    std::string html;
};
const std::vector<WidePage>& widePages() {
    static const std::vector<WidePage> pages = {
        {"a wide table", "table",
         "<body style='margin: 0'><table width='750' style='border-spacing: 0'><tr>"
         "<td style='height: 150px; padding: 0; background: #ff8800'></td>"
         "<td width='100' style='padding: 0; background: #00aa44'><a href='/end.html' style='display: block; height: 150px'></a></td>"
         "</tr><tr><td colspan='2' style='padding: 8px'>材质 Cotton 100% · 尺码 S M L XL · 产地 Hangzhou · 重量 350 g · 洗涤 Cold wash</td>"
         "</tr></table><p>Delivered in a day</p></body>"},
        {"a wide picture", "picture",
         "<body style='margin: 0'><a href='/end.html'><img src='/wide.png' width='750' height='150' style='display: block'></a>"
         "<p>Delivered in a day</p></body>"},
        {"a wide campaign page", "campaign",
         "<body style='margin: 0'><div style='width: 750px; margin: 0 auto; background: #ff8800'>"
         "<h1 style='margin: 0; padding: 8px; font-size: 24px; color: white'>Spring sale 春季特卖</h1>"
         "<a href='/end.html' style='display: block; margin-left: 650px; height: 150px; background: #00aa44'></a></div>"
         "<p>Delivered in a day</p></body>"},
    };
    return pages;
}

class WideWebPageTest : public UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        standIn.start();
        standIn.on("/wide.png", [png = widePicture()](const StandInRequest&) { return Reply::bytes(png, "image/png"); });
        webView->setDelegate(delegate);
        driver.showView(webView);
    }
    void TearDown() override {
        webView.reset();
        standIn.stop();
        UIKitTest::TearDown();
    }

    // Shows the page and waits until it has all it asks for (its picture's bitmap among it, made at
    // the size it is drawn).
    void show(const std::string& html) {
        webView->loadHTMLString(html, NSURL::URLWithString(standIn.url("/page.html")));
        ASSERT_TRUE(loop.runUntil([&] { return !webView->isLoading(); }, 60.0));
        settle();
    }
    void settle() {
        for (int round = 0; round < 20; ++round) {
            const WebPageLayout* layout = page()->layout();
            const uint64_t drawing = layout->drawingSerial();
            render();
            ASSERT_TRUE(loop.runUntil([&] {
                loop.runUntilIdle();
                return !layout->isAsking() && layout->resourceLoadsPending() == 0 && DispatchQueue::backgroundWorkCount() == 0;
            }));
            loop.runUntilIdle();
            if (layout->drawingSerial() == drawing && page()->tilesUnderWay() == 0) return;
        }
        FAIL() << "the page kept changing";
    }
    PagePicture render() { return PagePicture(webView->renderedImage()); }
    WebPageView* page() {
        for (const auto& view : webView->scrollView()->subviews())
            if (auto* page = dynamic_cast<WebPageView*>(view.get())) return page;
        return nullptr;
    }
    CGFloat zoom() const { return webView->scrollView()->zoomScale(); }
    // Taps where the page's point shows on the screen.
    bool tapPage(CGPoint point) {
        const CGPoint shown = page()->convertPointToView(point, nullptr);
        return driver.tapAt(shown);
    }
    std::string evaluate(const std::string& script) { return webView->stringByEvaluatingJavaScriptFromString(script); }

    TestHome home;
    ServiceStandIn standIn;
    UIDriver driver;
    std::shared_ptr<RefusingDelegate> delegate = std::make_shared<RefusingDelegate>();
    std::shared_ptr<UIWebView> webView = make<UIWebView>(&UIWebView::initWithFrame, CGRectMake(0, 0, 320, 480));
};

// Scaled to fit, the whole width of a wide page shows in the view, drawn smaller, and a finger on its
// right end follows its link there; not scaled, the page is drawn as laid out, and scrolled sideways
// to its right end it shows that end and its link. Either way the page is 750 points wide to scripts.
TEST_F(WideWebPageTest, AWidePageIsScaledToFitOrScrolledToItsRightEnd) {
    for (const bool scales : {true, false}) {
        webView->setScalesPageToFit(scales);
        for (const WidePage& wide : widePages()) {
            SCOPED_TRACE(std::string(wide.name) + (scales ? ", scaled to fit" : ", not scaled"));
            show(wide.html);
            EXPECT_EQ(evaluate("document.body.scrollWidth"), "750");
            const auto& scrollView = webView->scrollView();
            if (scales) {
                EXPECT_NEAR(zoom(), 320.0 / 750, 1e-9);
                EXPECT_EQ(scrollView->contentSize().width, 320) << "as wide as the view: nothing to scroll sideways";
                const PagePicture picture = render();
                // The page's x 0–650 shows over the view's 0–277, its green end over 277–320.
                EXPECT_TRUE(near(picture.at(5, 30), kOrange, 8)) << picture.at(5, 30);
                EXPECT_TRUE(near(picture.at(270, 30), kOrange, 8)) << picture.at(270, 30);
                EXPECT_TRUE(near(picture.at(285, 30), kGreen, 8)) << picture.at(285, 30);
                EXPECT_TRUE(near(picture.at(318, 60), kGreen, 8)) << picture.at(318, 60);
                driver.savePNG(std::string("wide-page-fitted-") + wide.shot);
            } else {
                EXPECT_EQ(zoom(), 1);
                EXPECT_EQ(scrollView->contentSize().width, 750);
                EXPECT_TRUE(near(render().at(310, 30), kOrange, 8)) << "the right end lies past the view";
                driver.drag(scrollView, CGPointMake(-600, 0));
                driver.settle(scrollView);
                EXPECT_EQ(scrollView->contentOffset(), CGPointMake(430, 0)) << "as far as the right end";
                settle();
                const PagePicture picture = render();
                EXPECT_TRUE(near(picture.at(210, 30), kOrange, 8)) << picture.at(210, 30);
                EXPECT_TRUE(near(picture.at(230, 100), kGreen, 8)) << picture.at(230, 100);
                EXPECT_TRUE(near(picture.at(318, 140), kGreen, 8)) << picture.at(318, 140);
                driver.savePNG(std::string("wide-page-scrolled-") + wide.shot);
            }
            delegate->asked.clear();
            ASSERT_TRUE(tapPage(CGPointMake(740, 140)));
            EXPECT_EQ(delegate->asked, std::vector<std::string>{standIn.url("/end.html")}) << "its link at the right end";
            delegate->asked.clear();
            ASSERT_TRUE(tapPage(CGPointMake(600, 140)));
            EXPECT_TRUE(delegate->asked.empty() || std::string(wide.name) == "a wide picture")
                << "beside the link (the picture is one link)";
        }
    }
}

// Scaled to fit, a page drawn smaller takes no more pixels than it is drawn at: its tiles are as
// large as the view shows, and its picture's bitmap is made at the size the picture shows, not at
// the size the page lays it out.
TEST_F(WideWebPageTest, APageDrawnSmallerHoldsNoBiggerBitmapsThanItIsDrawnAt) {
    auto& budget = WebViewBudget::shared();
    const size_t band = 320 * 2 * 256 * 2 * 4;   // a tile as wide as the view, at scale 2
    webView->setScalesPageToFit(true);
    show(widePages()[1].html);
    EXPECT_LE(budget.bytesHeld(WebViewBudget::Use::Tile), 2 * band) << "the view's 480 points: two tiles";
    // The picture shows 320 × 64 points at scale 2.
    EXPECT_EQ(budget.bytesHeld(WebViewBudget::Use::Bitmap), size_t{640} * 128 * 4);

    webView->setScalesPageToFit(false);
    settle();
    EXPECT_GE(budget.bytesHeld(WebViewBudget::Use::Bitmap), size_t{1500} * 300 * 4)
        << "drawn as laid out, the bitmap at the size the page lays it out";
}

// A pinch zooms a page scaled to fit from its fitted scale up, about the fingers; zoomed, the page
// scrolls, sideways too, and its link at the right end is followed where it shows. Drawn at its new
// zoom once the fingers lift, its tiles are still as large as the view shows.
TEST_F(WideWebPageTest, APinchZoomsAFittedPageAndAZoomedPageScrolls) {
    webView->setScalesPageToFit(true);
    show(widePages()[2].html);
    const CGFloat fitted = zoom();
    const auto& window = driver.window();
    const auto* view = page();
    const uint64_t tiles = view->tilesDrawn();

    SimulatedFinger a(window, CGPointMake(110, 200)), b(window, CGPointMake(210, 200));
    a.moveTo(CGPointMake(60, 200), false);
    b.moveTo(CGPointMake(260, 200), false);
    SimulatedFinger::deliver({a.touch(), b.touch()});
    EXPECT_NEAR(zoom(), 2 * fitted, 1e-9);
    render();
    EXPECT_EQ(view->tilesDrawn(), tiles) << "under the fingers the tiles there are show scaled";
    a.lift(false);
    b.lift(false);
    SimulatedFinger::deliver({a.touch(), b.touch()});
    settle();
    EXPECT_GT(view->tilesDrawn(), tiles) << "drawn again at the new zoom";
    const auto& scrollView = webView->scrollView();
    EXPECT_NEAR(scrollView->contentSize().width, 640, 1e-6);

    // Zoomed, the page scrolls to its right end, where its link is followed.
    driver.drag(scrollView, CGPointMake(-600, 0));
    driver.settle(scrollView);
    EXPECT_NEAR(scrollView->contentOffset().x, 320, 1e-6);
    settle();
    const PagePicture picture = render();
    // The page's x 375–750 shows: orange to its x 650 (the view's 235), then green.
    EXPECT_TRUE(near(picture.at(225, 60), kOrange, 8)) << picture.at(225, 60);
    EXPECT_TRUE(near(picture.at(245, 60), kGreen, 8)) << picture.at(245, 60);
    EXPECT_TRUE(near(picture.at(318, 120), kGreen, 8)) << picture.at(318, 120);
    delegate->asked.clear();
    ASSERT_TRUE(tapPage(CGPointMake(740, 140)));
    EXPECT_EQ(delegate->asked, std::vector<std::string>{standIn.url("/end.html")});
    driver.savePNG("wide-page-zoomed");

    // However far the fingers go, the zoom stays between the fitted scale and the most.
    SimulatedFinger c(window, CGPointMake(150, 200)), d(window, CGPointMake(170, 200));
    c.moveTo(CGPointMake(0, 200), false);
    d.moveTo(CGPointMake(320, 200), false);
    SimulatedFinger::deliver({c.touch(), d.touch()});
    EXPECT_EQ(zoom(), UIWebView::kMostZoom);
    c.moveTo(CGPointMake(159, 200), false);
    d.moveTo(CGPointMake(161, 200), false);
    SimulatedFinger::deliver({c.touch(), d.touch()});
    EXPECT_NEAR(zoom(), fitted, 1e-9);
    c.lift(false);
    d.lift(false);
    SimulatedFinger::deliver({c.touch(), d.touch()});
    EXPECT_EQ(scrollView->contentSize().width, 320);

    // The page shown next shows fitted, from its top, however the last one was zoomed and scrolled.
    scrollView->setZoomScale(2);
    scrollView->setContentOffset(CGPointMake(300, 0));
    show(widePages()[0].html);
    EXPECT_NEAR(zoom(), fitted, 1e-9);
    EXPECT_EQ(scrollView->contentOffset(), CGPointZero);
}

// A page stands wherever a finger leaves it, at a fraction of a pixel after a drag and at any zoom:
// it is drawn there as the page drawn in one go at the nearest whole pixels of the window, pixel for
// pixel, its bands meeting without a seam: a description's green block shows no lighter row where
// two of them meet.
TEST_F(WideWebPageTest, APageDrawnWhereverItStandsIsThePageDrawnInOneGo) {
    const auto description = [](int width) {
        return "<body style='margin: 0'><div style='width: " + std::to_string(width) +
               "px'><p style='margin: 0; padding: 8px'>Pure wool coat, 纯羊毛大衣, details below</p>"
               "<div style='height: 2400px; margin: 0 8px; background: #30a030'></div></div></body>";
    };
    const Pixel green{0x30, 0xa0, 0x30, 255};
    struct Case {
        const char* name;
        int width;
        bool scales;
        CGFloat zoom;         // of the fitted page
        CGPoint firstDrag;    // up the page, then back down
        CGPoint secondDrag;
    } cases[] = {
        {"as wide as the phone", 320, true, 1, CGPointMake(0, -700.3), CGPointMake(0, 150.45)},
        {"750 points, fitted", 750, true, 1, CGPointMake(0, -300.3), CGPointMake(0, 75.7)},
        {"750 points, zoomed five times", 750, true, 5, CGPointMake(-300.35, -900.3), CGPointMake(100.2, 130.65)},
        {"750 points, scrolled sideways", 750, false, 1, CGPointMake(-200.3, -700.3), CGPointMake(50.15, 150.45)},
    };
    const auto& scrollView = webView->scrollView();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        webView->setScalesPageToFit(c.scales);
        show(description(c.width));
        if (c.zoom != 1) {
            scrollView->setZoomScale(zoom() * c.zoom);
            settle();
        }
        for (const CGPoint drag : {c.firstDrag, c.secondDrag}) {
            driver.drag(scrollView, drag);
            driver.settle(scrollView);
            settle();
            const CGPoint offset = scrollView->contentOffset();
            const CGFloat scale = webView->renderedImage()->scale();
            ASSERT_TRUE(std::fmod(offset.y * scale, 1) != 0) << "left at a fraction of a pixel: " << offset.y;

            // The page drawn in one go, at the nearest whole pixels to where it stands.
            CGContext context(webView->bounds().size, false, scale);
            context.setFillColor(UIColor::whiteColor());
            context.fillRect(webView->bounds());
            const CGPoint at = CGPointMake(std::round(offset.x * scale) / scale, std::round(offset.y * scale) / scale);
            context.translateCTM(-at.x, -at.y);
            context.scaleCTM(zoom(), zoom());
            const CGRect shown = CGRectMake(at.x / zoom(), at.y / zoom(), webView->bounds().size.width / zoom(),
                                            webView->bounds().size.height / zoom());
            const_cast<WebPageLayout*>(page()->layout())->draw(context, shown);
            const PagePicture inOneGo(context.makeImage());

            const PagePicture picture = render();
            EXPECT_TRUE(picture == inOneGo) << "at " << offset.x << ", " << offset.y;
            // Down the middle of the green block, no row lighter than the block.
            const CGFloat middle = 160;
            int lighter = 0;
            for (CGFloat y = 0; y < 480; y += 0.5) {
                const CGFloat pageY = (y + offset.y) / zoom();
                if (pageY > 40 && pageY < 2400) lighter += !near(picture.at(middle, y), green, 2);
            }
            EXPECT_EQ(lighter, 0) << "rows of the block drawn lighter at " << offset.x << ", " << offset.y;
        }
        driver.savePNG(std::string("wide-page-dragged-") + std::to_string(c.width) + (c.zoom != 1 ? "-zoomed" : "") +
                       (c.scales ? "" : "-sideways"));
    }
}

// A page no wider than the view is drawn as it always was, scaled to fit or not: at its own size,
// pixel for pixel the same, with nothing to scroll sideways.
TEST_F(WideWebPageTest, APageNoWiderThanTheViewIsDrawnAsLaidOut) {
    const std::string narrow = "<body style='margin: 0'><div style='height: 150px; background: #ff8800'></div>"
                               "<p>Delivered in a day, 一天送达</p><img src='/wide.png' width='300' height='60'></body>";
    std::optional<PagePicture> asLaidOut;
    for (const bool scales : {false, true}) {
        SCOPED_TRACE(scales ? "scaled to fit" : "not scaled");
        webView->setScalesPageToFit(scales);
        show(narrow);
        EXPECT_EQ(zoom(), 1);
        EXPECT_EQ(webView->scrollView()->contentSize(), CGSizeMake(320, 480));
        EXPECT_EQ(evaluate("document.body.scrollWidth"), "320");
        const PagePicture picture = render();
        if (asLaidOut) {
            EXPECT_TRUE(picture == *asLaidOut);
        }
        asLaidOut = picture;
    }
}

}  // namespace
