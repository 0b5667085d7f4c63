/*
 * Drives buttons, a switch, a page control and an activity indicator, partly by calling their
 * setters and partly by putting simulated fingers on a window. The touch tests hang the control in
 * a recording view that fills the window, so a touch the control passes on shows up in that view's
 * counters, while the actions it sends end up in a log with their senders. A control must be in
 * that view before a finger goes down. The frames of a button's image and title are read after
 * layoutIfNeeded, because setters alone need not move them.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "UIKitTestFixture.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIPageControl.h"
#include "platform/uikit/UISwitch.h"

using namespace control_test;

namespace {

// Remembers the events its actions heard, with their sender.
struct ActionLog {
    std::vector<std::string> entries;
    std::vector<UIControl*> senders;
    // The closure keeps a bare pointer to this log, so the log must neither move nor go away while
    // the control can still send. The name is copied into the closure. An empty target registers
    // an action that is tied to no object's lifetime.
    void listen(UIControl& control, const std::weak_ptr<void>& target, UIControlEvents events, const std::string& name) {
        control.addTarget(target, [this, name](UIControl& sender) {
            entries.push_back(name);
            senders.push_back(&sender);
        }, events);
    }
};

// A superview that records the touches that reach it through the responder chain.
class TouchRecorder : public UIView {
public:
    // The base version is not called, so a touch that arrives here is counted and goes no further
    // up the chain.
    void touchesBegan(const UITouchSet&, UIEvent*) override { ++began; }
    void touchesEnded(const UITouchSet&, UIEvent*) override { ++ended; }
    int began = 0;
    int ended = 0;
};

// The holder takes the window's bounds as its frame, so the frame given to a control inside it can
// be compared directly with the window points that the fingers touch.
class ControlsTest : public UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        window = shownWindow();
        holder = make<TouchRecorder>(&TouchRecorder::initWithFrame, window->bounds());
        window->addSubview(holder);
    }
    std::shared_ptr<UIButton> buttonAt(CGRect frame) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(frame);
        holder->addSubview(button);
        return button;
    }
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<TouchRecorder> holder;
};

// Button looks per state

struct ControlStateCase {
    // Becomes the end of the generated test's name, so it must be unique in the suite and hold
    // only letters, digits and underscores.
    const char* name;
    bool highlighted, selected, enabled;
    const char* title;      // expected title
    // Only "normal" is compared for; other text selects the highlighted picture.
    const char* image;      // which picture: "normal" or "highlighted"
};

// GoogleTest finds this by argument lookup and prints the name in failures instead of the raw
// bytes of the struct.
void PrintTo(const ControlStateCase& c, std::ostream* os) { *os << c.name; }

class ButtonStateTest : public UIKitTest, public ::testing::WithParamInterface<ControlStateCase> {};

TEST_P(ButtonStateTest, ShowsWhatIsSetForTheStateElseTheNormalOne) {
    const auto& c = GetParam();
    auto normalImage = solidImage(CGSizeMake(10, 10), UIColor::redColor());
    auto highlightedImage = solidImage(CGSizeMake(10, 10), UIColor::blueColor());
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setTitle("Normal", UIControlStateNormal);
    // Each look is left unset for some states on purpose: there is no highlighted title, no
    // selected image and only a normal colour. The cases then reach both the state's own value and
    // the fallback. Highlighted alone, for example, gives the fallback title "Normal" with the
    // highlighted image.
    button->setTitle("Selected", UIControlStateSelected);
    button->setTitleColor(UIColor::redColor(), UIControlStateNormal);
    button->setImage(normalImage, UIControlStateNormal);
    button->setImage(highlightedImage, UIControlStateHighlighted);

    // The state changes after the looks are set, so the label's text below also shows that the
    // button refreshes itself on a state change.
    button->setHighlighted(c.highlighted);
    button->setSelected(c.selected);
    button->setEnabled(c.enabled);

    EXPECT_EQ(button->currentTitle(), std::optional<std::string>(c.title));
    EXPECT_EQ(button->titleLabel()->text(), c.title);
    EXPECT_EQ(button->currentImage(), std::string(c.image) == "normal" ? normalImage : highlightedImage);
    // Colours are compared by value, so it does not matter whether redColor() hands out the same
    // object twice.
    EXPECT_TRUE(button->currentTitleColor()->isEqual(*UIColor::redColor()));
}

INSTANTIATE_TEST_SUITE_P(
    States, ButtonStateTest,
    ::testing::Values(ControlStateCase{"Normal", false, false, true, "Normal", "normal"},
                      ControlStateCase{"Highlighted", true, false, true, "Normal", "highlighted"},
                      ControlStateCase{"Selected", false, true, true, "Selected", "normal"},
                      // No value for the combination: the normal one, not the selected one.
                      ControlStateCase{"SelectedAndHighlighted", true, true, true, "Normal", "normal"},
                      ControlStateCase{"Disabled", false, false, false, "Normal", "normal"}),
    [](const auto& info) { return std::string(info.param.name); });

using ButtonTest = ControlsTest;

TEST_F(ButtonTest, DefaultsAndAttributedTitlesFollowTheKindAndTheState) {
    auto custom = UIButton::buttonWithType(UIButtonType::Custom);
    auto system = UIButton::buttonWithType(UIButtonType::System);
    EXPECT_TRUE(custom->currentTitleColor()->isEqual(*UIColor::whiteColor()));
    EXPECT_FALSE(system->currentTitleColor()->isEqual(*UIColor::whiteColor()));
    EXPECT_EQ(custom->currentTitle(), std::nullopt);
    EXPECT_TRUE(custom->subviews().empty());   // nothing to show yet

    custom->setTitle("plain", UIControlStateNormal);
    // The rich title belongs to the selected state only, so the label keeps showing "plain" until
    // the button is selected.
    custom->setAttributedTitle(NSAttributedString("rich"), UIControlStateSelected);
    EXPECT_EQ(custom->titleLabel()->text(), "plain");
    custom->setSelected(true);
    EXPECT_EQ(custom->titleLabel()->text(), "rich");
    EXPECT_EQ(custom->currentAttributedTitle()->string(), "rich");
    // The normal title is taken away while the selected one is showing. Deselecting then finds
    // neither a title for the state nor a normal one to fall back on, and the label leaves the
    // button. titleLabel() still returns a label, just one without a superview.
    custom->setTitle(std::nullopt, UIControlStateNormal);
    custom->setSelected(false);
    EXPECT_EQ(custom->currentTitle(), std::nullopt);
    EXPECT_EQ(custom->titleLabel()->superview(), nullptr);
}

TEST_F(ButtonTest, ATouchUpInsideSendsTheActionWithItsSenderAndOneOutsideDoesNot) {
    auto button = buttonAt(CGRectMake(100, 100, 80, 40));
    auto target = std::make_shared<int>(0);
    ActionLog log;
    log.listen(*button, target, UIControlEventTouchUpInside, "up inside");
    log.listen(*button, target, UIControlEventTouchUpOutside, "up outside");
    log.listen(*button, target, UIControlEventTouchDown, "down");

    // The button covers x 100 to 180 and y 100 to 140, so this finger lands in its middle. The
    // highlight is checked before the lift because it lasts only as long as the press.
    TouchFinger inside(window, CGPointMake(140, 120));
    EXPECT_TRUE(button->isHighlighted());
    inside.lift();
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(log.entries, (std::vector<std::string>{"down", "up inside"}));
    EXPECT_EQ(log.senders.back(), button.get());

    log.entries.clear();
    TouchFinger leaving(window, CGPointMake(140, 120));
    // This is 160 points below the button's bottom edge, well clear of it, so the lift counts as
    // outside.
    leaving.moveTo(CGPointMake(140, 300));
    EXPECT_FALSE(button->isHighlighted());   // the highlight follows the finger
    leaving.lift();
    EXPECT_EQ(log.entries, (std::vector<std::string>{"down", "up outside"}));
    EXPECT_EQ(holder->began, 0);   // the button kept its touches
}

TEST_F(ButtonTest, ADisabledButtonSendsNothingAndPassesItsTouchesOn) {
    auto button = buttonAt(CGRectMake(0, 0, 80, 40));
    auto target = std::make_shared<int>(0);
    ActionLog log;
    // Listening for all events makes the empty log below mean that nothing at all was sent, not
    // just no tap.
    log.listen(*button, target, UIControlEventAllEvents, "any");
    button->setEnabled(false);

    tap(window, CGPointMake(40, 20));
    EXPECT_TRUE(log.entries.empty());
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(holder->began, 1);
    EXPECT_EQ(holder->ended, 1);
}

TEST_F(ButtonTest, ActionsOfFreedOrRemovedTargetsAreSkipped) {
    auto button = buttonAt(CGRectMake(0, 0, 80, 40));
    auto kept = std::make_shared<int>(0);
    auto freed = std::make_shared<int>(0);
    auto removed = std::make_shared<int>(0);
    ActionLog log;
    log.listen(*button, kept, UIControlEventTouchUpInside, "kept");
    log.listen(*button, freed, UIControlEventTouchUpInside, "freed");
    log.listen(*button, removed, UIControlEventTouchUpInside | UIControlEventValueChanged, "removed");
    // An empty target is not the same as one that has expired: this action still runs, while the
    // one for the freed target is skipped.
    log.listen(*button, {}, UIControlEventTouchUpInside, "untargeted");
    freed.reset();
    // Removal goes by event. The target was registered for two events and keeps the value change,
    // which is why it still appears in allTargets and in the event mask although its action stays
    // silent here.
    button->removeTarget(removed, UIControlEventTouchUpInside);

    button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(log.entries, (std::vector<std::string>{"kept", "untargeted"}));
    EXPECT_EQ(button->allTargets(), (std::vector<std::shared_ptr<void>>{kept, removed}));
    EXPECT_EQ(button->allControlEvents(), UIControlEventTouchUpInside | UIControlEventValueChanged);

    // An empty target here matches the actions of all targets, so the event mask drops to zero.
    button->removeTarget({}, UIControlEventAllEvents);
    EXPECT_EQ(button->allControlEvents(), 0u);
}

// The popover row of the base screen: image and title at the left, content insets 10, title inset 10.
TEST_F(ButtonTest, LaysOutImageAndTitleByAlignmentAndInsets) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(0, 0, 100, 40));
    button->setImage(solidImage(CGSizeMake(20, 16), UIColor::redColor()), UIControlStateNormal);
    button->setTitle("Scan", UIControlStateNormal);
    // The title's size depends on the font, so it is measured and the expected frames are built
    // from it.
    const CGSize title = button->titleLabel()->sizeThatFits(CGSizeZero);

    button->layoutIfNeeded();
    // Image and title are centred as one block. With a title 30 wide the block is 50 wide, the
    // image starts at 25 and the title at 45. The image's y is (40 - 16) / 2 = 12.
    EXPECT_EQ(button->imageView()->frame(), CGRectMake(50 - (20 + title.width) / 2, 12, 20, 16));
    EXPECT_EQ(button->titleLabel()->frame().origin.x, 50 - (20 + title.width) / 2 + 20);

    button->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
    button->setContentEdgeInsets(UIEdgeInsetsMake(0, 10, 0, 10));
    button->setTitleEdgeInsets(UIEdgeInsetsMake(0, 10, 0, 0));
    button->layoutIfNeeded();
    EXPECT_EQ(button->imageView()->frame().origin.x, 10);
    // The content inset of 10, the image width of 20 and the title inset of 10 add up to 40.
    EXPECT_EQ(button->titleLabel()->frame().origin.x, 40);
    EXPECT_EQ(button->titleLabel()->frame().origin.y, 20 - title.height / 2);

    // The fitting width counts the content insets on both sides but not the title inset, and the
    // height is that of the taller part.
    EXPECT_EQ(button->sizeThatFits(CGSizeZero), CGSizeMake(10 + 20 + title.width + 10, std::max<CGFloat>(16, title.height)));
}

TEST_F(ButtonTest, AnImageLargerThanTheButtonIsLaidOutWithinIt) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(0, 0, 100, 50));
    button->imageView()->setContentMode(UIViewContentMode::ScaleAspectFit);
    // A picture read back at scale 1 where it was drawn at 2: twice the button in points.
    button->setImage(solidImage(CGSizeMake(200, 100), UIColor::redColor()), UIControlStateNormal);
    button->layoutIfNeeded();
    EXPECT_EQ(button->imageView()->frame(), CGRectMake(0, 0, 100, 50));
    button->setImage(solidImage(CGSizeMake(40, 80), UIColor::redColor()), UIControlStateNormal);
    button->layoutIfNeeded();
    // Width and height are limited separately. The width of 40 fits and is centred at (100 - 40) /
    // 2 = 30, while the height of 80 is cut to 50. The frame does not keep the picture's
    // proportions; fitting the picture into it is left to the content mode.
    EXPECT_EQ(button->imageView()->frame(), CGRectMake(30, 0, 40, 50));
}

TEST_F(ButtonTest, AHighlightedCustomButtonDrawsItsImageDarkerUnlessItHasAHighlightedImage) {
    auto button = buttonAt(CGRectMake(0, 0, 40, 40));
    button->setImage(solidImage(CGSizeMake(40, 40), UIColor::redColor()), UIControlStateNormal);
    expectColor(Picture(*button).at(20, 20), kRed);

    button->setHighlighted(true);
    const auto darker = Picture(*button).at(20, 20);
    // Full red is 255, so 178 is about seven tenths of it. The tolerance allows for rounding in
    // drawing.
    EXPECT_NEAR(darker.r, 178, 4);
    EXPECT_EQ(darker.g, 0);

    button->setAdjustsImageWhenHighlighted(false);
    expectColor(Picture(*button).at(20, 20), kRed);
    button->setAdjustsImageWhenHighlighted(true);
    // Dimming is switched on again first, so pure blue shows that a highlighted image is drawn as
    // it is.
    button->setImage(solidImage(CGSizeMake(40, 40), UIColor::blueColor()), UIControlStateHighlighted);
    expectColor(Picture(*button).at(20, 20), kBlue);
}

// Switch, page control, activity indicator

using SmallControlsTest = ControlsTest;

TEST_F(SmallControlsTest, ASwitchFlipsOnATapAndTellsOfItButNotWhenSetInCode) {
    // The switch keeps the origin it is given but not the size: 200 by 200 becomes 51 by 31.
    auto toggle = make<UISwitch>(&UISwitch::initWithFrame, CGRectMake(10, 10, 200, 200));
    holder->addSubview(toggle);
    EXPECT_EQ(toggle->frame(), CGRectMake(10, 10, 51, 31));
    ActionLog log;
    log.listen(*toggle, {}, UIControlEventValueChanged, "changed");

    tap(window, CGPointMake(30, 20));
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(log.entries.size(), 1u);
    // The new value can be read at once even though the change is animated.
    toggle->setOn(false, true);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(log.entries.size(), 1u);
}

TEST_F(SmallControlsTest, APageControlTapGoesOnePageTowardsTheTappedHalf) {
    auto pages = make<UIPageControl>(&UIPageControl::initWithFrame, CGRectMake(0, 100, 200, 37));
    holder->addSubview(pages);
    pages->setNumberOfPages(3);
    EXPECT_EQ(pages->sizeForNumberOfPages(3), CGSizeMake(39, 37));
    ActionLog log;
    log.listen(*pages, {}, UIControlEventValueChanged, "changed");

    // The control spans x 0 to 200, so its halves meet at 100. A tap that cannot change the page
    // sends no event either.
    tap(window, CGPointMake(20, 110));    // left half on the first page: nowhere to go
    EXPECT_EQ(pages->currentPage(), 0);
    EXPECT_TRUE(log.entries.empty());
    tap(window, CGPointMake(180, 110));
    tap(window, CGPointMake(180, 110));
    tap(window, CGPointMake(180, 110));   // already on the last
    EXPECT_EQ(pages->currentPage(), 2);
    // Three taps on the right go from 0 to 1 to 2 and then stay, which makes two events.
    EXPECT_EQ(log.entries.size(), 2u);
    tap(window, CGPointMake(20, 110));
    EXPECT_EQ(pages->currentPage(), 1);

    // Page 1 no longer exists once there is a single page, so the current page is pulled back into
    // range.
    pages->setNumberOfPages(1);
    EXPECT_EQ(pages->currentPage(), 0);
    // A negative count is taken as zero.
    pages->setNumberOfPages(-4);
    EXPECT_EQ(pages->numberOfPages(), 0);
}

TEST_F(SmallControlsTest, AnActivityIndicatorIsHiddenWhileStoppedUnlessToldOtherwise) {
    auto spinner = make<UIActivityIndicatorView>(&UIActivityIndicatorView::initWithActivityIndicatorStyle,
                                                 UIActivityIndicatorViewStyle::Gray);
    // No frame was given: the size comes from the style.
    EXPECT_EQ(spinner->frame().size, CGSizeMake(20, 20));
    EXPECT_TRUE(spinner->isHidden());
    spinner->startAnimating();
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_FALSE(spinner->isHidden());
    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());
    // The setting takes effect at once on an indicator that is already stopped, without another
    // start and stop.
    spinner->setHidesWhenStopped(false);
    EXPECT_FALSE(spinner->isHidden());
    auto large = make<UIActivityIndicatorView>(&UIActivityIndicatorView::initWithActivityIndicatorStyle,
                                               UIActivityIndicatorViewStyle::WhiteLarge);
    EXPECT_EQ(large->frame().size, CGSizeMake(37, 37));
}

}  // namespace
