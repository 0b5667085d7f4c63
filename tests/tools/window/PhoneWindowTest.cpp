/*
 * Opens the phone window on a virtual X server and checks it from outside, through a second X
 * connection that clicks, types and reads pixels, and from inside, through the count of frames
 * drawn. Input and drawing pass through the main run loop, so the tests turn the loop until a
 * result shows instead of checking at once. The screens' timers follow a manual clock, which lets
 * a test pass ten seconds in small exact steps and compare frames with ticks.
 */
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Make.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/tools/window/DisplayPerson.h"
#include "tests/tools/window/VirtualDisplay.h"
#include "tools/window/PhoneWindow.h"

namespace {

// A red button that turns green when tapped, and a text field.
class TapScreen : public UIViewController {
public:
    void viewDidLoad() override {
        UIViewController::viewDidLoad();
        view()->setBackgroundColor(UIColor::whiteColor());
        button->setFrame(CGRectMake(20, 100, 200, 60));
        button->setBackgroundColor(UIColor::redColor());
        // Counting taps as well as changing the colour lets a test tell the tap's arrival from the
        // drawing of its result.
        button->addTarget(button, [this](UIControl& sender) {
            ++taps;
            sender.setBackgroundColor(UIColor::greenColor());
        }, UIControlEventTouchUpInside);
        view()->addSubview(button);
        view()->addSubview(field);
    }
    std::shared_ptr<UIButton> button = UIButton::buttonWithType(UIButtonType::Custom);
    std::shared_ptr<UITextField> field = make<UITextField>(&UITextField::initWithFrame, CGRectMake(20, 200, 280, 40));
    int taps = 0;
};

// A screen with a repeating timer that runs whether the screen is shown or not: each tick writes the
// count into its label (unless told not to) and recolours a badge that stays hidden.
class TickingScreen : public UIViewController {
public:
    // The repeating timer's block holds a bare pointer to this screen, so it has to stop before
    // the screen goes. The timer is null when the view was never loaded.
    ~TickingScreen() override {
        if (timer_) timer_->invalidate();
    }
    void viewDidLoad() override {
        UIViewController::viewDidLoad();
        view()->setBackgroundColor(UIColor::whiteColor());
        view()->addSubview(label);
        badge->setHidden(true);
        view()->addSubview(badge);
        timer_ = NSTimer::scheduledTimerWithTimeInterval(0.5, true, [this](NSTimer&) {
            ++ticks;
            if (writesCount) label->setText(std::to_string(ticks));
            // Odd counts give red and even ones blue, so the colour changes at every tick, and a
            // test can work out the present colour from ticks.
            badge->setBackgroundColor(ticks % 2 ? UIColor::redColor() : UIColor::blueColor());
        });
    }
    std::shared_ptr<UILabel> label = make<UILabel>(&UILabel::initWithFrame, CGRectMake(20, 100, 200, 40));
    std::shared_ptr<UIView> badge = make<UIView>(&UIView::initWithFrame, CGRectMake(20, 200, 40, 40));
    bool writesCount = true;
    int ticks = 0;

private:
    std::shared_ptr<NSTimer> timer_;
};

// One X server serves the whole suite, while each test gets its own manual clock and its own
// UIWindow. The tests call show() or set a root controller themselves before opening the phone
// window.
class PhoneWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new VirtualDisplay;
        if (!server->start(800, 1300, whyNoServer)) return;
        // PhoneWindow::open needs $DISPLAY, so it is set once here for all the tests of the suite.
        // When the server does not start, the variable is left as it was and SetUp skips each test
        // with the reason kept in whyNoServer.
        setenv("DISPLAY", server->name().c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
        unsetenv("DISPLAY");
    }
    void SetUp() override {
        if (server->name().empty()) GTEST_SKIP() << "no X server could be started for the window: " << whyNoServer;
    }
    std::shared_ptr<TapScreen> show() {
        auto screen = make<TapScreen>();
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        return screen;
    }
    bool runUntil(const std::function<bool()>& done) { return loop.runUntil(done, 60.0); }

    static inline VirtualDisplay* server = nullptr;
    static inline std::string whyNoServer;
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    std::shared_ptr<UIWindow> window = make<UIWindow>();
};

TEST_F(PhoneWindowTest, ShowsTheScreenTakesATapAndTypingAndDrawsOnlyOnChange) {
    auto screen = show();
    std::string error;
    auto phone = PhoneWindow::open(1, error);
    ASSERT_NE(phone, nullptr) << error;
    int width = 0, height = 0;
    SDL_GetWindowSize(phone->sdlWindow(), &width, &height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 568);
    ASSERT_TRUE(runUntil([&] { return phone->framesDrawn() >= 1; }));
    EXPECT_EQ(phone->title(), "TapScreen");

    DisplayPerson person(server->name());
    ASSERT_TRUE(person.isThere());
    ASSERT_TRUE(person.lookAt(phone->sdlWindow(), 1));
    EXPECT_EQ(person.title(), "TapScreen");
    // The middle of the button: 20 + 200 / 2 across and 100 + 60 / 2 down.
    EXPECT_EQ(person.pixel(120, 130), 0xFF0000u);

    // Idle: the loop turns and waits, and no frame is drawn.
    const uint64_t idleFrames = phone->framesDrawn();
    for (int i = 0; i < 3; ++i) loop.runOnce(0.02);
    EXPECT_EQ(phone->framesDrawn(), idleFrames);

    person.click(120, 130);
    ASSERT_TRUE(runUntil([&] { return screen->taps == 1; }));
    // A second wait, because the tap is counted before the green frame has reached the server.
    ASSERT_TRUE(runUntil([&] { return person.pixel(120, 130) == 0x00FF00u; }));
    EXPECT_GT(phone->framesDrawn(), idleFrames);

    person.click(160, 220);
    // The keys wait for the field to be first responder; sent sooner, they could arrive with no
    // field to take them.
    ASSERT_TRUE(runUntil([&] { return screen->field->isFirstResponder(); }));
    person.press("o");
    person.press("k");
    ASSERT_TRUE(runUntil([&] { return screen->field->text() == "ok"; }));
    person.press("BackSpace");
    ASSERT_TRUE(runUntil([&] { return screen->field->text() == "o"; }));
}

// Idle, whichever tab is in front, the window draws nothing: not for a timer of a screen out of sight
// (another tab's, or one under the screen pushed over it), nor for one that changes a hidden view. The
// same timer on the screen in front draws each change.
TEST_F(PhoneWindowTest, IdleOnEveryTabNothingIsDrawnButWhatTheScreenInFrontChanges) {
    auto quiet = make<TickingScreen>();
    // With no count written, this screen's ticks change only the hidden badge, so even in front it
    // should cause no frame.
    quiet->writesCount = false;
    auto underPushed = make<TickingScreen>();
    auto ticking = make<TickingScreen>();
    // Their timers start with their views.
    for (const auto& screen : {quiet, underPushed, ticking}) screen->view();
    auto stack = make<UINavigationController>(&UINavigationController::initWithRootViewController, underPushed);
    auto tabs = make<UITabBarController>();
    tabs->setViewControllers({quiet, stack, ticking});
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    // Pushed without animation, so no transition is left to add frames to the counts below.
    stack->pushViewController(make<TapScreen>(), false);
    std::string error;
    auto phone = PhoneWindow::open(1, error);
    ASSERT_NE(phone, nullptr) << error;

    // The frames of ten seconds of the clock on a tab, once its own coming is drawn.
    const auto idleFrames = [&](NSUInteger tab) {
        tabs->setSelectedIndex(tab);
        for (int i = 0; i < 3; ++i) loop.runOnce(0.01);
        const uint64_t before = phone->framesDrawn();
        // Forty steps of 0.25 s make ten seconds, or 20 ticks of a 0.5 s timer. A step is shorter
        // than the interval, so at most one tick falls between two turns of the loop and two
        // changes cannot share a frame.
        for (int step = 0; step < 40; ++step) {
            clock->advance(0.25);
            loop.runOnce(0.001);
        }
        return phone->framesDrawn() - before;
    };
    EXPECT_EQ(idleFrames(0), 0u) << "a hidden badge, and the timers of the other tabs";
    EXPECT_EQ(idleFrames(1), 0u) << "the timer of the screen under the one pushed";
    EXPECT_EQ(idleFrames(2), 20u) << "each tick of the screen in front";
    EXPECT_EQ(idleFrames(0), 0u);
    // Four calls of idleFrames make 80 ticks for each screen. Without this check, a timer that had
    // stopped would also explain the zero counts.
    EXPECT_EQ(quiet->ticks, ticking->ticks) << "every timer ran all along";
    EXPECT_EQ(underPushed->ticks, ticking->ticks);
}

// Under a view covering the window nothing is drawn, however the screen beneath changes; once the
// cover goes, the screen shows as it is now.
TEST_F(PhoneWindowTest, UnderAViewCoveringTheWindowNothingIsDrawnUntilItGoes) {
    auto ticking = make<TickingScreen>();
    window->setRootViewController(ticking);
    window->makeKeyAndVisible();
    // The cover takes the window's full bounds and an opaque colour, so nothing beneath it can
    // show through.
    auto cover = make<UIView>(&UIView::initWithFrame, window->bounds());
    cover->setBackgroundColor(UIColor::greenColor());
    window->addSubview(cover);
    std::string error;
    auto phone = PhoneWindow::open(1, error);
    ASSERT_NE(phone, nullptr) << error;
    ASSERT_TRUE(runUntil([&] { return phone->framesDrawn() >= 1; }));
    for (int i = 0; i < 3; ++i) loop.runOnce(0.01);

    const uint64_t covered = phone->framesDrawn();
    const int ticks = ticking->ticks;
    for (int step = 0; step < 40; ++step) {
        clock->advance(0.25);
        loop.runOnce(0.001);
    }
    // Showing the badge is a visible change in the screen itself, yet under the cover it must not
    // cause a frame either.
    ticking->badge->setHidden(false);
    for (int i = 0; i < 3; ++i) loop.runOnce(0.01);
    EXPECT_EQ(phone->framesDrawn(), covered);
    EXPECT_EQ(ticking->ticks, ticks + 20) << "the screen beneath changed all along";

    DisplayPerson person(server->name());
    ASSERT_TRUE(person.isThere());
    ASSERT_TRUE(person.lookAt(phone->sdlWindow(), 1));
    EXPECT_EQ(person.pixel(160, 300), 0x00FF00u);
    cover->removeFromSuperview();
    // Taken from the tick count rather than fixed: after 20 ticks the count is even, so blue is
    // expected. The point (40, 220) read below is the middle of the badge.
    const uint32_t badge = ticking->ticks % 2 ? 0xFF0000u : 0x0000FFu;
    EXPECT_TRUE(runUntil([&] { return person.pixel(40, 220) == badge; })) << "the badge as it is now";
    // This point lies outside both label and badge, so it shows the cover's green before and the
    // screen's white background now.
    EXPECT_EQ(person.pixel(160, 300), 0xFFFFFFu);
}

// At scale 2 the 320 by 568 points become 640 by 1136 pixels. The second open is tried while the
// first window still exists, and has to fail with a reason.
TEST_F(PhoneWindowTest, TwoPixelsAPointAndClosing) {
    show();
    std::string error;
    auto phone = PhoneWindow::open(2, error);
    ASSERT_NE(phone, nullptr) << error;
    int width = 0, height = 0;
    SDL_GetWindowSize(phone->sdlWindow(), &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 1136);
    std::string second;
    EXPECT_EQ(PhoneWindow::open(2, second), nullptr);
    EXPECT_EQ(second, "a window is already open");

    bool closed = false;
    phone->setCloseHandler([&] { closed = true; });
    // The quit request goes straight into SDL's event queue, and turning the loop has to bring it
    // to the close handler.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_TRUE(runUntil([&] { return closed; }));
}

// Stands outside the fixture because it needs no X server and must run with $DISPLAY unset.
TEST(PhoneWindowWithoutDisplayTest, SaysWhyNoWindowOpens) {
    const char* display = std::getenv("DISPLAY");
    // Copied before unsetenv, since the pointer from getenv may not stay valid once the
    // environment changes.
    const std::string kept = display ? display : "";
    unsetenv("DISPLAY");
    std::string error;
    EXPECT_EQ(PhoneWindow::open(2, error), nullptr);
    EXPECT_EQ(error, "no display ($DISPLAY is not set)");
    // $DISPLAY is still unset here, so this message also shows that a bad scale is reported ahead
    // of a lacking display.
    EXPECT_EQ(PhoneWindow::open(7, error), nullptr);
    EXPECT_EQ(error, "the scale is 1 to 4 pixels a point");
    if (!kept.empty()) setenv("DISPLAY", kept.c_str(), 1);
}

}  // namespace
