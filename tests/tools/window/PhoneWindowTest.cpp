#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Make.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIButton.h"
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

class PhoneWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new VirtualDisplay;
        if (!server->start(800, 1300, whyNoServer)) return;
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
    EXPECT_EQ(person.pixel(120, 130), 0xFF0000u);

    // Idle: the loop turns and waits, and no frame is drawn.
    const uint64_t idleFrames = phone->framesDrawn();
    for (int i = 0; i < 3; ++i) loop.runOnce(0.02);
    EXPECT_EQ(phone->framesDrawn(), idleFrames);

    person.click(120, 130);
    ASSERT_TRUE(runUntil([&] { return screen->taps == 1; }));
    ASSERT_TRUE(runUntil([&] { return person.pixel(120, 130) == 0x00FF00u; }));
    EXPECT_GT(phone->framesDrawn(), idleFrames);

    person.click(160, 220);
    ASSERT_TRUE(runUntil([&] { return screen->field->isFirstResponder(); }));
    person.press("o");
    person.press("k");
    ASSERT_TRUE(runUntil([&] { return screen->field->text() == "ok"; }));
    person.press("BackSpace");
    ASSERT_TRUE(runUntil([&] { return screen->field->text() == "o"; }));
}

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
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_TRUE(runUntil([&] { return closed; }));
}

TEST(PhoneWindowWithoutDisplayTest, SaysWhyNoWindowOpens) {
    const char* display = std::getenv("DISPLAY");
    const std::string kept = display ? display : "";
    unsetenv("DISPLAY");
    std::string error;
    EXPECT_EQ(PhoneWindow::open(2, error), nullptr);
    EXPECT_EQ(error, "no display ($DISPLAY is not set)");
    EXPECT_EQ(PhoneWindow::open(7, error), nullptr);
    EXPECT_EQ(error, "the scale is 1 to 4 pixels a point");
    if (!kept.empty()) setenv("DISPLAY", kept.c_str(), 1);
}

}  // namespace
