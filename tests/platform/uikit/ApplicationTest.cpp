/*
 * Drives the application object through touch blocking, state changes, URLs, windows, screen
 * settings, launch and pushes. Tests act on the fixture's app and then read the effect from a
 * delegate that records its calls, from a notification observer, or from what the app itself
 * reports. Order matters inside a test: the starting state comes before anything is recorded, and
 * observers that capture locals are removed at the end. Where an answer comes through a queue, the
 * test looks once before draining the queue and again after, to show when it arrives.
 */
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "UIKitTestFixture.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UIGeometry.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

namespace {

using ApplicationTest = UIKitTest;

class TouchCounter : public UIView {
public:
    void touchesBegan(const UITouchSet& touches, UIEvent*) override { began += static_cast<int>(touches.size()); }
    void touchesEnded(const UITouchSet& touches, UIEvent*) override { ended += static_cast<int>(touches.size()); }
    int began = 0;
    int ended = 0;
};

TEST_F(ApplicationTest, TouchBlockingNestsAndDropsEventsWhileOn) {
    auto window = make<UIWindow>();
    auto view = make<TouchCounter>(&TouchCounter::initWithFrame, CGRectMake(0, 0, 100, 100));
    window->addSubview(view);
    window->makeKeyAndVisible();
    auto touch = std::make_shared<UITouch>();
    touch->setWindow(window);
    touch->setLocationInWindow(CGPointMake(10, 10));
    // The event goes straight to the application, so the test does the hit-testing itself. The
    // phase is left as the touch was made, and must count as began.
    touch->setView(window->hitTest(CGPointMake(10, 10), nullptr));
    UIEvent event({touch});

    // Blocking is counted: two begins and one end leave one block standing, so the event is
    // refused and the view sees nothing.
    app.beginIgnoringInteractionEvents();
    app.beginIgnoringInteractionEvents();
    app.endIgnoringInteractionEvents();
    EXPECT_TRUE(app.isIgnoringInteractionEvents());
    EXPECT_FALSE(app.sendEvent(event));
    EXPECT_EQ(view->began, 0);

    app.endIgnoringInteractionEvents();
    EXPECT_FALSE(app.isIgnoringInteractionEvents());
    app.endIgnoringInteractionEvents();   // one end too many is harmless
    // The count has to stop at zero. If the extra end took it to -1, this begin would only bring
    // it back to 0 and blocking would read as off.
    app.beginIgnoringInteractionEvents();
    EXPECT_TRUE(app.isIgnoringInteractionEvents());
    app.endIgnoringInteractionEvents();

    // The refused event is dropped, not queued, which is why began ends at 1 and not 2. The event
    // shares the touch, so changing the phase is enough to send the same event again as an end.
    EXPECT_TRUE(app.sendEvent(event));
    touch->setPhase(UITouchPhase::Ended);
    EXPECT_TRUE(app.sendEvent(event));
    EXPECT_EQ(view->began, 1);
    EXPECT_EQ(view->ended, 1);
    EXPECT_EQ(touch->locationInView(view), CGPointMake(10, 10));
}

// One state change and the notification names it should post, in order; an empty list means that
// none of the observed ones may be posted.
struct StateCase {
    const char* name;
    UIApplicationState from;
    UIApplicationState to;
    std::vector<std::string> posted;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StateCase; failures then show the case's name instead of its bytes.
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class ApplicationStateTest : public UIKitTest, public ::testing::WithParamInterface<StateCase> {};

class RecordingDelegate : public UIApplicationDelegate {
public:
    void applicationDidBecomeActive(UIApplication&) override { calls.push_back("didBecomeActive"); }
    void applicationWillResignActive(UIApplication&) override { calls.push_back("willResignActive"); }
    void applicationDidEnterBackground(UIApplication&) override { calls.push_back("didEnterBackground"); }
    void applicationWillEnterForeground(UIApplication&) override { calls.push_back("willEnterForeground"); }
    std::vector<std::string> calls;
};

TEST_P(ApplicationStateTest, PostsTheNotificationsOnTheWay) {
    const auto& c = GetParam();
    // Set before the delegate and the observers are in place, so that getting to the starting
    // state leaves nothing in either record.
    app.setApplicationState(c.from);
    auto delegate = std::make_shared<RecordingDelegate>();
    app.setDelegate(delegate);
    std::vector<std::string> posted;
    std::vector<uint64_t> tokens;
    for (const auto& name : {UIApplicationDidBecomeActiveNotification, UIApplicationWillResignActiveNotification,
                             UIApplicationDidEnterBackgroundNotification, UIApplicationWillEnterForegroundNotification}) {
        tokens.push_back(NSNotificationCenter::defaultCenter().addObserverForName(
            name, &app, [&posted](const NSNotification& n) { posted.push_back(n.name); }));
    }
    app.setApplicationState(c.to);
    EXPECT_EQ(app.applicationState(), c.to);
    EXPECT_EQ(posted, c.posted);
    EXPECT_EQ(delegate->calls.size(), posted.size());
    // The observers hold a reference to the local posted, so one left registered would write into
    // a destroyed vector at the next state change.
    for (auto token : tokens) NSNotificationCenter::defaultCenter().removeObserverToken(token);
}

// The user defaults save a moment after a change; an app that goes to the background may be ended
// without another word, so what it set (in its delegate's last call too) is on disk by then.
TEST_F(ApplicationTest, GoingToTheBackgroundOrTerminatingSavesTheUserDefaults) {
    // The two ends write different values under the same key, so the second case can't pass on
    // what the first one left on disk.
    class SettingDelegate : public UIApplicationDelegate {
    public:
        void applicationDidEnterBackground(UIApplication&) override {
            NSUserDefaults::standardUserDefaults()->setObject(Value("left"), "last");
        }
        void applicationWillTerminate(UIApplication&) override {
            NSUserDefaults::standardUserDefaults()->setObject(Value("ended"), "last");
        }
    };
    const struct {
        const char* name;
        std::function<void()> end;
        const char* last;
    } cases[] = {
        {"background", [&] { app.setApplicationState(UIApplicationState::Background); }, "left"},
        {"terminate", [&] { app.terminate(); }, "ended"},
    };
    app.setDelegate(std::make_shared<SettingDelegate>());
    for (const auto& c : cases) {
        app.setApplicationState(UIApplicationState::Active);
        auto defaults = NSUserDefaults::standardUserDefaults();
        defaults->setObject(Value(c.name), "set");
        c.end();
        // A second object on the same file and domain reads what was saved, not what the shared
        // defaults hold in memory. The test neither waits nor turns the run loop first, so a save
        // that is still pending would fail here.
        NSUserDefaults onDisk(defaults->filePath(), defaults->applicationDomainName());
        EXPECT_EQ(onDisk.stringForKey("set"), c.name) << c.name;
        EXPECT_EQ(onDisk.stringForKey("last"), c.last) << c.name;
    }
    app.setDelegate(nullptr);
}

using S = UIApplicationState;
// Between active and background the app passes through inactive, hence two notifications there and
// one where inactive is an end of the change. The lambda's result becomes part of the test's name,
// so case names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Changes, ApplicationStateTest,
    ::testing::Values(
        StateCase{"ActiveToBackground", S::Active, S::Background,
                  {UIApplicationWillResignActiveNotification, UIApplicationDidEnterBackgroundNotification}},
        StateCase{"BackgroundToActive", S::Background, S::Active,
                  {UIApplicationWillEnterForegroundNotification, UIApplicationDidBecomeActiveNotification}},
        StateCase{"ActiveToInactive", S::Active, S::Inactive, {UIApplicationWillResignActiveNotification}},
        StateCase{"InactiveToActive", S::Inactive, S::Active, {UIApplicationDidBecomeActiveNotification}},
        StateCase{"Unchanged", S::Background, S::Background, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ApplicationTest, OpenedAndQueriedURLsAreRecordedAgainstTheOpenableSchemes) {
    const auto web = *NSURL::URLWithString("https://example.com/a");
    const auto wechat = *NSURL::URLWithString("weixin://app/pay");
    EXPECT_TRUE(app.canOpenURL(web));
    EXPECT_FALSE(app.canOpenURL(wechat));
    // Replaces the list rather than adding to it: the web URL that could be opened before is
    // refused from here on.
    app.setOpenableSchemes({"weixin"});
    EXPECT_TRUE(app.openURL(wechat));
    EXPECT_FALSE(app.openURL(web));
    // A refused URL is recorded as opened too, so the list counts attempts. Queries are kept
    // apart: the two calls of canOpenURL make 2, and openURL adds none.
    ASSERT_EQ(app.openedURLs().size(), 2u);
    EXPECT_EQ(app.openedURLs()[0], wechat);
    EXPECT_EQ(app.queriedURLs().size(), 2u);
}

TEST_F(ApplicationTest, WindowsAreListedByLevelOnceShownAndOneIsKey) {
    auto normal = make<UIWindow>();
    auto alert = make<UIWindow>();
    auto statusBar = make<UIWindow>();
    auto neverShown = make<UIWindow>();
    alert->setWindowLevel(UIWindowLevelAlert);
    statusBar->setWindowLevel(UIWindowLevelStatusBar);
    EXPECT_TRUE(normal->isHidden());

    int becameKey = 0;
    const auto token = NSNotificationCenter::defaultCenter().addObserverForName(
        UIWindowDidBecomeKeyNotification, nullptr, [&](const NSNotification&) { ++becameKey; });
    // Showing a window doesn't make it key, so only the two makeKeyAndVisible calls below count
    // towards becameKey.
    alert->setHidden(false);
    normal->makeKeyAndVisible();
    statusBar->makeKeyAndVisible();
    EXPECT_FALSE(normal->isHidden());
    // They were shown in the order alert, normal, status bar, but are listed from the lowest level
    // to the highest; neverShown is absent.
    EXPECT_EQ(app.windows(), (std::vector<std::shared_ptr<UIWindow>>{normal, statusBar, alert}));
    EXPECT_TRUE(statusBar->isKeyWindow());
    EXPECT_FALSE(normal->isKeyWindow());
    EXPECT_EQ(app.keyWindow(), statusBar);
    EXPECT_EQ(becameKey, 2);

    statusBar.reset();   // the application does not keep windows alive
    EXPECT_EQ(app.windows().size(), 2u);
    EXPECT_EQ(app.keyWindow(), nullptr);
    NSNotificationCenter::defaultCenter().removeObserverToken(token);
}

TEST_F(ApplicationTest, ScreenDeviceAndStatusBarHaveThePhonesDefaultsAndCanBeSet) {
    auto& screen = *UIScreen::mainScreen();
    EXPECT_EQ(screen.bounds(), CGRectMake(0, 0, 320, 568));
    EXPECT_EQ(screen.scale(), 2);
    EXPECT_EQ(app.statusBarFrame(), CGRectMake(0, 0, 320, 20));
    EXPECT_EQ(screen.applicationFrame(), CGRectMake(0, 20, 320, 548));
    app.setStatusBarHidden(true);
    EXPECT_EQ(app.statusBarFrame(), CGRectZero);

    screen.setBounds(CGRectMake(0, 0, 375, 667));
    screen.setScale(3);
    EXPECT_EQ(UIGraphicsScreenScale(), 3);   // images made "at the screen's scale" follow
    EXPECT_EQ(make<UIWindow>()->bounds(), CGRectMake(0, 0, 375, 667));
    screen.reset();
    EXPECT_EQ(UIGraphicsScreenScale(), 2);

    auto& device = *UIDevice::currentDevice();
    EXPECT_EQ(device.model(), "iPhone");
    EXPECT_EQ(device.systemVersion(), "9.3");
    device.setSystemVersion("7.1");
    EXPECT_EQ(device.systemVersion(), "7.1");

    int changes = 0;
    const auto token = NSNotificationCenter::defaultCenter().addObserverForName(
        UIApplicationDidChangeStatusBarOrientationNotification, &app, [&](const NSNotification&) { ++changes; });
    app.setStatusBarOrientation(UIInterfaceOrientation::LandscapeRight);
    // Setting the same orientation again must not post, so changes stays at 1.
    app.setStatusBarOrientation(UIInterfaceOrientation::LandscapeRight);
    EXPECT_EQ(changes, 1);
    NSNotificationCenter::defaultCenter().removeObserverToken(token);
}

class LaunchDelegate : public UIApplicationDelegate {
public:
    bool didFinishLaunchingWithOptions(UIApplication& app, const Value& options) override {
        launchedInactive = app.applicationState() == UIApplicationState::Inactive;
        url = options["url"].stringValue();
        return true;
    }
    void applicationDidBecomeActive(UIApplication&) override { ++active; }
    bool launchedInactive = false;
    std::string url;
    int active = 0;
};

TEST_F(ApplicationTest, LaunchFinishesThenBecomesActive) {
    auto delegate = std::make_shared<LaunchDelegate>();
    app.setDelegate(delegate);
    EXPECT_TRUE(app.launchWithOptions(Value::dictionary({{"url", "molvane-plumora://home"}})));
    EXPECT_TRUE(delegate->launchedInactive);
    EXPECT_EQ(delegate->url, "molvane-plumora://home");
    EXPECT_EQ(delegate->active, 1);
    EXPECT_EQ(app.applicationState(), UIApplicationState::Active);
}

// As the phone shows it while the app starts, the launch picture for the screen is read ahead on a
// background queue, and held until the main queue runs: the app's first screen finds it read.
TEST_F(ApplicationTest, TheLaunchPictureIsReadAheadAndHeldUntilTheMainQueueRuns) {
    const CGSize screen = UIScreen::mainScreen()->bounds().size;
    const Value entries = NSBundle::mainBundle()->objectForInfoDictionaryKey("UILaunchImages");
    std::string name;
    for (NSUInteger i = 0; i < entries.count(); ++i) {
        if (CGSizeEqualToSize(CGSizeFromString(entries[i]["UILaunchImageSize"].stringValue()), screen))
            name = entries[i]["UILaunchImageName"].stringValue();
    }
    ASSERT_FALSE(name.empty()) << "the Info dictionary names a launch picture for the screen";
    // An earlier launch of this process may still hold it.
    while (DispatchQueue::backgroundWorkCount() > 0) std::this_thread::yield();
    // Runs after the background work has ended, so that whatever an earlier launch still holds is
    // released here and not in the middle of the test.
    NSRunLoop::mainRunLoop().runUntilIdle();
    // The returned picture is a temporary, so it survives this statement only if something else
    // holds it. It must be gone here, or finding it alive after the launch would prove nothing.
    const std::weak_ptr<UIImage> before = UIImage::imageNamed(name);
    ASSERT_TRUE(before.expired()) << "a picture this large is kept only while held";

    app.setDelegate(std::make_shared<LaunchDelegate>());
    ASSERT_TRUE(app.launchWithOptions(Value()));
    while (DispatchQueue::backgroundWorkCount() > 0) std::this_thread::yield();
    // Reading is finished, but the main loop has not been turned since the launch, so the hold
    // must still be there.
    const std::weak_ptr<UIImage> read = UIImage::imageNamed(name);
    EXPECT_FALSE(read.expired()) << "held by the launch";
    NSRunLoop::mainRunLoop().runUntilIdle();
    EXPECT_TRUE(read.expired()) << "let go once the main queue has run";
}

}  // namespace

class OutsideDelegate : public UIApplicationDelegate {
public:
    bool openURL(UIApplication&, const NSURL& url, const std::string& source, const Value&) override {
        opened.push_back(url.absoluteString() + " from " + source);
        return url.scheme() == "molvane-plumora";
    }
    void didRegisterForRemoteNotificationsWithDeviceToken(UIApplication&, const NSData& token) override {
        tokens.push_back(token);
    }
    void didFailToRegisterForRemoteNotificationsWithError(UIApplication&, const NSError& error) override {
        failures.push_back(error.code());
    }
    void didReceiveRemoteNotification(UIApplication&, const Value& userInfo) override {
        pushes.push_back(userInfo);
    }
    std::vector<std::string> opened;
    std::vector<NSData> tokens;
    std::vector<NSInteger> failures;
    std::vector<Value> pushes;
};

TEST_F(ApplicationTest, IncomingURLsAndPushesReachTheDelegate) {
    auto delegate = std::make_shared<OutsideDelegate>();
    app.setDelegate(delegate);

    EXPECT_TRUE(app.deliverOpenURL(*NSURL::URLWithString("molvane-plumora://goods?id=7"), "com.example.pay"));
    // The source is left out and reaches the delegate as empty text, which is why the entry ends
    // in "from ". The result is the delegate's own answer.
    EXPECT_FALSE(app.deliverOpenURL(*NSURL::URLWithString("other://x")));
    EXPECT_EQ(delegate->opened, (std::vector<std::string>{"molvane-plumora://goods?id=7 from com.example.pay",
                                                          "other://x from "}));

    // Registration answers on a later turn of the main queue, never inside the call.
    app.registerForRemoteNotifications();
    // No device token has been set yet, so the answer is a failure, and it may only arrive once
    // the loop has run.
    EXPECT_TRUE(delegate->failures.empty());
    loop.runUntilIdle();
    EXPECT_EQ(delegate->failures.size(), 1u);
    EXPECT_FALSE(app.isRegisteredForRemoteNotifications());

    app.setRemoteNotificationsDeviceToken(NSData{0xab, 0x01});
    app.registerForRemoteNotifications();
    loop.runUntilIdle();
    ASSERT_EQ(delegate->tokens.size(), 1u);
    EXPECT_EQ(delegate->tokens[0], (NSData{0xab, 0x01}));
    EXPECT_TRUE(app.isRegisteredForRemoteNotifications());

    // The value under lumen is text that happens to be JSON, and it has to arrive as the same
    // string, not parsed.
    app.deliverRemoteNotification(Value::dictionary({{"lumen", Value("{\"t\":\"1\"}")}}));
    ASSERT_EQ(delegate->pushes.size(), 1u);
    EXPECT_EQ(delegate->pushes[0]["lumen"].stringValue(), "{\"t\":\"1\"}");
}
