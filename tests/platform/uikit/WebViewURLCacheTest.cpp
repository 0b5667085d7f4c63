#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "UIKitTestFixture.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSURLCache.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/uikit/UIWebView.h"
#include "tests/support/ServiceStandIn.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/PagePicture.h"

namespace {

const Pixel kCachedGreen{0, 170, 68, 255};

// Pages whose pictures come through the URL cache the app installs, as a person meets them from one
// visit to the next.
class WebViewURLCacheTest : public UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        standIn.start();
        NSURLCache::setSharedURLCache(std::make_shared<NSURLCache>(4 << 20, 20 << 20, folder()));
    }
    void TearDown() override {
        standIn.stop();
        UIKitTest::TearDown();
    }

    std::string folder() const { return home.path() + "/Library/Caches/URLCache"; }
    // A web view that has loaded the page and drawn what it could of it, its answers stored.
    std::shared_ptr<UIWebView> visit(const std::string& path) {
        auto webView = make<UIWebView>(&UIWebView::initWithFrame, CGRectMake(0, 0, 320, 480));
        webView->loadRequest(NSURLRequest(NSURL::URLWithString(standIn.url(path))));
        // A timeout is recorded as a failure, yet the view is still returned, since a fatal
        // assertion cannot be used in a function that returns a value.
        EXPECT_TRUE(loop.runUntil([&] { return !webView->isLoading(); }, 60.0));
        return webView;
    }
    bool pictureDrawn(UIWebView& webView) {
        // Point (30, 15) is the middle of the 60 by 30 picture at the page's top left corner.
        return loop.runUntil([&] { return near(PagePicture(webView.renderedImage()).at(30, 15), kCachedGreen, 6); }, 20.0);
    }
    bool stored() {
        return loop.runUntil([] { return DispatchQueue::backgroundWorkCount() == 0; }, 60.0);
    }

    TestHome home;
    ServiceStandIn standIn;
};

TEST_F(WebViewURLCacheTest, APictureWhoseFileWasCutIsAskedAgainAndDrawnWhole) {
    standIn.on("/sale.html", [](const StandInRequest&) {
        return Reply::text("<body style='margin: 0'><img src='/green.png' width='60' height='30'></body>", "text/html");
    });
    CGContext context(CGSizeMake(6, 3), false, 1);
    context.setFillColor(UIColor::colorWithHex(0x00AA44));
    context.fillRect(CGRectMake(0, 0, 6, 3));
    const NSData png = UIImagePNGRepresentation(context.makeImage());
    // The handler keeps its own copy of the bytes; the outer `png` is still needed for its size
    // when the file is cut.
    standIn.on("/green.png", [png = std::string(png.begin(), png.end())](const StandInRequest&) {
        return Reply::bytes(png, "image/png").withHeader("Cache-Control", "max-age=3600");
    });

    ASSERT_TRUE(pictureDrawn(*visit("/sale.html")));
    // Background work must have run out before the next visit and before the folder is read.
    ASSERT_TRUE(stored());
    ASSERT_TRUE(pictureDrawn(*visit("/sale.html")));
    ASSERT_EQ(standIn.requestsTo("/green.png").size(), 1u) << "the second visit's picture came from the cache";

    // The picture's file, cut in its body as a power cut leaves it.
    std::filesystem::path file;
    for (const auto& entry : std::filesystem::directory_iterator(folder())) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string head;
        std::getline(in, head);
        // The file is recognised by its first line, which holds the request's address.
        if (head.find("/green.png") != std::string::npos) file = entry.path();
    }
    ASSERT_FALSE(file.empty());
    // Half the picture's length goes from the end, so a 100-byte picture would lose 50 bytes while
    // the first line stays.
    std::filesystem::resize_file(file, std::filesystem::file_size(file) - png.size() / 2);

    EXPECT_TRUE(pictureDrawn(*visit("/sale.html"))) << "drawn whole, not blank";
    // One request from the first visit and one from this visit; the visit between added none.
    EXPECT_EQ(standIn.requestsTo("/green.png").size(), 2u);
}

}  // namespace
