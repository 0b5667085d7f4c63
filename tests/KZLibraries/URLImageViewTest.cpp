#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/KZButton.h"
#include "KZLibraries/KZFileCache.h"
#include "KZLibraries/KZImageCache.h"
#include "KZLibraries/KZImageView.h"
#include "KZLibraries/KZImageViewDelegate.h"
#include "KZLibraries/KZThumbnail.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/BitmapPool.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/CAMediaTimingFunction.h"
#include "platform/uikit/CATransition.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScreen.h"
#include "tests/support/ServiceStandInFixture.h"
#include "tests/support/TestHome.h"

namespace {

class CountingDelegate : public KZImageViewDelegate {
public:
    void imageViewDidLoadSuccessful(KZImageView&) override { ++successes; }
    void imageViewDidLoadFailure(KZImageView&) override { ++failures; }
    int successes = 0;
    int failures = 0;
};

constexpr int kAlive = 0;
constexpr int kDestroyedOnMain = 1;
constexpr int kDestroyedElsewhere = 2;

// Notes on which thread it was destroyed.
class DestructionNotingImageView : public KZImageView {
public:
    void initWithFrameDestruction(CGRect frame, std::shared_ptr<std::atomic<int>> destruction) {
        KZImageView::initWithFrame(frame);
        destruction_ = std::move(destruction);
    }
    ~DestructionNotingImageView() override {
        *destruction_ = NSRunLoop::isMainThread() ? kDestroyedOnMain : kDestroyedElsewhere;
    }

private:
    std::shared_ptr<std::atomic<int>> destruction_;
};

// Waits in real time, without turning the main loop, until the image views' downloads are done: what
// they sent to the main queue is still waiting there.
bool downloadsEndWithoutTheMainLoop() {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (KZImageView::downloadQueue()->operationCount() > 0) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::yield();
    }
    return true;
}

std::shared_ptr<UIImage> imageViewSolid(double r, double g, double b, CGSize size) {
    return KZLibraries::imageWithSolidColor(UIColor::colorWithRed(r, g, b, 1), size, 1);
}

std::string imageViewPngText(const std::shared_ptr<UIImage>& image) {
    NSData png = UIImagePNGRepresentation(image);
    return std::string(png.begin(), png.end());
}

// The thumbnail queue held at width 0 while it lives: what is sent to it waits, so that whatever shows
// meanwhile was made on the main thread.
class HeldThumbnails {
public:
    HeldThumbnails() { KZThumbnail::queue()->setMaxConcurrentOperationCount(0); }
    ~HeldThumbnails() { KZThumbnail::queue()->setMaxConcurrentOperationCount(width_); }
    HeldThumbnails(const HeldThumbnails&) = delete;
    HeldThumbnails& operator=(const HeldThumbnails&) = delete;

private:
    const NSInteger width_ = KZThumbnail::queue()->maxConcurrentOperationCount();
};

// Counts the decoded bitmaps of one picture that are still held, through the bitmap pool: made with
// the pool emptied of bitmaps of the picture's size (a size nothing else draws), it sees how many of
// that size were made since, and how many of them came back to the pool.
class HeldBitmaps {
public:
    explicit HeldBitmaps(std::string png) : png_(std::move(png)) {
        // Takes every idle bitmap of the size until one has to be made afresh, and keeps them all.
        while (true) {
            const size_t before = BitmapPool::buffersAllocated();
            taken_.push_back(decode());
            if (BitmapPool::buffersAllocated() > before) break;
        }
        mark_ = BitmapPool::buffersAllocated();
    }
    // Once only: what it learns puts bitmaps back into the pool.
    size_t count() {
        const size_t made = BitmapPool::buffersAllocated() - mark_;
        size_t cameBack = 0;
        std::vector<std::shared_ptr<UIImage>> probes;
        while (true) {
            const size_t before = BitmapPool::buffersAllocated();
            probes.push_back(decode());
            if (BitmapPool::buffersAllocated() > before) break;
            ++cameBack;
        }
        return made - cameBack;
    }

private:
    std::shared_ptr<UIImage> decode() const { return UIImage::imageWithData(NSData(png_.begin(), png_.end())); }

    std::string png_;
    std::vector<std::shared_ptr<UIImage>> taken_;
    size_t mark_ = 0;
};

class URLImageTest : public ServiceStandInFixture {
protected:
    void TearDown() override {
        // Downloads still on their way back hold views; let them finish before the stand-in goes.
        loop.runUntil([] {
            return KZImageView::downloadQueue()->operationCount() == 0 && KZButton::downloadQueue()->operationCount() == 0 &&
                   KZThumbnail::queue()->operationCount() == 0;
        });
        loop.runUntilIdle();
        ServiceStandInFixture::TearDown();
    }

    static KZImageCache& cache() { return *KZImageCache::sharedImageCache(); }

    // Waits until the cache's queued file writes are done.
    void drainCache() {
        auto ran = std::make_shared<std::atomic<bool>>(false);
        cache().fileCache()->ioQueue()->async([ran] { *ran = true; });
        ASSERT_TRUE(loop.runUntil([&] { return ran->load(); }));
    }

    bool onDisk(const std::string& key) {
        return std::filesystem::exists(cache().fileCache()->diskCachePath() + "/" +
                                       cache().fileCache()->cachedFileNameForKey(key));
    }

    std::shared_ptr<KZImageView> makeView(CGRect frame) {
        auto view = make<KZImageView>(&KZImageView::initWithFrame, frame);
        view->setDelegate(delegate);
        return view;
    }

    // A 100 × 80 red picture served at the path.
    void servePicture(const std::string& path) {
        standIn.on(path, [png = imageViewPngText(picture)](const StandInRequest&) { return StandInReply::bytes(png, "image/png"); });
    }

    TestHome home;
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    std::shared_ptr<CountingDelegate> delegate = std::make_shared<CountingDelegate>();
    std::shared_ptr<UIImage> picture = imageViewSolid(1, 0, 0, CGSizeMake(100, 80));
    std::shared_ptr<UIImage> placeholder = imageViewSolid(0, 1, 0, CGSizeMake(10, 10));
};

TEST_F(URLImageTest, ACachedPictureShowsOnTheNextTurnWithoutTheNetwork) {
    std::string url = standIn.url("/cached.png");
    cache().storeImage(picture, url);
    drainCache();
    auto view = makeView(CGRectMake(0, 0, 50, 50));
    view->setImageWithURL(NSURL::URLWithString(url), placeholder);
    // The placeholder now, with the content mode for it; the picture only once the main queue has run.
    EXPECT_EQ(view->image(), placeholder);
    EXPECT_EQ(view->contentMode(), UIViewContentMode::ScaleAspectFill);
    EXPECT_TRUE(view->clipsToBounds());
    ASSERT_TRUE(loop.runUntil([&] { return delegate->successes == 1; }));
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->size(), CGSizeMake(50, 40));   // fitted to the display size
    EXPECT_EQ(view->contentMode(), UIViewContentMode::ScaleAspectFit);
    EXPECT_EQ(view->imageUrl(), url);
    // Faded in.
    auto fade = std::dynamic_pointer_cast<CATransition>(view->layer()->animationForKey("transition"));
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->type(), "fade");
    EXPECT_DOUBLE_EQ(fade->duration(), 0.2);
    ASSERT_TRUE(fade->timingFunction());
    EXPECT_EQ(fade->timingFunction()->name(), "easeInEaseOut");
    drainCache();
    EXPECT_TRUE(onDisk(url + "_{50, 50}_1"));
    EXPECT_EQ(standIn.requestCount(), 0u);
}

TEST_F(URLImageTest, AStoredThumbnailIsUsedAsItIs) {
    std::string url = standIn.url("/thumb.png");
    cache().storeImage(imageViewSolid(0, 0, 1, CGSizeMake(7, 7)), url + "_{100, 80}_2");
    drainCache();
    auto view = makeView(CGRectZero);
    view->setEndContentMode(UIViewContentMode::ScaleAspectFill);
    view->setImageWithURL(NSURL::URLWithString(url), nullptr, CGSizeMake(100, 80));
    ASSERT_TRUE(loop.runUntil([&] { return delegate->successes == 1; }));
    // The stored thumbnail as it is (7 points at scale 2 read back as 14 pixels), not scaled again.
    EXPECT_EQ(view->image()->pixelWidth(), 14u);
    EXPECT_EQ(view->image()->size(), CGSizeMake(14, 14));
    EXPECT_EQ(standIn.requestCount(), 0u);
}

TEST_F(URLImageTest, ShowingTheSourceImageWritesNoThumbnail) {
    std::string url = standIn.url("/source.png");
    cache().storeImage(picture, url);
    drainCache();
    auto view = makeView(CGRectMake(0, 0, 50, 50));
    view->setShowSourceImage(true);
    view->setAnimationEnabled(false);
    view->setImageWithURL(NSURL::URLWithString(url));
    ASSERT_TRUE(loop.runUntil([&] { return delegate->successes == 1; }));
    // The full picture as stored: 100 × 80 points at scale 2 read back at scale 1.
    EXPECT_EQ(view->image()->size(), CGSizeMake(200, 160));
    EXPECT_FALSE(view->layer()->animationForKey("transition"));
    drainCache();
    EXPECT_FALSE(onDisk(url + "_{50, 50}_1"));
}

TEST_F(URLImageTest, TheSameURLTwiceDownloadsOnce) {
    servePicture("/once.png");
    auto url = NSURL::URLWithString(standIn.url("/once.png"));
    auto view = makeView(CGRectMake(0, 0, 40, 40));
    view->setImageWithURL(url, placeholder);
    view->setImageWithURL(url, imageViewSolid(0, 0, 1, CGSizeMake(10, 10)));
    EXPECT_EQ(view->image(), placeholder);   // the second call changes nothing, not even the placeholder
    ASSERT_TRUE(loop.runUntil([&] { return delegate->successes == 1; }));
    EXPECT_EQ(view->image()->size(), CGSizeMake(40, 32));
    view->setImageWithURL(url, placeholder);
    loop.runUntilIdle();
    EXPECT_EQ(standIn.requestCount(), 1u);
    // The download stored the full picture and its thumbnail.
    drainCache();
    EXPECT_TRUE(cache().imageFromDiskCacheForKey(url->absoluteString()));
    EXPECT_TRUE(onDisk(url->absoluteString() + "_{40, 40}_1"));
}

TEST_F(URLImageTest, ADownloadedPictureShownAgainIsNotDecodedAgain) {
    // A row scrolled away and back: a new view asks for what an earlier one downloaded and showed.
    for (const bool source : {false, true}) {
        SCOPED_TRACE(source ? "shown as it came" : "made into a thumbnail");
        const std::string path = source ? "/source-again.png" : "/thumbnail-again.png";
        servePicture(path);
        const auto url = NSURL::URLWithString(standIn.url(path));
        const int before = delegate->successes;
        auto first = makeView(CGRectMake(0, 0, 40, 40));
        first->setShowSourceImage(source);
        first->setImageWithURL(url, placeholder);
        ASSERT_TRUE(loop.runUntil([&] { return delegate->successes == before + 1; }));
        auto again = makeView(CGRectMake(0, 0, 40, 40));
        again->setShowSourceImage(source);
        again->setImageWithURL(url, placeholder);
        ASSERT_TRUE(loop.runUntil([&] { return delegate->successes == before + 2; }));
        ASSERT_TRUE(first->image() && again->image());
        EXPECT_EQ(again->image()->cairoSurface(), first->image()->cairoSurface());
        EXPECT_EQ(standIn.requestsTo(path).size(), 1u);
    }
}

TEST_F(URLImageTest, AChangedURLCancelsTheFirstDownload) {
    standIn.on("/slow.png", [png = imageViewPngText(imageViewSolid(0, 0, 1, CGSizeMake(20, 20)))](const StandInRequest&) {
        return StandInReply::bytes(png, "image/png").delayedOnClock(5);
    });
    servePicture("/fast.png");
    auto view = makeView(CGRectMake(0, 0, 40, 40));
    view->setImageWithURL(NSURL::URLWithString(standIn.url("/slow.png")), placeholder);
    ASSERT_TRUE(standIn.waitForHeldReplies(1));
    view->setImageWithURL(NSURL::URLWithString(standIn.url("/fast.png")), placeholder);
    ASSERT_TRUE(loop.runUntil([&] { return delegate->successes == 1; }));
    auto shown = view->image();
    EXPECT_EQ(shown->size(), CGSizeMake(40, 32));
    // The first reply arrives after all: its download ends without a word.
    clock->advance(5);
    ASSERT_TRUE(loop.runUntil([] { return KZImageView::downloadQueue()->operationCount() == 0; }));
    loop.runUntilIdle();
    EXPECT_EQ(view->image(), shown);
    EXPECT_EQ(delegate->successes, 1);
    EXPECT_EQ(delegate->failures, 0);
}

// A reused list cell: the first goods picture has arrived and waits on the main queue when the cell is
// asked for the next goods, whose picture fails.
TEST_F(URLImageTest, APictureThatArrivesAfterTheViewWasAskedForAnotherURLIsNotShown) {
    servePicture("/first-goods.png");
    standIn.on("/second-goods.png", [](const StandInRequest&) { return StandInReply::status(404); });
    auto view = makeView(CGRectMake(0, 0, 40, 40));
    view->setImageWithURL(NSURL::URLWithString(standIn.url("/first-goods.png")), placeholder);
    ASSERT_TRUE(downloadsEndWithoutTheMainLoop());
    view->setImageWithURL(NSURL::URLWithString(standIn.url("/second-goods.png")), placeholder);
    ASSERT_TRUE(loop.runUntil([&] { return delegate->failures == 1; }));
    loop.runUntilIdle();
    EXPECT_EQ(view->image(), placeholder);
    EXPECT_EQ(delegate->successes, 0);
    EXPECT_EQ(delegate->failures, 1);

    // The same from the cache: a looked-up picture for the old URL is not shown either.
    const std::string cached = standIn.url("/cached-goods.png");
    cache().storeImage(picture, cached);
    drainCache();
    view->setImageWithURL(NSURL::URLWithString(cached), placeholder);
    view->setImageWithURL(NSURL::URLWithString(standIn.url("/second-goods.png")), placeholder);
    ASSERT_TRUE(loop.runUntil([&] { return delegate->failures == 2; }));
    loop.runUntilIdle();
    EXPECT_EQ(view->image(), placeholder);
    EXPECT_EQ(delegate->successes, 0);
}

// A view released, or taken out of its list and released, while its download runs is destroyed then
// and there, on the main thread: the download does not hold it.
TEST_F(URLImageTest, AViewReleasedDuringItsDownloadIsDestroyedOnTheMainThreadAtOnce) {
    standIn.on("/held.png", [png = imageViewPngText(picture)](const StandInRequest&) {
        return StandInReply::bytes(png, "image/png").delayedOnClock(5);
    });
    for (const bool removedFirst : {false, true}) {
        SCOPED_TRACE(removedFirst ? "removed, then released" : "released");
        auto destruction = std::make_shared<std::atomic<int>>(kAlive);
        auto container = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 100, 100));
        auto view = make<DestructionNotingImageView>(&DestructionNotingImageView::initWithFrameDestruction,
                                                     CGRectMake(0, 0, 40, 40), destruction);
        view->setDelegate(delegate);
        container->addSubview(view);
        view->setImageWithURL(NSURL::URLWithString(standIn.url("/held.png")), placeholder);
        ASSERT_TRUE(standIn.waitForHeldReplies(1));
        if (removedFirst) view->removeFromSuperview();
        else container.reset();
        const std::weak_ptr<KZImageView> watched = view;
        view.reset();
        EXPECT_TRUE(watched.expired());
        clock->advance(5);
        ASSERT_TRUE(loop.runUntil([] { return KZImageView::downloadQueue()->operationCount() == 0; }));
        loop.runUntilIdle();
        EXPECT_EQ(destruction->load(), kDestroyedOnMain);
        EXPECT_EQ(delegate->successes, 0);
    }
}

TEST_F(URLImageTest, AFailedPictureIsAskedForAgainByTheSameURL) {
    auto serving = std::make_shared<std::atomic<bool>>(false);
    standIn.on("/flaky.png", [serving, png = imageViewPngText(picture)](const StandInRequest&) {
        return *serving ? StandInReply::bytes(png, "image/png") : StandInReply::status(404);
    });
    auto url = NSURL::URLWithString(standIn.url("/flaky.png"));
    auto view = makeView(CGRectMake(0, 0, 40, 40));
    view->setImageWithURL(url, placeholder);
    ASSERT_TRUE(loop.runUntil([&] { return delegate->failures == 1; }));
    EXPECT_EQ(view->image(), placeholder);
    EXPECT_EQ(delegate->successes, 0);
    // Not remembered as done: the same URL asks again, and shows once the picture is there.
    view->setImageWithURL(url, placeholder);
    ASSERT_TRUE(loop.runUntil([&] { return delegate->failures == 2; }));
    EXPECT_EQ(standIn.requestCount(), 2u);
    *serving = true;
    view->setImageWithURL(url, placeholder);
    ASSERT_TRUE(loop.runUntil([&] { return delegate->successes == 1; }));
    const auto shown = view->image();
    EXPECT_EQ(shown->size(), CGSizeMake(40, 32));
    // Shown: the same URL again is nothing new.
    view->setImageWithURL(url, placeholder);
    loop.runUntilIdle();
    EXPECT_EQ(view->image(), shown);
    EXPECT_EQ(standIn.requestCount(), 3u);
    view->cancelLoadImage();
    EXPECT_FALSE(view->imageUrl());
}

TEST_F(URLImageTest, BytesThatAreNoPictureFailAndStayOutOfTheCache) {
    standIn.on("/error-page.png", [](const StandInRequest&) {
        return StandInReply::bytes("<html>gateway timeout</html>", "text/html");
    });
    const std::string address = standIn.url("/error-page.png");
    auto view = makeView(CGRectMake(0, 0, 40, 40));
    view->setImageWithURL(NSURL::URLWithString(address), placeholder);
    ASSERT_TRUE(loop.runUntil([&] { return delegate->failures == 1; }));
    loop.runUntilIdle();
    EXPECT_EQ(delegate->successes, 0);
    EXPECT_EQ(view->image(), placeholder);
    drainCache();
    EXPECT_FALSE(onDisk(address));
}

TEST_F(URLImageTest, ARenderedViewShowsTheCachedPictureInItsFrame) {
    std::string url = standIn.url("/render.png");
    cache().storeImage(imageViewSolid(0, 0, 1, CGSizeMake(40, 40)), url);
    drainCache();
    auto container = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 100, 100));
    container->setBackgroundColor(UIColor::whiteColor());
    auto view = makeView(CGRectMake(20, 30, 40, 40));
    container->addSubview(view);
    view->setImageWithURL(NSURL::URLWithString(url), placeholder);
    ASSERT_TRUE(loop.runUntil([&] { return delegate->successes == 1; }));
    std::string path = home.path() + "/render.png";
    ASSERT_TRUE(container->renderToPNG(path));
    auto rendered = UIImage::imageWithContentsOfFile(path);
    ASSERT_TRUE(rendered);
    ASSERT_EQ(rendered->pixelWidth(), 200u);   // at the screen's scale
    NSData pixels = rendered->bgraPixels();
    auto at = [&](size_t x, size_t y) { return &pixels[(y * rendered->pixelWidth() + x) * 4]; };
    struct Probe {
        size_t x, y;
        int b, g, r;
    };
    for (const auto& p : {Probe{42, 62, 255, 0, 0}, Probe{118, 138, 255, 0, 0}, Probe{80, 100, 255, 0, 0},
                          Probe{36, 62, 255, 255, 255}, Probe{80, 56, 255, 255, 255}, Probe{124, 100, 255, 255, 255},
                          Probe{80, 144, 255, 255, 255}}) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_NEAR(at(p.x, p.y)[0], p.b, 4);
        EXPECT_NEAR(at(p.x, p.y)[1], p.g, 4);
        EXPECT_NEAR(at(p.x, p.y)[2], p.r, 4);
    }
}

TEST_F(URLImageTest, RemovingTheViewCancelsItsDownload) {
    standIn.on("/held.png", [png = imageViewPngText(picture)](const StandInRequest&) {
        return StandInReply::bytes(png, "image/png").delayedOnClock(5);
    });
    auto container = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 100, 100));
    auto view = makeView(CGRectMake(0, 0, 40, 40));
    container->addSubview(view);
    view->setImageWithURL(NSURL::URLWithString(standIn.url("/held.png")), placeholder);
    ASSERT_TRUE(standIn.waitForHeldReplies(1));
    view->removeFromSuperview();
    EXPECT_FALSE(view->imageUrl());
    clock->advance(5);
    ASSERT_TRUE(loop.runUntil([] { return KZImageView::downloadQueue()->operationCount() == 0; }));
    loop.runUntilIdle();
    EXPECT_EQ(view->image(), placeholder);
    EXPECT_EQ(delegate->successes, 0);
}

// A cell given its data before its first layout: its picture view or button is asked while 0 × 0, and
// learns its size from its bounds, so only its layout tells it, before or after the picture comes.
TEST_F(URLImageTest, AViewAskedBeforeItHasASizeShowsThePictureAtTheSizeItIsLaidOutTo) {
    for (const bool button : {false, true}) {
        for (const bool pictureFirst : {true, false}) {
            const std::string path = std::string("/unsized-") + (button ? "button" : "view") +
                                     (pictureFirst ? "-picture-first" : "-layout-first") + ".png";
            SCOPED_TRACE(path);
            standIn.on(path, [png = imageViewPngText(picture), pictureFirst](const StandInRequest&) {
                const auto reply = StandInReply::bytes(png, "image/png");
                return pictureFirst ? reply : reply.delayedOnClock(5);
            });
            const std::string url = standIn.url(path);
            std::shared_ptr<UIView> view;
            std::function<std::shared_ptr<UIImage>()> shown;
            if (button) {
                auto urlButton = make<KZButton>(&KZButton::initWithFrame, CGRectZero);
                urlButton->setImageWithURL(NSURL::URLWithString(url), placeholder);
                shown = [urlButton] { return urlButton->imageForState(UIControlStateNormal); };
                view = urlButton;
            } else {
                auto imageView = makeView(CGRectZero);
                imageView->setImageWithURL(NSURL::URLWithString(url), placeholder);
                shown = [imageView] { return imageView->image(); };
                view = imageView;
            }
            if (pictureFirst) {
                ASSERT_TRUE(loop.runUntil([] { return KZButton::downloadQueue()->operationCount() == 0 &&
                                                      KZImageView::downloadQueue()->operationCount() == 0; }));
                loop.runUntilIdle();
                if (!button) {
                    EXPECT_EQ(shown(), placeholder);
                }
            } else {
                ASSERT_TRUE(standIn.waitForHeldReplies(1));
            }
            view->setBounds(CGRectMake(0, 0, 50, 50));
            view->layoutIfNeeded();
            if (!pictureFirst) clock->advance(5);
            ASSERT_TRUE(loop.runUntil([&] {
                const auto image = shown();
                return image && image->size() == CGSizeMake(50, 40);
            }));
            drainCache();
            EXPECT_TRUE(onDisk(url + "_{50, 50}_1"));
            EXPECT_EQ(standIn.requestsTo(path).size(), 1u);
        }
    }
}

// A picture at hand made into the thumbnail of its view's size is scaled and encoded on the thumbnail
// queue, never on the main thread, however the view learnt its size: with the queue held, the main
// thread run to the end of its work has shown nothing and made no thumbnail.
TEST_F(URLImageTest, ThumbnailsAreMadeOnTheQueueHoweverTheViewLearntItsSize) {
    enum class Way { pictureBeforeLayout, layoutBeforePicture, sizedWithThePictureCached };
    for (const Way way : {Way::pictureBeforeLayout, Way::layoutBeforePicture, Way::sizedWithThePictureCached}) {
        const std::string path = "/main-thread-" + std::to_string(static_cast<int>(way)) + ".png";
        SCOPED_TRACE(path);
        const std::string url = standIn.url(path);
        const std::string thumbnailKey = url + "_{50, 50}_1";
        std::shared_ptr<KZImageView> view;
        std::optional<HeldThumbnails> held;
        if (way == Way::sizedWithThePictureCached) {
            cache().storeImage(picture, url);
            drainCache();
            held.emplace();
            view = makeView(CGRectMake(0, 0, 50, 50));
            view->setImageWithURL(NSURL::URLWithString(url), placeholder);
        } else {
            const bool pictureFirst = way == Way::pictureBeforeLayout;
            standIn.on(path, [png = imageViewPngText(picture), pictureFirst](const StandInRequest&) {
                const auto reply = StandInReply::bytes(png, "image/png");
                return pictureFirst ? reply : reply.delayedOnClock(5);
            });
            view = makeView(CGRectZero);
            view->setImageWithURL(NSURL::URLWithString(url), placeholder);
            if (pictureFirst) {
                ASSERT_TRUE(downloadsEndWithoutTheMainLoop());
                loop.runUntilIdle();
                held.emplace();
            } else {
                ASSERT_TRUE(standIn.waitForHeldReplies(1));
                held.emplace();
            }
            view->setBounds(CGRectMake(0, 0, 50, 50));
            view->layoutIfNeeded();
            if (!pictureFirst) {
                clock->advance(5);
                ASSERT_TRUE(downloadsEndWithoutTheMainLoop());
            }
        }
        loop.runUntilIdle();
        EXPECT_EQ(view->image(), placeholder);
        EXPECT_FALSE(cache().diskImageExistsForKey(thumbnailKey)) << "a thumbnail made on the main thread";

        held.reset();
        ASSERT_TRUE(loop.runUntil([&] { return view->image() && view->image()->size() == CGSizeMake(50, 40); }));
        EXPECT_TRUE(cache().diskImageExistsForKey(thumbnailKey));
        EXPECT_EQ(standIn.requestsTo(path).size(), way == Way::sizedWithThePictureCached ? 0u : 1u);
    }
}

// A view that waits for its size holds no decoded picture (a large one costs megabytes, and a view may
// never be laid out), whether its picture was downloaded or found in the cache; laid out, it shows it.
TEST_F(URLImageTest, AViewWaitingForItsSizeHoldsNoDecodedPicture) {
    for (const bool cached : {false, true}) {
        const std::string path = cached ? "/unsized-cached.png" : "/unsized-downloaded.png";
        SCOPED_TRACE(path);
        const std::string url = standIn.url(path);
        // Of a size of its own, so that its bitmaps are told apart from any other.
        const std::string png = imageViewPngText(imageViewSolid(0, 0, 1, CGSizeMake(601, 487)));
        if (cached) {
            cache().storeImageData(NSData(png.begin(), png.end()), url, true);
            drainCache();
        } else {
            standIn.on(path, [png](const StandInRequest&) { return StandInReply::bytes(png, "image/png"); });
        }
        HeldBitmaps bitmaps(png);
        auto view = makeView(CGRectZero);
        view->setImageWithURL(NSURL::URLWithString(url), placeholder);
        ASSERT_TRUE(loop.runUntil([] { return KZImageView::downloadQueue()->operationCount() == 0; }));
        loop.runUntilIdle();
        EXPECT_EQ(view->image(), placeholder);
        EXPECT_EQ(bitmaps.count(), 0u);

        view->setBounds(CGRectMake(0, 0, 60, 60));
        view->layoutIfNeeded();
        ASSERT_TRUE(loop.runUntil([&] { return view->image() && view->image()->size().width == 60; }));
        EXPECT_EQ(standIn.requestsTo(path).size(), cached ? 0u : 1u);
    }
}

// A shop strip asked before its pictures were laid out, then six slow downloads asked just after it,
// their answers held: every slot of the download queue taken by them, three more waiting. Each picture
// of the strip, its bytes come (or found in the cache) and its view laid out, is made into its
// thumbnail on the thumbnail queue, where what waits holds no decoded picture, and shows without any
// slow download coming.
TEST_F(URLImageTest, APictureAtHandDoesNotWaitForLaterDownloads) {
    enum class Way { laidOutBeforeItCame, laidOutAfterItCame, laidOutWithItCached };
    // Of a size of its own, so that its bitmaps are told apart from any other.
    const std::string png = imageViewPngText(imageViewSolid(0, 0, 1, CGSizeMake(520, 390)));
    for (const Way way : {Way::laidOutBeforeItCame, Way::laidOutAfterItCame, Way::laidOutWithItCached}) {
        const std::string row = std::to_string(static_cast<int>(way));
        SCOPED_TRACE("way " + row);
        std::vector<std::string> stripUrls;
        for (int i = 0; i < 10; ++i) {
            const std::string path = "/strip-" + row + "-" + std::to_string(i) + ".png";
            stripUrls.push_back(standIn.url(path));
            if (way == Way::laidOutWithItCached) {
                cache().storeImageData(NSData(png.begin(), png.end()), stripUrls.back(), true);
            } else {
                standIn.on(path, [png](const StandInRequest&) { return StandInReply::bytes(png, "image/png"); });
            }
        }
        drainCache();
        const int before = delegate->successes;
        HeldBitmaps bitmaps(png);
        std::optional<HeldThumbnails> held(std::in_place);

        std::vector<std::shared_ptr<KZImageView>> strip;
        for (const std::string& url : stripUrls) {
            strip.push_back(makeView(CGRectZero));
            strip.back()->setImageWithURL(NSURL::URLWithString(url), placeholder);
        }
        const auto layOut = [&strip] {
            for (const auto& view : strip) {
                view->setBounds(CGRectMake(0, 0, 60, 60));
                view->layoutIfNeeded();
            }
        };
        if (way == Way::laidOutBeforeItCame) layOut();
        std::vector<std::shared_ptr<KZImageView>> later;
        for (int i = 0; i < 6; ++i) {
            const std::string path = "/later-" + row + "-" + std::to_string(i) + ".png";
            standIn.on(path, [png = imageViewPngText(picture)](const StandInRequest&) {
                return StandInReply::bytes(png, "image/png").delayedOnClock(5);
            });
            later.push_back(makeView(CGRectMake(0, 0, 40, 40)));
            later.back()->setImageWithURL(NSURL::URLWithString(standIn.url(path)), placeholder);
        }
        // The queue starts its operations in the order they came: with three slow ones held, the
        // strip's downloads are over.
        ASSERT_TRUE(standIn.waitForHeldReplies(3));
        loop.runUntilIdle();
        if (way != Way::laidOutBeforeItCame) layOut();
        loop.runUntilIdle();
        EXPECT_EQ(KZThumbnail::queue()->operationCount(), 10u);
        EXPECT_EQ(bitmaps.count(), 0u) << "decoded pictures wait in a queue";
        for (const auto& view : strip) EXPECT_EQ(view->image(), placeholder);

        held.reset();
        ASSERT_TRUE(loop.runUntil([&] { return delegate->successes == before + 10; }));
        for (const auto& view : strip) {
            ASSERT_TRUE(view->image());
            EXPECT_EQ(view->image()->size(), CGSizeMake(60, 45));
        }
        EXPECT_EQ(standIn.heldReplies(), 3u);
        for (const auto& view : later) EXPECT_EQ(view->image(), placeholder);

        // The slow answers come, three at a time.
        clock->advance(5);
        ASSERT_TRUE(loop.runUntil([&] { return delegate->successes == before + 13; }));
        ASSERT_TRUE(standIn.waitForHeldReplies(3));
        clock->advance(5);
        ASSERT_TRUE(loop.runUntil([&] { return delegate->successes == before + 16; }));
    }
}

TEST_F(URLImageTest, ThumbnailsDifferByContentMode) {
    std::string url = standIn.url("/modes.png");
    cache().storeImage(picture, url);
    drainCache();
    struct Case {
        UIViewContentMode mode;
        CGSize shown;
    };
    for (const auto& c : {Case{UIViewContentMode::ScaleAspectFit, CGSizeMake(50, 40)},
                          Case{UIViewContentMode::ScaleAspectFill, CGSizeMake(75, 60)}}) {
        auto view = makeView(CGRectZero);
        view->setEndContentMode(c.mode);
        view->setImageWithURL(NSURL::URLWithString(url), nullptr, CGSizeMake(50, 60));
        int before = delegate->successes;
        ASSERT_TRUE(loop.runUntil([&] { return delegate->successes == before + 1; }));
        EXPECT_EQ(view->image()->size(), c.shown);
    }
    drainCache();
    EXPECT_TRUE(onDisk(url + "_{50, 60}_1"));
    EXPECT_TRUE(onDisk(url + "_{50, 60}_2"));
}

TEST_F(URLImageTest, AButtonFollowsItsOwnSize) {
    std::string url = standIn.url("/button.png");
    cache().storeImage(imageViewSolid(1, 0, 0, CGSizeMake(100, 100)), url);
    drainCache();
    auto button = make<KZButton>(&KZButton::initWithFrame, CGRectMake(0, 0, 40, 40));
    button->setImageWithURL(NSURL::URLWithString(url), imageViewSolid(0, 1, 0, CGSizeMake(20, 10)));
    // The placeholder, filled out to the button's size (aspect fill by default).
    ASSERT_TRUE(button->imageForState(UIControlStateNormal));
    EXPECT_EQ(button->imageForState(UIControlStateNormal)->size(), CGSizeMake(80, 40));
    ASSERT_TRUE(loop.runUntil([&] {
        auto image = button->imageForState(UIControlStateNormal);
        return image && image->size() == CGSizeMake(40, 40);
    }));
    EXPECT_EQ(button->imageView()->contentMode(), UIViewContentMode::ScaleAspectFit);
    button->setFrame(CGRectMake(0, 0, 80, 80));
    ASSERT_TRUE(loop.runUntil([&] {
        auto image = button->imageForState(UIControlStateNormal);
        return image && image->size() == CGSizeMake(80, 80);
    }));
    drainCache();
    EXPECT_TRUE(onDisk(url + "_{40, 40}_1"));
    EXPECT_TRUE(onDisk(url + "_{80, 80}_1"));
    EXPECT_EQ(standIn.requestCount(), 0u);
}

TEST_F(URLImageTest, AButtonDownloadsOnItsOwnQueue) {
    servePicture("/button-download.png");
    auto url = NSURL::URLWithString(standIn.url("/button-download.png"));
    auto button = make<KZButton>(&KZButton::initWithFrame, CGRectMake(0, 0, 50, 50));
    button->setImageWithURL(url);
    button->setImageWithURL(url);
    ASSERT_TRUE(loop.runUntil([&] { return button->imageForState(UIControlStateNormal) != nullptr; }));
    EXPECT_EQ(button->imageForState(UIControlStateNormal)->size(), CGSizeMake(50, 40));
    EXPECT_EQ(KZButton::downloadQueue()->maxConcurrentOperationCount(), 3);
    EXPECT_EQ(KZImageView::downloadQueue()->maxConcurrentOperationCount(), 3);
    EXPECT_NE(KZButton::downloadQueue(), KZImageView::downloadQueue());
    EXPECT_EQ(standIn.requestCount(), 1u);
}

}  // namespace
