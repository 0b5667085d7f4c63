#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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
class Picture {
public:
    explicit Picture(const std::shared_ptr<UIImage>& image) : image_(image), pixels_(image->bgraPixels()) {}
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

const Pixel kWhite{255, 255, 255, 255};
const Pixel kOrange{255, 136, 0, 255};
const Pixel kGreen{0, 170, 68, 255};
const Pixel kRed{255, 0, 0, 255};
const Pixel kBlue{0, 0, 255, 255};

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
        ASSERT_TRUE(loop.runUntil([&] { return !webView->isLoading(); }, 5.0));
    }
    void show(const std::string& html) {
        webView->loadHTMLString(html, NSURL::URLWithString(url("/page.html")));
        ASSERT_TRUE(loop.runUntil([&] { return !webView->isLoading(); }, 5.0));
    }
    // Runs the loop until what the page has started loading has come in and been taken up.
    bool settle(const std::function<bool()>& done) { return loop.runUntil(done, 5.0); }
    Picture render() { return Picture(webView->renderedImage()); }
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
    const Picture picture = render();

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
    EXPECT_TRUE(near(picture.at(19, 100), kWhite)) << picture.at(19, 100);
    EXPECT_TRUE(near(picture.at(121, 100), kWhite)) << picture.at(121, 100);
    EXPECT_TRUE(near(picture.at(60, 131), kWhite)) << picture.at(60, 131);

    // The list's markers: a disc left of each item.
    EXPECT_GT(picture.count(CGRectMake(10, 130, 20, 20), isInk), 4);
    EXPECT_GT(picture.count(CGRectMake(10, 150, 20, 20), isInk), 4);

    // The picture, scaled to its attributes.
    EXPECT_TRUE(near(picture.at(11, 211), kGreen, 6)) << picture.at(11, 211);
    EXPECT_TRUE(near(picture.at(69, 239), kGreen, 6)) << picture.at(69, 239);
    EXPECT_TRUE(near(picture.at(71, 225), kWhite)) << picture.at(71, 225);

    // The link in the link colour, underlined; no black text in its band.
    EXPECT_GT(picture.count(CGRectMake(0, 240, 320, 30), isLinkBlue), 100);
    EXPECT_EQ(picture.count(CGRectMake(0, 240, 320, 30), isInk), 0);

    EXPECT_EQ(webView->scrollView()->contentSize(), CGSizeMake(320, 480)) << "a short page fills the view";
    EXPECT_EQ(pageHeight(), 270);
}

}  // namespace
