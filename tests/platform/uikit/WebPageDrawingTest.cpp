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

#include "platform/foundation/NSUserDefaults.h"

#include "UIKitTestFixture.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/TextLayout.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/WebDocument.h"
#include "platform/uikit/WebPageLayout.h"
#include "platform/uikit/WebPageView.h"
#include "tests/support/ServiceStandIn.h"
#include "tests/support/TestHome.h"
#include "tests/support/WebDescriptions.h"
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

// A rendered picture read in points, unpremultiplied.
class PagePicture {
public:
    explicit PagePicture(const std::shared_ptr<UIImage>& image) : image_(image), pixels_(image->bgraPixels()) {}
    bool operator==(const PagePicture& other) const { return pixels_ == other.pixels_; }
    Pixel at(double x, double y) const {
        const double scale = image_->scale();
        Pixel p = pixelAt(pixels_, image_->pixelWidth(), static_cast<size_t>(x * scale), static_cast<size_t>(y * scale));
        if (p.alpha > 0 && p.alpha < 255) {
            p.red = p.red * 255 / p.alpha;
            p.green = p.green * 255 / p.alpha;
            p.blue = p.blue * 255 / p.alpha;
        }
        return p;
    }
    // Pixels of the rectangle (in points) that pass the test.
    int count(CGRect rect, const std::function<bool(const Pixel&)>& test) const {
        const double scale = image_->scale();
        int n = 0;
        for (double y = CGRectGetMinY(rect); y < CGRectGetMaxY(rect); y += 1 / scale)
            for (double x = CGRectGetMinX(rect); x < CGRectGetMaxX(rect); x += 1 / scale) n += test(at(x, y)) ? 1 : 0;
        return n;
    }

private:
    std::shared_ptr<UIImage> image_;
    NSData pixels_;
};

const Pixel kPageWhite{255, 255, 255, 255};
const Pixel kOrange{255, 136, 0, 255};
const Pixel kGreen{0, 170, 68, 255};
const Pixel kPageRed{255, 0, 0, 255};
const Pixel kPageBlue{0, 0, 255, 255};

bool isLinkBlue(const Pixel& p) { return p.blue > 150 && p.red < 120 && p.green < 120; }
bool isInk(const Pixel& p) { return p.red < 140 && p.green < 140 && p.blue < 140; }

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
    bool settle(const std::function<bool()>& done) { return loop.runUntil(done, 60.0); }
    PagePicture render() { return PagePicture(webView->renderedImage()); }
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

// The page view inside a web view.
const WebPageLayout* pageLayoutOf(UIView& view) {
    if (auto* page = dynamic_cast<WebPageView*>(&view)) return page->layout();
    for (const auto& subview : view.subviews()) {
        if (const auto* layout = pageLayoutOf(*subview)) return layout;
    }
    return nullptr;
}

TEST_F(WebPageDrawingTest, APageOutOfTheWindowKeepsItsPicturesUndecodedAndDrawsThemAgainFromTheirBytes) {
    serve("/store.html", kStorePage);
    servePicture("/pictures/green.png", CGSizeMake(6, 3), UIColor::colorWithHex(0x00AA44));
    driver.showView(webView);
    load("/store.html");
    ASSERT_TRUE(settle([&] { return near(render().at(40, 225), kGreen, 6); }));
    const WebPageLayout* layout = pageLayoutOf(*webView);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->picturesDecoded(), 1u) << "shown, the picture is held decoded";

    // A screen pushed over this one takes the web view out of the window.
    webView->removeFromSuperview();
    EXPECT_EQ(layout->picturesDecoded(), 0u);

    // Shown again, the page draws the same picture from the bytes it kept: nothing is asked again.
    driver.showView(webView);
    const PagePicture picture = render();
    EXPECT_TRUE(near(picture.at(11, 211), kGreen, 6)) << picture.at(11, 211);
    EXPECT_TRUE(near(picture.at(69, 239), kGreen, 6)) << picture.at(69, 239);
    EXPECT_EQ(layout->picturesDecoded(), 1u);
    EXPECT_EQ(standIn.requestsTo("/pictures/green.png").size(), 1u);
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

// Two 600-point bands, red then blue, and a link at the top of the blue one.
const char* const kTallPage = R"(<body style="margin: 0">
<div style="height: 600px; background: #ff0000"></div>
<div style="height: 600px; background: #0000ff"><a href="/far.html" style="display: block; height: 40px; color: white">Far</a></div>
</body>)";

TEST_F(WebPageDrawingTest, ScrollingPaintsTheNextPartOfThePageWithoutLayingItOutAgain) {
    show(kTallPage);
    EXPECT_EQ(webView->scrollView()->contentSize(), CGSizeMake(320, 1200));
    const uint64_t layouts = WebPageLayout::layoutsMade();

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
    EXPECT_EQ(WebPageLayout::layoutsMade(), layouts) << "drawing and scrolling lay nothing out";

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
    EXPECT_EQ(WebPageLayout::layoutsMade(), layouts);
    webView->setFrame(CGRectMake(0, 0, 300, 300));
    EXPECT_EQ(WebPageLayout::layoutsMade(), layouts + 1);
    EXPECT_EQ(webView->scrollView()->contentSize(), CGSizeMake(300, 1200));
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
    // 24 lines show, of four words each (and the spaces between, which draw nothing).
    EXPECT_GE(drawn, 24u * 4);
    EXPECT_LE(drawn, 26u * 4) << "the other 176 lines are not drawn";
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

    clock->advance(1);
    ASSERT_TRUE(settle([&] { return near(render().at(60, 25), kPageRed) && near(render().at(5, 25), kPageBlue); }))
        << "styled by the sheet and by the one it imports";
    EXPECT_EQ(pageHeight(), 50);
    EXPECT_EQ(webView->scrollView()->contentSize(), CGSizeMake(320, 480));

    clock->advance(1);
    ASSERT_TRUE(settle([&] { return webView->scrollView()->contentSize().height == 650; }))
        << "the picture's own size, once it is known";
    EXPECT_EQ(pageHeight(), 650);
    EXPECT_TRUE(near(render().at(20, 300), kGreen, 6));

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

// A layout straight from a page, at the default viewport, with the given limits.
class WebPageLayoutTest : public WebPageDrawingTest, protected WebDescriptions {
protected:
    std::unique_ptr<WebPageLayout> layOut(const std::string& html, const WebPageLimits& limits = {}) {
        documents.push_back(std::make_unique<WebDocument>(html, url("/page.html")));
        auto layout = std::make_unique<WebPageLayout>(*documents.back(), "agent", [this] { ++changes; }, limits);
        layout->layOut(CGSizeMake(320, 480));
        return layout;
    }
    // Limits that leave `work` for a layout of the page, however much reading it costs.
    static WebPageLimits layoutWork(long work) {
        WebPageLimits limits;
        limits.boxLayouts = work;
        return limits;
    }
    // A screenful of the page from `top` down.
    static PagePicture draw(WebPageLayout& layout, CGFloat top = 0) {
        CGContext context(CGSizeMake(320, 480), false, 2);
        context.translateCTM(0, -top);
        layout.draw(context, CGRectMake(0, top, 320, 480));
        return PagePicture(context.makeImage());
    }
    // Whether the page is drawn as lines of text down to its end: a dozen screenfuls spread over it,
    // its last among them, each have text at their left and, but for the last, at their right. A
    // layout left unfinished draws a blank stretch, or a column of single characters far down.
    static bool drawnAsText(WebPageLayout& layout) {
        const auto text = [](const Pixel& p) { return p.alpha > 128 && isInk(p); };
        const CGFloat lastTop = std::max<CGFloat>(0, layout.size().height - 480);
        const CGFloat step = std::max<CGFloat>(480, lastTop / 12);
        for (CGFloat top = 0;; top = std::min(lastTop, top + step)) {
            const PagePicture picture = draw(layout, top);
            if (picture.count(CGRectMake(0, 0, 106, 480), text) == 0) return false;
            if (top == lastTop) return true;
            if (picture.count(CGRectMake(214, 0, 106, 480), text) == 0) return false;
        }
    }

    std::vector<std::unique_ptr<WebDocument>> documents;
    int changes = 0;
};

TEST_F(WebPageLayoutTest, OnlyWebPicturesWithinThePagesLimitsAreLoadedAndDrawn) {
    servePicture("/a.png", CGSizeMake(100, 100), UIColor::redColor());
    servePicture("/b.png", CGSizeMake(100, 100), UIColor::blueColor());
    servePicture("/small.png", CGSizeMake(4, 4), UIColor::redColor());
    servePicture("/big.png", CGSizeMake(1000, 1000), UIColor::blueColor());
    standIn.on("/missing.png", [](const StandInRequest&) { return Reply::status(404); });
    serve("/text.png", "not a picture", "image/png");

    // Two pictures of 10,000 pixels where the page may hold 15,000: whichever comes first.
    WebPageLimits limits;
    limits.imagePixels = 15'000;
    const auto two = layOut("<body style='margin: 0'><img src='/a.png' style='display: block'>"
                            "<img src='/b.png' style='display: block'></body>", limits);
    ASSERT_TRUE(settle([&] { return two->resourceLoadsPending() == 0; }));
    loop.runUntilIdle();
    EXPECT_EQ(changes, 1);
    const PagePicture picture = draw(*two);
    EXPECT_NE(near(picture.at(50, 50), kPageRed), near(picture.at(50, 50), kPageBlue)) << picture.at(50, 50);
    EXPECT_EQ(picture.at(50, 150).alpha, 0) << "the other stays out";
    EXPECT_EQ(two->size().height, 100);

    // Other schemes load nothing; failed answers, bytes that are no picture and too many bytes draw
    // nothing; past the fourth resource nothing more loads.
    limits = {};
    limits.imageBytes = 1000;
    limits.resources = 4;
    changes = 0;
    const auto broken = layOut("<style>img { display: block }</style><body style='margin: 0'><img src='file:///etc/hosts'><img src='ftp://127.0.0.1/x.png'>"
                               "<img src='data:image/png;base64,AAAA'><img src='/missing.png'><img src='/text.png'>"
                               "<img src='/big.png'><img src='/small.png'><img src='/b.png'></body>", limits);
    EXPECT_EQ(broken->resourceLoadsStarted(), 4u);
    ASSERT_TRUE(settle([&] { return broken->resourceLoadsPending() == 0; }));
    loop.runUntilIdle();
    EXPECT_EQ(changes, 1) << "only the small picture arrives";
    EXPECT_EQ(standIn.requestsTo("/b.png").size(), 1u) << "the first page's load only";
    EXPECT_EQ(broken->size().height, 4) << "the small picture alone";
}

TEST_F(WebPageLayoutTest, HostilePagesAreLaidOutWithinTheirBudgets) {
    std::string rows;
    for (int i = 0; i < 100; ++i) rows += "<div class='row'></div>";
    const std::string stacked = "<style>.row { height: 10px; background: red }</style><body style='margin: 0'>" + rows + "</body>";
    EXPECT_EQ(layOut(stacked)->size().height, 1000);

    // Each budget, spent, leaves the rest of the page out, or without style.
    const auto boxes = layOut(stacked, layoutWork(50));
    EXPECT_EQ(boxes->size().height, 480) << "the root, the body and 48 rows";
    EXPECT_TRUE(boxes->cut());
    WebPageLimits matches;
    matches.selectorMatches = 1000;
    EXPECT_LT(layOut(stacked, matches)->size().height, 1000);
    WebPageLimits elements;
    elements.elements = 54;   // html, head, style, body and fifty rows
    EXPECT_EQ(layOut(stacked, elements)->size().height, 500);
    WebPageLimits text;
    text.textBytes = 31;
    const std::string a30(30, 'a'), b30(30, 'b');
    const auto cut = layOut("<body style='margin: 0; width: 40px'><p style='margin: 0'>" + a30 + " " + b30 + "</p></body>", text);
    const auto whole = layOut("<body style='margin: 0; width: 40px'><p style='margin: 0'>" + a30 + " " + b30 + "</p></body>");
    EXPECT_GT(cut->size().height, 0);
    EXPECT_LT(cut->size().height, whole->size().height) << "the second word is past the text's limit";

    // A table's layout counts the cells of its grid, the columns its cells span included: one that
    // spans more than the layout's budget is cut.
    const std::string spanning = "<body style='margin: 0'><table style='border-spacing: 0'><tr><td colspan='400' "
                                 "style='padding: 0; height: 10px; background: red'></td></tr></table></body>";
    const auto wholeGrid = layOut(spanning, layoutWork(410));
    EXPECT_EQ(wholeGrid->size().height, 10);
    EXPECT_FALSE(wholeGrid->cut());
    for (const long work : {10L, 300L}) {
        const auto cutGrid = layOut(spanning, layoutWork(work));
        EXPECT_EQ(cutGrid->size().height, 0) << work;
        EXPECT_TRUE(cutGrid->cut()) << work;
    }

    // A box counts each piece of text it places, and each inline element a piece is in: a list
    // item's words, or words deep in inline elements, as much as a paragraph's.
    std::string words;
    for (int i = 0; i < 100; ++i) words += "w" + std::to_string(i) + " ";
    for (const std::string& page : {"<p>" + words + "</p>", "<ul><li>" + words + "</li></ul>"}) {
        SCOPED_TRACE(page.substr(0, 40));
        const auto cut = layOut(page, layoutWork(60));   // the boxes, but not the 100 words
        const auto whole = layOut(page);
        EXPECT_TRUE(cut->cut());
        EXPECT_FALSE(whole->cut());
        EXPECT_LT(cut->size().height, whole->size().height);
    }
    const std::string fewWords = words.substr(0, 100);   // 25 words
    const std::string shallow = "<p>" + nested("<span>", "</span>", 1, fewWords) + "</p>";
    const std::string deep = "<p>" + nested("<span>", "</span>", 20, fewWords) + "</p>";
    EXPECT_FALSE(layOut(shallow, layoutWork(100))->cut());
    EXPECT_TRUE(layOut(deep, layoutWork(100))->cut()) << "each word looks through the 20 elements it is in";

    // An ordinary table with spans is laid out as it always was.
    const auto spans = layOut("<body style='margin: 0'><style>td { padding: 0; width: 30px; height: 10px }</style>"
                              "<table style='border-spacing: 0; width: 90px'><tr><td rowspan='5' style='background: red'></td>"
                              "<td colspan='2' style='background: blue'></td></tr><tr><td></td><td></td></tr></table>");
    EXPECT_EQ(spans->size().height, 20);
    EXPECT_FALSE(spans->cut());
    const PagePicture picture = draw(*spans);
    EXPECT_TRUE(near(picture.at(5, 15), kPageRed)) << "the red cell spans both rows";
    EXPECT_TRUE(near(picture.at(80, 5), kPageBlue)) << "the blue cell spans two columns";
    EXPECT_EQ(picture.at(80, 15).alpha, 0);

    // What would take exponential time or unbounded depth ends, with the default budgets.
    for (const std::string& page : {
             nested("<table><tr><td>", "</td></tr></table>", 100, "x"),
             nested("<table><tr><td>", "", 8, "<table><tr><th colspan=\"99999\">h</th></tr></table>"),
             nested("<div style='display: table-cell'>", "</div>", 300, "x"),
             nested("<div>", "</div>", 400, "deep"),
             nested("<span style='display: inline-block'>", "</span>", 300, "x y"),
             "<style>x div div div div div div div div div div div div span { color: red }</style>" +
                 nested("<div>", "</div>", 200, nested("<span>", "</span>", 1, "a") + nested("<span>", "</span>", 1, "b")),
             std::string("<style>* { border-radius: 1e9px; border: 1e9px dotted red; background: url(/a.png) repeat; "
                         "background-size: 0.001px; letter-spacing: 1e9px; font-size: -5px; width: 1e12px }</style><p>x</p>"),
         }) {
        SCOPED_TRACE(page.substr(0, 80));
        const auto layout = layOut(page);
        EXPECT_LE(layout->size().height, WebDocument::maximumLength);
        draw(*layout);
    }

    // Tables of many rows under a cell spanning many columns, or of a cell spanning all the rows
    // below in every row, and cells nested by style with text in every level (whose tables litehtml
    // makes itself); a paragraph of 262,144 words, 16,000 inline elements, 20,000 words in 250 spans,
    // 500 KB of Chinese with no break and 10,000 line breaks: each is laid out cut, what its budgets
    // allow of it drawn. Tables of markup nested 21 deep with text in every level are laid out whole:
    // each cell is laid out again only at a width it was not last laid out at.
    const auto tallTable = [](int rows, const std::string& first, const std::string& row) {
        std::string html = "<table><tr>" + first;
        for (int i = 1; i < rows; ++i) html += "<tr>" + row;
        return html;
    };
    for (const auto& [page, text, cut] : std::vector<std::tuple<std::string, bool, bool>>{
             {tallTable(801, "<td colspan=\"1000\">x</td>", ""), false, true},
             {tallTable(800, "<td rowspan=\"65534\">x", "<td rowspan=\"65534\">x"), false, true},
             {nested("<table><tr><td>Goods detail, wool blend 秋季新款 a b c", "", 21, ""), false, false},
             {nested("<table><tr><td><ul><li>a b c d e f g h i j k l m n o", "", 21, ""), false, false},
             {nested("<div style='display: table-cell'>Goods detail ", "</div>", 30, ""), true, true},
             {"<p>" + repeated("a ", 262'144) + "</p>", true, true},
             {"<p>" + repeated("<b>词</b> ", 16'000) + "</p>", true, true},
             {nested("<span>", "</span>", 250, repeated("w ", 20'000)), true, true},
             {"<p>" + repeated("词", 500 * 1024 / 3) + "</p>", true, true},
             {repeated("<br>", 10'000), false, true},
         }) {
        SCOPED_TRACE(page.substr(0, 80));
        const auto layout = layOut(page);
        EXPECT_EQ(layout->cut(), cut);
        EXPECT_GT(layout->size().height, 0);
        if (text) {
            EXPECT_TRUE(drawnAsText(*layout));
        }
    }
}

TEST_F(WebPageLayoutTest, LongDescriptionsInLayoutTablesAreLaidOutWhole) {
    // Editors and old shop templates wrap a description in tables without a width, one inside the
    // other. Such a description is laid out whole, as high as in tables as wide as the page.
    const std::string inSpans = wordsInSpans(8000);
    using Page = std::function<std::string(const std::string& tableAttributes)>;
    const auto wrapped = [](int depth, const std::string& description) -> Page {
        return [=](const std::string& attributes) { return inLayoutTables(attributes, depth, description); };
    };
    for (const auto& [name, page] : std::vector<std::pair<std::string, Page>>{
             {"8 KB of Chinese text in three tables", wrapped(3, chineseParagraphs(8 * 1024))},
             {"18 KB in two", wrapped(2, chineseParagraphs(18 * 1024))},
             {"90 KB in one", wrapped(1, chineseParagraphs(90 * 1024))},
             {"a 40-row table of specifics, 10 KB, in three", wrapped(3, specifics(40, 10 * 1024))},
             {"8,000 words in inline elements, in one", wrapped(1, inSpans)},
             {"200 pictures, in one", wrapped(1, pictures(200))},
             {"a 100-row table of specifics", wrapped(0, specifics(100, 12 * 1024))},
             {"all of them together", &WebDescriptions::together},
             // Its pictures fit its innermost cell (286 points): a browser widens both kinds of table
             // to a wider picture, litehtml only one without a width of its own, laying the other out
             // at its width with the picture sticking out, which on a phone that does not zoom keeps
             // the text on the screen.
             {"a shop's template: 30 KB, a 40-row table of specifics and 100 pictures in three",
              [](const std::string& attributes) { return shopTemplate(attributes, 30 * 1024, 280); }},
         }) {
        // Written as desktop editors and hand-made templates do, each block tag on a line of its own,
        // the page is read and shown as it is without: its white space collapses, as a browser's does.
        for (const bool indent : {false, true}) {
            SCOPED_TRACE(name + (indent ? ", indented" : ""));
            const auto written = [&](const std::string& attributes) {
                return indent ? indented(page(attributes)) : page(attributes);
            };
            const auto shown = layOut(written("align=\"center\""));
            const auto wide = layOut(written("width=\"100%\""));
            EXPECT_FALSE(shown->cut());
            EXPECT_NEAR(shown->size().height, wide->size().height, 4);
            if (indent) {
                EXPECT_EQ(shown->size().height, layOut(page("align=\"center\""))->size().height);
                EXPECT_EQ(WebDocument(written("align=\"center\""), "http://127.0.0.1/").layoutSource({}).buildWork,
                          WebDocument(page("align=\"center\""), "http://127.0.0.1/").layoutSource({}).buildWork);
            }
        }
    }

    // For a person to look at: the first screenful of a description, written indented in a template.
    webView->loadHTMLString(indented(shopTemplate("width=\"100%\"", 2 * 1024)), std::nullopt);
    ASSERT_TRUE(loop.runUntil([&] { return !webView->isLoading(); }, 60.0));
    driver.showView(webView);
    driver.savePNG("web-page-description");
}

TEST_F(WebPageLayoutTest, APageCutForItsBudgetEndsAfterTheLastBoxLaidOutWhole) {
    // Laid out as far as its budget reaches, a description ends there: no lower than the whole of it,
    // with its text drawn in lines to its end.
    for (const auto& [depth, description] : std::vector<std::pair<int, std::string>>{
             {3, chineseParagraphs(8 * 1024)},
             {1, chineseParagraphs(18 * 1024)},
             {1, wordsInSpans(2000)},
         }) {
        const std::string page = inLayoutTables("align=\"center\"", depth, description);
        SCOPED_TRACE(page.substr(0, 80));
        const auto whole = layOut(page);
        const auto cut = layOut(page, layoutWork(5'000));
        ASSERT_FALSE(whole->cut());
        EXPECT_TRUE(cut->cut());
        EXPECT_GT(cut->size().height, 480);
        EXPECT_LT(cut->size().height, whole->size().height);
        EXPECT_TRUE(drawnAsText(*cut));
    }

    // Reading a page leaves its layout's budget as it is: a longer description shows no less of
    // itself than a shorter one does.
    WebPageLimits shared;
    shared.boxLayouts = 120'000;
    const auto shorter = layOut(inLayoutTables("align=\"center\"", 3, chineseParagraphs(45 * 1024)), shared);
    const auto longer = layOut(inLayoutTables("align=\"center\"", 3, chineseParagraphs(90 * 1024)), shared);
    EXPECT_FALSE(longer->cut());
    EXPECT_GT(longer->size().height, shorter->size().height);

    // What is left out for the budget holds nothing a person would see: the page is not cut.
    std::string invisible = "<p>Goods detail, wool blend</p>";
    for (int i = 0; i < 300; ++i) invisible += "<div> </div>";
    const auto trailing = layOut(invisible, layoutWork(40));
    EXPECT_FALSE(trailing->cut());
    EXPECT_EQ(trailing->size().height, layOut(invisible)->size().height);

    // A table is reckoned by the grid litehtml built for it: 60 rows of a cell spanning the rows
    // below make 60 columns, each row's cell right of those above. Once that grid does not fit, the
    // page ends before the table, after the paragraph laid out whole.
    const std::string paragraph = "<p>" + englishWords(1000) + "</p>";
    const std::string spanning = paragraph + "<table>" + repeated("<tr><td rowspan=65534>x</td></tr>", 60) + "</table>";
    const auto beforeTable = layOut(spanning, layoutWork(1'500));
    EXPECT_TRUE(beforeTable->cut());
    EXPECT_EQ(beforeTable->size().height, layOut(paragraph)->size().height);
}

TEST_F(WebPageLayoutTest, WhatStylingAndPlacingCostBesidesTheBoxesIsCounted) {
    const auto unbounded = [] {
        WebPageLimits limits;
        limits.buildWork = limits.boxLayouts = limits.selectorMatches = 1'000'000'000;
        limits.fonts = 1000;
        return limits;
    };
    std::string words;
    for (int i = 1; i <= 600; ++i) words += "w" + std::to_string(i) + " ";

    // Words of a ::before or ::after are made, an element each, for every element it is for: as far
    // as reading the page may cost, and no further.
    const std::string generated = "<style>b { display: block } b::before { content: \"" + words + "\" }</style>" + repeated("<b></b>", 60);
    const auto bounded = layOut(generated);
    EXPECT_TRUE(bounded->cut());
    EXPECT_GT(bounded->size().height, 0);
    EXPECT_LT(bounded->size().height, layOut(generated, unbounded())->size().height);

    // A pseudo-class of where an element stands among its siblings walks through them at each match:
    // those walks are matches too, and past them elements are left without the page's style (here,
    // paragraphs a margin high, not 10 points).
    std::string rules;
    for (int i = 1; i <= 20; ++i) rules += "p:nth-last-child(" + std::to_string(i) + "n+1) { margin: 0; height: 10px }";
    const std::string siblings = "<style>body { margin: 0 }" + rules + "</style>" + repeated("<p></p>", 2000);
    EXPECT_EQ(layOut(siblings, unbounded())->size().height, 20'000);
    EXPECT_GT(layOut(siblings)->size().height, 20'000);

    // Each face at each size a page asks for is made and measured by Pango: past the page's fonts,
    // its text is drawn in the nearest made, all of it still shown.
    std::string sizes;
    for (int size = 10; size < 50; ++size) sizes += "<span style='display: block; font-size: " + std::to_string(size) + "px'>x</span>";
    const auto fewFonts = layOut(sizes);
    EXPECT_FALSE(fewFonts->cut());
    EXPECT_LT(fewFonts->size().height, layOut(sizes, unbounded())->size().height);
    EXPECT_GT(fewFonts->size().height, 40 * 10);

    // litehtml places each float against every float before it in its box: a thousand floats cost
    // the layout half a million looks, and are laid out as far as its budget goes.
    const std::string floats = repeated("<b style='float: left; width: 2px; height: 2px; background: red'></b>", 1000);
    const auto someFloats = layOut(floats);
    EXPECT_TRUE(someFloats->cut());
    EXPECT_GT(someFloats->size().height, 0);
    EXPECT_FALSE(layOut(floats, unbounded())->cut());
}

TEST_F(WebPageLayoutTest, ADescriptionIsDrawnInItsOwnFontsAndPastThemInTheNearest) {
    // A description from a desktop editor: headings, bold, italic and underlined words, links, prices
    // in coloured spans of several sizes, small print, a table's headers and a shop's Chinese face: 22
    // fonts (a family, size, weight, style and decoration each) in 19 faces at their sizes. It is
    // drawn in every one of them, as it is where a page may make any number of fonts.
    const std::string description = R"(
        <h2>秋季新款羊毛大衣 Wool blend coat</h2>
        <h3>商品详情 <i>Details</i></h3>
        <p style="font-size:14px">本款大衣采用<b>优质羊毛混纺</b>面料，<i>手感柔软</i>，<u>保暖性能出色</u>，
           <b><i>限量发售</i></b>。<a href="/size">尺码表 Size chart</a></p>
        <p><span style="font-size:20px;color:#c00;font-weight:bold">限时特惠 ¥399.00</span>
           <del>¥599.00</del> <span style="font-size:12px;color:#999">包邮</span></p>
        <table><tr><th>规格</th><th style="font-size:13px">尺码 Size</th></tr><tr><td>S</td><td>160/84A</td></tr></table>
        <p style="font-family:'Microsoft YaHei';font-size:15px">温馨提示：<strong>七天无理由退换</strong>，
           <em>图片与实物可能存在轻微色差</em>。</p>
        <p style="font-size:18px;font-weight:300">Tailored fit, <b>dry clean only</b>.</p>
        <small>面料成分：羊毛70%，聚酯纤维30%。 <a href="/care">Care</a></small>
        <h4 style="font-size:22px;font-style:italic">Thank you</h4>)";
    WebPageLimits anyNumber;
    anyNumber.fonts = 1000;
    const auto own = layOut(description, anyNumber);
    const auto shown = layOut(description);
    EXPECT_EQ(shown->size().height, own->size().height);
    EXPECT_TRUE(draw(*shown) == draw(*own)) << "drawn in other fonts than the description's";
    // For a person to look at.
    webView->loadHTMLString(description, std::nullopt);
    ASSERT_TRUE(loop.runUntil([&] { return !webView->isLoading(); }, 60.0));
    driver.showView(webView);
    driver.savePNG("web-page-fonts");

    // Past the faces a page may make (here three: the page's own and its two blocks', the underlined
    // words sharing their block's), text is drawn in the nearest made: of its family, style and
    // boldness, the size nearest it.
    WebPageLimits three;
    three.fonts = 3;
    const auto block = [](const std::string& style, const std::string& text) {
        return "<div style='margin: 0; " + style + "'>" + text + "</div>";
    };
    const std::string made = block("font-size: 14px", "Goods <u>wool blend</u>") + block("font-size: 24px; font-weight: bold", "秋季新款");
    const auto pastThem = layOut(made + block("font-size: 26px; font-weight: bold", "秋季新款"), three);
    const auto nearest = layOut(made + block("font-size: 24px; font-weight: bold", "秋季新款"));
    EXPECT_EQ(pastThem->size().height, nearest->size().height);
    EXPECT_TRUE(draw(*pastThem) == draw(*nearest));
}

TEST_F(WebPageLayoutTest, APageRunOutOfItsTimeIsCutWhereItGotToAndLaidOutAgainShorter) {
    // Time on a clock the test moves: by `step` each time it is read while it runs.
    struct TestClock {
        double now = 0;
        double step = 0;
        bool running = false;
        WebPageLimits limits() {
            WebPageLimits limits;
            limits.clock = [this] { return running ? now += step : now; };
            return limits;
        }
    };
    const std::string page = inLayoutTables("align=\"center\"", 3, chineseParagraphs(8 * 1024)) + specifics(40, 4 * 1024) +
                             repeated("<p>Goods detail, wool blend 秋季新款</p>", 600);
    const auto whole = layOut(page);
    ASSERT_FALSE(whole->cut());
    const auto laidOut = [&](TestClock& clock, bool whileStyled, bool whileLaidOut) {
        documents.push_back(std::make_unique<WebDocument>(page, url("/page.html")));
        clock.running = whileStyled;
        auto layout = std::make_unique<WebPageLayout>(*documents.back(), "agent", nullptr, clock.limits());
        clock.running = whileLaidOut;
        const uint64_t layoutsBefore = WebPageLayout::layoutsMade();
        layout->layOut(CGSizeMake(320, 480));
        EXPECT_EQ(WebPageLayout::layoutsMade(), layoutsBefore + 1) << "one layout made, whatever was laid out again";
        return layout;
    };

    // A clock that does not move while the page is worked on: the page is laid out whole.
    TestClock still;
    EXPECT_EQ(laidOut(still, false, false)->size().height, whole->size().height);

    // Out of time while laid out: cut to what the pace of that layout lays out in the quarter more
    // the page is given, and laid out again, drawn in lines to its end.
    TestClock layout{0, 0.01};
    const auto cutLayout = laidOut(layout, false, true);
    EXPECT_TRUE(cutLayout->cut());
    EXPECT_GT(cutLayout->size().height, 0);
    EXPECT_LT(cutLayout->size().height, whole->size().height);
    EXPECT_TRUE(drawnAsText(*cutLayout));

    // Out of time while styled: the page ends before the element it had reached, and is laid out.
    TestClock styling{0, 0.01};
    const auto cutStyles = laidOut(styling, true, false);
    EXPECT_TRUE(cutStyles->cut());
    EXPECT_GT(cutStyles->size().height, 0);
    EXPECT_LT(cutStyles->size().height, whole->size().height);
    draw(*cutStyles);

    // Out of time at every turn: laid out again shorter each time, at last as its root alone.
    TestClock never{0, 1};
    const auto nothing = laidOut(never, true, true);
    EXPECT_TRUE(nothing->cut());
    EXPECT_EQ(nothing->size().height, 0);
    draw(*nothing);

    // Limits that leave nothing for a layout: each layout runs out of its budget at once, the page is
    // cut shorter each time, and at last laid out as its root alone.
    const auto noBudget = layOut(page, layoutWork(0));
    EXPECT_TRUE(noBudget->cut());
    EXPECT_EQ(noBudget->size().height, 0);
}

// The page written for the layout within these limits of elements, text and table cells.
WebDocument::LayoutSource sourceOf(const WebDocument& page, size_t elements = 1000, size_t textBytes = 10000,
                                   long tableCells = 10000) {
    WebPageLimits limits;
    limits.elements = elements;
    limits.textBytes = textBytes;
    limits.tableCells = tableCells;
    limits.buildWork = std::numeric_limits<long>::max();   // what making the layout costs is a limit of its own
    return page.layoutSource(limits);
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(WebDocumentLayoutSourceTest, ThePageIsWrittenAgainWithoutWhatNeverShowsAndCutAtItsLimits) {
    const WebDocument page(R"(<html><head><title>T&amp;C</title><style>p > a { content: "</b>" }</style>
        <script>document.write("<b>")</script></head><body class="a&quot;b" bad"name=1>
        <p title='x "y" &lt;z&gt;'>1 &lt; 2 &amp; 3</p><!-- note --><iframe src="/x"></iframe>
        <noscript>no</noscript><template><p>inert</p></template><xmp><b>raw</b></xmp></body></html>)",
                           "http://127.0.0.1/page.html");
    const WebDocument::LayoutSource written = sourceOf(page);
    const std::string& source = written.html;
    EXPECT_FALSE(written.cut);
    EXPECT_NE(source.find("<title>T&amp;C</title>"), std::string::npos) << source;
    EXPECT_NE(source.find(R"(<body class="a&quot;b")"), std::string::npos) << source;
    EXPECT_EQ(source.find(R"(bad")"), std::string::npos) << "a name that would read back otherwise: " << source;
    EXPECT_NE(source.find(R"(<p title="x &quot;y&quot; &lt;z&gt;">1 &lt; 2 &amp; 3</p>)"), std::string::npos) << source;
    EXPECT_NE(source.find(R"(<style>p > a { content: "</b>" }</style>)"), std::string::npos) << "as it is: " << source;
    EXPECT_NE(source.find("<pre><b>raw</b></pre>"), std::string::npos) << "nothing read as raw text to the end: " << source;
    for (const char* gone : {"script", "note", "iframe", "noscript", "inert", "xmp"})
        EXPECT_EQ(source.find(gone), std::string::npos) << gone << " in " << source;

    // Spans as browsers hold them: a whole number from 1 to 1000 columns, and rows no further than
    // the end of the cell's section.
    const WebDocument spans("<table><thead><tr><th rowspan='5'>h</th></tr></thead><tbody><tr>"
                            "<td colspan='99999' rowspan='70000'>a</td><td colspan=' +7x' rowspan='0'>b</td>"
                            "<th colspan='-3' rowspan='99999999999999999999'>c</th><td colspan='wide' rowspan='2'>d</td></tr>"
                            "<tr><td>e</td></tr><tr><td rowspan='9'>f</td></tr></tbody></table>",
                            "http://127.0.0.1/");
    const std::string spanned = sourceOf(spans).html;
    for (const char* cell : {R"(<th rowspan="1">h</th>)", R"(<td colspan="1000" rowspan="3">a</td>)",
                             R"(<td colspan="7" rowspan="1">b</td>)", R"(<th colspan="1" rowspan="3">c</th>)",
                             R"(<td colspan="1" rowspan="2">d</td>)", R"(<td rowspan="1">f</td>)"})
        EXPECT_NE(spanned.find(cell), std::string::npos) << cell << " in " << spanned;

    // Rows and cells only where a table has them, as the layout parses it: cells right in a table
    // or a section make a row, and rows or cells anywhere else give their content alone. Spans only
    // on those cells, where a browser reads them, whatever a style sheet shows as a cell.
    for (const auto& [html, expected] : std::vector<std::pair<std::string, std::string>>{
             {"<table><td>x</td><td>y</td></table>", "<table><tr><td>x</td><td>y</td></tr></table>"},
             {"<table><tbody><td>x</td></tbody></table>", "<table><tbody><tr><td>x</td></tr></tbody></table>"},
             {"<table><tr><td><div><tr><td>y</td></tr></div></td></tr></table>", "<table><tr><td><div>y</div></td></tr></table>"},
             {"<div><tbody><tr><td>x</td></tr></tbody></div>", "<div>x</div>"},
             {"<div class='c' colspan='1000' rowspan='65534'>x</div>", "<div class=\"c\">x</div>"},
             {"<p colspan='1000'>x</p><div><td colspan='5'>y</td></div>", "<p>x</p><div>y</div>"},
             {"<table colspan='3'><tr style='display: table-cell' colspan='1000' rowspan='2'><td colspan='2'>x</td></tr></table>",
              "<table><tr style=\"display: table-cell\"><td colspan=\"2\">x</td></tr></table>"},
         }) {
        EXPECT_EQ(sourceOf(WebDocument(html, "http://127.0.0.1/")).html,
                  "<!DOCTYPE html><html><body>" + expected + "</body></html>")
            << html;
    }

    // White space as a browser lays it out: each run one space, none at a line's start or end, nor
    // between a table's rows and cells; kept in preformatted text, and wherever the page's own styles
    // may keep it.
    for (const auto& [html, expected] : std::vector<std::pair<std::string, std::string>>{
             {"<div>\n  <p>\n    a \t\n b\n  </p>\n  <p>c</p>\n</div>\n", "<div><p>a b</p><p>c</p></div>"},
             {"<p>\n  <b>a</b>\n  <i> b</i> <!-- x --> c<span> </span>\n</p>", "<p><b>a</b> <i>b</i> c<span></span></p>"},
             {"<p>a <br>\n b<img src=x> <img src=y>\n</p>", "<p>a<br>b<img src=\"x\"> <img src=\"y\"></p>"},
             {"<table>\n <tr>\n  <td>\n   a\n  </td>\n </tr>\n</table>", "<table><tr><td>a</td></tr></table>"},
             {"<pre>x\n  a  b\n</pre> <textarea> y  </textarea>", "<pre>x\n  a  b\n</pre><textarea> y  </textarea>"},
             {"<div style='white-space: pre'>\n  a\n</div>", "<div style=\"white-space: pre\">\n  a\n</div>"},
         }) {
        EXPECT_EQ(sourceOf(WebDocument(html, "http://127.0.0.1/")).html,
                  "<!DOCTYPE html><html><body>" + expected + "</body></html>")
            << html;
    }

    // Cut at a whole character, every open element closed.
    const WebDocument chinese("<body><div><p>好好好好</p><p>next</p></div></body>", "http://127.0.0.1/");
    EXPECT_EQ(sourceOf(chinese, 1000, 7).html, "<!DOCTYPE html><html><body><div><p>好好</p></div></body></html>");
    EXPECT_EQ(sourceOf(chinese, 4, 1000).html, "<!DOCTYPE html><html><body><div><p>好好好好</p></div></body></html>");
    EXPECT_TRUE(sourceOf(chinese, 1000, 7).cut);
    EXPECT_TRUE(sourceOf(chinese, 4, 1000).cut);
}

TEST(WebDocumentLayoutSourceTest, TablesAreWrittenAsFarAsTheirGridsStayWithinTheLimit) {
    // What the layout's grid costs: rows × the widest row's columns, spans included (a cell spanning
    // rows keeps its column taken below it), and a 256th of a cell for each row looked back over for
    // each cell placed.
    const WebDocument small("<table><tr><td colspan='3'>a</td></tr><tr><td rowspan='2'>b</td><td>c</td></tr>"
                            "<tr><td>d</td><td colspan='3'>e</td></tr></table>",
                            "http://127.0.0.1/");
    const WebDocument tall([] {
        std::string html = "<table>";
        for (int i = 0; i < 1000; ++i) html += "<tr><td>x</td></tr>";
        return html;
    }(), "http://127.0.0.1/");
    for (const auto& [page, cost, rows] : std::vector<std::tuple<const WebDocument*, long, size_t>>{
             {&small, 3 * 5, 3},   // d and e go right of b's column
             {&tall, 1000 + 999 * 1000 / 2 / 256, 1000},
         }) {
        const WebDocument::LayoutSource whole = sourceOf(*page, 5000, 10000, cost);
        const WebDocument::LayoutSource cut = sourceOf(*page, 5000, 10000, cost - 1);
        EXPECT_EQ(occurrences(whole.html, "<tr>"), rows);
        EXPECT_FALSE(whole.cut);
        EXPECT_EQ(occurrences(cut.html, "<tr>"), rows - 1) << "the last row costs more than is left";
        EXPECT_TRUE(cut.cut);
    }

    // A cell spanning 1000 columns over 800 empty rows, and a cell spanning all rows below in each
    // of 800: each page's rows stop where the limit would be passed.
    std::string wide = "<table><tr><td colspan='1000'></td></tr>", spanning = "<table>";
    for (int i = 0; i < 800; ++i) {
        wide += "<tr>";
        spanning += "<tr><td rowspan='65534'>";
    }
    const WebDocument::LayoutSource wideSource = sourceOf(WebDocument(wide, "http://127.0.0.1/"), 20000);
    EXPECT_EQ(occurrences(wideSource.html, "<tr>"), 10u) << "10 rows of 1000 cells";
    EXPECT_TRUE(wideSource.cut);
    const WebDocument::LayoutSource spanningSource = sourceOf(WebDocument(spanning, "http://127.0.0.1/"), 20000);
    EXPECT_EQ(occurrences(spanningSource.html, "<tr>"), 94u) << "94 rows of 94 cells, and their looks back";
    EXPECT_NE(spanningSource.html.find(R"(<td rowspan="800">)"), std::string::npos) << "spanning the rows that follow";
    EXPECT_TRUE(spanningSource.cut);

    // Once a row is left out, so are all rows after it, in this table and the next.
    const WebDocument::LayoutSource next =
        sourceOf(WebDocument(wide + "</table><p>after</p><table><tr><td>x</td></tr></table>", "http://127.0.0.1/"), 20000);
    EXPECT_EQ(occurrences(next.html, "<tr>"), 10u);
    EXPECT_NE(next.html.find("<p>after</p><table></table>"), std::string::npos) << next.html;
}

TEST_F(WebPageLayoutTest, TableGridsMadeByStyleAreBuiltAsFarAsTheyStayWithinTheLimit) {
    // Divs shown as a table's rows and cells, each row with a cell 2 points high (a row of no cells
    // takes no height).
    const std::string styled = "<style>body { margin: 0 } .t { display: table } .r { display: table-row; height: 2px } "
                               ".c { display: table-cell }</style>";
    const std::string row = "<div class=r><div class=c></div></div>";

    // Each grid counted as it is built, whatever made it: a page whose grids cost just the limit is
    // laid out whole; one cell less, and its last row is left out. Spans count only on table cells,
    // where a browser reads them.
    struct Shape {
        const char* name;
        std::string page;
        long cost;       // the grids' cells, and a 256th for each row looked back over
        CGFloat height;  // laid out whole
        CGFloat cutHeight;
    };
    for (const Shape& shape : std::vector<Shape>{
             {"a div spanning 1000 columns over 800 rows",
              styled + "<div class=t><div class=r><div class=c colspan=1000></div></div>" + repeated(row, 800) + "</div>",
              801 + 801 * 800 / 2 / 256, 801 * 2, 800 * 2},
             {"800 rows of a div spanning all rows",
              styled + "<div class=t>" + repeated("<div class=r><div class=c rowspan=65534></div></div>", 800) + "</div>",
              800 + 800 * 799 / 2 / 256, 800 * 2, 799 * 2},
             {"paragraphs shown as cells spanning 1000 columns, in a table of their own",
              "<style>body { margin: 0 } p { display: table-cell; height: 2px; margin: 0 }</style>" + repeated("<p colspan=1000></p>", 200),
              200, 2, 0},
             {"table rows shown as cells spanning 1000 columns",
              "<style>body { margin: 0 } table { border-spacing: 0 } tr { display: table-cell; height: 2px }</style><table>" +
                  repeated("<tr colspan=1000></tr>", 100) + "</table>",
              100, 2, 0},
             {"a row of 500 cells shown as rows, in a table of their own",
              "<style>body { margin: 0 } table { border-spacing: 0 } td { display: table-row; height: 2px }</style><table><tr>" +
                  repeated("<td><b></b>", 500) + "</table>",
              1 + 500 + 500 * 499 / 2 / 256, 1000, 998},
         }) {
        SCOPED_TRACE(shape.name);
        WebPageLimits limits;
        limits.tableCells = shape.cost;
        const auto whole = layOut(shape.page, limits);
        EXPECT_EQ(whole->size().height, shape.height);
        EXPECT_FALSE(whole->cut());
        limits.tableCells = shape.cost - 1;
        const auto cut = layOut(shape.page, limits);
        EXPECT_EQ(cut->size().height, shape.cutHeight);
        EXPECT_TRUE(cut->cut());
    }

    // A row of 400 cells over 400 rows of one, each row padded to 400 cells: 49 rows and the looks
    // back of their cells fill the 20,000 cells. What follows the table stays, but for the rows of
    // a later table.
    const std::string wide = styled + "<div class=t><div class=r>" + repeated("<div class=c></div>", 400) + "</div>" +
                             repeated(row, 400) + "</div><p style='margin: 0; height: 7px'></p><div class=t>" + row + "</div>";
    const auto bounded = layOut(wide);
    EXPECT_EQ(bounded->size().height, 49 * 2 + 7);
    EXPECT_TRUE(bounded->cut());

    // Rows left out for the limit are still said to be when the layout's budget then cuts what
    // follows the table, though nothing there would be seen.
    const std::string followed = styled + "<div class=t>" + repeated(row, 10) + "</div>" + repeated("<div> </div>", 300);
    WebPageLimits fiveRows = layoutWork(60);
    fiveRows.tableCells = 5;
    const auto rowsAndBudget = layOut(followed, fiveRows);
    EXPECT_EQ(rowsAndBudget->size().height, 5 * 2);
    EXPECT_TRUE(rowsAndBudget->cut());

    // Ordinary tables are laid out as if there were no limit.
    std::string spec = "<table border=1>";
    for (int i = 0; i < 40; ++i) spec += "<tr><th>尺码 " + std::to_string(i) + "</th><td>Wool blend, 羊毛混纺 S/M/L</td></tr>";
    spec += "</table>";
    std::string hundred = "<table width='100%'>";
    for (int i = 0; i < 100; ++i) hundred += "<tr><td>" + std::to_string(i) + "</td><td colspan=2>¥99.00</td></tr>";
    hundred += "</table>";
    WebPageLimits unbounded;
    unbounded.tableCells = 1'000'000'000;
    for (const std::string& page : {
             spec,
             hundred,
             "<table align='center'><tr><td>" + repeated("秋季新款羊毛大衣，限时特惠。", 40) + "</td></tr></table>",
             "<table align='center'><tr><td>" + spec + "</td><td rowspan=3>" + hundred + "</td></tr></table>",
             std::string("<style>.t { display: table } .r { display: table-row } .c { display: table-cell; padding: 4px }</style>"
                         "<div class=t><div class=r><div class=c>Size</div><div class=c>M</div></div>"
                         "<div class=r><div class=c>Colour</div><div class=c>红色</div></div>"
                         "<div class=r><div class=c>Price</div><div class=c>¥199.00</div></div></div>"),
         }) {
        SCOPED_TRACE(page.substr(0, 60));
        const auto layout = layOut(page);
        EXPECT_FALSE(layout->cut());
        EXPECT_GT(layout->size().height, 0);
        EXPECT_EQ(layout->size().height, layOut(page, unbounded)->size().height);
    }
}

TEST_F(WebPageLayoutTest, TableBoxesMadeByStyleAreMadeAsFarAsReadingThePageMayCost) {
    // Cells nested by style, each with a line of text: litehtml puts each in a row, a body and a
    // table of its own, every box deeper than the last.
    const auto cells = [](int depth) {
        return "<style>body { margin: 0 } .c { display: table-cell }</style>" + nested("<div class=c>词", "</div>", depth, "");
    };
    // Limits that leave `work` for those boxes once the page's elements and text are read.
    const auto boxWork = [&](const std::string& page, long work) {
        WebPageLimits limits;
        limits.buildWork = WebDocument(page, url("/page.html")).layoutSource(limits).buildWork + work;
        return limits;
    };

    // A box costs 20 and two fifths for each element it is in: the three around the first cell, in
    // the body, 62; around the second 67, the third 72. Where they do not fit, the page ends before
    // the cell they are for.
    const std::string six = cells(6);
    const auto whole = layOut(six, boxWork(six, 62 + 67 + 72 + 77 + 82 + 86));
    EXPECT_FALSE(whole->cut());
    EXPECT_EQ(whole->size().height, layOut(six)->size().height);
    const auto three = layOut(six, boxWork(six, 62 + 67 + 72));
    EXPECT_TRUE(three->cut());
    EXPECT_EQ(three->size().height, layOut(cells(3))->size().height);
    const auto two = layOut(six, boxWork(six, 62 + 67 + 71));
    EXPECT_TRUE(two->cut());
    EXPECT_EQ(two->size().height, layOut(cells(2))->size().height);
    EXPECT_LT(two->size().height, three->size().height);

    // A run of cells side by side shares its row, body and table.
    const std::string paragraphs = "<style>p { display: table-cell }</style>" + repeated("<p>词</p>", 200);
    EXPECT_FALSE(layOut(paragraphs, boxWork(paragraphs, 62))->cut());
    EXPECT_TRUE(layOut(paragraphs, boxWork(paragraphs, 61))->cut());
}

TEST(WebDocumentReadingCostTest, ElementsAndTextAreReadIntoTheLayoutAsFarAsMakingThemMayCost) {
    // An element costs 45 and a third for each element it is in, a piece of text 5 and an eighth, and
    // a word the layout measures 20 more the first time it comes: html 45, body 45, each p 46, its
    // five pieces of text ("wool ", "blend ", "coat ", two of two ideographs, measured once a face)
    // 85, and "next" 25.
    const WebDocument page("<body><p>wool blend coat 秋季新款</p><p>next</p></body>", "http://127.0.0.1/");
    WebPageLimits limits;
    const WebDocument::LayoutSource whole = page.layoutSource(limits);
    EXPECT_EQ(whole.buildWork, 45 + 45 + 46 + 85 + 46 + 25);
    EXPECT_FALSE(whole.cut);

    // What would cost more is left out at a whole piece, and nothing after it; open elements close.
    for (const auto& [work, html] : std::vector<std::pair<long, std::string>>{
             {45 + 45 + 46 + 75, "<html><body><p>wool blend coat </p></body></html>"},
             {45 + 45 + 46 + 79, "<html><body><p>wool blend coat </p></body></html>"},
             {45 + 45 + 46 + 85 + 45, "<html><body><p>wool blend coat 秋季新款</p></body></html>"},
             {45 + 44, "<html></html>"},
         }) {
        limits.buildWork = work;
        const WebDocument::LayoutSource cut = page.layoutSource(limits);
        EXPECT_EQ(cut.html, "<!DOCTYPE html>" + html) << work;
        EXPECT_TRUE(cut.cut) << work;
        EXPECT_LE(cut.buildWork, work);
    }

    // Each different word is measured once, a number as much as a word.
    const auto cost = [](const std::string& text) { return WebDocument("<p>" + text + "</p>", "http://127.0.0.1/").layoutSource({}).buildWork; };
    EXPECT_EQ(cost("wool blend coat wool blend coat"), cost("wool wool wool wool wool wool") + 2 * 20);
    EXPECT_EQ(cost("199 299 399 x"), cost("199 199 199 x") + 2 * 20);

    // Text deep in elements costs more: 64 spans deep, a piece costs 13.
    const auto spans = [](const std::string& first, const std::string& innermost) {
        return WebDocument("<body><span>" + first + WebDescriptions::nested("<span>", "</span>", 63, innermost) + "</span></body>",
                           "http://127.0.0.1/")
            .layoutSource({})
            .buildWork;
    };
    EXPECT_EQ(spans("", "w w") - spans("w w", ""), 2 * (13 - 5));
}

}  // namespace
