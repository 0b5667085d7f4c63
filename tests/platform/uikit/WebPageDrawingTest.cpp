#include <time.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/CurlMulti.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/NSUserDefaults.h"

#include "UIKitTestFixture.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/TextLayout.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/WebContentProcess.h"
#include "platform/uikit/WebPageLayout.h"
#include "platform/uikit/WebPageResources.h"
#include "platform/uikit/WebPageView.h"
#include "platform/uikit/WebViewBudget.h"
#include "tests/support/ServiceStandIn.h"
#include "tests/support/TestHome.h"
#include "tests/support/TestPictures.h"
#include "tests/support/WebDescriptions.h"
#include "tests/support/ui/PagePicture.h"
#include "tests/support/ui/PixelReading.h"
#include "tests/support/ui/UIDriver.h"

namespace {

// Asks the test before each navigation and writes the questions down.
class LinkDelegate : public UIWebViewDelegate {
public:
    std::optional<bool> shouldStartLoadWithRequest(UIWebView&, const NSURLRequest& request,
                                                   UIWebViewNavigationType type) override {
        asked.push_back((request.URL() ? request.URL()->absoluteString() : "") + " " +
                        std::to_string(static_cast<int>(type)));
        return allow;
    }
    std::vector<std::string> asked;
    bool allow = true;
};

// A picture of one colour, as PNG bytes.
std::string pngOf(CGSize size, const std::shared_ptr<UIColor>& color) {
    CGContext context(size, false, 1);
    context.setFillColor(color);
    context.fillRect(CGRectMake(0, 0, size.width, size.height));
    const NSData png = UIImagePNGRepresentation(context.makeImage());
    return std::string(png.begin(), png.end());
}


const Pixel kPageWhite{255, 255, 255, 255};
const Pixel kOrange{255, 136, 0, 255};
const Pixel kGreen{0, 170, 68, 255};
const Pixel kPageRed{255, 0, 0, 255};
const Pixel kPageBlue{0, 0, 255, 255};

bool isLinkBlue(const Pixel& p) { return p.blue > 150 && p.red < 120 && p.green < 120; }
bool isInk(const Pixel& p) { return p.red < 140 && p.green < 140 && p.blue < 140; }

// The page view inside a web view.
const UIView* pageViewOf(const UIView& view) {
    if (dynamic_cast<const WebPageView*>(&view)) return &view;
    for (const auto& subview : view.subviews()) {
        if (const auto* page = pageViewOf(*subview)) return page;
    }
    return nullptr;
}
const WebPageLayout* pageLayoutOf(const UIView& view) {
    const auto* page = dynamic_cast<const WebPageView*>(pageViewOf(view));
    return page ? page->layout() : nullptr;
}

class WebPageDrawingTest : public UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        standIn.start();
        webView->setDelegate(delegate);
    }
    void TearDown() override {
        webView.reset();
        standIn.stop();
        UIKitTest::TearDown();
    }

    void serve(const std::string& path, const std::string& body, const std::string& type = "text/html; charset=utf-8") {
        standIn.on(path, [body, type](const StandInRequest&) { return Reply::text(body, type); });
    }
    void servePicture(const std::string& path, CGSize size, const std::shared_ptr<UIColor>& color) {
        standIn.on(path, [png = pngOf(size, color)](const StandInRequest&) { return Reply::bytes(png, "image/png"); });
    }
    std::string url(const std::string& path) const { return standIn.url(path); }

    void load(const std::string& path) {
        webView->loadRequest(NSURLRequest(NSURL::URLWithString(url(path))));
        ASSERT_TRUE(loop.runUntil([&] { return !webView->isLoading(); }, 60.0));
    }
    void show(const std::string& html) {
        webView->loadHTMLString(html, NSURL::URLWithString(url("/page.html")));
        ASSERT_TRUE(loop.runUntil([&] { return !webView->isLoading(); }, 60.0));
    }
    // Runs the loop until what the page has started loading has come in and been taken up.
    bool settle(const std::function<bool()>& done, double seconds = 60.0) { return loop.runUntil(done, seconds); }
    PagePicture render() { return PagePicture(webView->renderedImage()); }
    // The page rendered once what rendering it asks for (its pictures, made at the size they are
    // drawn) has come: rendered again until that changes nothing more.
    PagePicture settledRender() {
        for (;;) {
            const WebPageLayout* layout = pageLayoutOf(*webView);
            const uint64_t drawing = layout ? layout->drawingSerial() : 0;
            PagePicture picture = render();
            // What work off the main thread hands back runs on the main queue after it.
            EXPECT_TRUE(settle([&] {
                loop.runUntilIdle();
                const WebPageLayout* now = pageLayoutOf(*webView);
                return (!now || !now->isAsking()) && DispatchQueue::backgroundWorkCount() == 0;
            }));
            loop.runUntilIdle();
            layout = pageLayoutOf(*webView);
            if ((layout ? layout->drawingSerial() : 0) == drawing) return picture;
        }
    }
    CGFloat pageHeight() { return std::stod(webView->stringByEvaluatingJavaScriptFromString("document.body.scrollHeight")); }

    TestHome home;
    ServiceStandIn standIn;
    UIDriver driver;
    std::shared_ptr<LinkDelegate> delegate = std::make_shared<LinkDelegate>();
    std::shared_ptr<UIWebView> webView = make<UIWebView>(&UIWebView::initWithFrame, CGRectMake(0, 0, 320, 480));
};

// Every element here has a set height and no margins, so each lies where the style sheet puts it:
//   heading 0–40, paragraph 40–80, orange block 80–130 (x 20–120), list 130–170, table 170–210,
//   picture 210–240 (x 10–70), link 240–270.
const char* const kStorePage = R"(<!DOCTYPE html>
<html><head><title>Store</title><style>
body { margin: 0; font-size: 16px; color: #222; }
h1, p, ul, table { margin: 0; }
h1 { height: 40px; font-size: 24px; }
p { height: 40px; }
.block { background-color: #ff8800; width: 100px; height: 50px; margin-left: 20px; }
ul { height: 40px; padding-left: 30px; }
li { height: 20px; }
table { height: 40px; }
img { display: block; margin-left: 10px; }
a { display: block; height: 30px; font-size: 24px; }
</style></head><body>
<h1>Spring sale 春季特卖</h1>
<p>Fresh goods every day, 每天都有新鲜好货。</p>
<div class="block"></div>
<ul><li>Fruit 水果</li><li>Tea 茶叶</li></ul>
<table border="1"><tr><td>Cell A</td><td>单元格 B</td></tr></table>
<img src="/pictures/green.png" width="60" height="30">
<a href="/next.html">Next page 下一页</a>
</body></html>)";

TEST_F(WebPageDrawingTest, AServedPageIsDrawnWithEachPartWhereItsStyleSheetPutsIt) {
    serve("/store.html", kStorePage);
    servePicture("/pictures/green.png", CGSizeMake(6, 3), UIColor::colorWithHex(0x00AA44));
    load("/store.html");
    ASSERT_TRUE(settle([&] { return near(render().at(40, 225), kGreen, 6); })) << "the picture arrives and is drawn";

    driver.showView(webView);
    driver.savePNG("web-page-store");   // for a person to look at
    const PagePicture picture = render();

    // Heading, paragraph, list and table show their text (Latin and Chinese) in their own bands.
    for (const CGRect band : {CGRectMake(0, 0, 320, 40), CGRectMake(0, 40, 320, 40), CGRectMake(30, 130, 290, 40),
                              CGRectMake(0, 170, 320, 40)}) {
        SCOPED_TRACE(testing::Message() << "band at y " << band.origin.y);
        EXPECT_GT(picture.count(band, isInk), 40);
    }
    EXPECT_EQ(picture.count(CGRectMake(0, 80, 320, 50), isInk), 0) << "nothing but the block in its band";

    // The block, its edges and what lies beside it.
    EXPECT_TRUE(near(picture.at(21, 81), kOrange)) << picture.at(21, 81);
    EXPECT_TRUE(near(picture.at(119, 129), kOrange)) << picture.at(119, 129);
    EXPECT_TRUE(near(picture.at(19, 100), kPageWhite)) << picture.at(19, 100);
    EXPECT_TRUE(near(picture.at(121, 100), kPageWhite)) << picture.at(121, 100);
    EXPECT_TRUE(near(picture.at(60, 131), kPageWhite)) << picture.at(60, 131);

    // The list's markers: a disc left of each item.
    EXPECT_GT(picture.count(CGRectMake(10, 130, 20, 20), isInk), 4);
    EXPECT_GT(picture.count(CGRectMake(10, 150, 20, 20), isInk), 4);

    // The picture, scaled to its attributes.
    EXPECT_TRUE(near(picture.at(11, 211), kGreen, 6)) << picture.at(11, 211);
    EXPECT_TRUE(near(picture.at(69, 239), kGreen, 6)) << picture.at(69, 239);
    EXPECT_TRUE(near(picture.at(71, 225), kPageWhite)) << picture.at(71, 225);

    // The link in the link colour, underlined; no black text in its band.
    EXPECT_GT(picture.count(CGRectMake(0, 240, 320, 30), isLinkBlue), 100);
    EXPECT_EQ(picture.count(CGRectMake(0, 240, 320, 30), isInk), 0);

    EXPECT_EQ(webView->scrollView()->contentSize(), CGSizeMake(320, 480)) << "a short page fills the view";
    EXPECT_EQ(pageHeight(), 270);
}


TEST_F(WebPageDrawingTest, APageOutOfTheWindowKeepsItsPicturesDecodedAndLetsItsTilesGo) {
    serve("/store.html", kStorePage);
    servePicture("/pictures/green.png", CGSizeMake(6, 3), UIColor::colorWithHex(0x00AA44));
    driver.showView(webView);
    load("/store.html");
    ASSERT_TRUE(settle([&] { return near(render().at(40, 225), kGreen, 6); }));
    const WebPageLayout* layout = pageLayoutOf(*webView);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->picturesDecoded(), 1u) << "shown, the picture is held decoded";
    const auto* page = dynamic_cast<const WebPageView*>(layout ? pageViewOf(*webView) : nullptr);
    ASSERT_NE(page, nullptr);
    EXPECT_GT(page->tilesHeld(), 0u);

    // A screen pushed over this one takes the web view out of the window: its tiles go, its pictures
    // stay, never decoded again on the main thread.
    webView->removeFromSuperview();
    EXPECT_EQ(page->tilesHeld(), 0u);
    EXPECT_EQ(layout->picturesDecoded(), 1u);

    // Shown again, the page draws the same picture: nothing is asked again, of the server or of the
    // page process.
    const uint64_t requests = WebContentProcess::shared().requestsSent();
    driver.showView(webView);
    const PagePicture picture = render();
    EXPECT_TRUE(near(picture.at(11, 211), kGreen, 6)) << picture.at(11, 211);
    EXPECT_TRUE(near(picture.at(69, 239), kGreen, 6)) << picture.at(69, 239);
    EXPECT_EQ(layout->picturesDecoded(), 1u);
    EXPECT_EQ(standIn.requestsTo("/pictures/green.png").size(), 1u);
    EXPECT_EQ(WebContentProcess::shared().requestsSent(), requests);
}

// A page in a window is shown from its first load, before it has drawn anything: a page shown nowhere
// whose photos of the same host trickle in gives them up as the window's page names its pictures,
// which come at once; the page shown nowhere asks its own again only once it is shown.
TEST_F(WebPageDrawingTest, APageInAWindowIsShownFromItsFirstLoadAndAPageShownNowhereGivesWay) {
    const std::string trickled(64 * 1024, 'x');
    for (int i = 0; i < 6; ++i)
        standIn.on("/left/" + std::to_string(i) + ".png", [trickled](const StandInRequest&) { return Reply::bytes(trickled, "image/png").trickledOnClock(1, 1); });
    auto left = std::make_shared<WebPageResources>("agent", url("/left.html"), WebPageLimits{}, nullptr);
    for (int i = 0; i < 6; ++i) left->load(url("/left/" + std::to_string(i) + ".png"), WebPageResources::Kind::Image, CGRectMake(0, 100.0 * i, 80, 60));
    // With no shown page wanting the line, the page shown nowhere loads.
    ASSERT_TRUE(settle([&] { return standIn.requestsTo("/left/5.png").size() == 1; }));

    std::string html = "<body style=\"margin:0\">";
    for (int i = 0; i < 6; ++i) {
        servePicture("/next/" + std::to_string(i) + ".png", CGSizeMake(20, 20), UIColor::colorWithHex(0x00AA44));
        html += "<img src=\"/next/" + std::to_string(i) + ".png\">";
    }
    serve("/next.html", html);
    driver.showView(webView);
    load("/next.html");
    const auto* page = dynamic_cast<const WebPageView*>(pageViewOf(*webView));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->tilesHeld(), 0u) << "nothing drawn yet";
    EXPECT_TRUE(settle([&] {
        for (int i = 0; i < 6; ++i)
            if (standIn.requestsTo("/next/" + std::to_string(i) + ".png").empty()) return false;
        return pageLayoutOf(*webView)->resourceLoadsPending() == 0;
    })) << "the window's page's pictures, before its first frame";
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(left->waitOf(url("/left/" + std::to_string(i) + ".png")), WebPageResources::Wait::Shown) << i << ": given up, asked once it is shown";
    EXPECT_EQ(page->tilesHeld(), 0u);
    left.reset();
    standIn.dropHeldReplies();
}

TEST_F(WebPageDrawingTest, BordersBackgroundsAndMarkersArePaintedAsStyled) {
    // Half green, half clear: repeated across, it stripes.
    standIn.on("/pictures/stripe.png", [](const StandInRequest&) {
        CGContext context(CGSizeMake(20, 20), false, 1);
        context.setFillColor(UIColor::colorWithHex(0x00AA44));
        context.fillRect(CGRectMake(0, 0, 10, 20));
        const NSData png = UIImagePNGRepresentation(context.makeImage());
        return Reply::bytes(std::string(png.begin(), png.end()), "image/png");
    });
    // The body's padding keeps the first box's margin inside it (litehtml loses the top margin of a
    // first child with a border where it would pass through its parent's).
    show(R"(<body style="margin: 0; padding-top: 10px">
        <div style="margin: 0 10px 10px; width: 100px; height: 60px; border: 4px solid #0000ff; border-radius: 20px; background: #ffff00"></div>
        <div style="margin: 0 10px 10px; width: 100px; height: 30px; border: 4px dashed #ff0000"></div>
        <div style="margin: 0 10px 10px; width: 200px; height: 20px; background: url(/pictures/stripe.png) repeat-x"></div>
        <div style="margin: 0 10px 10px; width: 200px; height: 20px; border-bottom: 6px solid #00aa44; border-left: 3px solid #ff0000"></div>
        <ol style="margin: 0; padding-left: 40px"><li>one</li><li>two</li></ol>
        <ul style="margin: 0; list-style-type: square"><li>square</li></ul>
        <p style="margin: 0; text-decoration: line-through">struck through</p>
        </body>)");
    ASSERT_TRUE(settle([&] { return near(render().at(15, 146), kGreen, 6); })) << "the stripes arrive";
    driver.showView(webView);
    driver.savePNG("web-page-styles");   // for a person to look at
    const PagePicture picture = render();

    // A rounded box: its corner left out, its border and its inside.
    EXPECT_TRUE(near(picture.at(11, 11), kPageWhite)) << picture.at(11, 11);
    EXPECT_TRUE(near(picture.at(60, 12), kPageBlue)) << picture.at(60, 12);
    EXPECT_TRUE(near(picture.at(12, 44), kPageBlue)) << picture.at(12, 44);
    EXPECT_TRUE(near(picture.at(60, 44), Pixel{255, 255, 0, 255})) << picture.at(60, 44);

    // A dashed border: red dashes with gaps between them along its top.
    const auto red = [](const Pixel& p) { return near(p, kPageRed, 10); };
    const auto white = [](const Pixel& p) { return near(p, kPageWhite, 10); };
    EXPECT_GT(picture.count(CGRectMake(10, 89, 108, 2), red), 50);
    EXPECT_GT(picture.count(CGRectMake(10, 89, 108, 2), white), 50);

    // The picture repeats across from the box's left edge, and only across.
    EXPECT_TRUE(near(picture.at(15, 146), kGreen, 6));
    EXPECT_TRUE(near(picture.at(25, 146), kPageWhite)) << picture.at(25, 146);
    EXPECT_TRUE(near(picture.at(195, 146), kGreen, 6));
    EXPECT_TRUE(near(picture.at(215, 146), kPageWhite)) << "past the box";

    // Sides of different widths and colours.
    EXPECT_TRUE(near(picture.at(11, 175), kPageRed)) << picture.at(11, 175);
    EXPECT_TRUE(near(picture.at(100, 188), kGreen, 6)) << picture.at(100, 188);

    // Numbered markers are text, a square marker a square; the line through the text.
    EXPECT_GT(picture.count(CGRectMake(20, 196, 20, 38), isInk), 20);
    EXPECT_GT(picture.count(CGRectMake(20, 234, 20, 19), isInk), 20);
    EXPECT_GT(picture.count(CGRectMake(0, 253, 120, 19), isInk), 100);
}

// Old templates lay their pages out in tables: border="0" on every one, cellpadding for the room round
// each cell's text, and tables nested in cells.
TEST_F(WebPageDrawingTest, ATablesBorderBordersItsOwnCellsOnlyWhereItIsNotZero) {
    const std::string cells = "<tr><td style='width: 100px; height: 40px'></td><td style='width: 100px; height: 40px'></td></tr>";
    const std::string nested = "<table><tr><td style='width: 100px; height: 40px'></td></tr></table>";
    struct Case {
        const char* name;
        std::string table;
        CGRect looked;   // where the page has nothing but borders
        bool bordered;
    };
    const Case cases[] = {
        {"border 0", "<table border='0'>" + cells + "</table>", CGRectMake(0, 0, 320, 100), false},
        {"border 1", "<table border='1'>" + cells + "</table>", CGRectMake(0, 0, 320, 100), true},
        {"a border without a width", "<table border>" + cells + "</table>", CGRectMake(4, 4, 100, 40), true},
        // The inner table lies 24 points in: the outer table's border, spacing, cell border and padding.
        {"a table in a cell of a bordered table",
         "<table border='1' cellpadding='20'><tr><td>" + nested + "</td></tr></table>", CGRectMake(25, 25, 104, 44), false},
        {"a bordered table in a cell of a table of border 0",
         "<table border='0' cellpadding='20'><tr><td><table border='1'>" + cells + "</table></td></tr></table>",
         CGRectMake(25, 25, 200, 44), true},
    };
    const auto drawn = [](const Pixel& p) { return !near(p, kPageWhite, 8); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show("<body style='margin: 0'>" + c.table + "</body>");
        const PagePicture picture = render();
        if (c.bordered) EXPECT_GT(picture.count(c.looked, drawn), 100);
        else EXPECT_EQ(picture.count(c.looked, drawn), 0);
    }
    std::string all = "<body style='margin: 0'>";
    for (const Case& c : cases) all += c.table + "<div style='height: 12px'></div>";
    show(all + "</body>");
    driver.showView(webView);
    driver.savePNG("web-page-table-borders");   // every case in order, for a person to look at
}

// A cell's padding is its table's cellpadding, under the page's own style.
TEST_F(WebPageDrawingTest, ATablesCellpaddingPadsItsOwnCells) {
    const std::string square = "<tr><td><div style='width: 60px; height: 60px; background: #0000ff'></div></td></tr>";
    struct Case {
        const char* name;
        std::string page;
        CGFloat padding;
    };
    const Case cases[] = {
        {"none given", "<table cellspacing='0'>" + square + "</table>", 1},
        {"24", "<table cellspacing='0' cellpadding='24'>" + square + "</table>", 24},
        {"0", "<table cellspacing='0' cellpadding='0'>" + square + "</table>", 0},
        {"with a unit after the number", "<table cellspacing='0' cellpadding=' 12px'>" + square + "</table>", 12},
        {"no number", "<table cellspacing='0' cellpadding='wide'>" + square + "</table>", 1},
        {"under the page's own style", "<style>.own td { padding: 3px }</style><table class='own' cellspacing='0' cellpadding='24'>" + square + "</table>", 3},
        {"of a table in a cell", "<table cellspacing='0' cellpadding='24'><tr><td><table cellspacing='0'>" + square + "</table></td></tr></table>", 25},
    };
    const auto blue = [](const Pixel& p) { return near(p, kPageBlue, 8); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show("<body style='margin: 0'>" + c.page + "</body>");
        const PagePicture picture = render();
        // The square's left and top edges, to half a point.
        EXPECT_EQ(picture.count(CGRectMake(0, 30, 30, 0.5), blue), static_cast<int>(2 * (30 - c.padding)));
        EXPECT_EQ(picture.count(CGRectMake(30, 0, 0.5, 30), blue), static_cast<int>(2 * (30 - c.padding)));
    }
    std::string all = "<body style='margin: 0'>";
    for (const Case& c : cases) all += "<div style='background: #ffff00; float: left; margin: 0 4px 4px 0'>" + c.page + "</div>";
    show(all + "</body>");
    driver.showView(webView);
    driver.savePNG("web-page-cellpadding");   // every case in order, each on yellow, for a person to look at
}

TEST_F(WebPageDrawingTest, AWebViewThatIsNotOpaqueShowsWhatLiesBehindWhereThePageHasNoBackground) {
    show("<body style='margin: 0'><div style='height: 100px; background: #ff0000'></div></body>");
    EXPECT_TRUE(near(render().at(10, 300), kPageWhite)) << "on white by default";

    webView->setOpaque(false);
    webView->setBackgroundColor(UIColor::clearColor());
    const PagePicture picture = render();
    EXPECT_EQ(picture.at(10, 300).alpha, 0);
    EXPECT_TRUE(near(picture.at(10, 50), kPageRed)) << "the page's own background stays";
}

TEST_F(WebPageDrawingTest, TappingALinkAsksTheDelegateWithItsRequestAndARefusalKeepsThePage) {
    serve("/store.html", kStorePage);
    serve("/next.html", "<title>Next</title><p>Next page</p>");
    load("/store.html");
    driver.showView(webView);
    delegate->asked.clear();

    delegate->allow = false;
    EXPECT_TRUE(driver.tapAt(CGPointMake(60, 255)));
    EXPECT_EQ(delegate->asked, std::vector<std::string>{url("/next.html") + " 0"}) << "a clicked link";
    driver.runUntilIdle();
    EXPECT_FALSE(webView->isLoading());
    EXPECT_TRUE(standIn.requestsTo("/next.html").empty());
    EXPECT_EQ(webView->request().URL()->absoluteString(), url("/store.html"));
    EXPECT_TRUE(near(render().at(60, 100), kOrange)) << "the page stays drawn";

    // Off a link — on the block, on text, below the link — nothing is asked.
    for (const CGPoint off : {CGPointMake(60, 100), CGPointMake(40, 20), CGPointMake(60, 275)}) driver.tapAt(off);
    EXPECT_EQ(delegate->asked.size(), 1u);

    delegate->allow = true;
    EXPECT_TRUE(driver.tapAt(CGPointMake(60, 255)));
    ASSERT_TRUE(loop.runUntil([&] { return !webView->isLoading(); }, 60.0));
    EXPECT_EQ(delegate->asked.back(), url("/next.html") + " 0");
    EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.title"), "Next");
    EXPECT_TRUE(webView->canGoBack());
}

// A finger follows the link drawn where it lands, to the edges of what is drawn of it: a button's
// padding, a close button written before the banner it lies over, a link drawn past the edge of a
// table that hides its overflow. Beside them it follows nothing.
TEST_F(WebPageDrawingTest, AFingerFollowsTheLinkDrawnTopmostWhereItLands) {
    // The button 20–300 across and 20–68 down; the close button 276–320 and 88–132 over the banner
    // 0–320 and 88–388; the table 0–100 and 388–418, its link drawn at 200–260.
    show("<body style='margin: 0'><div style='height: 20px'></div>"
         "<a href='/buy.html' style='display: block; margin: 0 20px; padding: 14px; height: 20px; background: #ff0000; color: white'>Buy now</a>"
         "<div style='height: 20px'></div>"
         "<div style='position: relative'>"
         "<a href='/close.html' style='position: absolute; right: 0; top: 0; width: 44px; height: 44px; background: #0000ff'></a>"
         "<a href='/campaign.html' style='display: block; height: 300px; background: #ff8800'>Sale</a></div>"
         "<table style='width: 100px; overflow: hidden; border-spacing: 0'><tr><td style='padding: 0'>"
         "<a href='/past.html' style='display: block; position: relative; left: 200px; width: 60px; height: 30px; background: #00aa44'></a>"
         "</td></tr></table></body>");
    driver.showView(webView);
    const PagePicture picture = settledRender();
    driver.savePNG("web-page-link-buttons");
    const UIView* page = pageViewOf(*webView);
    ASSERT_NE(page, nullptr);
    delegate->allow = false;
    const auto follows = [&](CGPoint point) -> std::string {
        delegate->asked.clear();
        driver.tapAt(page->convertPointToView(point, nullptr));
        return delegate->asked.empty() ? "" : delegate->asked.front();
    };
    const std::string buy = url("/buy.html") + " 0", close = url("/close.html") + " 0";
    const std::string campaign = url("/campaign.html") + " 0", past = url("/past.html") + " 0";
    struct Tap {
        CGPoint at;
        Pixel drawn;             // what is drawn there
        const std::string& link;  // what a finger there follows
    };
    const std::string nothing;
    for (const Tap& tap : std::vector<Tap>{
             {CGPointMake(20.5, 20.5), kPageRed, buy}, {CGPointMake(299.5, 20.5), kPageRed, buy},
             {CGPointMake(20.5, 67.5), kPageRed, buy}, {CGPointMake(299.5, 67.5), kPageRed, buy},
             {CGPointMake(19.5, 40), kPageWhite, nothing}, {CGPointMake(160, 68.5), kPageWhite, nothing},
             {CGPointMake(276.5, 88.5), kPageBlue, close}, {CGPointMake(319.5, 131.5), kPageBlue, close},
             {CGPointMake(275.5, 100), kOrange, campaign}, {CGPointMake(300, 132.5), kOrange, campaign},
             {CGPointMake(160, 300), kOrange, campaign},
             {CGPointMake(200.5, 388.5), kGreen, past}, {CGPointMake(259.5, 417.5), kGreen, past},
             {CGPointMake(50, 400), kPageWhite, nothing}, {CGPointMake(262, 400), kPageWhite, nothing},
         }) {
        SCOPED_TRACE(std::to_string(tap.at.x) + ", " + std::to_string(tap.at.y));
        EXPECT_TRUE(near(picture.at(tap.at.x, tap.at.y), tap.drawn)) << picture.at(tap.at.x, tap.at.y);
        EXPECT_EQ(follows(tap.at), tap.link);
    }
    EXPECT_EQ(webView->linksShown(), (std::vector<std::string>{"/buy.html", "/close.html", "/campaign.html", "/past.html"}));
}

// Two 600-point bands, red then blue, and a link at the top of the blue one.
const char* const kTallPage = R"(<body style="margin: 0">
<div style="height: 600px; background: #ff0000"></div>
<div style="height: 600px; background: #0000ff"><a href="/far.html" style="display: block; height: 40px; color: white">Far</a></div>
</body>)";

TEST_F(WebPageDrawingTest, ScrollingPaintsTheNextPartOfThePageWithoutLayingItOutAgain) {
    show(kTallPage);
    EXPECT_EQ(webView->scrollView()->contentSize(), CGSizeMake(320, 1200));
    const uint64_t layouts = WebContentProcess::shared().requestsSent();
    const auto* page = dynamic_cast<const WebPageView*>(pageViewOf(*webView));
    ASSERT_NE(page, nullptr);

    const PagePicture top = render();
    EXPECT_TRUE(near(top.at(10, 10), kPageRed));
    EXPECT_TRUE(near(top.at(10, 475), kPageRed));

    webView->scrollView()->setContentOffset(CGPointMake(0, 400));
    const PagePicture middle = render();
    EXPECT_TRUE(near(middle.at(10, 195), kPageRed)) << middle.at(10, 195);
    EXPECT_TRUE(near(middle.at(10, 245), kPageBlue)) << middle.at(10, 245);

    webView->scrollView()->setContentOffset(CGPointMake(0, 720));
    const PagePicture bottom = render();
    EXPECT_TRUE(near(bottom.at(10, 10), kPageBlue));
    EXPECT_TRUE(near(bottom.at(10, 475), kPageBlue));
    EXPECT_EQ(WebContentProcess::shared().requestsSent(), layouts) << "drawing and scrolling lay nothing out";
    // The page's bands of WebPageView::kTileHeight, each drawn once: a frame copies them.
    const uint64_t tiles = page->tilesDrawn();
    EXPECT_EQ(tiles, static_cast<uint64_t>(std::ceil(1200 / WebPageView::kTileHeight)));
    render();
    webView->scrollView()->setContentOffset(CGPointMake(0, 100));
    render();
    EXPECT_EQ(page->tilesDrawn(), tiles);

    // The link now shows at the top of the view: a tap there follows it.
    driver.showView(webView);
    webView->scrollView()->setContentOffset(CGPointMake(0, 590));
    delegate->allow = false;
    delegate->asked.clear();
    driver.tapAt(CGPointMake(100, 5));
    EXPECT_TRUE(delegate->asked.empty()) << "the red band's last points";
    driver.tapAt(CGPointMake(100, 20));
    EXPECT_EQ(delegate->asked, std::vector<std::string>{url("/far.html") + " 0"});

    // Only another width lays the page out again.
    webView->setFrame(CGRectMake(0, 0, 320, 300));
    EXPECT_EQ(WebContentProcess::shared().requestsSent(), layouts);
    webView->setFrame(CGRectMake(0, 0, 300, 300));
    EXPECT_EQ(WebContentProcess::shared().requestsSent(), layouts + 1);
    ASSERT_TRUE(settle([&] { return webView->scrollView()->contentSize() == CGSizeMake(300, 1200); }));
}

// A tile is drawn in slices of the main thread's time, each going on where the last stopped. On a
// clock that moves far at each operation, every tile takes many slices; each finished tile is the tile
// drawn in one go, pixel for pixel, its pictures included, and until then its band shows what it
// showed before.
TEST_F(WebPageDrawingTest, TilesDrawnInSlicesAreTheTilesDrawnInOneGo) {
    serve("/store.html", kStorePage);
    servePicture("/pictures/green.png", CGSizeMake(6, 3), UIColor::colorWithHex(0x00AA44));
    servePicture("/pictures/photo.png", CGSizeMake(150, 150), UIColor::colorWithHex(0xFF8800));
    serve("/beside.html", "<body style='margin: 4px'><table><tr><td><img src='/pictures/photo.png' width='150' height='150'></td>"
                          "<td>" + WebDescriptions::specifics(6, 600) + "</td></tr></table>" +
                          WebDescriptions::chineseParagraphs(2000) + "</body>");
    for (const char* path : {"/store.html", "/beside.html"}) {
        SCOPED_TRACE(path);
        load(path);
        ASSERT_TRUE(settle([&] {
            const auto* layout = pageLayoutOf(*webView);
            return layout && !layout->isAsking() && layout->resourceLoadsPending() == 0;
        }));
        auto* page = const_cast<WebPageView*>(dynamic_cast<const WebPageView*>(pageViewOf(*webView)));
        ASSERT_NE(page, nullptr);
        page->setTileSlice({});
        const PagePicture whole = settledRender();

        double now = 0;
        page->setTileSlice({0.5, [&] { return now += 1; }});
        const uint64_t tiles = page->tilesDrawn(), slices = page->slicesDrawn();
        const PagePicture first = render();
        EXPECT_GT(page->tilesUnderWay(), 0u);
        EXPECT_FALSE(first == whole) << "the first frame draws a slice, not the whole tiles";
        ASSERT_TRUE(settle([&] { return page->tilesUnderWay() == 0; }));
        const PagePicture sliced = render();
        EXPECT_TRUE(sliced == whole) << "every tile, once whole, is the tile drawn in one go";
        EXPECT_GE(page->tilesDrawn() - tiles, 2u);
        EXPECT_GT(page->slicesDrawn() - slices, 4 * (page->tilesDrawn() - tiles)) << "each tile took several slices";

        // On the thread's own clock, as the app draws, with slices far shorter than a tile takes: as
        // many slices as the machine's speed makes, and the same tiles.
        page->setTileSlice({0.00002, [] {
                                timespec now{};
                                clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
                                return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
                            }});
        render();
        ASSERT_TRUE(settle([&] { return page->tilesUnderWay() == 0; }));
        EXPECT_TRUE(render() == whole);
        page->setTileSlice({});
    }
}

// Every band of a page takes its share of the web views' budget before its pixels are made. With
// room for one, the second band on screen waits, showing the page's background; once room comes it
// is drawn whole.
TEST_F(WebPageDrawingTest, EachBandTakesItsShareOfTheBudgetAndWaitsForRoom) {
    auto& budget = WebViewBudget::shared();
    const size_t band = 320 * 2 * 256 * 2 * 4;   // a band as wide as the view, at scale 2
    budget.setLimit(band);
    show("<body style='margin: 0'><div style='height: 2000px; background: #ff8800'></div></body>");
    auto* view = const_cast<WebPageView*>(dynamic_cast<const WebPageView*>(pageViewOf(*webView)));
    ASSERT_NE(view, nullptr);
    PagePicture waiting = render();
    ASSERT_TRUE(settle([&] { return view->tilesUnderWay() == 0; }));
    waiting = render();
    EXPECT_TRUE(near(waiting.at(100, 100), kOrange)) << waiting.at(100, 100);
    EXPECT_TRUE(near(waiting.at(100, 300), kPageWhite)) << waiting.at(100, 300);
    EXPECT_TRUE(view->waitsForRoom());
    EXPECT_EQ(budget.bytesHeld(WebViewBudget::Use::Tile), band);
    EXPECT_LE(budget.mostBytesHeld(), band);

    budget.setLimit(WebViewBudget::kDefaultLimit);
    loop.runUntilIdle();
    EXPECT_FALSE(view->waitsForRoom());
    render();
    ASSERT_TRUE(settle([&] { return view->tilesUnderWay() == 0; }));
    const PagePicture whole = render();
    EXPECT_TRUE(near(whole.at(100, 300), kOrange)) << whole.at(100, 300);
    EXPECT_EQ(budget.bytesHeld(WebViewBudget::Use::Tile), 2 * band);
}

// A description's pictures arrive one by one. Those whose box the page fixes (width and height given)
// change nothing of its layout and are not waited for; unsized ones ask the page again, what arrives
// while a request is under way goes into one next request, and what arrives within half a second of
// the last request it caused waits for the next. The page ends up laid out whole, as tall as when
// every picture is there at once.
TEST_F(WebPageDrawingTest, PicturesArrivingOneByOneAskThePageAgainABoundedNumberOfTimes) {
    constexpr int kSized = 30, kUnsized = 20;
    std::string page = "<body style='margin: 0'>";
    for (int i = 0; i < kSized + kUnsized; ++i) {
        const std::string path = "/pictures/" + std::to_string(i) + ".png";
        const std::string png = pngOf(CGSizeMake(40, 20 + i), UIColor::colorWithHex(0x00AA44));
        const bool sized = i < kSized;
        page += WebDescriptions::chineseText(200, static_cast<size_t>(i)) + "<br>" +
                (sized ? "<img src='" + path + "' width='300' height='150'>" : "<img src='" + path + "'>");
        // Each comes at its own tenth of a second on the clock, however soon it is asked for (the page
        // asks a few at a time).
        standIn.on(path, [png, i, due = clock->now() + 0.1 * (i + 1)](const StandInRequest&) {
            return Reply::bytes(png, "image/png").delayedOnClock(std::max(0.0, due - Clock::current()->now()));
        });
        standIn.on("/now" + path, [png](const StandInRequest&) { return Reply::bytes(png, "image/png"); });
    }
    serve("/arriving.html", page + "</body>");
    std::string atOnce = page;
    for (size_t at = atOnce.find("src='/pictures/"); at != std::string::npos; at = atOnce.find("src='/pictures/", at + 1))
        atOnce.insert(at + 5, "/now");
    serve("/at-once.html", atOnce + "</body>");

    load("/at-once.html");
    ASSERT_TRUE(settle([&] {
        const auto* layout = pageLayoutOf(*webView);
        return layout && !layout->isAsking() && layout->resourceLoadsPending() == 0;
    }));
    const CGFloat whole = pageHeight();

    load("/arriving.html");
    ASSERT_TRUE(settle([&] { return standIn.heldReplies() > 0; }));
    const uint64_t sent = WebContentProcess::shared().requestsSent();
    // A tenth of a second at a time, each step's arrival taken up before the next.
    for (int step = 0; step < kSized + kUnsized; ++step) {
        clock->advance(0.1);
        ASSERT_TRUE(settle([&] { return standIn.dueHeldReplies() == 0 && DispatchQueue::backgroundWorkCount() == 0; }));
    }
    ASSERT_TRUE(settle([&] { return pageLayoutOf(*webView)->resourceLoadsPending() == 0 && !pageLayoutOf(*webView)->isAsking(); }));
    // The unsized pictures came over two seconds: a request at the first, one each half second after,
    // and the last once everything is there.
    EXPECT_LE(WebContentProcess::shared().requestsSent() - sent, 6u) << "arrivals gathered half a second at a time";
    EXPECT_EQ(pageHeight(), whole);
    EXPECT_FALSE(pageLayoutOf(*webView)->cut());
}

// A still screen gets every picture it shows, however large its pictures are beside the web views'
// budget: the bytes of a picture whose bitmaps are made yield, on screen as they are (their answer is a
// load away), and a bitmap of bytes already kept waits behind no body; the page says it has settled
// only once every picture its screen draws is there.
TEST_F(WebPageDrawingTest, AStillScreenGetsEveryPictureItShowsBeforeThePageSettles) {
    const auto bytesOf = [](const NSData& data) { return std::string(data.begin(), data.end()); };
    // A phone's photo of 4000 × 3000, some 3.6 MB, and a picture of 2300 × 2300 stored unpressed, some
    // 16 MB: fifteen of the one or three of the other hold more than the budget.
    const std::string photo = bytesOf(TestPictures::noiseJPEG(4000, 3000, 7));
    const std::string heavy = bytesOf(TestPictures::noisePNG(2300, 2300, 3));
    fprintf(stderr, "made %zu %zu real %ld\n", photo.size(), heavy.size(), (long)time(nullptr));
    struct Row {
        const char* name;
        const std::string* bytes;
        int pictures;
        std::string tag;     // a picture's, its address where "#" is
        std::string after;   // what follows them
        CGFloat scrolledTo;
        std::vector<CGPoint> shown;   // a point of each picture on screen, in the view
    };
    std::vector<CGPoint> grid;
    for (int i = 0; i < 15; ++i) grid.push_back(CGPointMake(50 + 100 * (i % 3), 37 + 75 * (i / 3)));
    const Row rows[] = {
        {"fifteen phone photos in 100-point boxes", &photo, 15, "<img src='#' width='100' height='75' style='float: left'>", "", 0, grid},
        // Scrolled past the first: the second and third on screen, the first above it, drawn in the
        // band at the screen's top.
        {"two 16 MB pictures on screen, a third above", &heavy, 3, "<img src='#' width='320' height='200' style='display: block'>",
         "<div style='height: 600px'></div>", 220, {CGPointMake(160, 90), CGPointMake(160, 280)}},
    };
    int road = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string html = "<body style='margin: 0'>";
        for (int i = 0; i < row.pictures; ++i) {
            const std::string path = "/still" + std::to_string(road) + "/" + std::to_string(i) + ".png";
            standIn.on(path, [bytes = row.bytes](const StandInRequest&) { return Reply::bytes(*bytes, "image/jpeg"); });
            std::string tag = row.tag;
            tag.replace(tag.find('#'), 1, path);
            html += tag;
        }
        serve("/still" + std::to_string(road) + ".html", html + row.after + "</body>");
        webView = make<UIWebView>(&UIWebView::initWithFrame, CGRectMake(0, 0, 320, 480));
        // What the page has drawn without, each time it says it has settled once its screen is drawn.
        std::vector<size_t> missingWhenSettled;
        bool drawn = false;
        webView->setPageSettled([&] {
            if (drawn) missingWhenSettled.push_back(pageLayoutOf(*webView)->picturesMissing());
        });
        load("/still" + std::to_string(road) + ".html");
        if (row.scrolledTo > 0) webView->scrollView()->setContentOffset(CGPointMake(0, row.scrolledTo));
        render();
        drawn = true;
        // Frames go on while the clock moves a tenth of a second at a time.
        bool whole = false;
        for (int step = 0; step < 300 && !whole; ++step) {
            clock->advance(0.1);
            ASSERT_TRUE(driver.runUntilQuiet(20)) << CurlMulti::main().transferCount() << " transfers, " << ServiceStandIn::awaitedHeldRepliesEverywhere() << " held, " << DispatchQueue::backgroundWorkCount() << " background, budget " << WebViewBudget::shared().bytesHeld() << " waits " << WebViewBudget::shared().waiting() << " step " << step;
            render();
            whole = pageLayoutOf(*webView)->picturesMissing() == 0 && !missingWhenSettled.empty();
        }
        EXPECT_TRUE(whole) << pageLayoutOf(*webView)->picturesMissing() << " missing, settled " << missingWhenSettled.size() << " times";
        fprintf(stderr, "%s: clock %.1f real %ld\n", row.name, clock->now(), (long)time(nullptr));
        for (const size_t missing : missingWhenSettled) EXPECT_EQ(missing, 0u) << "settled with pictures missing";
        const PagePicture screen = render();
        for (const CGPoint point : row.shown) EXPECT_FALSE(near(screen.at(point.x, point.y), kPageWhite)) << point.x << ", " << point.y;
        webView.reset();
        ++road;
    }
}

// However long a run of text a page writes, the page process hands it over in short pieces and a
// tile draws only those that reach it: a line of 20,000 ideographs that never wraps, one word of
// 250 KB, and preformatted lines of 2,000 ideographs each take a few slices a tile, one piece a slice.
TEST_F(WebPageDrawingTest, ALongRunOfTextTakesAFewSlicesATile) {
    const std::string ideographs = WebDescriptions::repeated("秋", 20'000);
    std::string preformatted;
    for (int line = 0; line < 10; ++line) preformatted += WebDescriptions::repeated("季", 2'000) + "\n";
    for (const std::string& html : {
             "<p style='margin: 0; white-space: nowrap; font-size: 480px'>" + ideographs + "</p>",
             "<p>" + WebDescriptions::repeated("w", 250 * 1024) + "</p>",
             "<pre>" + preformatted + "</pre>",
         }) {
        SCOPED_TRACE(html.substr(0, 40));
        show(html);
        auto* page = const_cast<WebPageView*>(dynamic_cast<const WebPageView*>(pageViewOf(*webView)));
        ASSERT_NE(page, nullptr);
        page->setTileSlice({});
        const PagePicture whole = render();
        EXPECT_GT(whole.count(CGRectMake(0, 0, 320, 480), isInk), 100) << "the text is drawn";
        double now = 0;
        page->setTileSlice({0.5, [&] { return now += 1; }});
        const uint64_t tiles = page->tilesDrawn(), slices = page->slicesDrawn();
        render();
        ASSERT_TRUE(settle([&] { return page->tilesUnderWay() == 0; }));
        EXPECT_TRUE(render() == whole);
        ASSERT_GT(page->tilesDrawn(), tiles);
        EXPECT_LE(page->slicesDrawn() - slices, 16 * (page->tilesDrawn() - tiles));
        page->setTileSlice({});
    }
}

// A page drawn again (here, for a picture that arrived) shows its bands as they were until their new
// tiles are whole: never a blank band.
TEST_F(WebPageDrawingTest, UntilItsNewTileIsWholeABandShowsWhatItShowedBefore) {
    serve("/store.html", kStorePage);
    const std::string png = pngOf(CGSizeMake(6, 3), UIColor::colorWithHex(0x00AA44));
    standIn.on("/pictures/green.png", [png](const StandInRequest&) { return Reply::bytes(png, "image/png").delayedOnClock(1); });
    load("/store.html");
    auto* page = const_cast<WebPageView*>(dynamic_cast<const WebPageView*>(pageViewOf(*webView)));
    ASSERT_NE(page, nullptr);
    const PagePicture before = render();
    EXPECT_GT(before.count(CGRectMake(0, 0, 320, 40), isInk), 40) << "the heading, before the picture comes";

    double now = 0;
    page->setTileSlice({0.5, [&] { return now += 1; }});
    ASSERT_TRUE(settle([&] {
        render();
        return page->tilesUnderWay() == 0;
    }));
    const uint64_t drawing = pageLayoutOf(*webView)->drawingSerial();
    ASSERT_TRUE(settle([&] { return standIn.requestsTo("/pictures/green.png").size() == 1; }));
    clock->advance(1);
    ASSERT_TRUE(settle([&] { return pageLayoutOf(*webView)->drawingSerial() != drawing; })) << "the picture arrives";
    const PagePicture meanwhile = render();
    EXPECT_GT(page->tilesUnderWay(), 0u);
    EXPECT_TRUE(meanwhile == before) << "the bands as they were, heading and all";
    // Rendered as a window does, each time the view asks to be drawn again, until the picture's
    // bitmap, made in a page process once a tile wants it, has come and been drawn.
    ASSERT_TRUE(settle([&] {
        if (page->needsDisplay()) render();
        const WebPageLayout* layout = pageLayoutOf(*webView);
        return page->tilesUnderWay() == 0 && !layout->isAsking() && layout->resourceLoadsPending() == 0;
    }));
    const PagePicture after = render();
    EXPECT_TRUE(near(after.at(11, 211), kGreen, 6)) << after.at(11, 211);
    page->setTileSlice({});
    EXPECT_TRUE(render() == after);
}

TEST_F(WebPageDrawingTest, AFingerDraggingThePageScrollsItWhereverItStartsAndADragFromALinkFollowsNothing) {
    show(kTallPage);
    driver.showView(webView);
    delegate->allow = false;
    delegate->asked.clear();
    // From the plain red band, then from the link, up the page.
    ASSERT_TRUE(driver.dragTouch(CGPointMake(100, 400), CGPointMake(100, 100), 0.3));
    driver.settle(webView->scrollView());
    EXPECT_GT(webView->scrollView()->contentOffset().y, 250);
    webView->scrollView()->setContentOffset(CGPointMake(0, 590));
    ASSERT_TRUE(driver.dragTouch(CGPointMake(100, 20), CGPointMake(100, 220), 0.3));
    driver.settle(webView->scrollView());
    EXPECT_LT(webView->scrollView()->contentOffset().y, 450);
    EXPECT_TRUE(delegate->asked.empty()) << "a drag is no tap on the link";
}

TEST_F(WebPageDrawingTest, ARenderDrawsTheTextOfTheVisiblePartOnly) {
    std::string page = "<body style='margin: 0'>";
    for (int i = 0; i < 200; ++i) page += "<p style='margin: 0; height: 20px'>Line " + std::to_string(i) + " of many</p>";
    show(page + "</body>");
    EXPECT_EQ(webView->scrollView()->contentSize(), CGSizeMake(320, 4000));

    const uint64_t before = TextLayout::layoutsMade();
    const PagePicture picture = render();
    const uint64_t drawn = TextLayout::layoutsMade() - before;
    // 24 lines show, in the two bands of the page that hold them (26 lines): each line's number is
    // laid out, and "Line", "of" and "many" once for them all.
    EXPECT_GE(drawn, 24u + 3);
    EXPECT_LE(drawn, 26u + 3) << "the other 174 lines are not drawn";
    EXPECT_GT(picture.count(CGRectMake(0, 460, 320, 20), isInk), 20) << "the last line that shows is drawn";
}

TEST_F(WebPageDrawingTest, StyleSheetsAndPicturesArriveLaterAndThePageIsDrawnAndSizedAgain) {
    serve("/shop/page.html", R"(<html><head><link rel="stylesheet" href="css/main.css"></head>
        <body style="margin: 0"><div class="block" style="height: 50px"></div>
        <img src="pictures/tall.png" style="display: block"></body></html>)");
    standIn.on("/shop/css/main.css", [](const StandInRequest&) {
        return Reply::text("@import url('more.css'); .block { background: #ff0000 }", "text/css").delayedOnClock(1);
    });
    // Leads back to the sheet that imported it.
    serve("/shop/css/more.css", "@import 'main.css'; .block { border-left: 10px solid #0000ff }", "text/css");
    standIn.on("/shop/pictures/tall.png", [png = pngOf(CGSizeMake(40, 600), UIColor::colorWithHex(0x00AA44))](
                                              const StandInRequest&) { return Reply::bytes(png, "image/png").delayedOnClock(2); });
    load("/shop/page.html");
    // Held until the clock moves on from when they were asked for.
    ASSERT_TRUE(settle([&] {
        return standIn.requestsTo("/shop/css/main.css").size() == 1 && standIn.requestsTo("/shop/pictures/tall.png").size() == 1;
    }));
    EXPECT_TRUE(near(render().at(60, 25), kPageWhite)) << "no style yet";
    EXPECT_EQ(pageHeight(), 50);
    // The picture of no given size is drawn nowhere until it comes: awaited wherever the screen is.
    EXPECT_EQ(pageLayoutOf(*webView)->picturesAwaitedIn(CGRectMake(0, 0, 320, 480)), 1u);
    EXPECT_EQ(pageLayoutOf(*webView)->picturesAwaitedIn(CGRectMake(0, 480, 320, 480)), 1u);

    clock->advance(1);
    ASSERT_TRUE(settle([&] { return near(render().at(60, 25), kPageRed) && near(render().at(5, 25), kPageBlue); }))
        << "styled by the sheet and by the one it imports";
    EXPECT_EQ(pageHeight(), 50);
    EXPECT_EQ(webView->scrollView()->contentSize(), CGSizeMake(320, 480));

    clock->advance(1);
    ASSERT_TRUE(settle([&] { return webView->scrollView()->contentSize().height == 650; }))
        << "the picture's own size, once it is known";
    EXPECT_EQ(pageHeight(), 650);
    EXPECT_EQ(pageLayoutOf(*webView)->picturesAwaitedIn(CGRectMake(0, 0, 320, 480)), 0u) << "laid out with it";
    EXPECT_TRUE(settle([&] { return near(render().at(20, 300), kGreen, 6); })) << "decoded once it is drawn";

    EXPECT_EQ(standIn.requestsTo("/shop/css/main.css").size(), 1u);
    EXPECT_EQ(standIn.requestsTo("/shop/css/more.css").size(), 1u);
    ASSERT_EQ(standIn.requestsTo("/shop/pictures/tall.png").size(), 1u);
    EXPECT_EQ(standIn.requestsTo("/shop/pictures/tall.png")[0].header("User-Agent"), UIWebView::defaultUserAgent());
}

// An agent the app registered goes with the page's pictures from the page's own origin only: those
// of another host or port, and every picture of a page made from a string, go with the plain agent.
TEST_F(WebPageDrawingTest, PicturesFromElsewhereGoWithThePlainAgent) {
    const std::string registered = UIWebView::defaultUserAgent() + " Lumenbay(7/secret/139/iOS)";
    NSUserDefaults::standardUserDefaults()->registerDefaults(Value::dictionary({{"UserAgent", Value(registered)}}));
    ServiceStandIn elsewhere;
    elsewhere.start();
    for (const char* path : {"/own.png", "/other.png", "/from-string.png"}) {
        servePicture(path, CGSizeMake(10, 10), UIColor::colorWithHex(0x00AA44));
        elsewhere.on(path, [png = pngOf(CGSizeMake(10, 10), UIColor::colorWithHex(0x00AA44))](const StandInRequest&) {
            return Reply::bytes(png, "image/png");
        });
    }
    // The same machine under another name is another origin, as another port is.
    const std::string otherHost = "http://localhost:" + std::to_string(standIn.port());
    serve("/page.html", "<html><body><img src='/own.png'><img src='" + otherHost + "/other.png'><img src='" +
                            elsewhere.url("/other.png") + "'></body></html>");
    load("/page.html");
    ASSERT_TRUE(settle([&] { return standIn.requestsTo("/other.png").size() == 1 && elsewhere.requestsTo("/other.png").size() == 1; }));
    ASSERT_TRUE(settle([&] { return standIn.requestsTo("/own.png").size() == 1; }));
    EXPECT_EQ(standIn.requestsTo("/page.html").at(0).header("User-Agent"), registered);
    EXPECT_EQ(standIn.requestsTo("/own.png").at(0).header("User-Agent"), registered);
    EXPECT_EQ(standIn.requestsTo("/other.png").at(0).header("User-Agent"), UIWebView::defaultUserAgent());
    EXPECT_EQ(elsewhere.requestsTo("/other.png").at(0).header("User-Agent"), UIWebView::defaultUserAgent());

    webView->loadHTMLString("<html><body><img src='" + url("/from-string.png") + "'></body></html>", std::nullopt);
    ASSERT_TRUE(settle([&] { return standIn.requestsTo("/from-string.png").size() == 1; }));
    EXPECT_EQ(standIn.requestsTo("/from-string.png").at(0).header("User-Agent"), UIWebView::defaultUserAgent());
    elsewhere.stop();
}

// Pages laid out in the page process for the default viewport, as a web view asks for them.
class WebPageLayoutTest : public WebPageDrawingTest, protected WebDescriptions {
protected:
    std::unique_ptr<WebPageLayout> layOut(const std::string& html, const WebPageLimits& limits = {}) {
        auto layout = std::make_unique<WebPageLayout>(std::make_shared<const std::string>(html), url("/page.html"), "", "agent", limits);
        layout->setChanged([this] { ++changes; });
        layout->layOut(CGSizeMake(320, 480));
        EXPECT_TRUE(settle([&] { return layout->isReady(); }));
        return layout;
    }
    static PagePicture draw(WebPageLayout& layout, CGFloat top = 0) {
        CGContext context(CGSizeMake(320, 480), false, 2);
        context.translateCTM(0, -top);
        layout.draw(context, CGRectMake(0, top, 320, 480));
        return PagePicture(context.makeImage());
    }

    int changes = 0;
};

TEST_F(WebPageLayoutTest, OnlyWebPicturesWithinThePagesLimitsAreLoadedAndDrawn) {
    servePicture("/a.png", CGSizeMake(100, 100), UIColor::redColor());
    servePicture("/b.png", CGSizeMake(100, 100), UIColor::blueColor());
    servePicture("/small.png", CGSizeMake(4, 4), UIColor::redColor());
    servePicture("/big.png", CGSizeMake(1000, 1000), UIColor::blueColor());
    standIn.on("/missing.png", [](const StandInRequest&) { return Reply::status(404); });
    serve("/text.png", "not a picture", "image/png");

    // Every picture within the decoder's limit (a setting, here 15,000 pixels) is drawn, however many
    // the page has; one past it is not.
    Settings::shared().set("image_max_pixels", Value(15'000));
    const auto two = layOut("<body style='margin: 0'><img src='/a.png' style='display: block'>"
                            "<img src='/big.png' style='display: block'><img src='/b.png' style='display: block'></body>");
    ASSERT_TRUE(settle([&] { return two->resourceLoadsPending() == 0 && !two->isAsking(); }));
    loop.runUntilIdle();
    EXPECT_GE(changes, 1);
    draw(*two);   // the pictures it draws are decoded then
    ASSERT_TRUE(settle([&] { return two->picturesDecoded() == 2; }));
    const PagePicture picture = draw(*two);
    EXPECT_TRUE(near(picture.at(50, 50), kPageRed)) << picture.at(50, 50);
    EXPECT_TRUE(near(picture.at(50, 150), kPageBlue)) << picture.at(50, 150);
    EXPECT_EQ(two->size().height, 200);

    // Other schemes load nothing; failed answers, bytes that are no picture and too many bytes draw
    // nothing; past the fourth resource nothing more loads.
    WebPageLimits limits;
    limits.imageBytes = 1000;
    limits.resources = 4;
    changes = 0;
    const auto broken = layOut("<style>img { display: block }</style><body style='margin: 0'><img src='file:///etc/hosts'><img src='ftp://127.0.0.1/x.png'>"
                               "<img src='data:image/png;base64,AAAA'><img src='/missing.png'><img src='/text.png'>"
                               "<img src='/big.png'><img src='/small.png'><img src='/b.png'></body>", limits);
    EXPECT_EQ(broken->resourceLoadsStarted(), 4u);
    ASSERT_TRUE(settle([&] { return broken->resourceLoadsPending() == 0 && !broken->isAsking(); }));
    loop.runUntilIdle();
    EXPECT_GE(changes, 1) << "the small picture arrives";
    EXPECT_EQ(standIn.requestsTo("/b.png").size(), 1u) << "the first page's load only";
    EXPECT_EQ(broken->size().height, 4) << "the small picture alone";
}


// Arrivals are gathered for a moment while more is on its way; when the last load fails instead of
// arriving, what was gathered is asked for at once, with the clock standing still.
TEST_F(WebPageLayoutTest, PicturesGatheredAreAskedForOnceTheLastLoadFails) {
    servePicture("/a.png", CGSizeMake(100, 100), UIColor::redColor());
    const std::string b = pngOf(CGSizeMake(100, 100), UIColor::blueColor());
    // Given up, or waiting to be asked again.
    for (const int status : {404, 503}) {
        const double start = clock->now();
        standIn.on("/b.png", [b, start](const StandInRequest&) {
            return Reply::bytes(b, "image/png").delayedOnClock(std::max(0.0, start + 0.1 - Clock::current()->now()));
        });
        standIn.on("/gone.png", [status, start](const StandInRequest&) {
            return Reply::status(status).delayedOnClock(std::max(0.0, start + 0.2 - Clock::current()->now()));
        });
        const auto page = layOut("<body style='margin: 0'><img src='/a.png' style='display: block'>"
                                 "<img src='/gone.png' style='display: block'><img src='/b.png' style='display: block'></body>");
        // The first picture is asked for as it comes.
        ASSERT_TRUE(settle([&] { return standIn.heldReplies() == 2 && page->resourceLoadsPending() == 2 && !page->isAsking(); })) << status;
        clock->advance(0.1);
        ASSERT_TRUE(settle([&] { return standIn.dueHeldReplies() == 0 && page->resourceLoadsPending() == 1; })) << status;
        EXPECT_TRUE(page->isAsking()) << status << ": the second waits for more to gather";
        clock->advance(0.1);
        ASSERT_TRUE(settle([&] { return !page->isAsking(); })) << status;
        EXPECT_EQ(page->size().height, 200) << status;
        EXPECT_EQ(page->resourceLoadsPending(), status == 503 ? 1u : 0u) << status;
    }
}

// For a person to look at: the first screenful of a description written indented in a template, and
// one written in a desktop editor's many fonts.
TEST_F(WebPageLayoutTest, DescriptionsAsAPersonSeesThem) {
    show(indented(shopTemplate("width=\"100%\"", 2 * 1024)));
    driver.showView(webView);
    EXPECT_GT(render().count(CGRectMake(0, 0, 320, 480), isInk), 1000);
    driver.savePNG("web-page-description");
    show(R"(<h2>秋季新款羊毛大衣 Wool blend coat</h2><h3>商品详情 <i>Details</i></h3>
        <p style="font-size:14px">本款大衣采用<b>优质羊毛混纺</b>面料，<i>手感柔软</i>，<u>保暖性能出色</u>。</p>
        <p><span style="font-size:20px;color:#c00;font-weight:bold">限时特惠 ¥399.00</span> <del>¥599.00</del></p>
        <small>面料成分：羊毛70%，聚酯纤维30%。</small>)");
    EXPECT_GT(render().count(CGRectMake(0, 0, 320, 480), isInk), 1000);
    driver.savePNG("web-page-fonts");
}

}  // namespace
