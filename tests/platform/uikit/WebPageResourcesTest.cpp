#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "UIKitTestFixture.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/WebPageResources.h"
#include "platform/uikit/WebPictureBudget.h"
#include "tests/support/ServiceStandIn.h"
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

using Kind = WebPageResources::Kind;

class WebPageResourcesTest : public UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        standIn.start();
    }
    void TearDown() override {
        pages.clear();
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
    size_t toldOf(Kind kind, const std::string& path) const {
        return static_cast<size_t>(std::count(told.begin(), told.end(), std::make_pair(kind, url(path))));
    }
    // Starts the picture's load and waits until it has arrived or failed.
    void load(WebPageResources& page, const std::string& path) {
        page.image(url(path));
        ASSERT_TRUE(loop.runUntil([&] { return page.loadsPending() == 0; }));
    }
    // The picture's bitmap for drawing it so large there, once it is made.
    std::shared_ptr<UIImage> drawn(WebPageResources& page, const std::string& path, CGSize pixels, CGRect box) {
        const size_t before = toldOf(Kind::Drawable, path);
        if (auto bitmap = page.drawable(url(path), pixels, box)) return bitmap;
        EXPECT_TRUE(loop.runUntil([&] { return toldOf(Kind::Drawable, path) > before; }));
        return page.drawable(url(path), pixels, box);
    }

    ServiceStandIn standIn;
    WebPictureBudget& budget = WebPictureBudget::shared();
    std::vector<std::pair<Kind, std::string>> told;
    std::vector<std::shared_ptr<WebPageResources>> pages;
};

TEST_F(WebPageResourcesTest, APictureIsSizedAndCountedFromItsHeaderAndOnePastALimitIsNeverDecoded) {
    Settings::shared().set("image_max_pixels", Value(20'000));
    serve("/a.png", pictureBytes(100, 100, 0xFF0000, 0xFF0000));
    serve("/wide.png", pictureBytes(200, 101, 0xFF0000, 0xFF0000));   // past the decoder's 20,000 pixels
    serve("/c.png", pictureBytes(150, 100, 0xFF0000, 0xFF0000));
    serve("/b.png", pictureBytes(140, 140, 0xFF0000, 0xFF0000));      // within them, past what the page has left
    serve("/cut.png", pictureBytes(10, 10, 0xFF0000, 0xFF0000).substr(0, 33));   // its header and nothing more
    WebPageLimits limits;
    limits.imagePixels = 40'000;
    const auto page = newPage(limits);
    for (const char* path : {"/a.png", "/wide.png", "/c.png", "/b.png", "/cut.png"}) load(*page, path);

    // The page is laid out with the sizes the headers give, before anything is decoded.
    const auto arrived = page->picturesArrived();
    ASSERT_EQ(arrived.size(), 3u);
    EXPECT_EQ(arrived[0].URL, url("/a.png"));
    EXPECT_EQ(arrived[0].size, CGSizeMake(100, 100));
    EXPECT_EQ(arrived[1].URL, url("/c.png"));
    EXPECT_EQ(arrived[1].size, CGSizeMake(150, 100));
    EXPECT_EQ(arrived[2].URL, url("/cut.png"));
    EXPECT_EQ(arrived[2].size, CGSizeMake(10, 10));
    const std::vector<std::pair<Kind, std::string>> images = {
        {Kind::Image, url("/a.png")}, {Kind::Image, url("/c.png")}, {Kind::Image, url("/cut.png")}};
    EXPECT_EQ(told, images);
    EXPECT_EQ(WebPictureBudget::mostDecodesAtOnce(), 0u);
    EXPECT_EQ(page->picturesDecoded(), 0u);

    // Past a limit, however it is asked for, nothing is decoded.
    for (const char* path : {"/wide.png", "/b.png"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(page->drawable(url(path), CGSizeMake(50, 50), CGRectMake(0, 0, 50, 50)), nullptr);
        EXPECT_EQ(page->image(url(path)), nullptr);
        EXPECT_EQ(budget.decodesWaiting() + budget.decodesRunning(), 0u);
    }
    // A header without its picture fails to decode once, and is not tried again.
    EXPECT_EQ(page->drawable(url("/cut.png"), CGSizeMake(10, 10), CGRectMake(0, 0, 10, 10)), nullptr);
    EXPECT_EQ(budget.decodesRunning(), 1u);
    ASSERT_TRUE(loop.runUntil([&] { return budget.decodesRunning() == 0; }));
    EXPECT_EQ(page->drawable(url("/cut.png"), CGSizeMake(10, 10), CGRectMake(0, 0, 10, 10)), nullptr);
    EXPECT_EQ(budget.decodesWaiting() + budget.decodesRunning(), 0u);
    EXPECT_EQ(toldOf(Kind::Drawable, "/cut.png"), 0u);

    const auto a = drawn(*page, "/a.png", CGSizeMake(100, 100), CGRectMake(0, 0, 100, 100));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->size(), CGSizeMake(100, 100));
    EXPECT_TRUE(near(bitmapPixel(*a, 50, 50), opaquePixelOf(0xFF0000))) << bitmapPixel(*a, 50, 50);
    EXPECT_EQ(page->image(url("/a.png")), a) << "held whole";
    EXPECT_EQ(page->picturesDecoded(), 1u);
    for (const char* path : {"/a.png", "/wide.png", "/c.png", "/b.png", "/cut.png"}) EXPECT_EQ(standIn.requestsTo(path).size(), 1u) << path;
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
        {"drawn at half", 800, 600, CGSizeMake(400, 300), {800, 600}, red, blue},
        {"drawn a pixel under half", 800, 600, CGSizeMake(399, 300), {399, 300}, red, blue},
        {"drawn as large", 300, 200, CGSizeMake(300, 200), {300, 200}, red, blue},
        {"drawn to nothing", 500, 500, CGSizeMake(0.4, 0), {1, 1}, purple, purple},
    };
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
// the length declared (its header alone would size it).
TEST_F(WebPageResourcesTest, APicturesBytesAreTakenAsSentWhateverLengthItsServerDeclares) {
    const std::string bytes = pictureBytes(64, 48, 0x2040D0, 0x2040D0, true);
    serve("/whole.jpg", bytes, "image/jpeg");
    serve("/past.jpg", bytes + std::string(16, '\0'), "image/jpeg");
    standIn.on("/cut.jpg", [bytes](const StandInRequest&) { return Reply::bytes(bytes, "image/jpeg").cutShort(bytes.size() - 64); });
    WebPageLimits limits;
    limits.imageBytes = bytes.size();
    const auto page = newPage(limits);
    for (const char* path : {"/whole.jpg", "/past.jpg", "/cut.jpg"}) load(*page, path);

    const auto arrived = page->picturesArrived();
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0].URL, url("/whole.jpg"));
    EXPECT_EQ(arrived[0].size, CGSizeMake(64, 48));
    const auto bitmap = drawn(*page, "/whole.jpg", CGSizeMake(64, 48), CGRectMake(0, 0, 64, 48));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(near(bitmapPixel(*bitmap, 32, 24), opaquePixelOf(0x2040D0), 6)) << bitmapPixel(*bitmap, 32, 24);
}

// A page's photos drawn a screen wide (640 pixels at scale 2) decode at a fraction of their size,
// two at a time, the rest waiting as work under way.
TEST_F(WebPageResourcesTest, EightPhotosDrawnAScreenWideDecodeTwoAtATimeWithinTheBudget) {
    const uint32_t colours[8] = {0xD02020, 0x20A040, 0x2040D0, 0xE0C020, 0x802080, 0x20A0A0, 0x606060, 0xF08040};
    // Within the page's pixels as they are by default.
    const auto page = newPage(WebPageLimits());
    page->setShown(CGRectMake(0, 0, 320, 568));
    for (size_t i = 0; i < 8; ++i) {
        const std::string path = "/photo" + std::to_string(i) + ".jpg";
        serve(path, pictureBytes(3000, 4000, colours[i], colours[i], true), "image/jpeg");
        load(*page, path);
    }
    ASSERT_EQ(page->picturesArrived().size(), 8u);
    const auto photo = [&](size_t i) { return url("/photo" + std::to_string(i) + ".jpg"); };
    const auto box = [](size_t i) { return CGRectMake(0, 427.0 * static_cast<double>(i), 320, 427); };

    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(page->drawable(photo(i), CGSizeMake(640, 853), box(i)), nullptr);
    EXPECT_EQ(budget.decodesRunning(), 2u);
    EXPECT_EQ(budget.decodesWaiting(), 6u);
    EXPECT_GE(DispatchQueue::backgroundWorkCount(), 6u);
    ASSERT_TRUE(loop.runUntil([&] {
        return std::count_if(told.begin(), told.end(), [](const auto& t) { return t.first == Kind::Drawable; }) == 8;
    }));

    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const auto bitmap = page->drawable(photo(i), CGSizeMake(640, 853), box(i));
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->pixelWidth(), 640u);
        EXPECT_EQ(bitmap->pixelHeight(), 853u);
        for (const auto& [x, y] : {std::pair<size_t, size_t>{0, 0}, {320, 426}, {639, 852}}) {
            EXPECT_TRUE(near(bitmapPixel(*bitmap, x, y), opaquePixelOf(colours[i]), 4)) << bitmapPixel(*bitmap, x, y);
        }
    }
    EXPECT_EQ(budget.bytesHeld(), 8u * 640 * 853 * 4);
    EXPECT_LE(budget.mostBytesHeld(), budget.limit());
    EXPECT_GE(WebPictureBudget::mostDecodesAtOnce(), 1u);
    EXPECT_LE(WebPictureBudget::mostDecodesAtOnce(), 2u);
}

TEST_F(WebPageResourcesTest, ThePicturesOfAPageThatWentAreNotDecoded) {
    auto page = newPage();
    for (int i = 0; i < 4; ++i) {
        const std::string path = "/p" + std::to_string(i) + ".png";
        serve(path, pictureBytes(50, 50, 0xFF0000, 0xFF0000));
        load(*page, path);
    }
    for (int i = 0; i < 4; ++i) page->drawable(url("/p" + std::to_string(i) + ".png"), CGSizeMake(50, 50), CGRectMake(0, 0, 50, 50));
    EXPECT_EQ(budget.decodesWaiting(), 2u);
    pages.clear();
    page.reset();
    EXPECT_EQ(budget.decodesWaiting(), 0u);
    // The waiting decodes are work under way no more: what is left ends with the two running.
    ASSERT_TRUE(loop.runUntil([] { return DispatchQueue::backgroundWorkCount() == 0; }));
    loop.runUntilIdle();
    EXPECT_EQ(budget.decodesRunning(), 0u);
    EXPECT_EQ(budget.bytesHeld(), 0u);
    EXPECT_EQ(budget.bitmapsHeld(), 0u);
    EXPECT_TRUE(std::none_of(told.begin(), told.end(), [](const auto& t) { return t.first == Kind::Drawable; }));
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
    EXPECT_EQ(drawn(*second, "/banner.png", whole, box), red) << "the same bytes drawn as large";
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

// Past its limit the budget lets the bitmap farthest from its page's shown rectangle go first; one
// on screen stays whatever the limit, until its page shows nowhere.
TEST(WebPictureBudget, PastItsLimitTheFarthestBitmapGoesFirstAndOneOnScreenNever) {
    WebPictureBudget& budget = WebPictureBudget::shared();
    const uint64_t shown = budget.addPage(), hidden = budget.addPage();
    budget.setShown(shown, CGRectMake(0, 0, 320, 480));
    std::vector<std::string> letGo;
    const auto hold = [&](uint64_t page, const char* name, CGRect box) {
        return budget.hold(page, 100, box, [&letGo, name] { letGo.emplace_back(name); });
    };
    hold(shown, "on screen", CGRectMake(0, 400, 100, 100));   // partly
    hold(shown, "just below", CGRectMake(0, 500, 100, 100));
    hold(shown, "far below", CGRectMake(0, 3000, 100, 100));
    hold(hidden, "on a page shown nowhere", CGRectMake(0, 0, 100, 100));
    const uint64_t lately = hold(shown, "beside, drawn lately", CGRectMake(400, 0, 50, 50));   // 80 to the right
    hold(shown, "beside", CGRectMake(400, 200, 50, 50));                                       // as far, drawn later
    budget.drawn(lately, CGRectMake(-130, 0, 50, 50));                                        // 80 to the left, drawn last
    EXPECT_EQ(budget.bytesHeld(), 600u);
    EXPECT_EQ(budget.mostBytesHeld(), 600u);

    budget.setLimit(450);
    EXPECT_EQ(letGo, (std::vector<std::string>{"on a page shown nowhere", "far below"}));
    budget.setLimit(0);
    EXPECT_EQ(letGo, (std::vector<std::string>{"on a page shown nowhere", "far below", "beside", "beside, drawn lately",
                                               "just below"}));
    EXPECT_EQ(budget.bytesHeld(), 100u) << "what is on screen stays past the limit";
    budget.setShown(shown, std::nullopt);
    EXPECT_EQ(letGo.back(), "on screen");
    EXPECT_EQ(budget.bytesHeld(), 0u);
    EXPECT_EQ(budget.mostBytesHeld(), 600u);
    budget.removePage(shown);
    budget.removePage(hidden);
}

// A bitmap the budget let go is made again when the page draws it again: from the picture's bytes
// where the page kept them, else from the picture loaded once more.
TEST_F(WebPageResourcesTest, ABitmapLetGoIsMadeAgainWhenAskedFromTheBytesKeptOrLoadedAgain) {
    const std::string first = pictureBytes(200, 200, 0xFF0000, 0xFF0000), second = pictureBytes(200, 200, 0x00FF00, 0x00FF00),
                      third = pictureBytes(200, 200, 0x0000FF, 0x0000FF);
    serve("/first.png", first);
    serve("/second.png", second);
    serve("/third.png", third);
    // The page keeps the bytes of two of its largest pictures: the first two.
    WebPageLimits limits;
    limits.imageBytes = std::max({first.size(), second.size(), third.size()});
    const auto page = newPage(limits);
    page->setShown(CGRectMake(0, 0, 320, 480));
    for (const char* path : {"/first.png", "/second.png", "/third.png"}) load(*page, path);
    budget.setLimit(2 * 200 * 200 * 4);
    const CGSize whole = CGSizeMake(200, 200);
    const CGRect onScreen = CGRectMake(0, 0, 100, 100), below = CGRectMake(0, 1000, 100, 100),
                 farBelow = CGRectMake(0, 2000, 100, 100);

    ASSERT_NE(drawn(*page, "/first.png", whole, onScreen), nullptr);
    ASSERT_NE(drawn(*page, "/third.png", whole, below), nullptr);
    EXPECT_EQ(standIn.requestsTo("/third.png").size(), 2u) << "its bytes were not kept";
    // A third bitmap makes room: not the one on screen.
    ASSERT_NE(drawn(*page, "/second.png", whole, farBelow), nullptr);
    EXPECT_EQ(page->image(url("/third.png")), nullptr);
    EXPECT_NE(page->image(url("/first.png")), nullptr);
    EXPECT_EQ(page->picturesDecoded(), 2u);

    const auto again = drawn(*page, "/third.png", whole, below);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(near(bitmapPixel(*again, 100, 100), opaquePixelOf(0x0000FF))) << bitmapPixel(*again, 100, 100);
    EXPECT_EQ(standIn.requestsTo("/third.png").size(), 3u);
    EXPECT_EQ(page->image(url("/second.png")), nullptr) << "the farthest made room";
    const auto secondAgain = drawn(*page, "/second.png", whole, farBelow);
    ASSERT_NE(secondAgain, nullptr);
    EXPECT_TRUE(near(bitmapPixel(*secondAgain, 100, 100), opaquePixelOf(0x00FF00))) << bitmapPixel(*secondAgain, 100, 100);
    EXPECT_EQ(standIn.requestsTo("/second.png").size(), 1u) << "made from the bytes kept";
    EXPECT_EQ(standIn.requestsTo("/first.png").size(), 1u);
    EXPECT_NE(page->image(url("/first.png")), nullptr) << "on screen throughout";
    EXPECT_LE(budget.mostBytesHeld(), budget.limit());
}

// Past the budget of kept bytes, those of a page shown nowhere go first, even drawn last, and ahead
// of a shown page's pictures not drawn yet. Drawn again once its page shows, such a picture is
// loaded again and decoded when it comes; until then the page has nothing to draw it with.
TEST_F(WebPageResourcesTest, BytesOfAPageShownNowhereGoFirstAndAreLoadedAgainWhenItIsDrawnAgain) {
    const uint32_t colours[] = {0xD02020, 0x20A040, 0x2040D0, 0xE0C020};
    const char* paths[] = {"/front0.png", "/front1.png", "/back0.png", "/back1.png"};
    size_t sizes[4];
    for (size_t i = 0; i < 4; ++i) {
        const std::string bytes = pictureBytes(120, 90, colours[i], colours[i]);
        sizes[i] = bytes.size();
        serve(paths[i], bytes);
    }
    const auto front = newPage(), back = newPage();
    const CGRect screen = CGRectMake(0, 0, 320, 480);
    front->setShown(screen);
    back->setShown(screen);
    const auto pageOf = [&](size_t i) { return i < 2 ? front : back; };
    for (size_t i = 0; i < 4; ++i) load(*pageOf(i), paths[i]);
    // The page behind draws its pictures on its screen, then a screen pushed over it hides it.
    for (size_t i = 2; i < 4; ++i) ASSERT_NE(drawn(*back, paths[i], CGSizeMake(120, 90), CGRectMake(0, 100.0 * i, 120, 90)), nullptr);
    back->setShown(std::nullopt);
    EXPECT_EQ(budget.encodedBytesHeld(), sizes[0] + sizes[1] + sizes[2] + sizes[3]);

    budget.setEncodedLimit(sizes[0] + sizes[1] + sizes[3]);
    EXPECT_EQ(budget.encodedBytesHeld(), sizes[0] + sizes[1] + sizes[3]) << "the one drawn least lately goes first";
    budget.setEncodedLimit(sizes[0] + sizes[1]);
    EXPECT_EQ(budget.encodedBytesHeld(), sizes[0] + sizes[1]);
    // Their bitmaps go too, as they would past the budget of bitmaps; the size the page was laid out
    // with stays.
    budget.setLimit(0);
    EXPECT_EQ(back->picturesDecoded(), 0u);
    EXPECT_EQ(back->picturesArrived().size(), 2u);
    EXPECT_EQ(back->picturesArrived()[1].size, CGSizeMake(120, 90));

    budget.setLimit(WebPictureBudget::kDefaultLimit);
    budget.setEncodedLimit(WebPictureBudget::kDefaultEncodedLimit);
    back->setShown(screen);
    for (size_t i = 2; i < 4; ++i) {
        SCOPED_TRACE(paths[i]);
        const CGRect box = CGRectMake(0, 100.0 * i, 120, 90);
        EXPECT_EQ(back->drawable(url(paths[i]), CGSizeMake(120, 90), box), nullptr) << "nothing until it comes";
        const auto bitmap = drawn(*back, paths[i], CGSizeMake(120, 90), box);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_TRUE(near(bitmapPixel(*bitmap, 60, 45), opaquePixelOf(colours[i]))) << bitmapPixel(*bitmap, 60, 45);
        EXPECT_EQ(standIn.requestsTo(paths[i]).size(), 2u);
    }
    // Kept again, and the front page's were kept throughout: drawn, none is loaded again.
    EXPECT_EQ(budget.encodedBytesHeld(), sizes[0] + sizes[1] + sizes[2] + sizes[3]);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(paths[i]);
        ASSERT_NE(drawn(*pageOf(i), paths[i], CGSizeMake(30, 20), CGRectMake(0, 100.0 * i, 30, 20)), nullptr);
        EXPECT_EQ(standIn.requestsTo(paths[i]).size(), i < 2 ? 1u : 2u);
    }
}

// A decode holds the bytes it reads until it ends, and a picture on screen may be drawn at another
// size at any time: neither's bytes are let go, whatever the limit, and they count while held.
TEST_F(WebPageResourcesTest, BytesADecodeReadsOrAPictureOnScreenShowsAreNeverLetGo) {
    const uint32_t colours[] = {0xD02020, 0x20A040, 0x2040D0, 0xE0C020};
    const auto page = newPage();
    page->setShown(CGRectMake(0, 0, 320, 480));
    size_t sizes[4];
    const auto path = [](size_t i) { return "/p" + std::to_string(i) + ".png"; };
    // The first on screen, the others far below it.
    const auto box = [](size_t i) { return CGRectMake(0, i == 0 ? 0 : 2000.0 * i, 120, 90); };
    for (size_t i = 0; i < 4; ++i) {
        const std::string bytes = pictureBytes(120, 90, colours[i], colours[i]);
        sizes[i] = bytes.size();
        serve(path(i), bytes);
        load(*page, path(i));
    }
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(page->drawable(url(path(i)), CGSizeMake(120, 90), box(i)), nullptr);
    ASSERT_EQ(budget.decodesRunning() + budget.decodesWaiting(), 4u);
    budget.setEncodedLimit(0);
    EXPECT_EQ(budget.encodedBytesHeld(), sizes[0] + sizes[1] + sizes[2] + sizes[3]) << "all are being read or waited for";

    ASSERT_TRUE(loop.runUntil([&] {
        return std::count_if(told.begin(), told.end(), [](const auto& t) { return t.first == Kind::Drawable; }) == 4;
    }));
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto bitmap = page->drawable(url(path(i)), CGSizeMake(120, 90), box(i));
        ASSERT_NE(bitmap, nullptr);
        EXPECT_TRUE(near(bitmapPixel(*bitmap, 60, 45), opaquePixelOf(colours[i]))) << bitmapPixel(*bitmap, 60, 45);
        EXPECT_EQ(standIn.requestsTo(path(i)).size(), 1u);
    }
    EXPECT_EQ(budget.encodedBytesHeld(), sizes[0]) << "read, those off screen went";
    // Drawn smaller on screen, it is made from the bytes kept.
    ASSERT_NE(drawn(*page, path(0), CGSizeMake(30, 20), box(0)), nullptr);
    EXPECT_EQ(standIn.requestsTo(path(0)).size(), 1u);
    page->setShown(std::nullopt);
    EXPECT_EQ(budget.encodedBytesHeld(), 0u);
}

// Goods screens pushed one over another, each with a description of photos drawn on its screen:
// what their pages keep of the photos' bytes stays within the budget, and the page in front keeps
// all of its own.
TEST_F(WebPageResourcesTest, ManyPagesOfPhotosKeepTheirBytesWithinTheBudget) {
    constexpr size_t kPages = 6, kPhotos = 4;
    const auto path = [](size_t page, size_t photo) { return "/goods" + std::to_string(page) + "/" + std::to_string(photo) + ".jpg"; };
    size_t all = 0;
    for (size_t p = 0; p < kPages; ++p) {
        for (size_t i = 0; i < kPhotos; ++i) {
            const std::string bytes = pictureBytes(300, 400, 0x101010 * (p + 1), 0x0F0F0F * (i + 3), true);
            all += bytes.size();
            serve(path(p, i), bytes, "image/jpeg");
        }
    }
    const size_t limit = all / 3;   // two pages' photos, about
    budget.setEncodedLimit(limit);
    const CGRect screen = CGRectMake(0, 0, 320, 480);
    const auto box = [](size_t photo) { return CGRectMake(0, 120.0 * static_cast<double>(photo), 90, 120); };
    std::vector<std::shared_ptr<WebPageResources>> screens;
    for (size_t p = 0; p < kPages; ++p) {
        if (!screens.empty()) screens.back()->setShown(std::nullopt);
        screens.push_back(newPage());
        screens.back()->setShown(screen);
        for (size_t i = 0; i < kPhotos; ++i) load(*screens.back(), path(p, i));
        for (size_t i = 0; i < kPhotos; ++i) ASSERT_NE(drawn(*screens.back(), path(p, i), CGSizeMake(90, 120), box(i)), nullptr);
        EXPECT_LE(budget.encodedBytesHeld(), limit);
    }
    EXPECT_LE(budget.mostEncodedBytesHeld(), limit);
    EXPECT_LE(budget.mostBytesHeld(), budget.limit());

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
    EXPECT_LE(budget.mostEncodedBytesHeld(), limit);
}

}  // namespace
