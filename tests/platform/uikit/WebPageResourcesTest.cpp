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
// asked at most twice, never more than twelve of its loads open at once but for one more each pace
// while all are silent, to find the host out.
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
        {"after 6 s, thirty", 6, 30, 60},
        {"after 30 s, forty", 30, 40, 200},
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
        // Twelve, and one more every pace while all of them are silent, to find the host out.
        EXPECT_LE(mostOpen, row.after <= 6 ? WebHostPlaces::kConnections : WebHostPlaces::kConnections + static_cast<size_t>(row.after / WebPageResources::kPaceSeconds));
        std::erase(pages, page);
        standIn.dropHeldReplies();
        ++road;
    }
}

// A host's pictures that come slowly or never hold up none of its others: a load that brings less
// than a kilobyte in five seconds gives its place to the next of its host and goes on, its bytes
// welcome when they come; one that never answers is asked again once its host answers a later load,
// and gives its connection to the waiting when a later one arrives; never more than twelve of the
// host's loads are open at once, and one more to find the host out.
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
        // Found dead by the good ones' answers and asked again, then asked about to find the host out.
        {"never answering, six", 6, [dot] { return Reply::bytes(dot, "image/png").delayedOnClock(3600); }, {}, 6, 3, false},
        // Found dead at 10 s by the first good one, asked again, and giving way to the good ones at 15;
        // then asked about, and again after the host hangs up, spaced.
        {"never answering, twelve", 12, [dot] { return Reply::bytes(dot, "image/png").delayedOnClock(3600); }, 30.0, 16, 6, false},
        // Asked at 0, 21, 43, 67 and 95 s, each closed 20 s after its head.
        {"its head, then closed 20 s later", 6, [dot] { return Reply::bytes(dot, "image/png").cutShort(0).trickledOnClock(20, 1); }, {}, 6, 5, false},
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
        for (int i = 0; i < 6; ++i) {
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
                if (!goodAt && goodArrived() == 6) goodAt = clock->now() - start;
                if (row.hangsUpAt && !hungUp && clock->now() - start >= *row.hangsUpAt) {
                    hungUp = true;
                    standIn.dropHeldReplies();
                }
                return false;
            },
            100);
        ASSERT_TRUE(goodAt) << goodArrived() << " of the host's good pictures arrived";
        EXPECT_LE(*goodAt, row.goodWithin);
        EXPECT_LE(mostOpen, WebHostPlaces::kConnections + 1);
        for (int i = 0; i < row.slow; ++i) {
            EXPECT_LE(standIn.requestsTo(path("slow", i)).size(), row.mostAsks) << i;
            EXPECT_EQ(toldOf(Kind::Image, path("slow", i)), row.slowArrive ? 1u : 0u) << i;
        }
        std::erase(pages, page);
        standIn.dropHeldReplies();
        ++road;
    }
}

// A picture asked for before the network went, and left unanswered as its connection died with it,
// is not left to the HTTP client's minute of silence: once a load succeeds after the failures, it is
// closed and asked again at once. One asked after the failures began is no heal's to close.
TEST_F(WebPageResourcesTest, ARequestHeldAcrossAnOutageIsAskedAgainAtOnceWhenTheNetworkIsBack) {
    const std::string bytes = pictureBytes(30, 20, 0x4060A0, 0x4060A0);
    auto down = std::make_shared<std::atomic<bool>>(false);
    auto heldAsked = std::make_shared<std::atomic<int>>(0);
    // Asked again during the outage (to find out whether the host answers), it is held as well.
    standIn.on("/held.png", [bytes, heldAsked, down](const StandInRequest&) {
        const auto reply = Reply::bytes(bytes, "image/png");
        return ++*heldAsked == 1 || *down ? reply.delayedOnClock(3600) : reply;
    });
    standIn.on("/during.png", [bytes](const StandInRequest&) { return Reply::bytes(bytes, "image/png").delayedOnClock(3600); });
    standIn.on("/other.png", [bytes, down](const StandInRequest&) { return *down ? Reply::closeConnection() : Reply::bytes(bytes, "image/png"); });
    const auto page = newPage();
    page->setShown(CGRectMake(0, 0, 320, 480));
    page->load(url("/held.png"), Kind::Image, CGRectMake(0, 0, 30, 20));
    ASSERT_TRUE(loop.runUntil([&] { return standIn.heldReplies() == 1; }));

    clock->advance(1);
    *down = true;
    page->load(url("/other.png"), Kind::Image, CGRectMake(0, 50, 30, 20));
    ASSERT_TRUE(loop.runUntil([&] { return page->retriesWaiting() == 1; })) << "the network gone";
    clock->advance(1);
    page->load(url("/during.png"), Kind::Image, CGRectMake(0, 100, 30, 20));
    ASSERT_TRUE(loop.runUntil([&] { return standIn.heldReplies() == 2; }));
    // Eight seconds of the outage, the one that failed asked again on its spacing and failing.
    advanceUntil([] { return false; }, 8);
    EXPECT_TRUE(page->picturesArrived().empty());

    // Back: the next try of the one that failed succeeds, and the one held from before is asked again
    // there and then, the clock standing still.
    *down = false;
    ASSERT_TRUE(advanceUntil([&] { return toldOf(Kind::Image, "/other.png") == 1; }, 30));
    ASSERT_TRUE(loop.runUntil([&] { return toldOf(Kind::Image, "/held.png") == 1; }, 10.0)) << "asked again at once";
    // Its own ask, the one that tried the host during the outage, and the heal's.
    EXPECT_LE(standIn.requestsTo("/held.png").size(), 3u);
    // Asked after the failures began, it is no heal's; but the host answered a load asked after it went
    // silent, which shows it dead: asked again once (beside the ask that tried the host), and, silent
    // again, left to the client's time-out.
    EXPECT_LE(standIn.requestsTo("/during.png").size(), 3u);
    std::erase(pages, page);
    standIn.dropHeldReplies();
}

// A page the person has left (pushed or presented over, taken away) never delays the page he sees: its loads under
// way give their places up, those held for room are closed, and a shown page of the same host places
// its pictures as if they were not there; the left page's pictures are asked again once the host is
// free of the shown page's.
TEST_F(WebPageResourcesTest, APageLeftGivesItsHostToTheShownPage) {
    const std::string small = pictureBytes(20, 20, 0x30A030, 0x30A030);
    struct Row {
        const char* name;
        bool paused;   // the left page's loads held for room, else trickling
    };
    int road = 0;
    for (const Row row : {Row{"trickling", false}, Row{"paused for room", true}}) {
        SCOPED_TRACE(row.name);
        const auto path = [&](const char* page, int i) { return "/" + std::string(page) + std::to_string(road) + "/" + std::to_string(i) + ".png"; };
        // A body told long, its bytes a byte a second: under way for as long as the test looks.
        const std::string long_(row.paused ? 3 * 1024 * 1024 : 64 * 1024, 'x');
        WebPageLimits limits;
        limits.imageBytes = 4 * 1024 * 1024;
        // Room for a body or two grown to its length, none for the rest: they pause.
        if (row.paused) budget.setLimit(7 * 1024 * 1024);
        const auto left = newPage(limits);
        left->setShown(CGRectMake(0, 0, 320, 480));
        for (int i = 0; i < 6; ++i) {
            standIn.on(path("left", i), [long_](const StandInRequest&) { return Reply::bytes(long_, "image/png").trickledOnClock(1, 1); });
            left->load(url(path("left", i)), Kind::Image, CGRectMake(0, 100.0 * i, 100, 80));
        }
        const auto allAsked = [&] {
            for (int i = 0; i < 6; ++i)
                if (standIn.requestsTo(path("left", i)).empty()) return false;
            return true;
        };
        ASSERT_TRUE(advanceUntil(allAsked, 2));
        // Held where they are, their answers told too long for the room there is.
        const auto paused = [&] {
            int held = 0;
            for (int i = 0; i < 6; ++i) {
                const auto wait = left->waitOf(url(path("left", i)));
                held += wait == WebPageResources::Wait::Weighing || wait == WebPageResources::Wait::Room;
            }
            return held;
        };
        if (row.paused) {
            ASSERT_TRUE(advanceUntil([&] { return paused() >= 2; }, 3)) << paused();
        }

        left->setShown(std::nullopt);
        WebPageLimits smallLimits;
        smallLimits.imageBytes = 16 * 1024;
        const auto shown = newPage(smallLimits);
        shown->setShown(CGRectMake(0, 0, 320, 480));
        for (int i = 0; i < 6; ++i) {
            serve(path("shown", i), small);
            shown->load(url(path("shown", i)), Kind::Image, CGRectMake(0, 100.0 * i, 20, 20));
        }
        const double named = clock->now();
        EXPECT_TRUE(advanceUntil([&] { return shown->picturesArrived().size() == 6; }, 1, 0.25))
            << shown->picturesArrived().size() << " of the shown page's pictures, " << clock->now() - named << " s after it named them";
        // The host free of the shown page's loads, the left page asks its pictures again.
        EXPECT_TRUE(advanceUntil([&] {
            for (int i = 0; i < 6; ++i)
                if (standIn.requestsTo(path("left", i)).size() >= 2) return true;
            return false;
        }, 10));
        std::erase(pages, shown);
        std::erase(pages, left);
        standIn.dropHeldReplies();
        budget.setLimit(WebViewBudget::kDefaultLimit);
        ++road;
    }
}

// A picture whose body pauses a while once begun, beside a network that fails and comes back again and
// again: a heal starts it over once, and it comes, asked twice at most.
TEST_F(WebPageResourcesTest, AHealStartsAPictureThatPausesMidBodyOverAtMostOnce) {
    const std::string bytes = pictureBytes(40, 30, 0x2040A0, 0x2040A0);
    standIn.on("/paused.png", [bytes](const StandInRequest&) { return Reply::bytes(bytes, "image/png").pausedMidwayOnClock(bytes.size() / 2, 20); });
    auto asked = std::make_shared<std::map<std::string, int>>();
    const auto page = newPage();
    page->setShown(CGRectMake(0, 0, 320, 480));
    page->load(url("/paused.png"), Kind::Image, CGRectMake(0, 0, 40, 30));
    ASSERT_TRUE(advanceUntil([&] { return standIn.heldReplies() == 1; }, 1));
    // Every four seconds, a picture whose first ask finds no answer and whose next succeeds.
    const double start = clock->now();
    for (int k = 0; clock->now() - start < 60 && toldOf(Kind::Image, "/paused.png") == 0; ++k) {
        const std::string path = "/flaky" + std::to_string(k) + ".png";
        standIn.on(path, [bytes, asked, path](const StandInRequest&) { return ++(*asked)[path] == 1 ? Reply::closeConnection() : Reply::bytes(bytes, "image/png"); });
        page->load(url(path), Kind::Image, CGRectMake(0, 50.0 + k, 40, 30));
        advanceUntil([] { return false; }, 4);
    }
    EXPECT_EQ(toldOf(Kind::Image, "/paused.png"), 1u) << "drawn, though the network failed and came back " << asked->size() << " times";
    EXPECT_LE(standIn.requestsTo("/paused.png").size(), 2u);
    std::erase(pages, page);
    standIn.dropHeldReplies();
}

// Connections that died without a word, nothing failing: the host answering a load asked after them
// shows them dead, and they are asked again at once, not left to the HTTP client's minute. Six first
// asks that hang (no other picture to ask: the host is asked to find out), and requests held across an
// outage of 10 and 30 s, more pictures than the host has connections: the first screen is back within a
// pace or two of the host answering again, each picture asked at most twice (the six, three: the ask
// that found the host out was of the first's address).
TEST_F(WebPageResourcesTest, ConnectionsThatDiedSilentlyAreFoundByTheHostsNextAnswer) {
    const std::string bytes = pictureBytes(30, 20, 0x806040, 0x806040);
    struct Row {
        const char* name;
        int pictures;
        double outage;   // every ask held for ever until then; 0: only each first ask
        double firstScreenWithin;   // after the network is back
        size_t mostAsks;
    };
    const Row rows[] = {
        {"six first asks hanging", 6, 0, 7, 3},
        {"held across a 10 s outage, twenty", 20, 10, 7, 2},
        {"held across a 30 s outage, forty", 40, 30, 7, 2},
    };
    int road = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const double start = clock->now();
        auto down = std::make_shared<std::atomic<bool>>(row.outage > 0);
        const auto path = [&](int i) { return "/silent" + std::to_string(road) + "/" + std::to_string(i) + ".png"; };
        const auto page = newPage();
        page->setShown(CGRectMake(0, 0, 320, 480));
        for (int i = 0; i < row.pictures; ++i) {
            auto asked = std::make_shared<int>(0);
            standIn.on(path(i), [bytes, down, asked, onlyFirst = row.outage == 0](const StandInRequest&) {
                const bool first = ++*asked == 1;
                const bool held = *down || (onlyFirst && first);
                return held ? Reply::bytes(bytes, "image/png").delayedOnClock(3600) : Reply::bytes(bytes, "image/png");
            });
            page->load(url(path(i)), Kind::Image, CGRectMake(0, 100.0 * i, 30, 20));
        }
        size_t mostOpen = 0;
        advanceUntil([&] {
            mostOpen = std::max(mostOpen, connectionsOpen());
            return clock->now() - start >= row.outage;
        }, row.outage + 1);
        *down = false;
        const double back = clock->now();
        const auto firstScreen = [&] {
            mostOpen = std::max(mostOpen, connectionsOpen());
            for (int i = 0; i < std::min(row.pictures, 5); ++i)
                if (toldOf(Kind::Image, path(i)) == 0) return false;
            return true;
        };
        EXPECT_TRUE(advanceUntil(firstScreen, row.firstScreenWithin)) << "after the network was back " << clock->now() - back << " s";
        EXPECT_TRUE(advanceUntil([&] { return page->picturesArrived().size() == static_cast<size_t>(row.pictures); }, 60))
            << page->picturesArrived().size() << " of " << row.pictures;
        for (int i = 0; i < row.pictures; ++i) EXPECT_LE(standIn.requestsTo(path(i)).size(), row.mostAsks) << i;
        EXPECT_LE(mostOpen, WebHostPlaces::kMostConnections);
        std::erase(pages, page);
        standIn.dropHeldReplies();
        ++road;
    }
}

// A host's hopeless pictures, named first, nearest the screen: twelve that never answer, or twelve that
// trickle a byte a second, hold its ten good pictures no longer than a pace or two once a later load of
// the host has come: they give their connections up and are asked again behind the good ones.
TEST_F(WebPageResourcesTest, AHostsHopelessLoadsGiveTheirConnectionsToItsGoodPictures) {
    const std::string dot = pictureBytes(1, 1, 0x102030, 0x102030), good = pictureBytes(40, 30, 0x20A040, 0x20A040);
    struct Row {
        const char* name;
        std::function<StandInReply()> reply;
    };
    const Row rows[] = {
        {"never answering", [dot] { return Reply::bytes(dot, "image/png").delayedOnClock(3600); }},
        {"trickling a byte a second", [dot] { return Reply::bytes(dot + std::string(4096, '\0'), "image/png").trickledOnClock(1, 1); }},
    };
    int road = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const double start = clock->now();
        const auto page = newPage();
        page->setShown(CGRectMake(0, 0, 320, 480));
        const auto path = [&](const char* kind, int i) { return "/" + std::string(kind) + std::to_string(road) + "/" + std::to_string(i) + ".png"; };
        for (int i = 0; i < 12; ++i) {
            standIn.on(path("hopeless", i), [reply = row.reply](const StandInRequest&) { return reply(); });
            page->load(url(path("hopeless", i)), Kind::Image, CGRectMake(i, 0, 1, 1));
        }
        for (int i = 0; i < 10; ++i) {
            serve(path("good", i), good);
            page->load(url(path("good", i)), Kind::Image, CGRectMake(0, 100.0 + 50 * i, 40, 30));
        }
        const auto goodArrived = [&] {
            const auto arrived = page->picturesArrived();
            return std::count_if(arrived.begin(), arrived.end(), [](const auto& a) { return a.URL.find("/good") != std::string::npos; });
        };
        size_t mostOpen = 0;
        EXPECT_TRUE(advanceUntil([&] {
            mostOpen = std::max(mostOpen, connectionsOpen());
            return goodArrived() == 10;
        }, 16)) << goodArrived() << " of the good ones after " << clock->now() - start << " s";
        EXPECT_LE(mostOpen, WebHostPlaces::kMostConnections);
        std::erase(pages, page);
        standIn.dropHeldReplies();
        ++road;
    }
}

}  // namespace
