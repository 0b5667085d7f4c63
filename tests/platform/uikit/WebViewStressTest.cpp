#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "UIKitTestFixture.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/CurlMulti.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/WebContentProcess.h"
#include "platform/uikit/WebViewBudget.h"
#include "tests/support/ServiceStandIn.h"
#include "tests/support/TestHome.h"
#include "tests/support/TestPictures.h"
#include "tests/support/ui/UIDriver.h"

namespace {

std::string photo(uint32_t width, uint32_t height, uint32_t seed, int quality = 90) {
    const NSData bytes = TestPictures::picture(TestPictures::Kind::Progressive, width, height, seed, quality);
    return std::string(bytes.begin(), bytes.end());
}

std::string gzipped(const std::string& bytes) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, bytes.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

class WebViewStressTest : public UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        // The real clock: retries, stalls and gaps come at their own pace, as on a phone.
        Clock::install(std::make_shared<SystemClock>());
        standIn.start();
    }
    void TearDown() override {
        standIn.stop();
        UIKitTest::TearDown();
    }

    TestHome home;
    ServiceStandIn standIn;
    UIDriver driver;
};

// Web views made, shown, scrolled, covered and dropped at random, on the real clock, with pictures of
// every road (told or untold, slow, failing for a while, closed unanswered, missing, no picture, a
// camera's photo of megabytes, a few of which fill the budget) and the page processes killed now and
// then, pages shown and shown nowhere at once: the main thread
// never stops turning, and once every view is gone nothing of theirs is held or waited for, and the
// server is asked nothing more.
TEST_F(WebViewStressTest, ViewsMadeScrolledCoveredAndDroppedAtRandomNeverHoldTheAppAndLeaveNothing) {
    // Phone photos, and one of a camera's whole size: a few of those fill the web views' budget.
    const std::vector<std::string> photos = {photo(640, 480, 1), photo(480, 640, 2), photo(3000, 2250, 3, 97)};
    std::vector<std::string> zipped;
    for (const auto& bytes : photos) zipped.push_back(gzipped(bytes));
    auto asked = std::make_shared<std::map<std::string, int>>();
    auto askedMutex = std::make_shared<std::mutex>();
    const auto count = [asked, askedMutex](const std::string& path) {
        std::lock_guard lock(*askedMutex);
        return ++(*asked)[path];
    };
    // The roads, by the path's first word.
    const std::string heavy = photos[0] + std::string(6 << 20, '\0');
    standIn.setFallback([photos, zipped, heavy, count](const StandInRequest& request) {
        const std::string& path = request.path;
        if (path.rfind("/pic/", 0) != 0) return Reply::status(404);
        const size_t which = path.size() % 2;
        const std::string& bytes = photos[which];
        if (path.find("/told") != std::string::npos) return Reply::bytes(bytes, "image/jpeg");
        if (path.find("/untold") != std::string::npos) return Reply::bytes(zipped[which], "image/jpeg").withHeader("Content-Encoding", "gzip");
        if (path.find("/slow") != std::string::npos) return Reply::bytes(bytes, "image/jpeg").delayedRealTime(0.4);
        if (path.find("/flaky") != std::string::npos) return count(path) % 3 ? Reply::status(503) : Reply::bytes(bytes, "image/jpeg");
        if (path.find("/closed") != std::string::npos) return count(path) % 2 ? Reply::closeConnection() : Reply::bytes(bytes, "image/jpeg");
        if (path.find("/missing") != std::string::npos) return Reply::status(404);
        if (path.find("/large") != std::string::npos) return Reply::bytes(photos[2], "image/jpeg");
        // A phone photo of a shop's, its file padded to a camera's six megabytes past its end.
        if (path.find("/heavy") != std::string::npos) return Reply::bytes(heavy, "image/jpeg");
        return Reply::bytes("no picture", "image/png");
    });
    const char* roads[] = {"told", "large", "untold", "slow", "large", "flaky", "closed", "missing", "large", "text"};
    for (int page = 0; page < 4; ++page) {
        std::string html = "<body style='margin:0'>";
        for (int i = 0; i < 24; ++i) {
            const std::string src = "/pic/" + std::string(roads[(i + page) % std::size(roads)]) + "/" + std::to_string(page) + "-" +
                                    std::to_string(i) + ".jpg";
            // Half of them unsized: the page is laid out again as they arrive.
            html += i % 2 ? "<img src='" + src + "' style='display:block'>"
                          : "<img src='" + src + "' width='300' height='200' style='display:block'>";
            html += "<p>Picture " + std::to_string(i) + "</p>";
        }
        standIn.on("/page" + std::to_string(page) + ".html", [html](const StandInRequest&) {
            return Reply::text(html + "</body>", "text/html; charset=utf-8");
        });
    }
    // A goods description of eight such photos: more than the budget holds at once.
    std::string heavyPage = "<body style='margin:0'>";
    for (int i = 0; i < 8; ++i) heavyPage += "<img src='/pic/heavy/" + std::to_string(i) + ".jpg' style='display:block'>";
    standIn.on("/page4.html", [heavyPage](const StandInRequest&) { return Reply::text(heavyPage + "</body>", "text/html; charset=utf-8"); });

    auto screen = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 568));
    driver.showView(screen);
    std::vector<std::shared_ptr<UIWebView>> views;
    std::mt19937 random(91);
    const auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    double longestStep = 0;
    const auto started = std::chrono::steady_clock::now();
    while (seconds(std::chrono::steady_clock::now() - started) < 12) {
        switch (pick(8)) {
            case 0:
            case 1: {
                if (views.size() >= 5) break;
                auto view = make<UIWebView>(&UIWebView::initWithFrame, CGRectMake(0, 0, 320, 480));
                view->loadRequest(NSURLRequest(NSURL::URLWithString(standIn.url("/page" + std::to_string(pick(5)) + ".html"))));
                if (pick(2)) screen->addSubview(view);
                views.push_back(view);
                break;
            }
            case 2:
                if (!views.empty()) {
                    auto& view = views[pick(views.size())];
                    if (view->superview()) view->removeFromSuperview();
                    else screen->addSubview(view);
                }
                break;
            case 3:
            case 4:
                if (!views.empty()) {
                    auto& view = views[pick(views.size())];
                    const CGFloat most = std::max<CGFloat>(0, view->scrollView()->contentSize().height - 480);
                    view->scrollView()->setContentOffset(CGPointMake(0, std::uniform_real_distribution<double>(0, most)(random)));
                }
                break;
            case 5:
                if (!views.empty()) {
                    const size_t i = pick(views.size());
                    views[i]->removeFromSuperview();
                    views.erase(views.begin() + static_cast<std::ptrdiff_t>(i));
                }
                break;
            case 6:
                if (pick(4) == 0) WebContentProcess::shared().end();
                break;
            default:
                break;
        }
        const auto before = std::chrono::steady_clock::now();
        screen->renderedImage();
        loop.runUntil([] { return false; }, 0.03);
        longestStep = std::max(longestStep, seconds(std::chrono::steady_clock::now() - before));
    }
    EXPECT_LT(longestStep, 5.0) << "the main thread kept turning";

    for (auto& view : views) view->removeFromSuperview();
    views.clear();
    auto& budget = WebViewBudget::shared();
    ASSERT_TRUE(loop.runUntil([&] { return budget.itemsHeld() == 0 && budget.waiting() == 0; }, 20.0))
        << budget.itemsHeld() << " shares held, " << budget.waiting() << " waits";
    EXPECT_EQ(budget.bytesHeld(), 0u);
    ASSERT_TRUE(loop.runUntil([] { return DispatchQueue::backgroundWorkCount() == 0; }, 20.0));
    // What the app asks, counted where it goes out (the server may read a request of a load cancelled
    // meanwhile later still).
    EXPECT_EQ(CurlMulti::main().transferCount(), 0u);
    const uint64_t transfers = CurlMulti::main().transfersStarted();
    loop.runUntil([] { return false; }, 2.0);
    EXPECT_EQ(CurlMulti::main().transfersStarted(), transfers) << "nothing asked once every view is gone";
}

}  // namespace
