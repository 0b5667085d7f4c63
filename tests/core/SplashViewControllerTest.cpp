/*
 * Runs the splash screen on a manual clock and watches it hand over to the application, which it
 * does by asking the delegate for step 2. A launch shows the controller, setAdvertInfo() plays the
 * arriving start configuration, and pumping the clock brings out either the advert or the end. The
 * picture cache and the record in the user defaults carry over between the launches of a test, so
 * tests fill the one and read the other. The server's time is set on the delegate and is separate
 * from the clock that runs the countdown.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/NSDate+KZLibraries.h"
#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/KZImageCache.h"
#include "KZLibraries/KZImageView.h"
#include "KZLibraries/KZThumbnail.h"
#include "app/AppDelegate.h"
#include "app/SplashViewController_iPhone.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Make.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/CATransition.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIWindow.h"
#include "tests/core/SavedScreen.h"
#include "tests/support/ServiceStandInFixture.h"
#include "tests/support/ui/UIDriver.h"

namespace {

// The application delegate as the splash sees it: the start-up steps it is asked to run.
class SplashStartupDelegate : public AppDelegate {
public:
    // Notes the step and then lets the real delegate carry it out, so the tests see the order and
    // number of steps while the application's own handling still runs.
    void setPageTransitionIndex(NSInteger index) override {
        steps.push_back(index);
        AppDelegate::setPageTransitionIndex(index);
    }
    std::vector<NSInteger> steps;
};

constexpr double kFirstDay = 1462327200;   // 2016-05-04 02:00 UTC: the server's clock
constexpr double kDay = 86400;

class SplashTest : public ServiceStandInFixture {
protected:
    // The delegate carries the window and the server's time, so both are set before a launch. The
    // second address answers with a page of text under a picture's name, to play a download that
    // is no picture.
    void SetUp() override {
        ServiceStandInFixture::SetUp();
        UIApplication::sharedApplication()->setDelegate(delegate);
        delegate->setWindow(driver.window());
        delegate->setTimeInterval(kFirstDay);
        standIn.on("/ad/start.png", [](const StandInRequest&) {
            const NSData png = UIImagePNGRepresentation(
                KZLibraries::imageWithSolidColor(UIColor::colorWithRed(0, 0.4, 0.8, 1), CGSizeMake(32, 48), 1));
            return StandInReply::bytes(std::string(png.begin(), png.end()), "image/png");
        });
        standIn.on("/ad/broken.png", [](const StandInRequest&) { return StandInReply::text("<html>gone</html>"); });
    }

    std::string pictureAddress(const std::string& path = "/ad/start.png") const { return standIn.url(path); }
    // The advert's picture as a launch before this one left it in the cache.
    void cachePicture(const std::string& address) {
        KZImageCache::sharedImageCache()->storeImageData(
            UIImagePNGRepresentation(
                KZLibraries::imageWithSolidColor(UIColor::colorWithRed(0, 0.4, 0.8, 1), CGSizeMake(320, 568), 1)),
            address, true);
        // Waits its turn on the file cache's queue, so the write asked for above is done before a
        // launch looks for the picture.
        KZImageCache::sharedImageCache()->fileCache()->ioQueue()->sync([] {});
    }
    // Here day_show_times is how often a day the advert may show. In the record that kept() reads,
    // the same key counts the shows so far on the last day.
    Value advert(const std::string& version, int timesADay, const std::string& link = "") const {
        return Value::dictionary({{"img", Value(pictureAddress())},
                                  {"version", Value(version)},
                                  {"day_show_times", Value(timesADay)},
                                  {"link", Value(link)}});
    }
    std::shared_ptr<SplashViewController_iPhone> launch() {
        delegate->steps.clear();
        auto splash = make<SplashViewController_iPhone>();
        driver.showController(splash);
        return splash;
    }
    // A launch whose start configuration names the advert: whether the advert shows.
    bool launchShows(const Value& record) {
        // Half a second after the configuration the splash has either put up the advert or ended.
        // The further 3.5 seconds outlast an advert's three, so in both cases step 2 must have
        // been taken exactly once by then.
        const auto splash = launch();
        splash->setAdvertInfo(record);
        driver.pump(0.5);
        const bool shown = !splash->skipButton()->isHidden();
        driver.pump(3.5);
        EXPECT_EQ(delegate->steps, std::vector<NSInteger>{2}) << "every launch ends in step 2 once";
        return shown;
    }
    static Value kept() { return NSUserDefaults::standardUserDefaults()->objectForKey("system_advert_info"); }
    static std::string dayOf(double serverClock) {
        return KZLibraries::dateStringWithFormat(NSDate::dateWithTimeIntervalSince1970(serverClock), "yyyy-MM-dd")
            .value_or("");
    }

    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    UIDriver driver;
    std::shared_ptr<SplashStartupDelegate> delegate = make<SplashStartupDelegate>();
};

TEST_F(SplashTest, WithoutAStartConfigurationItEndsAfterFiveSecondsWithAFade) {
    const auto splash = launch();
    EXPECT_EQ(splash->imageView()->image(), UIImage::imageNamed("LaunchImage-700-568h")) << "the launch image first";
    EXPECT_TRUE(splash->skipButton()->isHidden());
    // The two pumps close in on the limit: nothing at 4.99 seconds, step 2 at 5.00. The ten
    // seconds afterwards show that no timer is left to take the step again.
    driver.pump(4.99);
    EXPECT_TRUE(delegate->steps.empty());
    driver.pump(0.01);
    EXPECT_EQ(delegate->steps, std::vector<NSInteger>{2});
    const auto fade = std::dynamic_pointer_cast<CATransition>(driver.window()->layer()->animationForKey("transition"));
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->type(), kCATransitionFade);
    EXPECT_DOUBLE_EQ(fade->duration(), 0.2);
    driver.pump(10);
    EXPECT_EQ(delegate->steps, std::vector<NSInteger>{2});
}

TEST_F(SplashTest, TheLaunchImageIsTheOneOfTheWindowsSizeInPortrait) {
    EXPECT_EQ(SplashViewController_iPhone::launchImage(), UIImage::imageNamed("LaunchImage-700-568h"));
    // launchImage() goes by the delegate's window, so swapping the window changes the answer. A
    // window of 414 × 736 gives null rather than the image of a near size.
    delegate->setWindow(make<UIWindow>(&UIWindow::initWithFrame, CGRectMake(0, 0, 375, 667)));
    EXPECT_EQ(SplashViewController_iPhone::launchImage(), UIImage::imageNamed("LaunchImage-800-667h"));
    delegate->setWindow(make<UIWindow>(&UIWindow::initWithFrame, CGRectMake(0, 0, 414, 736)));
    EXPECT_EQ(SplashViewController_iPhone::launchImage(), nullptr);
}

TEST_F(SplashTest, AnAdvertNamedForTheFirstTimeIsOnlyFetchedForTheNextLaunch) {
    const auto splash = launch();
    driver.pump(1);
    // The configuration arrives one second in and the end comes at 1.5 seconds, not at the
    // five-second limit. The picture is not cached yet, so it is fetched for later and the record
    // stays empty.
    splash->setAdvertInfo(advert("v1", 3));
    driver.pump(0.49);
    EXPECT_TRUE(delegate->steps.empty());
    driver.pump(0.01);
    EXPECT_EQ(delegate->steps, std::vector<NSInteger>{2}) << "half a second after the configuration";
    EXPECT_TRUE(splash->skipButton()->isHidden());
    EXPECT_TRUE(kept().isNil()) << "nothing counts as shown";

    auto& cache = *KZImageCache::sharedImageCache();
    ASSERT_TRUE(driver.runUntil([&] {
        cache.fileCache()->ioQueue()->sync([] {});
        return cache.imageFromDiskCacheForKey(pictureAddress()) != nullptr;
    })) << "the picture is kept under its address";

    // Bytes that are no picture are not kept, or a later launch would take them for one.
    const auto next = launch();
    const std::string broken = pictureAddress("/ad/broken.png");
    next->setAdvertInfo(Value::dictionary({{"img", Value(broken)}, {"version", Value("v2")}, {"day_show_times", Value(1)}}));
    driver.pump(0.5);
    // The second request is the broken one, the first having fetched the good picture. The waits
    // for the request, the main loop and the file queue come before the check, as looking for an
    // absent file too early would pass for the wrong reason.
    ASSERT_TRUE(standIn.waitForRequests(2));
    driver.runUntilQuiet();
    cache.fileCache()->ioQueue()->sync([] {});
    EXPECT_EQ(cache.fileCache()->fileFromDiskCacheForKey(broken), std::nullopt);
}

TEST_F(SplashTest, ACachedAdvertShowsThreeSecondsUnderACountingSkipButton) {
    cachePicture(pictureAddress());
    const auto splash = launch();
    driver.pump(2);
    // The configuration comes at 2 seconds and the advert at 2.5. The checks below run to 5.49
    // seconds, past the five-second limit, and the end comes at 5.5, three seconds after the
    // advert appeared.
    splash->setAdvertInfo(advert("v1", 1, "http://m.example.com/event"));
    driver.pump(0.5);
    const auto& skip = splash->skipButton();
    ASSERT_FALSE(skip->isHidden());
    EXPECT_EQ(skip->frame(), CGRectMake(234, 28, 70, 24));
    EXPECT_EQ(skip->titleForState(UIControlStateNormal), " 3 Skip");
    EXPECT_EQ(splash->imageView()->imageUrl(), pictureAddress());
    // The record is written once the advert appears, with the day taken from the server's time and
    // a count of 1.
    EXPECT_EQ(kept(), Value::dictionary({{"version", Value("v1")},
                                          {"img", Value(pictureAddress())},
                                          {"link", Value("http://m.example.com/event")},
                                          {"last_show_date", Value(dayOf(kFirstDay))},
                                          {"day_show_times", Value(1)}}));

    driver.pump(1);
    EXPECT_EQ(skip->titleForState(UIControlStateNormal), " 2 Skip");
    driver.pump(1);
    EXPECT_EQ(skip->titleForState(UIControlStateNormal), " 1 Skip");
    driver.pump(0.99);
    EXPECT_TRUE(delegate->steps.empty()) << "the five-second limit went with the configuration's arrival";
    driver.pump(0.01);
    EXPECT_EQ(delegate->steps, std::vector<NSInteger>{2});
}

TEST_F(SplashTest, AnAdvertShowsAsOftenADayAsItAllowsUntilANewVersion) {
    cachePicture(pictureAddress());
    // Each call is a launch of its own, decided by what the launches before it left in the record.
    // A new day or a new version starts the count at 1 again; with two shows allowed, the third
    // launch on the same day is refused.
    EXPECT_TRUE(launchShows(advert("v1", 1)));
    EXPECT_FALSE(launchShows(advert("v1", 1))) << "once a day";
    delegate->setTimeInterval(kFirstDay + kDay);
    EXPECT_TRUE(launchShows(advert("v1", 1))) << "a new server day";
    EXPECT_EQ(kept()["day_show_times"].integerValue(), 1);
    EXPECT_EQ(kept()["last_show_date"].stringValue(), dayOf(kFirstDay + kDay));
    EXPECT_TRUE(launchShows(advert("v2", 1))) << "a new version the same day";
    EXPECT_FALSE(launchShows(advert("v2", 1)));

    EXPECT_TRUE(launchShows(advert("v3", 2)));
    EXPECT_TRUE(launchShows(advert("v3", 2)));
    EXPECT_EQ(kept()["day_show_times"].integerValue(), 2);
    EXPECT_FALSE(launchShows(advert("v3", 2)));

    for (const Value& incomplete : {advert("", 2), advert("v4", 0)})
        EXPECT_FALSE(launchShows(incomplete)) << incomplete.description();
}

TEST_F(SplashTest, TheSameRecordAgainEndsTheSplashWithoutShowing) {
    cachePicture(pictureAddress());
    const auto splash = launch();
    splash->setAdvertInfo(advert("v1", 3));
    driver.pump(0.3);
    // The repeat restarts the half-second wait: the first configuration alone would have acted at
    // 0.5 seconds, yet nothing happens by 0.79 and the end comes at 0.8. Since the advert never
    // appeared, no show is counted.
    splash->setAdvertInfo(advert("v1", 3));
    driver.pump(0.49);
    EXPECT_TRUE(delegate->steps.empty());
    driver.pump(0.01);
    EXPECT_EQ(delegate->steps, std::vector<NSInteger>{2});
    EXPECT_TRUE(splash->skipButton()->isHidden());
    EXPECT_TRUE(kept().isNil());
}

TEST_F(SplashTest, ATapNearTheSkipButtonEndsTheSplashEvenBeforeAnAdvert) {
    launch();
    // The button spans x 234 to 304 and y 28 to 52. Ten points more on each side reach 314 and 62,
    // so (312, 60) is just inside.
    EXPECT_TRUE(driver.tapAt(CGPointMake(312, 60)));   // 10 points around the hidden button still count
    EXPECT_EQ(delegate->steps, std::vector<NSInteger>{2});
}

TEST_F(SplashTest, ATapElsewhereOpensTheAdvertsLinkAfterTheSplash) {
    cachePicture(pictureAddress());
    const auto splash = launch();
    splash->setAdvertInfo(advert("v1", 1, "http://m.example.com/downloadPage/view/download.html?type=goods&goods_id=12"));
    driver.pump(0.5);
    EXPECT_TRUE(driver.tapAt(CGPointMake(160, 300)));
    EXPECT_EQ(delegate->steps, std::vector<NSInteger>{2});
    EXPECT_EQ(delegate->pageTransitionInfo()["type"].stringValue(), "goods");
    EXPECT_EQ(delegate->pageTransitionInfo()["goods_id"].stringValue(), "12");
}

TEST_F(SplashTest, OnlyTheFirstTapCountsAndALinklessAdvertRunsItsCourse) {
    cachePicture(pictureAddress());
    const auto splash = launch();
    // This tap falls outside the skip area while no advert is up, so it ends nothing, but it uses
    // up the one tap the picture takes. The later tap at (270, 40) is on the button and is
    // ignored, and the advert runs its three seconds.
    EXPECT_TRUE(driver.tapAt(CGPointMake(160, 300))) << "a tap on the launch image, away from the button";
    EXPECT_TRUE(delegate->steps.empty());
    splash->setAdvertInfo(advert("v1", 1, "http://m.example.com/plain-page"));
    driver.pump(0.5);
    ASSERT_FALSE(splash->skipButton()->isHidden());
    driver.tapAt(CGPointMake(270, 40));
    EXPECT_TRUE(delegate->steps.empty()) << "the picture takes no more taps, the skip area neither";
    EXPECT_TRUE(delegate->pageTransitionInfo().isNil()) << "no special link";
    driver.pump(3);
    EXPECT_EQ(delegate->steps, std::vector<NSInteger>{2});
}

TEST_F(SplashTest, TheAdvertAsShown) {
    const auto splash = launch();
    SavedScreen waiting(driver.savePNG("splash-launch-image"));
    ASSERT_TRUE(waiting.loaded());
    EXPECT_GT(waiting.count(CGRectMake(124, 180, 72, 72), [](const Pixel& p) { return p.red > 200 && p.green < 80; }), 1500)
        << "the red mark a third down the launch image";

    cachePicture(pictureAddress());
    splash->setAdvertInfo(advert("v1", 1));
    driver.pump(0.5);
    // The kept picture is made to the view's size on the thumbnail queue, then shown.
    ASSERT_TRUE(driver.runUntil([] {
        return KZImageView::downloadQueue()->operationCount() == 0 && KZThumbnail::queue()->operationCount() == 0;
    }));
    // Empty queues mean the picture is made, but handing it to the view may still be waiting on
    // the main loop.
    driver.runUntilIdle();
    driver.pump(0.4);   // the picture fades in
    SavedScreen advertising(driver.savePNG("splash-advert"));
    ASSERT_TRUE(advertising.loaded());
    // The picture's colour (0, 0.4, 0.8) is (0, 102, 204) in bytes, which these ranges take in
    // with some room.
    auto isAdvert = [](const Pixel& p) { return p.red < 20 && p.green > 90 && p.green < 115 && p.blue > 190; };
    EXPECT_TRUE(isAdvert(advertising.at(160, 300)));
    EXPECT_TRUE(isAdvert(advertising.at(5, 560)));
    const CGRect skip = SavedScreen::frameOf(splash->skipButton());
    EXPECT_EQ(skip, CGRectMake(234, 28, 70, 24));
    // The half-black button darkens the advert under it; the white text and arrow sit on it.
    EXPECT_TRUE(isAdvert(advertising.at(CGRectGetMinX(skip) - 3, CGRectGetMidY(skip))));
    const Pixel inside = advertising.at(CGRectGetMinX(skip) + 8, CGRectGetMinY(skip) + 4);
    // Half black over a blue of 204 leaves about 102, under the limit, while the bare advert would
    // fail.
    EXPECT_LT(inside.blue, 120);
    auto white = [](const Pixel& p) { return p.red > 200 && p.green > 200 && p.blue > 200; };
    const CGRect text = CGRectMake(CGRectGetMinX(skip), CGRectGetMinY(skip), 45, 24);
    const CGRect arrow = CGRectMake(CGRectGetMinX(skip) + 55, CGRectGetMinY(skip), 15, 24);
    EXPECT_GT(advertising.count(text, white), 60) << "the countdown text in the left part";
    EXPECT_GT(advertising.count(arrow, white), 15) << "the arrow after it";
    EXPECT_EQ(advertising.count(CGRectMake(CGRectGetMinX(skip) + 45, CGRectGetMinY(skip), 10, 24), white), 0)
        << "a gap between them";
}

}  // namespace
