// The test environment's reset, in the one suite that has every layer: each piece of process-wide state
// is left the way a careless test would leave it, and must be back where a fresh process has it.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/KZProgressHUD.h"
#include "KZLibraries/KZRefreshViewClass.h"
#include "KZLibraries/KZRequestEngine.h"
#include "KZLibraries/KZTipsHUD.h"
#include "app/AppDelegate.h"
#include "platform/clients/AnalyticsClient.h"
#include "platform/clients/LocalAnalytics.h"
#include "platform/clients/ReturnToApplication.h"
#include "platform/device/ALAssetsLibrary.h"
#include "platform/device/AVCaptureDevice.h"
#include "platform/device/CLLocationManager.h"
#include "platform/device/CaptiveNetwork.h"
#include "platform/device/Reachability.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimeZone.h"
#include "platform/foundation/NSURLCache.h"
#include "platform/foundation/NSURLConnection.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewAnimationContext.h"
#include "platform/uikit/UIWindow.h"
#include "service/BaseModel.h"
#include "tests/support/environment/TestEnvironment.h"

namespace {

// Each value set here differs from the one a fresh process has, so a piece the reset passes over
// shows up in the checks. The blocks and the observer capture locals by reference, so one that
// outlived the test would write to variables that no longer exist.
TEST(TestEnvironmentTest, TheFoundationComesBack) {
    // The shipped values are read before anything is changed, so the checks hold wherever the
    // resources lie and whatever the agent string says.
    const auto shippedResources = NSBundle::mainBundle()->resourcePath();
    const auto shippedAgent = NSURLConnection::defaultUserAgent();

    // Installed before the delayed block is queued, and held to the end of the test so that its
    // address can't be reused by the clock that replaces it.
    const auto clock = ManualClock::installNew(1000);
    bool ran = false;
    NSRunLoop::mainRunLoop().enqueue([&] { ran = true; });
    NSRunLoop::mainRunLoop().performAfterDelay(nullptr, 1, [&] { ran = true; });
    int heard = 0;
    NSNotificationCenter::defaultCenter().addObserverForName("TestEnvironmentTest", nullptr,
                                                             [&](const NSNotification&) { ++heard; });
    Settings::shared().set("service_base_url", Value("http://127.0.0.1:1"));
    NSBundle::setMainResourcePath("/nowhere");
    NSTimeZone::setDefaultTimeZone(NSTimeZone::timeZoneForSecondsFromGMT(5 * 3600));
    const auto installedCache = std::make_shared<NSURLCache>(0, 0, "/nowhere");
    NSURLCache::setSharedURLCache(installedCache);
    NSURLConnection::setDefaultUserAgent("careless/1");

    TestEnvironment::resetProcessState();

    EXPECT_NE(Clock::current().get(), clock.get());
    // An advance of 5 is past the block's delay of 1. Both blocks set the same flag, so one check
    // covers the queued block and the delayed one.
    clock->advance(5);
    NSRunLoop::mainRunLoop().runUntilIdle();
    EXPECT_FALSE(ran);
    // Posts the very name the observer was registered for, with no poster, so a count of zero
    // means that the registration is gone.
    NSNotificationCenter::defaultCenter().postNotificationName("TestEnvironmentTest");
    EXPECT_EQ(heard, 0);
    EXPECT_NE(Settings::shared().string("service_base_url"), "http://127.0.0.1:1");
    EXPECT_EQ(NSBundle::mainBundle()->resourcePath(), shippedResources);
    // The machine's own zone isn't known to the test, so the default is compared by name with the
    // system's zone.
    EXPECT_EQ(NSTimeZone::defaultTimeZone().name(), NSTimeZone::systemTimeZone().name());
    EXPECT_NE(NSURLCache::sharedURLCache().get(), installedCache.get());
    EXPECT_EQ(NSURLConnection::defaultUserAgent(), shippedAgent);
}

// Leaves the application in the middle of things: a key window, touches ignored, an animation
// block that was begun and not committed, and a sheet on screen.
TEST(TestEnvironmentTest, TheApplicationAndItsViewsComeBack) {
    const auto shippedImages = UIImage::resourcesDirectory();
    // The same reference is used after the reset, so the application object has to be emptied in
    // place and not replaced.
    auto& app = *UIApplication::sharedApplication();
    app.setDelegate(std::make_shared<AppDelegate>());
    auto window = std::make_shared<UIWindow>();
    window->makeKeyAndVisible();
    app.beginIgnoringInteractionEvents();
    UIView::setAnimationsEnabled(false);
    UIView::beginAnimations("left open");
    auto sheet = make<UIActionSheet>(&UIActionSheet::initWithTitle, "", std::weak_ptr<UIActionSheetDelegate>(), "Cancel",
                                     std::nullopt, std::vector<std::string>{});
    // The test keeps its own pointer to the sheet, so visibility can still be asked once the
    // window has been let go.
    sheet->showInView(window);
    UIScreen::mainScreen()->setScale(3);
    UIDevice::currentDevice()->setSystemVersion("7.1");
    UINavigationBar::appearance().setBarTintColor(UIColor::redColor());
    UIImage::setResourcesDirectory("/nowhere");

    TestEnvironment::resetProcessState();

    EXPECT_EQ(app.delegate(), nullptr);
    EXPECT_TRUE(app.windows().empty());
    EXPECT_EQ(app.keyWindow(), nullptr);
    EXPECT_FALSE(app.isIgnoringInteractionEvents());
    EXPECT_TRUE(UIView::areAnimationsEnabled());
    EXPECT_EQ(UIViewAnimationContext::current(), nullptr);
    EXPECT_FALSE(sheet->isVisible());
    // A fresh test starts at scale 2 on system 9.3. Tests that depend on another scale or version
    // have to set it themselves.
    EXPECT_EQ(UIScreen::mainScreen()->scale(), 2);
    EXPECT_EQ(UIDevice::currentDevice()->systemVersion(), "9.3");
    EXPECT_EQ(UINavigationBar::appearance().barTintColor(), nullptr);
    EXPECT_EQ(UIImage::resourcesDirectory(), shippedImages);
}

// The statuses set here all differ from the starting ones, which are undetermined for the three
// permissions and no simulation at all for reachability.
TEST(TestEnvironmentTest, TheDeviceAndTheOutsideClientsComeBack) {
    Reachability::setSimulatedStatus(NotReachable);
    CaptiveNetwork::setSupportedInterfaces({"en0"});
    CLLocationManager::setAuthorizationStatus(kCLAuthorizationStatusDenied);
    AVCaptureDevice::setAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatusDenied);
    ALAssetsLibrary::setAuthorizationStatus(ALAuthorizationStatusDenied);
    AnalyticsClient::startWithAppkey("key", AnalyticsReportBatch, "");
    AnalyticsClient::event("left_behind");
    // Without this guard an event that was not recorded would make the later check for an empty
    // log pass for nothing.
    ASSERT_FALSE(LocalAnalytics::entries().empty());
    bool opened = false;
    ReturnToApplication::setOpener([&](const NSURL&, const std::string&) { opened = true; });

    TestEnvironment::resetProcessState();

    // No value means that nothing is simulated, which is different from a simulated NotReachable.
    EXPECT_EQ(Reachability::simulatedStatus(), std::nullopt);
    EXPECT_TRUE(CaptiveNetwork::supportedInterfaces().empty());
    EXPECT_EQ(CLLocationManager::authorizationStatus(), kCLAuthorizationStatusNotDetermined);
    EXPECT_EQ(AVCaptureDevice::authorizationStatusForMediaType(AVMediaTypeVideo), AVAuthorizationStatusNotDetermined);
    EXPECT_EQ(ALAssetsLibrary::authorizationStatus(), ALAuthorizationStatusNotDetermined);
    EXPECT_TRUE(LocalAnalytics::entries().empty());
    // The reset opener can only be seen by opening something. The main loop is drained before the
    // flag is read, so a call put off to the loop would be noticed too.
    ReturnToApplication::open(*NSURL::URLWithString("plumora://back"), "");
    NSRunLoop::mainRunLoop().runUntilIdle();
    EXPECT_FALSE(opened);
}

// A header class of this test, registered the way a screen's test would register its own.
class LeftBehindHeader : public UIView, public KZRefreshViewDelegate {
public:
    // The test only registers this class and looks it up by name, and makes no header itself, so
    // the sizes are arbitrary and the callbacks empty.
    static CGFloat dragDistance() { return 10; }
    static CGFloat contentHeight() { return 10; }
    void canRefresh() override {}
    void willRefresh() override {}
    void inRefresh() override {}
    void endRefresh() override {}
    void cancelRefresh() override {}
};

TEST(TestEnvironmentTest, TheKitAndTheRequestPipelineComeBack) {
    // Held by reference across the reset, so the width must be restored on this same queue.
    auto& queue = KZRequestEngine::sharedRequestQueue();
    const auto startingWidth = queue.maxConcurrentOperationCount();
    queue.setMaxConcurrentOperationCount(0);
    // Holding the old HUDs keeps their addresses taken, so a different pointer after the reset
    // proves that a new object was made.
    const auto tips = KZTipsHUD::sharedHUD();
    const auto progress = KZProgressHUD::sharedHUD();
    KZRefreshViewClass::registerClass<LeftBehindHeader>("LeftBehindHeader");
    // A reply with code 10003 marks the session's expiry as pending, as the assertion below
    // confirms before the reset has to clear it.
    BaseModel().processCommonResponse(Value::JSONObjectWithData(R"({"code":10003})"));
    ASSERT_TRUE(BaseModel::isSessionExpiryPending());

    TestEnvironment::resetProcessState();

    EXPECT_EQ(queue.maxConcurrentOperationCount(), startingWidth);
    EXPECT_NE(KZTipsHUD::sharedHUD().get(), tips.get());
    EXPECT_NE(KZProgressHUD::sharedHUD().get(), progress.get());
    EXPECT_EQ(KZRefreshViewClass::classNamed("LeftBehindHeader"), nullptr);
    // The reset removes the class a test added but must leave the kit's own header registered.
    EXPECT_NE(KZRefreshViewClass::classNamed("KZPullDownRefreshView"), nullptr);
    EXPECT_FALSE(BaseModel::isSessionExpiryPending());
}

}  // namespace
