#include <cairo.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "UIKitTestFixture.h"
#include "platform/foundation/CurlMulti.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/NSURLCache.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/SystemAllocator.h"
#include "platform/graphics/AreaAveraging.h"
#include "platform/graphics/BitmapPool.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/WebContentProcess.h"
#include "platform/uikit/WebHostPlaces.h"
#include "platform/uikit/WebPageResources.h"
#include "platform/uikit/WebViewBudget.h"
#include "tests/support/ServiceStandIn.h"
#include "tests/support/TestPictures.h"
#include "tests/support/ui/PixelReading.h"

namespace {

// A picture of width × height pixels, its left half one colour and its right half another
// (0xRRGGBB), as PNG or JPEG bytes.
std::string pictureBytes(int width, int height, uint32_t left, uint32_t right, bool jpeg = false) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    const auto fill = [&](uint32_t rgb, double x, double w) {
        cairo_set_source_rgb(cr, (rgb >> 16 & 0xFF) / 255.0, (rgb >> 8 & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
        cairo_rectangle(cr, x, 0, w, height);
        cairo_fill(cr);
    };
    fill(left, 0, width / 2.0);
    fill(right, width / 2.0, width - width / 2.0);
    cairo_destroy(cr);
    const NSData bytes = jpeg ? ImageCodec::encodeJPEG(surface, 90) : ImageCodec::encodePNG(surface);
    cairo_surface_destroy(surface);
    return std::string(bytes.begin(), bytes.end());
}

Pixel opaquePixelOf(uint32_t rgb) {
    return {static_cast<int>(rgb >> 16 & 0xFF), static_cast<int>(rgb >> 8 & 0xFF), static_cast<int>(rgb & 0xFF), 255};
}

Pixel bitmapPixel(const UIImage& image, size_t x, size_t y) { return pixelAt(image.bgraPixels(), image.pixelWidth(), x, y); }

size_t bytesOf(const UIImage& image) { return image.pixelWidth() * image.pixelHeight() * 4; }


// The bytes gzipped, as a server that sends them compressed (and so tells no length of them).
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

// A photo of width x height pixels with a camera's grain, as JPEG bytes.
std::string photoBytes(uint32_t width, uint32_t height, uint32_t seed) {
    const NSData bytes = TestPictures::picture(TestPictures::Kind::Sequential, width, height, seed);
    return std::string(bytes.begin(), bytes.end());
}

using Kind = WebPageResources::Kind;
using Use = WebViewBudget::Use;

class WebPageResourcesTest : public UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        standIn.start();
        // Every page of the tests before has let go of its share.
        ASSERT_EQ(budget.bytesHeld(), 0u);
    }
    void TearDown() override {
        pages.clear();
        // Every load gone with its page, and with it its host's place and connection.
        EXPECT_EQ(connectionsOpen(), 0u);
        standIn.stop();
        UIKitTest::TearDown();
    }

    std::shared_ptr<WebPageResources> newPage(const WebPageLimits& limits = {}) {
        auto page = std::make_shared<WebPageResources>("agent", standIn.url("/page.html"), limits,
                                                       [this](Kind kind, const std::string& url) { told.emplace_back(kind, url); });
        pages.push_back(page);
        return page;
    }
    void serve(const std::string& path, std::string bytes, const char* type = "image/png") {
        standIn.on(path, [bytes = std::move(bytes), type](const StandInRequest&) { return Reply::bytes(bytes, type); });
    }
    std::string url(const std::string& path) const { return standIn.url(path); }
    // The stand-in's connections the app holds open (the stand-in holds a reply the app closed until its
    // hold ends, so its own count runs ahead).
    size_t connectionsOpen() const { return WebHostPlaces::shared().connections(WebHostPlaces::hostOf(url("/"))); }
    size_t toldOf(Kind kind, const std::string& path) const {
        return static_cast<size_t>(std::count(told.begin(), told.end(), std::make_pair(kind, url(path))));
    }
    // Names the picture and waits until its load has come or failed, tries again included.
    void load(WebPageResources& page, const std::string& path, CGRect box = CGRectNull) {
        page.load(url(path), Kind::Image, box);
        settle(page);
    }
    // Until nothing is on its way: each try answered, the clock moves on a second at a time to the
    // next, for `seconds` at most (a picture that keeps failing for the network is asked for ever).
    void settle(WebPageResources& page, double seconds = 20) {
        for (double spent = 0;; spent += 1) {
            ASSERT_TRUE(loop.runUntil([&] { return page.loadsPending() == 0; }));
            if (page.retriesWaiting() == 0 || spent >= seconds) return;
            clock->advance(1);
        }
    }
    // Moves the clock on `step` seconds at a time, each step's answers taken up before the next, until
    // `done` or `seconds` have passed; whether it was done.
    bool advanceUntil(const std::function<bool()>& done, double seconds, double step = 0.5) {
        const double until = clock->now() + seconds;
        // Every transfer has its answer in or is held back by a stand-in or by the page, and nothing is
        // left to do off the main thread.
        const auto quiet = [] {
            const CurlMulti& curl = CurlMulti::main();
            return curl.transferCount() - curl.transfersHeld() <= ServiceStandIn::awaitedHeldRepliesEverywhere() &&
                   ServiceStandIn::dueHeldRepliesEverywhere() == 0 && DispatchQueue::backgroundWorkCount() == 0;
        };
        for (;;) {
            do {
                if (!loop.runUntil(quiet)) return false;
                loop.runUntilIdle();
            } while (!quiet());
            if (done()) return true;
            if (clock->now() >= until) return false;
            clock->advance(step);
        }
    }
    // The picture's bitmap for drawing it so large there, once it is made.
    std::shared_ptr<UIImage> drawn(WebPageResources& page, const std::string& path, CGSize pixels, CGRect box) {
        std::shared_ptr<UIImage> bitmap;
        EXPECT_TRUE(loop.runUntil([&] { return (bitmap = page.drawable(url(path), pixels, box)) != nullptr; }));
        return bitmap;
    }
    size_t drawables() const {
        return static_cast<size_t>(std::count_if(told.begin(), told.end(), [](const auto& t) { return t.first == Kind::Drawable; }));
    }

    ServiceStandIn standIn;
    WebViewBudget& budget = WebViewBudget::shared();
    std::vector<std::pair<Kind, std::string>> told;
    std::vector<std::shared_ptr<WebPageResources>> pages;
};

// Every picture within the decoder's limit is shown, however many a page has; one past it, or whose
// bytes are no picture, is never decoded; one whose bytes stop after its header fails its decode once
// and is not tried again.
TEST_F(WebPageResourcesTest, APictureIsSizedFromItsHeaderAndOnePastTheDecodersLimitIsNeverDecoded) {
    Settings::shared().set("image_max_pixels", Value(20'000));
    serve("/wide.png", pictureBytes(200, 101, 0xFF0000, 0xFF0000));   // past the decoder's 20,000 pixels
    serve("/cut.png", pictureBytes(10, 10, 0xFF0000, 0xFF0000).substr(0, 33));   // its header and nothing more
    serve("/text.png", "not a picture");
    const auto page = newPage();
    const uint64_t before = WebContentProcess::shared().picturesSent();
    // Twenty pictures of 19,600 pixels: twelve times the limit was once all a page might hold.
    for (int i = 0; i < 20; ++i) serve("/p" + std::to_string(i) + ".png", pictureBytes(140, 140, 0x10 * i, 0x10 * i));
    for (int i = 0; i < 20; ++i) load(*page, "/p" + std::to_string(i) + ".png");
    for (const char* path : {"/wide.png", "/cut.png", "/text.png"}) load(*page, path);

    const auto arrived = page->picturesArrived();
    ASSERT_EQ(arrived.size(), 21u);
    EXPECT_EQ(arrived[19].size, CGSizeMake(140, 140));
    EXPECT_EQ(arrived[20].URL, url("/cut.png"));
    EXPECT_EQ(arrived[20].size, CGSizeMake(10, 10));
    EXPECT_EQ(page->picturesDecoded(), 0u) << "sized from their headers, nothing decoded";
    EXPECT_EQ(WebContentProcess::shared().picturesSent(), before);

    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        const auto bitmap = drawn(*page, "/p" + std::to_string(i) + ".png", CGSizeMake(140, 140), CGRectMake(0, 0, 140, 140));
        ASSERT_NE(bitmap, nullptr);
        EXPECT_TRUE(near(bitmapPixel(*bitmap, 70, 70), opaquePixelOf(0x10 * i))) << bitmapPixel(*bitmap, 70, 70);
    }
    const uint64_t sent = WebContentProcess::shared().picturesSent();
    for (const char* path : {"/wide.png", "/text.png"}) {
        EXPECT_EQ(page->drawable(url(path), CGSizeMake(50, 50), CGRectMake(0, 0, 50, 50)), nullptr);
        EXPECT_EQ(page->image(url(path)), nullptr);
    }
    EXPECT_EQ(WebContentProcess::shared().picturesSent(), sent) << "nothing past the limit, nor what is no picture, is decoded";
    EXPECT_EQ(page->drawable(url("/cut.png"), CGSizeMake(10, 10), CGRectMake(0, 0, 10, 10)), nullptr);
    ASSERT_TRUE(loop.runUntil([&] { return page->loadsPending() == 0; }));
    EXPECT_EQ(WebContentProcess::shared().picturesSent(), sent + 1);
    EXPECT_EQ(page->drawable(url("/cut.png"), CGSizeMake(10, 10), CGRectMake(0, 0, 10, 10)), nullptr);
    loop.runUntilIdle();
    EXPECT_EQ(WebContentProcess::shared().picturesSent(), sent + 1) << "given up";
    EXPECT_EQ(toldOf(Kind::Drawable, "/cut.png"), 0u);
    EXPECT_EQ(standIn.requestsTo("/cut.png").size(), 1u);
    EXPECT_EQ(budget.bytesHeld(Use::Bitmap), 20u * 140 * 140 * 4);
}

// Each kind of picture a decoder takes apart in its own way is decoded in a page process at the size
// drawn: the bitmap is the one the app's own decoder makes of it at that size, and the app holds no
// more for it than the bitmap.
TEST_F(WebPageResourcesTest, EachKindOfPictureIsDecodedInAPageProcessAtTheSizeDrawn) {
    using TestPictures::Kind;
    const auto page = newPage();
    page->setShown(CGRectMake(0, 0, 320, 480));
    int n = 0;
    for (const Kind kind : {Kind::Sequential, Kind::Progressive, Kind::ProgressiveFullColour, Kind::ProgressiveInks,
                            Kind::PlainPNG, Kind::InterlacedPNG, Kind::DeepPNG}) {
        SCOPED_TRACE(TestPictures::nameOf(kind));
        const NSData bytes = TestPictures::picture(kind, 300, 200, static_cast<uint32_t>(n));
        const std::string path = "/kind" + std::to_string(n++) + (TestPictures::isJPEG(kind) ? ".jpg" : ".png");
        serve(path, std::string(bytes.begin(), bytes.end()));
        load(*page, path);
        const size_t held = budget.bytesHeld(Use::Bitmap);
        const auto bitmap = drawn(*page, path, CGSizeMake(97, 61), CGRectMake(0, 0, 48, 30));
        ASSERT_NE(bitmap, nullptr);
        ASSERT_EQ(bitmap->pixelWidth(), 97u);
        ASSERT_EQ(bitmap->pixelHeight(), 61u);
        EXPECT_EQ(budget.bytesHeld(Use::Bitmap), held + bytesOf(*bitmap));
        // The app's decoder at the same size, averaged down as the process does.
        cairo_surface_t* decoded = ImageCodec::decode(bytes, 97, 61);
        ASSERT_NE(decoded, nullptr);
        if (cairo_image_surface_get_width(decoded) != 97 || cairo_image_surface_get_height(decoded) != 61) {
            cairo_surface_t* copy = AreaAveraging::scaledDown(decoded, 97, 61);
            cairo_surface_destroy(decoded);
            decoded = copy;
        }
        const UIImage expected(decoded, 1, UIImageOrientation::Up);
        EXPECT_EQ(bitmap->bgraPixels(), expected.bgraPixels());
    }
    EXPECT_LE(budget.mostBytesHeld(), budget.limit());
}

TEST_F(WebPageResourcesTest, ABitmapIsNeverLargerThanThePictureNorThanItIsDrawnEitherWay) {
    const Pixel red = opaquePixelOf(0xFF0000), blue = opaquePixelOf(0x0000FF), purple{128, 0, 128, 255};
    struct Shape {
        const char* name;
        int width, height;
        CGSize drawn;
        ImageCodec::Size bitmap;
        Pixel left, right;   // its first and last columns
    };
    const Shape shapes[] = {
        {"stretched", 1000, 1000, CGSizeMake(249, 16383), {249, 1000}, red, blue},
        {"distorted", 2000, 2000, CGSizeMake(320, 8000), {320, 2000}, red, blue},
        {"drawn larger", 120, 80, CGSizeMake(600, 400), {120, 80}, red, blue},
        {"drawn at half", 800, 600, CGSizeMake(400, 300), {400, 300}, red, blue},
        {"drawn a little smaller", 750, 560, CGSizeMake(640, 478), {640, 478}, red, blue},
        {"drawn as large", 300, 200, CGSizeMake(300, 200), {300, 200}, red, blue},
        {"drawn to nothing", 500, 500, CGSizeMake(0.4, 0), {1, 1}, purple, purple},
        // Past a quarter of the budget (set below to four times the distorted one's), both ways
        // smaller alike.
        {"past a quarter of the budget", 1600, 1600, CGSizeMake(1600, 1600), {800, 800}, red, blue},
    };
    budget.setLimit(4 * 320 * 2000 * 4);
    const auto page = newPage();
    for (size_t i = 0; i < std::size(shapes); ++i) {
        const Shape& shape = shapes[i];
        SCOPED_TRACE(shape.name);
        const std::string path = "/shape" + std::to_string(i) + ".png";
        serve(path, pictureBytes(shape.width, shape.height, 0xFF0000, 0x0000FF));
        load(*page, path);
        const auto bitmap = drawn(*page, path, shape.drawn, CGRectMake(0, 0, 100, 100));
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->pixelWidth(), shape.bitmap.width);
        EXPECT_EQ(bitmap->pixelHeight(), shape.bitmap.height);
        EXPECT_EQ(bitmap->scale(), 1);
        const size_t right = bitmap->pixelWidth() - 1, bottom = bitmap->pixelHeight() - 1;
        EXPECT_TRUE(near(bitmapPixel(*bitmap, 0, 0), shape.left, 1)) << bitmapPixel(*bitmap, 0, 0);
        EXPECT_TRUE(near(bitmapPixel(*bitmap, right, bottom), shape.right, 1)) << bitmapPixel(*bitmap, right, bottom);
    }
}

// A picture's bytes are taken as its server sends them, with room made for as many as it declares:
// whole where they all come, none past the page's limit of bytes, and none of a body cut short of
// the length declared (its header alone would size it). A body as it comes has the budget's room for
// the length told, and for the copy the URL cache gathers of it where it keeps one that large.
TEST_F(WebPageResourcesTest, APicturesBytesAreTakenAsSentWhateverLengthItsServerDeclares) {
    // The one cut short is asked again, spaced (a body cut short is the network's doing).
    const std::string bytes = pictureBytes(64, 48, 0x2040D0, 0x2040D0, true);
    serve("/whole.jpg", bytes, "image/jpeg");
    serve("/past.jpg", bytes + std::string(16, '\0'), "image/jpeg");
    standIn.on("/cut.jpg", [bytes](const StandInRequest&) { return Reply::bytes(bytes, "image/jpeg").cutShort(bytes.size() - 64); });
    WebPageLimits limits;
    limits.imageBytes = bytes.size();
    const auto page = newPage(limits);
    for (const char* path : {"/whole.jpg", "/past.jpg"}) load(*page, path);
    EXPECT_EQ(standIn.requestsTo("/past.jpg").size(), 1u);
    {
        const auto cut = newPage(limits);
        cut->load(url("/cut.jpg"), Kind::Image);
        settle(*cut, 7);
        EXPECT_EQ(standIn.requestsTo("/cut.jpg").size(), 4u) << "asked at 0, 1, 3 and 7 seconds";
        EXPECT_EQ(cut->retriesWaiting(), 1u);
        EXPECT_TRUE(cut->picturesArrived().empty());
        std::erase(pages, cut);
    }

    const auto arrived = page->picturesArrived();
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0].URL, url("/whole.jpg"));
    EXPECT_EQ(arrived[0].size, CGSizeMake(64, 48));
    EXPECT_EQ(budget.bytesHeld(Use::Bytes), bytes.size()) << "kept as large as it came";
    EXPECT_EQ(budget.bytesHeld(Use::Body), 0u);
    const auto bitmap = drawn(*page, "/whole.jpg", CGSizeMake(64, 48), CGRectMake(0, 0, 64, 48));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(near(bitmapPixel(*bitmap, 32, 24), opaquePixelOf(0x2040D0), 6)) << bitmapPixel(*bitmap, 32, 24);

    // As it came, its room was the length told, and as much again for the URL cache's copy, a body
    // of this size being one the cache keeps.
    ASSERT_GE(NSURLCache::sharedURLCache()->largestKept(), bytes.size());
    serve("/again.jpg", bytes, "image/jpeg");
    budget.resetMostBytesHeld();
    const size_t before = budget.bytesHeld();
    load(*page, "/again.jpg");
    EXPECT_EQ(budget.mostBytesHeld(), before + 2 * bytes.size());
    EXPECT_EQ(budget.bytesHeld(), before + bytes.size());
}

// A page's pictures load a few at a time, nearest the screen first; past the budget they wait for
// room, farther ones behind nearer, and come when the page scrolls to them.
TEST_F(WebPageResourcesTest, PicturesLoadAFewAtATimeNearestFirstAndWaitForRoom) {
    const std::string bytes = pictureBytes(200, 200, 0x808080, 0x808080, true);
    for (int i = 0; i < 12; ++i) {
        standIn.on("/p" + std::to_string(i) + ".jpg",
                   [bytes](const StandInRequest&) { return Reply::bytes(bytes, "image/jpeg").delayedOnClock(1); });
    }
    const auto page = newPage();
    page->setShown(CGRectMake(0, 0, 320, 480));
    // Named from the bottom up: the twelfth lies on screen, the first farthest below.
    const auto box = [](int i) { return CGRectMake(0, 500.0 * (11 - i), 100, 100); };
    for (int i = 0; i < 12; ++i) page->load(url("/p" + std::to_string(i) + ".jpg"), Kind::Image, box(i));
    ASSERT_TRUE(loop.runUntil([&] { return standIn.heldReplies() == WebHostPlaces::kPlaces; }));
    loop.runUntilIdle();
    EXPECT_EQ(standIn.requestCount(), WebHostPlaces::kPlaces) << "a few at a time";
    std::vector<std::string> first;
    for (const auto& request : standIn.requests()) first.push_back(request.path);
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<std::string>{"/p10.jpg", "/p11.jpg", "/p6.jpg", "/p7.jpg", "/p8.jpg", "/p9.jpg"}))
        << "the nearest first";
    clock->advance(1);
    ASSERT_TRUE(loop.runUntil([&] { return standIn.requestCount() == 12 && page->loadsPending() > 0; }));
    clock->advance(1);
    ASSERT_TRUE(loop.runUntil([&] { return page->loadsPending() == 0; }));
    EXPECT_EQ(page->picturesArrived().size(), 12u);

    // With room for the bytes of eight, a page shown nowhere takes room from no shown page: its loads
    // wait. Shown, it takes the room of what lies farther than its own pictures, the nearest coming
    // first; and as its layout needs the size of every one, those farther take the room of its own
    // kept bytes, until all have come. What the first page shows stays.
    const size_t room = 8 * bytes.size();
    budget.setLimit(room);
    EXPECT_LE(budget.bytesHeld(), room);
    const auto other = newPage();
    for (int i = 0; i < 12; ++i) {
        standIn.on("/q" + std::to_string(i) + ".jpg", [bytes](const StandInRequest&) { return Reply::bytes(bytes, "image/jpeg"); });
        other->load(url("/q" + std::to_string(i) + ".jpg"), Kind::Image, box(i));
    }
    ASSERT_TRUE(loop.runUntil([&] { return other->loadsPending() == 0 && other->waitingForRoom() > 0; }));
    EXPECT_TRUE(other->picturesArrived().empty());
    budget.resetMostBytesHeld();
    other->setShown(CGRectMake(0, 0, 320, 480));
    ASSERT_TRUE(loop.runUntil([&] { return other->loadsPending() == 0 && other->picturesArrived().size() == 12; }))
        << other->loadsPending() << " pending, " << other->waitingForRoom() << " waiting for room, " << budget.bytesHeld() << " of "
        << budget.limit() << " held, " << budget.waiting() << " waits, " << other->picturesArrived().size() << " arrived";
    // Loads under way together may finish in any order on a busy machine: the one on screen is
    // among the first placed, the farthest among the last, placed only once others had come.
    const auto arrived = other->picturesArrived();
    const auto place = [&](const std::string& path) {
        return std::find_if(arrived.begin(), arrived.end(), [&](const auto& a) { return a.URL == url(path); }) - arrived.begin();
    };
    EXPECT_LT(place("/q11.jpg"), static_cast<std::ptrdiff_t>(WebHostPlaces::kPlaces)) << "the one on screen first";
    EXPECT_GE(place("/q0.jpg"), static_cast<std::ptrdiff_t>(arrived.size() - WebHostPlaces::kPlaces)) << "the farthest last";
    EXPECT_LE(budget.mostBytesHeld(), room);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(standIn.requestsTo("/q" + std::to_string(i) + ".jpg").size(), 1u) << i;
    EXPECT_EQ(standIn.requestsTo("/p11.jpg").size(), 1u);
    EXPECT_NE(drawn(*page, "/p11.jpg", CGSizeMake(200, 200), box(11)), nullptr) << "its bytes kept, on screen";
    EXPECT_EQ(standIn.requestsTo("/p11.jpg").size(), 1u);
}

// A load that fails for the network is asked again, spaced (1, 2, 4 ... seconds), however often it
// fails; one that fails for good is not. A picture whose bytes went and whose load again fails once is
// drawn when it is next asked for.
TEST_F(WebPageResourcesTest, ALoadThatFailsForTheNetworkIsAskedAgainSpacedAndOneThatFailsForGoodIsNot) {
    const std::string bytes = pictureBytes(40, 40, 0x20A040, 0x20A040);
    struct Road {
        const char* name;
        std::vector<int> answers;   // status a try after another; 0 a connection closed unanswered
        size_t tries;               // within 20 seconds
        bool arrives;
    };
    const Road roads[] = {
        {"503 once", {503, 200}, 2, true},
        {"closed unanswered twice", {0, 0, 200}, 3, true},
        {"a time-out's 408, then 500", {408, 500, 200}, 3, true},
        {"429 once", {429, 200}, 2, true},
        // Asked at 0, 1, 3, 7 and 15 seconds, and on past them.
        {"503 every time", {503}, 5, false},
        {"closed unanswered every time", {0}, 5, false},
        {"404", {404, 200}, 1, false},
        {"403", {403, 200}, 1, false},
    };
    for (size_t r = 0; r < std::size(roads); ++r) {
        const Road& road = roads[r];
        SCOPED_TRACE(road.name);
        const auto page = newPage();
        const std::string path = "/road" + std::to_string(r) + ".png";
        auto tries = std::make_shared<size_t>(0);
        standIn.on(path, [road, bytes, tries](const StandInRequest&) {
            const int status = road.answers[std::min(road.answers.size() - 1, (*tries)++)];
            if (status == 0) return Reply::closeConnection();
            return status == 200 ? Reply::bytes(bytes, "image/png") : Reply::status(status);
        });
        load(*page, path);
        EXPECT_EQ(standIn.requestsTo(path).size(), road.tries);
        EXPECT_EQ(toldOf(Kind::Image, path), road.arrives ? 1u : 0u);
        EXPECT_EQ(page->retriesWaiting(), road.tries > 1 && !road.arrives ? 1u : 0u) << "never given up for the network";
        // Its retries go with it: a host's pictures share its turns while it is silent.
        std::erase(pages, page);
    }

    // Its bytes let go, the picture drawn again is loaded again; that load answered 503, the
    // picture is asked again a second later, and drawn.
    const auto again = newPage();
    again->setShown(CGRectMake(0, 0, 320, 480));
    auto fail = std::make_shared<bool>(false);
    standIn.on("/again.png", [bytes, fail](const StandInRequest&) {
        return std::exchange(*fail, false) ? Reply::status(503) : Reply::bytes(bytes, "image/png");
    });
    load(*again, "/again.png", CGRectMake(0, 2000, 40, 40));
    budget.setLimit(0);   // everything off the screen goes
    budget.setLimit(WebViewBudget::kDefaultLimit);
    *fail = true;
    EXPECT_EQ(again->drawable(url("/again.png"), CGSizeMake(40, 40), CGRectMake(0, 0, 40, 40)), nullptr);
    ASSERT_TRUE(loop.runUntil([&] { return again->retriesWaiting() == 1; }));
    EXPECT_EQ(standIn.requestsTo("/again.png").size(), 2u);
    loop.runUntilIdle();
    EXPECT_EQ(toldOf(Kind::Drawable, "/again.png"), 0u);
    clock->advance(WebPageResources::kRetrySpacing);
    ASSERT_TRUE(loop.runUntil([&] { return toldOf(Kind::Drawable, "/again.png") == 1; }));
    const auto bitmap = again->drawable(url("/again.png"), CGSizeMake(40, 40), CGRectMake(0, 0, 40, 40));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(near(bitmapPixel(*bitmap, 20, 20), opaquePixelOf(0x20A040))) << bitmapPixel(*bitmap, 20, 20);
    EXPECT_EQ(standIn.requestsTo("/again.png").size(), 3u);

    // On a clock that moves by itself, a retry fallen due is on its way until the page wakes to ask
    // it: the page is not quiet in between.
    struct SteppedClock : Clock {
        std::atomic<double> t;
        double now() const override { return t; }
    };
    auto stepped = std::make_shared<SteppedClock>();
    stepped->t = clock->now();
    Clock::install(stepped);
    *fail = true;
    const auto due = newPage();
    due->load(url("/again.png"), Kind::Image);
    ASSERT_TRUE(loop.runUntil([&] { return due->retriesWaiting() == 1 && due->loadsPending() == 0; }));
    loop.runUntilIdle();
    stepped->t = stepped->t + WebPageResources::kRetrySpacing;
    EXPECT_EQ(due->loadsPending(), 1u) << "due, not yet asked";
    ASSERT_TRUE(loop.runUntil([&] { return toldOf(Kind::Image, "/again.png") == 2; }));
    EXPECT_EQ(due->loadsPending(), 0u);
    Clock::install(clock);
}

TEST_F(WebPageResourcesTest, ThePicturesOfAPageThatWentAreNotDecoded) {
    auto page = newPage();
    for (int i = 0; i < 4; ++i) {
        const std::string path = "/p" + std::to_string(i) + ".png";
        serve(path, pictureBytes(50, 50, 0xFF0000, 0xFF0000));
        load(*page, path);
    }
    const uint64_t sent = WebContentProcess::shared().picturesSent();
    page->setShown(CGRectMake(0, 0, 320, 480));
    for (int i = 0; i < 4; ++i) page->drawable(url("/p" + std::to_string(i) + ".png"), CGSizeMake(50, 50), CGRectMake(0, 0, 50, 50));
    ASSERT_TRUE(loop.runUntil([&] { return budget.bytesHeld(Use::Bitmap) == 4u * 50 * 50 * 4; })) << "room taken before each decode";
    pages.clear();
    page.reset();
    EXPECT_EQ(budget.bytesHeld(), 0u);
    ASSERT_TRUE(loop.runUntil([] { return DispatchQueue::backgroundWorkCount() == 0; }));
    loop.runUntilIdle();
    EXPECT_LE(WebContentProcess::shared().picturesSent() - sent, 2u) << "those waiting their turn were dropped";
    EXPECT_EQ(budget.itemsHeld(), 0u);
    EXPECT_EQ(drawables(), 0u);
}

// Pages one over another that show the same picture hold one bitmap of it, made once, while the bytes
// and the size drawn are the same; nothing is kept for them once no page holds it.
TEST_F(WebPageResourcesTest, PagesOfOnePictureShareItsBitmapForTheSameBytesAndSizeOnly) {
    auto bytes = std::make_shared<std::string>(pictureBytes(100, 100, 0xFF0000, 0xFF0000));
    standIn.on("/banner.png", [bytes](const StandInRequest&) { return Reply::bytes(*bytes, "image/png"); });
    const CGSize whole = CGSizeMake(100, 100), small = CGSizeMake(40, 40);
    const CGRect box = CGRectMake(0, 0, 100, 100);

    auto first = newPage(), second = newPage();
    load(*first, "/banner.png");
    load(*second, "/banner.png");
    auto red = drawn(*first, "/banner.png", whole, box);
    ASSERT_NE(red, nullptr);
    std::weak_ptr<UIImage> redKept = red;
    const uint64_t sent = WebContentProcess::shared().picturesSent();
    EXPECT_EQ(drawn(*second, "/banner.png", whole, box), red) << "the same bytes drawn as large";
    EXPECT_EQ(WebContentProcess::shared().picturesSent(), sent);
    const auto smallRed = drawn(*second, "/banner.png", small, box);
    ASSERT_NE(smallRed, nullptr);
    EXPECT_NE(smallRed, red) << "drawn smaller: a copy of its own";
    EXPECT_EQ(smallRed->size(), small);
    EXPECT_EQ(drawn(*first, "/banner.png", small, box), smallRed);

    // The same address answering with another picture is another bitmap.
    *bytes = pictureBytes(100, 100, 0x0000FF, 0x0000FF);
    auto third = newPage();
    load(*third, "/banner.png");
    ASSERT_EQ(standIn.requestsTo("/banner.png").size(), 3u);
    const auto blue = drawn(*third, "/banner.png", whole, box);
    ASSERT_NE(blue, nullptr);
    EXPECT_NE(blue, red);
    EXPECT_TRUE(near(bitmapPixel(*blue, 50, 50), opaquePixelOf(0x0000FF))) << bitmapPixel(*blue, 50, 50);
    EXPECT_TRUE(near(bitmapPixel(*red, 50, 50), opaquePixelOf(0xFF0000))) << bitmapPixel(*red, 50, 50);

    // Once the pages that held it are gone, so is the bitmap.
    red.reset();
    std::erase(pages, first);
    std::erase(pages, second);
    first.reset();
    second.reset();
    EXPECT_TRUE(redKept.expired());
}

// A bitmap the budget let go is made again when the page draws it again: from the picture's bytes
// where they stayed, else from the picture loaded once more; the one on screen stays throughout. Bytes
// whose every bitmap drawn is made go first, on screen too: their answer is a load away.
TEST_F(WebPageResourcesTest, ABitmapLetGoIsMadeAgainWhenAskedFromTheBytesKeptOrLoadedAgain) {
    const std::string first = pictureBytes(200, 200, 0xFF0000, 0xFF0000), second = pictureBytes(200, 200, 0x00FF00, 0x00FF00);
    serve("/first.png", first);
    serve("/second.png", second);
    const auto page = newPage();
    page->setShown(CGRectMake(0, 0, 320, 480));
    // Below the screen, within a scroll of it.
    const CGRect onScreen = CGRectMake(0, 0, 100, 100), farBelow = CGRectMake(0, 600, 100, 100);
    load(*page, "/first.png", onScreen);
    load(*page, "/second.png", farBelow);
    const CGSize whole = CGSizeMake(200, 200), small = CGSizeMake(50, 50);
    ASSERT_NE(drawn(*page, "/first.png", whole, onScreen), nullptr);
    ASSERT_NE(drawn(*page, "/second.png", whole, farBelow), nullptr);
    // The room counted exactly: no idle buffer of the drawing pool beside it, nor free memory of the
    // heap, whatever the tests before and the loads left there.
    ASSERT_TRUE(loop.runUntil([] { return DispatchQueue::backgroundWorkCount() == 0; }));
    BitmapPool::releaseIdle();
    SystemAllocator::setHeapForTesting(0);

    // Room for one picture's bytes and two bitmaps: the bytes far below go first.
    budget.setLimit(first.size() + 2 * 200 * 200 * 4);

    EXPECT_EQ(budget.bytesHeld(Use::Bytes), first.size());
    EXPECT_NE(page->image(url("/second.png")), nullptr);
    // Drawn smaller on screen: made from the bytes kept, the bitmap far below giving way.
    ASSERT_NE(drawn(*page, "/first.png", small, onScreen), nullptr);
    EXPECT_EQ(standIn.requestsTo("/first.png").size(), 1u) << "made from the bytes kept";
    EXPECT_EQ(page->image(url("/second.png")), nullptr);

    // Room for the two bitmaps on screen alone: the bytes they were made of go, on screen as they are.
    budget.setLimit(200 * 200 * 4 + 50 * 50 * 4);
    EXPECT_EQ(budget.bytesHeld(Use::Bytes), 0u);
    EXPECT_NE(page->image(url("/first.png")), nullptr);

    budget.setLimit(WebViewBudget::kDefaultLimit);
    const auto again = drawn(*page, "/second.png", whole, farBelow);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(near(bitmapPixel(*again, 100, 100), opaquePixelOf(0x00FF00))) << bitmapPixel(*again, 100, 100);
    EXPECT_EQ(standIn.requestsTo("/second.png").size(), 2u) << "loaded again";
    ASSERT_NE(drawn(*page, "/first.png", CGSizeMake(100, 100), onScreen), nullptr);
    EXPECT_EQ(standIn.requestsTo("/first.png").size(), 2u) << "its bytes went: loaded again for another size";
}

// Goods screens pushed one over another, each with a description of photos drawn on its screen:
// all they hold stays within the budget, and the page in front keeps all of its own.
TEST_F(WebPageResourcesTest, ManyPagesOfPhotosStayWithinTheBudget) {
    constexpr size_t kPages = 6, kPhotos = 4;
    const auto path = [](size_t page, size_t photo) { return "/goods" + std::to_string(page) + "/" + std::to_string(photo) + ".jpg"; };
    for (size_t p = 0; p < kPages; ++p) {
        for (size_t i = 0; i < kPhotos; ++i)
            serve(path(p, i), pictureBytes(300, 400, 0x101010 * (p + 1), 0x0F0F0F * (i + 3), true), "image/jpeg");
    }
    // Two pages' photos, their bitmaps and bytes, and a body on its way beside them.
    const size_t perPage = kPhotos * (90 * 120 * 4 + 40'000);
    const size_t limit = 2 * perPage + 2 * 40'000;
    budget.setLimit(limit);
    const CGRect screen = CGRectMake(0, 0, 320, 480);
    const auto box = [](size_t photo) { return CGRectMake(0, 120.0 * static_cast<double>(photo), 90, 120); };
    std::vector<std::shared_ptr<WebPageResources>> screens;
    for (size_t p = 0; p < kPages; ++p) {
        if (!screens.empty()) screens.back()->setShown(std::nullopt);
        screens.push_back(newPage());
        screens.back()->setShown(screen);
        for (size_t i = 0; i < kPhotos; ++i) load(*screens.back(), path(p, i), box(i));
        for (size_t i = 0; i < kPhotos; ++i) ASSERT_NE(drawn(*screens.back(), path(p, i), CGSizeMake(90, 120), box(i)), nullptr);
        EXPECT_LE(budget.bytesHeld(), limit);
    }
    EXPECT_LE(budget.mostBytesHeld(), limit);

    // Drawn at another size, the front page's photos are made from their bytes; the first page's
    // are loaded again.
    for (size_t i = 0; i < kPhotos; ++i) {
        ASSERT_NE(drawn(*screens.back(), path(kPages - 1, i), CGSizeMake(45, 60), box(i)), nullptr);
        EXPECT_EQ(standIn.requestsTo(path(kPages - 1, i)).size(), 1u) << i;
    }
    screens.back()->setShown(std::nullopt);
    screens.front()->setShown(screen);
    ASSERT_NE(drawn(*screens.front(), path(0, 0), CGSizeMake(45, 60), box(0)), nullptr);
    EXPECT_EQ(standIn.requestsTo(path(0, 0)).size(), 2u);
    EXPECT_LE(budget.mostBytesHeld(), limit);
}

// A page shown nowhere or shown, its pictures' lengths told or not: bodies that do not all fit in the
// budget at once each come as room comes, none asked more than twice, while a timer runs; then the
// main queue empties and nothing waits.
TEST_F(WebPageResourcesTest, BodiesThatDoNotAllFitComeAsRoomComesWhileATimerRuns) {
    constexpr int kPictures = 8;
    std::vector<std::string> photos;
    size_t largest = 0;
    for (int i = 0; i < kPictures; ++i) {
        photos.push_back(photoBytes(320, 240, static_cast<uint32_t>(i + 1)));
        largest = std::max(largest, photos.back().size());
    }
    auto fires = std::make_shared<int>(0);
    const auto timer = NSTimer::scheduledTimerWithTimeInterval(0.05, true, [fires](NSTimer&) { ++*fires; });
    int road = 0;
    for (const bool shown : {false, true}) {
        for (const bool told : {true, false}) {
            SCOPED_TRACE(std::string(shown ? "shown" : "shown nowhere") + (told ? ", length told" : ", length untold"));
            WebPageLimits limits;
            limits.imageBytes = 2 * largest;
            // Room for a body as long as a picture may be (and the URL cache's copy) beside two
            // photos' bytes, no more.
            const size_t copy = std::min<size_t>(limits.imageBytes, NSURLCache::sharedURLCache()->largestKept());
            budget.setLimit(limits.imageBytes + copy + 2 * largest);
            budget.resetMostBytesHeld();
            const auto page = newPage(limits);
            if (shown) page->setShown(CGRectMake(0, 0, 320, 480));
            const auto path = [&](int i) { return "/road" + std::to_string(road) + "/" + std::to_string(i) + ".jpg"; };
            for (int i = 0; i < kPictures; ++i) {
                const std::string body = told ? photos[i] : gzipped(photos[i]);
                standIn.on(path(i), [body, told](const StandInRequest&) {
                    const auto reply = Reply::bytes(body, "image/jpeg");
                    return told ? reply : reply.withHeader("Content-Encoding", "gzip");
                });
                page->load(url(path(i)), Kind::Image, CGRectMake(0, 300.0 * i, 320, 240));
            }
            for (int step = 0; step < 400 && page->picturesArrived().size() < kPictures; ++step) {
                ASSERT_TRUE(loop.runUntil([&] { return page->loadsPending() == 0; }));
                clock->advance(0.05);
            }
            EXPECT_EQ(page->picturesArrived().size(), size_t{kPictures});
            size_t asked = 0;
            for (int i = 0; i < kPictures; ++i) {
                EXPECT_LE(standIn.requestsTo(path(i)).size(), 2u) << i;
                asked += standIn.requestsTo(path(i)).size();
            }
            EXPECT_LE(asked, 2u * kPictures);
            EXPECT_LE(budget.mostBytesHeld(), budget.limit());
            if (shown) {
                for (int i = 0; i < 2; ++i)
                    EXPECT_NE(drawn(*page, path(i), CGSizeMake(320, 240), CGRectMake(0, 300.0 * i, 320, 240)), nullptr)
                        << i << ": of " << budget.limit() << ", bodies " << budget.bytesHeld(Use::Body) << ", bytes "
                        << budget.bytesHeld(Use::Bytes) << ", bitmaps " << budget.bytesHeld(Use::Bitmap) << ", largest " << largest;
            }
            int turns = 0;
            while (loop.runOnce(0) && ++turns < 100) {
            }
            EXPECT_LT(turns, 100) << "the main queue empties";
            EXPECT_EQ(budget.waiting(), 0u);
            std::erase(pages, page);
            ++road;
        }
    }
    EXPECT_GT(*fires, 0);
    timer->invalidate();
}

// A picture's bitmap whose room only its own bytes could make waits, the main queue empty and nothing
// sent to decode, and is made once another page lets go.
TEST_F(WebPageResourcesTest, ABitmapWhoseRoomOnlyItsOwnBytesCouldMakeWaitsQuietly) {
    const std::string bytes = photoBytes(200, 150, 3);
    serve("/photo.jpg", bytes, "image/jpeg");
    const auto page = newPage();
    page->setShown(CGRectMake(0, 0, 320, 480));
    const CGRect below = CGRectMake(0, 600, 200, 150);
    load(*page, "/photo.jpg", below);
    // The room counted exactly: no idle buffer of the drawing pool beside it (an earlier test's
    // drawing may have left some), or the filler below would take the photo's bytes for them.
    ASSERT_TRUE(loop.runUntil([] { return DispatchQueue::backgroundWorkCount() == 0; }));
    BitmapPool::releaseIdle();
    // Another page on screen holds all the rest but for less than the bitmap.
    const uint64_t other = budget.addPage();
    budget.setShown(other, CGRectMake(0, 0, 320, 480));
    const uint64_t filler = budget.take({other, Use::Tile, budget.limit() - budget.bytesHeld() - 200 * 150 * 4 + 1, CGRectMake(0, 0, 320, 256)});
    ASSERT_NE(filler, 0u);
    budget.hold(filler, std::make_shared<int>(0), Use::Tile);
    const uint64_t sent = WebContentProcess::shared().picturesSent();
    EXPECT_EQ(page->drawable(url("/photo.jpg"), CGSizeMake(200, 150), below), nullptr);
    int turns = 0;
    while (loop.runOnce(0) && ++turns < 100) {
    }
    EXPECT_LT(turns, 100) << "the main queue empties";
    EXPECT_EQ(page->waitingForRoom(), 1u);
    EXPECT_EQ(budget.waiting(), 1u);
    EXPECT_EQ(budget.bytesHeld(Use::Bytes), bytes.size()) << "its bytes stay";
    EXPECT_EQ(WebContentProcess::shared().picturesSent(), sent);
    budget.removePage(other);
    ASSERT_TRUE(loop.runUntil([&] { return toldOf(Kind::Drawable, "/photo.jpg") == 1; }));
    EXPECT_NE(page->drawable(url("/photo.jpg"), CGSizeMake(200, 150), below), nullptr);
    EXPECT_EQ(standIn.requestsTo("/photo.jpg").size(), 1u);
}

// The network gone for longer than the first retries: the pictures first asked for then, those loaded
// again for bitmaps whose bytes had gone, and a page shown again afterwards, are all drawn once it
// is back.
TEST_F(WebPageResourcesTest, PicturesAskedDuringAnOutageAreAllDrawnAfterIt) {
    const double start = clock->now();
    auto down = std::make_shared<std::atomic<bool>>(false);
    for (int i = 0; i < 12; ++i) {
        const std::string bytes = pictureBytes(60, 40, 0x102030 * (i + 1), 0x102030 * (i + 1));
        standIn.on("/p" + std::to_string(i) + ".png", [bytes, down](const StandInRequest&) {
            return *down ? Reply::closeConnection() : Reply::bytes(bytes, "image/png");
        });
    }
    const auto box = [](int i) { return CGRectMake(0, 50.0 * i, 60, 40); };
    // Before the outage, a page whose pictures arrive and are drawn; its bytes and bitmaps go.
    const auto before = newPage();
    before->setShown(CGRectMake(0, 0, 320, 480));
    for (int i = 0; i < 6; ++i) load(*before, "/p" + std::to_string(i) + ".png", box(i));
    for (int i = 0; i < 6; ++i) ASSERT_NE(drawn(*before, "/p" + std::to_string(i) + ".png", CGSizeMake(60, 40), box(i)), nullptr);
    before->setShown(std::nullopt);
    budget.setLimit(0);
    budget.setLimit(WebViewBudget::kDefaultLimit);
    ASSERT_EQ(budget.bytesHeld(), 0u);

    *down = true;
    // During it: a new page's first loads, and the page before shown again, its bitmaps wanted.
    const auto during = newPage();
    for (int i = 6; i < 12; ++i) during->load(url("/p" + std::to_string(i) + ".png"), Kind::Image, box(i));
    before->setShown(CGRectMake(0, 0, 320, 480));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(before->drawable(url("/p" + std::to_string(i) + ".png"), CGSizeMake(60, 40), box(i)), nullptr);
    // Each step's loads failed before the clock moves on (a retry falling due on the last step too).
    const auto settled = [&] { return during->loadsPending() == 0 && before->loadsPending() == 0; };
    ASSERT_TRUE(loop.runUntil(settled));
    while (clock->now() - start < 10) {
        clock->advance(0.5);
        ASSERT_TRUE(loop.runUntil(settled));
    }
    EXPECT_TRUE(during->picturesArrived().empty());
    EXPECT_EQ(during->retriesWaiting(), 6u) << "none given up";
    EXPECT_EQ(before->retriesWaiting(), 6u);

    // Back: the retries are spaced 8 seconds apart by now, but the first load of the app to succeed
    // brings them all at once.
    *down = false;
    serve("/fresh.png", pictureBytes(10, 10, 0xFFFFFF, 0xFFFFFF));
    const auto fresh = newPage();
    fresh->load(url("/fresh.png"), Kind::Image);
    const auto allBack = [&] {
        if (during->picturesArrived().size() < 6) return false;
        for (int i = 0; i < 6; ++i)
            if (toldOf(Kind::Drawable, "/p" + std::to_string(i) + ".png") < 2) return false;
        return true;
    };
    ASSERT_TRUE(loop.runUntil(allBack)) << during->picturesArrived().size() << " arrived";
    EXPECT_LT(clock->now() - start, 10.5) << "at once, not at their spacing";
    for (int i = 0; i < 6; ++i) {
        const std::string path = "/p" + std::to_string(i) + ".png";
        EXPECT_NE(before->drawable(url(path), CGSizeMake(60, 40), box(i)), nullptr) << path;
    }
}

// A host that takes requests and never answers holds up no other host's pictures; and its own
// pictures past its places come once the loads holding them have brought nothing for a while.
TEST_F(WebPageResourcesTest, AStalledHostHoldsUpNoOtherAndGivesWayToItsOwn) {
    ServiceStandIn stalled;
    stalled.start();
    const std::string dot = pictureBytes(1, 1, 0, 0);
    for (int i = 0; i < 8; ++i) {
        stalled.on("/dot" + std::to_string(i) + ".png", [dot](const StandInRequest&) { return Reply::bytes(dot, "image/png").delayedOnClock(3600); });
        serve("/photo" + std::to_string(i) + ".jpg", photoBytes(160, 120, static_cast<uint32_t>(i + 1)), "image/jpeg");
    }
    auto page = newPage();
    page->setShown(CGRectMake(0, 0, 320, 480));
    for (int i = 0; i < 8; ++i) page->load(stalled.url("/dot" + std::to_string(i) + ".png"), Kind::Image, CGRectMake(i, 0, 1, 1));
    for (int i = 0; i < 8; ++i) page->load(url("/photo" + std::to_string(i) + ".jpg"), Kind::Image, CGRectMake(0, 100.0 * i, 160, 120));
    ASSERT_TRUE(loop.runUntil([&] { return page->picturesArrived().size() == 8; })) << "the good host's pictures, at once";
    ASSERT_TRUE(loop.runUntil([&] { return stalled.heldReplies() == WebHostPlaces::kPlaces; }));
    EXPECT_EQ(stalled.requestCount(), WebHostPlaces::kPlaces);

    clock->advance(WebPageResources::kPaceSeconds);
    ASSERT_TRUE(loop.runUntil([&] { return stalled.requestCount() == 8; })) << "the two waiting took the stalled ones' places";
    ASSERT_TRUE(loop.runUntil([&] { return stalled.heldReplies() == 8; }));
    EXPECT_EQ(page->retriesWaiting(), 0u) << "those that gave way go on, never asked again for their silence";
    std::erase(pages, page);
    page.reset();
    stalled.stop();
}

// A host whose every answer starts late, past the five seconds a load may bring nothing and keep its
// place (a resizing picture server under load, a slow phone network): every picture arrives, each
// asked at most twice, the host's connections never past their bound.
TEST_F(WebPageResourcesTest, AHostAnsweringEveryPictureLateGetsEachAskedAtMostTwice) {
    struct Row {
        const char* name;
        double after;
        int pictures;
        double within;
    };
    const Row rows[] = {
        {"after 4 s, twenty", 4, 20, 30},
        {"after 7 s, twelve", 7, 12, 20},
        {"after 6 s, thirty", 6, 30, 40},
        {"after 12 s, six", 12, 6, 30},
        {"after 30 s, forty", 30, 40, 80},
    };
    const std::string dot = pictureBytes(2, 2, 0x808080, 0x808080);
    int road = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto page = newPage();
        page->setShown(CGRectMake(0, 0, 320, 480));
        const auto path = [&](int i) { return "/late" + std::to_string(road) + "/" + std::to_string(i) + ".png"; };
        for (int i = 0; i < row.pictures; ++i) {
            standIn.on(path(i), [dot, after = row.after](const StandInRequest&) { return Reply::bytes(dot, "image/png").delayedOnClock(after); });
            page->load(url(path(i)), Kind::Image, CGRectMake(0, 100.0 * i, 100, 80));
        }
        size_t mostOpen = 0;
        const bool all = advanceUntil(
            [&] {
                mostOpen = std::max(mostOpen, connectionsOpen());
                return page->picturesArrived().size() == static_cast<size_t>(row.pictures);
            },
            row.within);
        EXPECT_TRUE(all) << page->picturesArrived().size() << " of " << row.pictures << " arrived";
        for (int i = 0; i < row.pictures; ++i) EXPECT_LE(standIn.requestsTo(path(i)).size(), 2u) << i;
        EXPECT_LE(mostOpen, WebHostPlaces::kConnections);
        std::erase(pages, page);
        standIn.dropHeldReplies();
        ++road;
    }
}

// No live load is closed on a guess: a picture its host sends D seconds after each ask comes at about
// D seconds, asked at most twice, whatever other pictures of the host answer meanwhile (a small one
// named every second or two, one answered 503 again and again). A body that stops 20 s mid-way on
// every ask, beside pictures whose first asks fail, looks dead from its tenth second: its address
// asked again answers, and that ask goes on (pausing too); it comes, asked twice at most.
TEST_F(WebPageResourcesTest, ALiveSlowPictureComesWhateverItsHostsOtherPicturesAnswer) {
    const std::string big = photoBytes(400, 300, 7) + std::string(180 * 1024, '\0');
    const std::string small = pictureBytes(8, 8, 0x30A030, 0x30A030);
    struct Row {
        const char* name;
        double after;          // the big picture's every ask is answered this long after it
        double pause;          // or its body pauses this long after half of it
        double every;          // a new small picture of the host named this often (0: none)
        const char* beside;    // "good", "503", "fails first"
    };
    const Row rows[] = {
        {"sent after 12 s, a small picture every second", 12, 0, 1, "good"},
        {"sent after 20 s, a small picture every 2 s", 20, 0, 2, "good"},
        {"sent after 30 s, a small picture every second", 30, 0, 1, "good"},
        {"sent after 12 s, beside a picture answered 503", 12, 0, 1, "503"},
        {"pausing 20 s mid-way, beside pictures whose first asks fail", 0, 20, 4, "fails first"},
        {"pausing 20 s mid-way, alone on its host", 0, 20, 0, "none"},
    };
    int road = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string prefix = "/live" + std::to_string(road);
        standIn.on(prefix + "/big.jpg", [big, row](const StandInRequest&) {
            const auto reply = Reply::bytes(big, "image/jpeg");
            return row.pause > 0 ? reply.pausedMidwayOnClock(big.size() / 2, row.pause) : reply.delayedOnClock(row.after);
        });
        auto asked = std::make_shared<std::map<std::string, int>>();
        standIn.on("small/" + std::to_string(road), [small, asked, beside = std::string(row.beside)](const StandInRequest& request) {
            const int tries = ++(*asked)[request.path];
            if (beside == "503" && request.path.find("/s0/") != std::string::npos) return Reply::status(503);
            if (beside == "fails first" && tries == 1) return Reply::closeConnection();
            return Reply::bytes(small, "image/png");
        });
        const auto page = newPage();
        page->setShown(CGRectMake(0, 0, 320, 480));
        const double start = clock->now();
        page->load(url(prefix + "/big.jpg"), Kind::Image, CGRectMake(0, 0, 300, 200));
        const auto bigCame = [&] { return toldOf(Kind::Image, prefix + "/big.jpg") == 1; };
        int named = 0;
        double nextName = start;
        // A paused body is no dead one: its own bytes come on when its server goes on.
        const double bound = (row.pause > 0 ? row.pause : row.after) + 3;
        advanceUntil(
            [&] {
                if (row.every > 0 && clock->now() >= nextName) {
                    page->load(url(prefix + "/s" + std::to_string(named) + "/small/" + std::to_string(road)), Kind::Image, CGRectMake(0, 221.0 + named, 8, 8));
                    ++named;
                    nextName += row.every;
                }
                return bigCame();
            },
            bound + 1, 0.25);
        EXPECT_TRUE(bigCame()) << "not come " << clock->now() - start << " s after it was named";
        EXPECT_LE(clock->now() - start, bound);
        EXPECT_LE(standIn.requestsTo(prefix + "/big.jpg").size(), 2u);
        std::erase(pages, page);
        standIn.dropHeldReplies();
        ++road;
    }
}

// Twenty pictures a host answers after 6 s and one it answers at once, named last: the fast one's
// answer closes none of the slow ones, each asked once, and the first six (the host's places' worth)
// come by 7.5 s.
TEST_F(WebPageResourcesTest, AFastPictureOfASlowHostClosesNoneOfItsSlowOnes) {
    const std::string dot = pictureBytes(2, 2, 0x808080, 0x808080);
    const auto page = newPage();
    page->setShown(CGRectMake(0, 0, 320, 480));
    const double start = clock->now();
    for (int i = 0; i < 20; ++i) {
        standIn.on("/slow/" + std::to_string(i) + ".png", [dot](const StandInRequest&) { return Reply::bytes(dot, "image/png").delayedOnClock(6); });
        page->load(url("/slow/" + std::to_string(i) + ".png"), Kind::Image, CGRectMake(0, 60.0 * i, 50, 50));
    }
    serve("/fast.png", dot);
    page->load(url("/fast.png"), Kind::Image, CGRectMake(0, 1300, 50, 50));
    const auto firstScreen = [&] {
        for (int i = 0; i < 6; ++i)
            if (toldOf(Kind::Image, "/slow/" + std::to_string(i) + ".png") == 0) return false;
        return true;
    };
    EXPECT_TRUE(advanceUntil(firstScreen, 7.5, 0.25)) << clock->now() - start << " s";
    EXPECT_TRUE(advanceUntil([&] { return page->picturesArrived().size() == 21; }, 30));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(standIn.requestsTo("/slow/" + std::to_string(i) + ".png").size(), 1u) << i;
    std::erase(pages, page);
}

// A connection that died without a word, before its answer or after it began, is found within 15 s
// of the network being good, by its own address asked again on a fresh connection: first asks that
// hang (the network good), every ask held across an outage of 10 s and of 30 s (more pictures than
// places), bodies under way as a 10 s outage begins stopping half-way (what is asked during it held
// before its answer), and the host's pooled connections dead while new ones answer. Each picture is
// asked at most twice once the network is good.
TEST_F(WebPageResourcesTest, ADeadConnectionIsFoundWithinFifteenSecondsOfTheNetwork) {
    const std::string bytes = pictureBytes(30, 20, 0x806040, 0x806040) + std::string(8 * 1024, '\0');
    struct Row {
        const char* name;
        int pictures;
        double outage;        // every ask held for ever until then (0: none)
        bool onlyFirst;       // each picture's first ask held for ever
        bool midBody;         // what is under way as the outage begins held after half its body
        bool pooledDead;      // every ask on a connection that answered before is held for ever
        bool unsized = false; // the page knows no place of its pictures (their sizes, for its layout)
        double takes = 0;     // each good answer comes this long after its ask
    };
    const Row rows[] = {
        {"six first asks hanging", 6, 0, true, false, false},
        {"held across a 10 s outage, twenty", 20, 10, false, false, false},
        {"held across a 30 s outage, forty", 40, 30, false, false, false},
        {"half the body, then held across a 10 s outage", 12, 10, false, true, false},
        {"half the body, then held across a 30 s outage, eighteen", 18, 30, false, true, false},
        {"the host's pooled connections dead", 6, 0, false, false, true},
        // A picture alone on its host: its host's turn asks it each 10 s through the outage.
        {"alone on its host, every ask held across a 10 s outage", 1, 10, false, false, false},
        {"alone on its host, every ask held across a 40 s outage", 1, 40, false, false, false},
        {"alone on its host, every ask held across a 2 min outage", 1, 120, false, false, false},
        // The first twelve under way as the outage holds them, the rest after: asked again, the first
        // take no place of the rest's, and wait behind none of them.
        {"sixty unsized, the first twelve held across a 10 s outage, each answered 1.5 s after its ask", 60, 10, false, false, false, true, 1.5},
    };
    int road = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto down = std::make_shared<std::atomic<bool>>(row.outage > 0);
        const std::string prefix = "/dead" + std::to_string(road);
        auto asked = std::make_shared<std::map<std::string, int>>();
        const auto path = [&](int i) { return prefix + "/p" + std::to_string(i) + ".png"; };
        auto began = std::make_shared<std::atomic<double>>(clock->now());
        for (int i = 0; i < row.pictures; ++i) {
            standIn.on(path(i), [bytes, down, asked, began, row](const StandInRequest& request) {
                const bool first = ++(*asked)[request.path] == 1;
                const auto reply = Reply::bytes(bytes, "image/png");
                const bool dead = *down || (row.onlyFirst && first) || (row.pooledDead && request.onConnection > 0);
                if (!dead) return row.takes > 0 ? reply.delayedOnClock(row.takes) : reply;
                const bool underWay = request.arrivedAt < *began + 1;
                return row.midBody && underWay ? reply.pausedMidwayOnClock(bytes.size() / 2, 3600) : reply.delayedOnClock(3600);
            });
        }
        if (row.pooledDead) {
            // Another page's pictures first, answered: their connections are kept for the next asks.
            const auto before = newPage();
            for (int i = 0; i < 6; ++i) {
                serve(prefix + "/b" + std::to_string(i) + ".png", bytes);
                before->load(url(prefix + "/b" + std::to_string(i) + ".png"), Kind::Image, CGRectMake(0, 30.0 * i, 30, 20));
            }
            ASSERT_TRUE(advanceUntil([&] { return before->picturesArrived().size() == 6; }, 5));
            std::erase(pages, before);
        }
        const double start = clock->now();
        *began = start;
        const auto page = newPage();
        page->setShown(CGRectMake(0, 0, 320, 480));
        for (int i = 0; i < row.pictures; ++i) page->load(url(path(i)), Kind::Image, row.unsized ? CGRectNull : CGRectMake(0, 100.0 * i, 30, 20));
        size_t mostOpen = 0;
        advanceUntil([&] {
            mostOpen = std::max(mostOpen, connectionsOpen());
            return clock->now() - start >= row.outage;
        }, row.outage + 1);
        *down = false;
        const double good = clock->now();
        std::map<int, size_t> askedBefore;
        for (int i = 0; i < row.pictures; ++i) askedBefore[i] = standIn.requestsTo(path(i)).size();
        const auto firstScreen = [&] {
            mostOpen = std::max(mostOpen, connectionsOpen());
            for (int i = 0; i < std::min(row.pictures, 5); ++i)
                if (toldOf(Kind::Image, path(i)) == 0) return false;
            return true;
        };
        EXPECT_TRUE(advanceUntil(firstScreen, 15)) << "the first screen " << clock->now() - good << " s after the network was good";
        EXPECT_TRUE(advanceUntil([&] { return page->picturesArrived().size() == static_cast<size_t>(row.pictures); }, 30))
            << page->picturesArrived().size() << " of " << row.pictures;
        for (int i = 0; i < row.pictures; ++i) {
            const auto requests = standIn.requestsTo(path(i));
            EXPECT_LE(requests.size() - askedBefore[i], 2u) << i << ": asked again and again once the network was good";
            // Asked again, it went on a connection of its own.
            if (row.pooledDead && requests.size() >= 2) {
                EXPECT_EQ(requests[1].onConnection, 0u) << i;
            }
        }
        EXPECT_LE(mostOpen, WebHostPlaces::kConnections);
        std::erase(pages, page);
        standIn.dropHeldReplies();
        ++road;
    }
}

// A body stopped mid-way may be a dead connection or a server pausing: it is read beside its
// address's second answer and the first whole goes on, each asked at most twice. A server that pauses
// every ask 20 s after half the body (alone on its host: the host's turn asks it again) brings it at
// about 20 s; a dead first ask's picture comes by the second. Short of room for a second body, the
// stopped one gives way to the answer, and the budget is never passed.
TEST_F(WebPageResourcesTest, ABodyStoppedMidwayIsReadBesideItsSecondAnswer) {
    const std::string bytes = photoBytes(200, 150, 5) + std::string(256 * 1024, '\0');
    struct Row {
        const char* name;
        bool dies;      // the first ask's body stops for good (else every ask's pauses 20 s)
        bool tight;     // the budget holds one body's room, not two
        double by;      // seconds from its naming
    };
    const Row rows[] = {
        {"paused 20 s at every ask", false, false, 23},
        {"the first ask dead mid-body", true, false, WebHostPlaces::kQuietSeconds + 5},
        {"the first ask dead mid-body, room for one body", true, true, WebHostPlaces::kQuietSeconds + 5},
    };
    int road = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = "/stopped" + std::to_string(road) + "/p.jpg";
        auto asked = std::make_shared<std::atomic<int>>(0);
        standIn.on(path, [bytes, asked, row](const StandInRequest&) {
            const bool first = ++*asked == 1;
            const auto reply = Reply::bytes(bytes, "image/jpeg");
            if (row.dies) return first ? reply.pausedMidwayOnClock(bytes.size() / 2, 3600) : reply;
            return reply.pausedMidwayOnClock(bytes.size() / 2, 20);
        });
        const size_t limit = budget.limit();
        const auto page = newPage();
        page->setShown(CGRectMake(0, 0, 320, 480));
        const double start = clock->now();
        page->load(url(path), Kind::Image, CGRectMake(0, 0, 200, 150));
        ASSERT_TRUE(advanceUntil([&] { return budget.bytesHeld(Use::Body) > 0; }, 2));
        if (row.tight) budget.setLimit(budget.bytesHeld() + budget.bytesHeld(Use::Body) / 2);
        budget.resetMostBytesHeld();
        EXPECT_TRUE(advanceUntil([&] { return toldOf(Kind::Image, path) == 1; }, row.by + 1))
            << "not come " << clock->now() - start << " s after it was named";
        EXPECT_LE(clock->now() - start, row.by);
        EXPECT_EQ(standIn.requestsTo(path).size(), 2u);
        EXPECT_LE(budget.mostBytesHeld(), budget.limit());
        std::erase(pages, page);
        standIn.dropHeldReplies();
        budget.setLimit(limit);
        ++road;
    }
}

// A server that pauses every body half-way (an edge server passing on a slow origin's bytes, a server
// stalling under load), its photos all there is of the host, the budget short of room for two bodies of
// each: no photo is asked in a loop. Each comes within the pause and 15 s, asked three times at most,
// its host sending its bytes twice at most: the later ask of its address fills the same body, and the
// first to bring the last byte completes it.
TEST_F(WebPageResourcesTest, PhotosWhoseServerPausesEveryBodyComeWithinThePauseAndFifteenSeconds) {
    // Past what the URL cache keeps of one answer: a body's room is its own length alone.
    const std::string photo = photoBytes(320, 240, 9) + std::string(NSURLCache::sharedURLCache()->largestKept(), '\0');
    const struct {
        const char* name;
        int photos;
        double pause;
    } rows[] = {
        {"four, paused 25 s", 4, 25},
        {"six, paused 25 s", 6, 25},
        {"six, paused 20 s", 6, 20},
    };
    WebPageLimits limits;
    limits.imageBytes = 2 * photo.size();
    int road = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        budget.setLimit(static_cast<size_t>(1.5 * row.photos * static_cast<double>(photo.size())));
        budget.resetMostBytesHeld();
        const auto path = [&](int i) { return "/paused" + std::to_string(road) + "/" + std::to_string(i) + ".jpg"; };
        for (int i = 0; i < row.photos; ++i) {
            standIn.on(path(i), [photo, pause = row.pause](const StandInRequest&) {
                return Reply::bytes(photo, "image/jpeg").pausedMidwayOnClock(photo.size() / 2, pause);
            });
        }
        const auto page = newPage(limits);
        page->setShown(CGRectMake(0, 0, 320, 480));
        const double start = clock->now();
        for (int i = 0; i < row.photos; ++i) page->load(url(path(i)), Kind::Image, CGRectMake(0, 250.0 * i, 320, 240));
        EXPECT_TRUE(advanceUntil([&] { return page->picturesArrived().size() == static_cast<size_t>(row.photos); }, row.pause + 15, 0.25))
            << page->picturesArrived().size() << " of " << row.photos << " " << clock->now() - start << " s after they were named";
        for (int i = 0; i < row.photos; ++i) {
            EXPECT_LE(standIn.requestsTo(path(i)).size(), 3u) << i;
            EXPECT_LE(standIn.bodyBytesSent(path(i)), 2 * photo.size()) << i << ": its bytes sent over and over";
        }
        EXPECT_LE(budget.mostBytesHeld(), budget.limit());
        std::erase(pages, page);
        standIn.dropHeldReplies();
        budget.setLimit(WebViewBudget::kDefaultLimit);
        ++road;
    }
}

// Six first asks that hang, then the host closing every new ask as it comes (a phone whose network
// went while the page loads, a host restarting): asked again spaced, never at once after a failure,
// and never in a loop: a few dozen asks in 40 s at most, not one after another.
TEST_F(WebPageResourcesTest, AHostClosingEveryNewAskIsAskedAgainSpaced) {
    const std::string dot = pictureBytes(2, 2, 0x808080, 0x808080);
    auto closing = std::make_shared<std::atomic<bool>>(false);
    for (int i = 0; i < 6; ++i) {
        standIn.on("/gone/" + std::to_string(i) + ".png", [dot, closing](const StandInRequest&) {
            return *closing ? Reply::closeConnection() : Reply::bytes(dot, "image/png").delayedOnClock(3600);
        });
    }
    const auto page = newPage();
    page->setShown(CGRectMake(0, 0, 320, 480));
    for (int i = 0; i < 6; ++i) page->load(url("/gone/" + std::to_string(i) + ".png"), Kind::Image, CGRectMake(0, 30.0 * i, 2, 2));
    ASSERT_TRUE(advanceUntil([&] { return standIn.heldReplies() == 6; }, 1));
    *closing = true;
    advanceUntil([] { return false; }, 40, 0.25);
    EXPECT_LE(standIn.requestCount(), 30u);
    std::erase(pages, page);
    standIn.dropHeldReplies();
}

// A host that refuses every ask of its pictures (each closed unanswered as it comes) has no news: silent
// from its tenth second, it is asked one picture a turn, each 10 s, the turn going round its pictures
// rather than to the same one each time.
TEST_F(WebPageResourcesTest, ASilentHostsTurnGoesRoundItsPictures) {
    const std::string dot = pictureBytes(2, 2, 0x808080, 0x808080);
    const auto page = newPage();
    page->setShown(CGRectMake(0, 0, 320, 480));
    for (int i = 0; i < 4; ++i) {
        standIn.on("/refused/" + std::to_string(i) + ".png", [](const StandInRequest&) { return Reply::closeConnection(); });
        page->load(url("/refused/" + std::to_string(i) + ".png"), Kind::Image, CGRectMake(0, 30.0 * i, 2, 2));
    }
    ASSERT_TRUE(advanceUntil([&] { return standIn.requestCount() >= 4; }, 1));
    const double start = clock->now();
    advanceUntil([] { return false; }, 120, 0.25);
    // Its first asks, then those of its spacing (1, 2, 4 s) before its silence, then a turn each 10 s.
    size_t asked = 0;
    for (int i = 0; i < 4; ++i) {
        const auto requests = standIn.requestsTo("/refused/" + std::to_string(i) + ".png");
        asked += requests.size();
        size_t late = 0;
        for (const auto& request : requests) late += request.arrivedAt >= start + WebHostPlaces::kQuietSeconds;
        EXPECT_GE(late, 2u) << i << ": the turn went round it";
    }
    EXPECT_LE(asked, 4u * 4 + 12) << "one ask a turn once silent";
    std::erase(pages, page);
}

// A host's pictures that come slowly or never hold up none of its others: an ask that brings less than
// a kilobyte in five seconds gives its place to the next of its host and goes on, its bytes welcome
// when they come; one that never answers is asked again once its host answers a later one, and about
// once a round of its host's silence after; its host's connections stay within their bound.
TEST_F(WebPageResourcesTest, PicturesThatComeSlowlyOrNeverHoldUpNoneOfTheirHostsOthers) {
    const std::string dot = pictureBytes(1, 1, 0x102030, 0x102030), good = pictureBytes(40, 30, 0x20A040, 0x20A040);
    struct Row {
        const char* name;
        int slow;
        std::function<StandInReply()> reply;
        std::optional<double> hangsUpAt;   // when the host closes the connections it holds
        double goodWithin;
        size_t mostAsks;   // of each slow one, in 100 s
        bool slowArrive;   // within 100 s (the trickle's 88 bytes come in 88)
    };
    const Row rows[] = {
        {"trickling a byte a second", 6, [dot] { return Reply::bytes(dot, "image/png").trickledOnClock(1, 1); }, {}, 6, 1, true},
        {"never answering, six", 6, [dot] { return Reply::bytes(dot, "image/png").delayedOnClock(3600); }, {}, 6, 4, false},
        // Asked a second time once the good ones answered, again after the host hung up, and now and
        // then in a round of its host's silence (one ask of the host each round, over twelve pictures).
        {"never answering, twelve", 12, [dot] { return Reply::bytes(dot, "image/png").delayedOnClock(3600); }, 30.0, 11, 6, false},
        // Each ask closed 20 s after its head: asked a second time at its tenth quiet second, and again
        // after each close, spaced.
        {"its head, then closed 20 s later", 6, [dot] { return Reply::bytes(dot, "image/png").cutShort(0).trickledOnClock(20, 1); }, {}, 6, 12, false},
        {"twelve trickling, before ten good", 12, [dot] { return Reply::bytes(dot + std::string(4096, '\0'), "image/png").trickledOnClock(1, 1); }, {}, 11, 1, false},
    };
    int road = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const double start = clock->now();
        const auto page = newPage();
        page->setShown(CGRectMake(0, 0, 320, 480));
        const auto path = [&](const char* kind, int i) { return "/" + std::string(kind) + std::to_string(road) + "/" + std::to_string(i) + ".png"; };
        // The slow ones nearest the screen, named first: they take the host's places first.
        for (int i = 0; i < row.slow; ++i) {
            standIn.on(path("slow", i), [reply = row.reply](const StandInRequest&) { return reply(); });
            page->load(url(path("slow", i)), Kind::Image, CGRectMake(i, 0, 1, 1));
        }
        const int goods = row.slow == 12 ? 10 : 6;
        for (int i = 0; i < goods; ++i) {
            serve(path("good", i), good);
            page->load(url(path("good", i)), Kind::Image, CGRectMake(0, 100.0 + 50 * i, 40, 30));
        }
        const auto goodArrived = [&] {
            const auto arrived = page->picturesArrived();
            return std::count_if(arrived.begin(), arrived.end(), [](const auto& a) { return a.URL.find("/good") != std::string::npos; });
        };
        size_t mostOpen = 0;
        bool hungUp = false;
        std::optional<double> goodAt;
        advanceUntil(
            [&] {
                mostOpen = std::max(mostOpen, connectionsOpen());
                if (!goodAt && goodArrived() == goods) goodAt = clock->now() - start;
                if (row.hangsUpAt && !hungUp && clock->now() - start >= *row.hangsUpAt) {
                    hungUp = true;
                    standIn.dropHeldReplies();
                }
                return false;
            },
            100);
        ASSERT_TRUE(goodAt) << goodArrived() << " of the host's good pictures arrived";
        EXPECT_LE(*goodAt, row.goodWithin);
        EXPECT_LE(mostOpen, WebHostPlaces::kConnections);
        for (int i = 0; i < row.slow; ++i) {
            EXPECT_LE(standIn.requestsTo(path("slow", i)).size(), row.mostAsks) << i;
            EXPECT_EQ(toldOf(Kind::Image, path("slow", i)), row.slowArrive ? 1u : 0u) << i;
        }
        std::erase(pages, page);
        standIn.dropHeldReplies();
        ++road;
    }
}

// A page the person has left (pushed or presented over, taken away) costs the page he sees nothing,
// and keeps what it has: while a shown page has pictures on their way, the left page's loads under way
// are held (read no further, their places given up, their bytes kept), and it places nothing more;
// once none are on their way, it goes on as it was, whatever the shown page does: a next page of six
// pictures of the same host, of six after it first placed them before drawing, or one naming a small
// picture every 2 s for a minute. Nothing it brought is thrown away: each left picture is asked once,
// and all come while the person is still away (the phone's web view goes on loading while covered).
TEST_F(WebPageResourcesTest, APageLeftHoldsWhatItHasAndGoesOnWhenTheLineIsFree) {
    const std::string small = pictureBytes(20, 20, 0x30A030, 0x30A030);
    struct Row {
        const char* name;
        bool paused;       // the left page's loads held for room, else trickling
        double naming;     // the shown page names a new small picture this often for a minute (0: six at once)
    };
    const Row rows[] = {
        {"trickling, a next page of six", false, 0},
        {"paused for room, a next page of six", true, 0},
        {"trickling, a next page naming a picture every 2 s", false, 2},
    };
    int road = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto path = [&](const char* page, int i) { return "/" + std::string(page) + std::to_string(road) + "/" + std::to_string(i) + ".jpg"; };
        // The left page's photos come 8 KB a second, 64 KB each (3 MB each where they wait for room in a
        // 7 MB budget, at once).
        const std::string photo = photoBytes(200, 150, 3) + std::string(row.paused ? 3 * 1024 * 1024 : 48 * 1024, '\0');
        WebPageLimits limits;
        limits.imageBytes = 4 * 1024 * 1024;
        if (row.paused) budget.setLimit(7 * 1024 * 1024);
        const auto left = newPage(limits);
        left->setShown(CGRectMake(0, 0, 320, 480));
        for (int i = 0; i < 6; ++i) {
            standIn.on(path("left", i), [photo, row](const StandInRequest&) {
                const auto reply = Reply::bytes(photo, "image/jpeg");
                return row.paused ? reply : reply.trickledOnClock(0.5, 4096);
            });
            left->load(url(path("left", i)), Kind::Image, CGRectMake(0, 100.0 * i, 100, 80));
        }
        ASSERT_TRUE(advanceUntil([&] {
            for (int i = 0; i < 6; ++i)
                if (standIn.requestsTo(path("left", i)).empty()) return false;
            return true;
        }, 2));
        if (row.paused) {
            ASSERT_TRUE(advanceUntil([&] {
                int held = 0;
                for (int i = 0; i < 6; ++i) {
                    const auto wait = left->waitOf(url(path("left", i)));
                    held += wait == WebPageResources::Wait::Weighing || wait == WebPageResources::Wait::Room;
                }
                return held >= 2;
            }, 3));
        }

        left->setShown(std::nullopt);
        WebPageLimits smallLimits;
        smallLimits.imageBytes = 16 * 1024;
        const auto shown = newPage(smallLimits);
        // Shown from its first load, as a page in a window is, before it has drawn anything.
        shown->setShown(CGRectMake(0, 0, 320, 480));
        const double named = clock->now();
        int count = 0;
        const auto name = [&] {
            // Answered a quarter of a second on, so that the test looks while they are on their way.
            standIn.on(path("shown", count), [small](const StandInRequest&) { return Reply::bytes(small, "image/png").delayedOnClock(0.25); });
            shown->load(url(path("shown", count)), Kind::Image, CGRectMake(0, 30.0 * count, 20, 20));
            ++count;
        };
        // While the shown page's pictures are on their way, the left page's are held.
        const auto leftHeld = [&] {
            for (int i = 0; i < 6; ++i) {
                const auto wait = left->waitOf(url(path("left", i)));
                if (wait != WebPageResources::Wait::None && wait != WebPageResources::Wait::Shown) return false;
            }
            return true;
        };
        if (row.naming == 0) {
            for (int i = 0; i < 6; ++i) name();
            ASSERT_TRUE(advanceUntil([] { return true; }, 0));
            EXPECT_TRUE(leftHeld());
            EXPECT_TRUE(advanceUntil([&] { return shown->picturesArrived().size() == 6; }, 1, 0.25))
                << shown->picturesArrived().size() << " of the shown page's pictures, " << clock->now() - named << " s after it named them";
        } else {
            double next = clock->now();
            bool justNamed = false;
            advanceUntil([&] {
                // The turn after the shown page named a picture, on its way.
                if (std::exchange(justNamed, false)) {
                    EXPECT_TRUE(leftHeld()) << "as the shown page names a picture, " << clock->now() - named << " s on";
                }
                if (clock->now() >= next) {
                    name();
                    next += row.naming;
                    justNamed = true;
                }
                return false;
            }, 60, 0.5);
            EXPECT_TRUE(advanceUntil([&] { return shown->picturesArrived().size() == static_cast<size_t>(count); }, 1, 0.25))
                << shown->picturesArrived().size() << " of " << count;
        }
        // The line free, the left page goes on while still away, and gets all it was getting.
        EXPECT_TRUE(advanceUntil([&] { return left->picturesArrived().size() == 6; }, 30)) << left->picturesArrived().size();
        for (int i = 0; i < 6; ++i) EXPECT_EQ(standIn.requestsTo(path("left", i)).size(), 1u) << i << ": nothing it brought thrown away";
        EXPECT_LE(budget.mostBytesHeld(), budget.limit());

        std::erase(pages, shown);
        budget.setLimit(WebViewBudget::kDefaultLimit);
        left->setShown(CGRectMake(0, 0, 320, 480));
        for (int i = 0; i < 6; ++i) EXPECT_NE(drawn(*left, path("left", i), CGSizeMake(100, 80), CGRectMake(0, 100.0 * i, 100, 80)), nullptr) << i;
        std::erase(pages, left);
        standIn.dropHeldReplies();
        budget.setLimit(WebViewBudget::kDefaultLimit);
        ++road;
    }
}

}  // namespace
