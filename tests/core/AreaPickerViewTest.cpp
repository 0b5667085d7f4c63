/*
 * Exercises the three-level region picker in a real window on a manual clock, from its layout
 * through choosing, going back and closing to its rendered pixels. The fixture builds a picker
 * over a small region tree, and tests move it by taps or by direct calls, pumping the clock by the
 * length of each animation. A recording delegate keeps what the picker reported. Much of the
 * checking concerns the application-wide block on touches: the picker begins it while it animates
 * and has to end exactly what it began, however it goes away.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "KZLibraries/KZView.h"
#include "app/AppDelegate.h"
#include "common/AreaPickerView_iPhone.h"
#include "common/BaseTableViewCell_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/Clock.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/CAMediaTimingFunction.h"
#include "platform/uikit/CATransition.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/ui/PixelReading.h"
#include "tests/support/ui/UIDriver.h"

using namespace KZLibraries;

namespace {

// A screen that asked for a region: what it heard, in order.
class RegionForm : public AreaPickerView_iPhoneDelegate {
public:
    void didPickItemsWithResult(AreaPickerView_iPhone&, const Value& result) override {
        heard.push_back("pick");
        picked = result;
    }
    void areaPickerViewDidCancel(AreaPickerView_iPhone&) override { heard.push_back("cancel"); }

    // Both callbacks append here, so comparing the whole list also catches a callback sent twice
    // or one of the wrong kind.
    std::vector<std::string> heard;
    // Stays nil until the first pick and then holds the latest result.
    Value picked;
};

Value region(const std::string& name, std::vector<Value> children) {
    return Value::dictionary({{"name", Value(name)}, {"children", Value::array(std::move(children))}});
}
// A leaf has no children key at all, which is different from having an empty list.
Value place(const std::string& name) { return Value::dictionary({{"name", Value(name)}}); }

// The province-list reply's tree: three levels, a city without areas, a province without cities, and
// keys of the server's own that must come back unchanged.
Value regionTree() {
    // Tests use these positions: row 0 is Zhejiang with Hangzhou and Ningbo, row 1 is Beijing with
    // one city, row 2 is Taiwan. Each call builds a new tree, so results are compared with it by
    // value.
    return Value::array({
        Value::dictionary({{"name", Value("Zhejiang")},
                           {"code", Value("330000")},
                           {"children", Value::array({region("Hangzhou", {place("Xihu"), place("Binjiang")}),
                                                      region("Ningbo", {place("Haishu")})})}}),
        region("Beijing", {Value::dictionary({{"name", Value("Beijing City")}, {"code", Value(110100)}})}),
        place("Taiwan"),
    });
}

// The application's window (a white screen with a button of its own) on the manual clock, the
// application delegate holding it, as the picker expects.
class AreaPickerViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        UIApplication::sharedApplication()->setDelegate(app);
        screen->setBackgroundColor(UIColor::whiteColor());
        screenButton->setFrame(CGRectMake(10, 20, 100, 30));
        screenButton->setTitle(std::string("Screen"), UIControlStateNormal);
        // The count shows whether a touch got through to the screen beneath the picker.
        screenButton->addTarget({}, [this](UIControl&) { ++screenTaps; }, UIControlEventTouchUpInside);
        screen->addSubview(screenButton);
        driver.showView(screen);
        // The window comes from the driver and is handed over after the screen is in it. Pickers
        // are made after this point, when the application delegate can already give them the
        // window.
        app->setWindow(driver.window());
    }

    std::shared_ptr<AreaPickerView_iPhone> makePicker(const Value& tree) {
        // The zero frame is deliberate: the picker takes the window's size by itself, as the
        // layout test checks.
        auto picker = make<AreaPickerView_iPhone>(&AreaPickerView_iPhone::initWithFrame, CGRectZero);
        picker->setDelegate(form);
        // A nil tree is not passed on, which leaves the picker as if no data source had ever been
        // set.
        if (!tree.isNil()) picker->setDataSource(tree);
        return picker;
    }
    // Shown and grown: the dim's 0.23 s and the panel's 0.3 s.
    std::shared_ptr<AreaPickerView_iPhone> openPicker(const Value& tree = regionTree()) {
        auto picker = makePicker(tree);
        picker->show();
        // 0.23 and 0.3 make 0.53 s, so 0.6 s is past the end of both animations and touches are
        // free again.
        driver.pump(0.6);
        return picker;
    }
    // The names the list shows, top to bottom.
    std::vector<std::string> rows(const AreaPickerView_iPhone& picker) const {
        std::vector<std::string> names;
        const auto table = picker.tableView();
        // Cells have to exist before they can be asked for, so any pending layout is done first.
        table->layoutIfNeeded();
        for (NSInteger row = 0; row < table->numberOfRowsInSection(0); ++row) {
            const auto cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
            // A question mark stands for a row without a cell and keeps it apart from a cell whose
            // text is empty. The table is 220 high and its rows 40, so the short lists used here
            // fit without scrolling.
            names.push_back(cell ? cell->textLabel()->text() : "?");
        }
        return names;
    }
    // Rows shown with the chosen radio box.
    std::vector<NSInteger> markedRows(const AreaPickerView_iPhone& picker) const {
        // All marked rows are collected, not just the first, so a mark left behind on an earlier
        // choice would be noticed.
        std::vector<NSInteger> marked;
        const auto table = picker.tableView();
        table->layoutIfNeeded();
        for (NSInteger row = 0; row < table->numberOfRowsInSection(0); ++row) {
            const auto cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
            if (cell && cell->imageView()->image() == UIImage::imageNamed("radiobox_selected")) marked.push_back(row);
        }
        return marked;
    }
    // This is a touch through the window, so it fails while touches are blocked; calling the
    // selection method directly does not depend on that.
    bool tapRow(const std::string& name) { return driver.tapText(name); }
    bool ignoring() const { return UIApplication::sharedApplication()->isIgnoringInteractionEvents(); }

    // Members are built in the order they are declared, so the manual clock is installed before
    // the driver and the views come into being, and it outlives them.
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    UIDriver driver;
    std::shared_ptr<AppDelegate> app = make<AppDelegate>();
    std::shared_ptr<UIView> screen = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 568));
    std::shared_ptr<UIButton> screenButton = UIButton::buttonWithType(UIButtonType::Custom);
    int screenTaps = 0;
    std::shared_ptr<RegionForm> form = std::make_shared<RegionForm>();
};

TEST_F(AreaPickerViewTest, ThePanelIsBuiltSmallAndClearOverTheWholeWindow) {
    const auto picker = makePicker(regionTree());
    EXPECT_EQ(picker->frame(), CGRectMake(0, 0, 320, 568));
    EXPECT_TRUE(picker->backgroundColor()->isEqual(*UIColor::colorWithWhite(0, 0.3)));
    EXPECT_EQ(picker->alpha(), 0);

    const auto panel = picker->containerView();
    // Size and centre are checked instead of the frame because the panel is scaled: at 0.3 its
    // frame would measure only 93 by 90. At full size it reaches from (5, 134) to (315, 434).
    EXPECT_EQ(panel->bounds().size, CGSizeMake(310, 300));
    EXPECT_EQ(panel->center(), CGPointMake(160, 284));
    EXPECT_NEAR(panel->transform().a, 0.3, 1e-9);
    EXPECT_NEAR(panel->transform().d, 0.3, 1e-9);
    EXPECT_TRUE(panel->backgroundColor()->isEqual(*UIColor::whiteColor()));
    EXPECT_EQ(panel->layer()->borderWidth(), 0.5);
    EXPECT_TRUE(panel->layer()->borderColor()->isEqual(*StyleGuide_iPhone::highlightedDarkTextColor()));
    EXPECT_EQ(panel->layer()->cornerRadius(), 3);
    EXPECT_TRUE(panel->clipsToBounds());

    EXPECT_EQ(picker->titleLabel()->frame(), CGRectMake(0, 0, 310, 40));
    EXPECT_EQ(picker->titleLabel()->text(), "Choose your area");
    EXPECT_EQ(picker->titleLabel()->textAlignment(), NSTextAlignment::Center);
    EXPECT_EQ(picker->titleLabel()->font()->pointSize(), StyleGuide_iPhone::titleFontStyle()->pointSize());
    // The button ends at the panel's right edge, 270 + 40 = 310, and insets of 14 leave a 12 by 12
    // image.
    EXPECT_EQ(picker->closeButton()->frame(), CGRectMake(270, 0, 40, 40));
    EXPECT_EQ(picker->closeButton()->imageEdgeInsets(), UIEdgeInsetsMake(14, 14, 14, 14));
    EXPECT_EQ(picker->closeButton()->imageForState(UIControlStateNormal), UIImage::imageNamed("icon_searchbar_clean_red"));

    const auto table = picker->tableView();
    // The table lies between a 40 high title and a 40 high button bar: 40 + 220 = 260 out of 300.
    // The bottom line ends exactly there, at 259.5 + 0.5.
    EXPECT_EQ(table->frame(), CGRectMake(0, 40, 310, 220));
    EXPECT_EQ(table->separatorStyle(), UITableViewCellSeparatorStyle::SingleLine);
    EXPECT_TRUE(table->separatorColor()->isEqual(*StyleGuide_iPhone::highlightedLightTextColor()));
    EXPECT_EQ(table->separatorInset(), UIEdgeInsetsZero);
    EXPECT_FALSE(table->scrollsToTop());
    EXPECT_EQ(picker->topLine()->frame(), CGRectMake(0, 40, 310, 0.5));
    EXPECT_EQ(picker->bottomLine()->frame(), CGRectMake(0, 259.5, 310, 0.5));
    EXPECT_TRUE(picker->topLine()->backgroundColor()->isEqual(*StyleGuide_iPhone::highlightBackgroundColor()));

    // Two buttons fill the bar with gaps of 7: 7 + 144.5 + 7 + 144.5 + 7 = 310. While the back
    // button is hidden, the next button sits alone in the middle, at 155.
    EXPECT_EQ(picker->previousButton()->frame(), CGRectMake(7, 264, 144.5, 32));
    EXPECT_TRUE(picker->previousButton()->isHidden());
    EXPECT_EQ(picker->previousButton()->titleForState(UIControlStateNormal), "Back");
    EXPECT_TRUE(picker->previousButton()->titleColorForState(UIControlStateNormal)
                    ->isEqual(*StyleGuide_iPhone::darkTextColor()));
    EXPECT_TRUE(picker->previousButton()->backgroundImageForState(UIControlStateNormal)->isResizable());
    EXPECT_EQ(picker->nextButton()->bounds().size, CGSizeMake(144.5, 32));
    EXPECT_EQ(picker->nextButton()->center(), CGPointMake(155, 280));
    EXPECT_EQ(picker->nextButton()->titleForState(UIControlStateNormal), "Next");
    EXPECT_TRUE(picker->nextButton()->titleColorForState(UIControlStateNormal)->isEqual(*UIColor::whiteColor()));

    EXPECT_EQ(picker->currentStep(), 0);
    // Row 0 is a valid choice, so -1 stands for nothing chosen.
    EXPECT_EQ(picker->provinceIndex(), -1);
    EXPECT_EQ(picker->cityIndex(), -1);
    EXPECT_EQ(picker->areaIndex(), -1);
}

TEST_F(AreaPickerViewTest, WithoutATreeShowDoesNothing) {
    const auto picker = makePicker(Value());
    picker->show();
    EXPECT_FALSE(picker->superview());
    EXPECT_FALSE(ignoring());
    // A second goes by so that an animation or touch block started late would show itself too.
    driver.pump(1);
    EXPECT_FALSE(picker->superview());
    EXPECT_FALSE(ignoring());
}

TEST_F(AreaPickerViewTest, NoTouchReachesTheAppWhileThePanelGrows) {
    const auto picker = makePicker(regionTree());
    picker->show();
    EXPECT_EQ(picker->superview(), driver.window());
    EXPECT_EQ(picker->alpha(), 1);   // the dim's animation has its end value at once
    // The checks fall at 0, 0.05 and so on up to 0.5 s, all before the opening ends at 0.53 s. The
    // last pump in the loop reaches 0.55 s.
    for (double t = 0; t < 0.52; t += 0.05) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(ignoring());
        EXPECT_FALSE(driver.tapText("Zhejiang"));
        driver.pump(0.05);
    }
    EXPECT_EQ(picker->currentStep(), 0);
    driver.pump(0.02);
    EXPECT_NEAR(picker->containerView()->transform().a, 1, 1e-6);
    EXPECT_EQ(picker->containerView()->alpha(), 1);
    EXPECT_FALSE(ignoring());
    EXPECT_FALSE(picker->isBlockingTouches());
    // Over the screen: its button cannot be reached while the picker lies on it.
    EXPECT_FALSE(driver.tapText("Screen"));
    EXPECT_EQ(screenTaps, 0);
}

TEST_F(AreaPickerViewTest, OneTapALevelPicksProvinceCityAndArea) {
    const auto picker = openPicker();
    EXPECT_EQ(rows(*picker), (std::vector<std::string>{"Zhejiang", "Beijing", "Taiwan"}));

    // One tap both chooses the row and moves to the next level, without the next button.
    ASSERT_TRUE(tapRow("Zhejiang"));
    EXPECT_EQ(picker->currentStep(), 1);
    EXPECT_EQ(picker->provinceIndex(), 0);
    EXPECT_EQ(rows(*picker), (std::vector<std::string>{"Hangzhou", "Ningbo"}));
    // The marks belong to the level on view, so the province's row number must not mark a city.
    EXPECT_TRUE(markedRows(*picker).empty());
    EXPECT_FALSE(picker->previousButton()->isHidden());
    // The next button has moved aside for the back button: 7 + 144.5 + 7 = 158.5.
    EXPECT_EQ(left(*picker->nextButton()), 158.5);
    // The new level pushes in from the right.
    const auto turn = std::dynamic_pointer_cast<CATransition>(picker->tableView()->layer()->animationForKey("transition"));
    ASSERT_TRUE(turn);
    EXPECT_EQ(turn->type(), kCATransitionPush);
    EXPECT_EQ(turn->subtype(), kCATransitionFromRight);
    EXPECT_DOUBLE_EQ(turn->duration(), 0.3);
    EXPECT_EQ(turn->timingFunction()->name(), kCAMediaTimingFunctionEaseInEaseOut);
    driver.pump(0.3);

    ASSERT_TRUE(tapRow("Hangzhou"));
    EXPECT_EQ(picker->currentStep(), 2);
    EXPECT_EQ(rows(*picker), (std::vector<std::string>{"Xihu", "Binjiang"}));
    driver.pump(0.3);

    ASSERT_TRUE(tapRow("Binjiang"));
    ASSERT_EQ(form->heard, std::vector<std::string>{"pick"});
    // The result holds whole nodes, with their children and the server's own keys, so it is
    // compared with the same nodes of a fresh tree.
    const Value tree = regionTree();
    EXPECT_EQ(form->picked, Value::dictionary({{"province", tree[0]},
                                               {"city", tree[0]["children"][0]},
                                               {"area", tree[0]["children"][0]["children"][1]}}));
    EXPECT_EQ(form->picked["province"]["code"].stringValue(), "330000");

    // It shrinks and goes, holding the application's touches meanwhile, then lets them go.
    EXPECT_TRUE(ignoring());
    // After 0.3 s the panel is back at its small scale, but the picker is still in the window and
    // still blocking. By 0.55 s it has left and the block has ended.
    driver.pump(0.3);
    EXPECT_NEAR(picker->containerView()->transform().a, 0.3, 1e-6);
    EXPECT_EQ(picker->superview(), driver.window());
    EXPECT_TRUE(ignoring());
    driver.pump(0.25);
    EXPECT_FALSE(picker->superview());
    EXPECT_FALSE(ignoring());
    EXPECT_TRUE(driver.tapText("Screen"));
    EXPECT_EQ(screenTaps, 1);
}

TEST_F(AreaPickerViewTest, NextWaitsForAChoiceAtEachLevel) {
    const auto picker = openPicker();
    // Nothing is chosen yet, so the step has to stay at 0. The action is called directly here;
    // further down the same rule is checked with a real tap.
    picker->nextButtonAction(*picker->nextButton());
    EXPECT_EQ(picker->currentStep(), 0);
    // The tap on the row leads to level 1, where no city is chosen, so neither of the next two
    // attempts moves on.
    ASSERT_TRUE(tapRow("Zhejiang"));
    picker->nextButtonAction(*picker->nextButton());
    EXPECT_EQ(picker->currentStep(), 1);
    ASSERT_TRUE(driver.tap(picker->nextButton()));
    EXPECT_EQ(picker->currentStep(), 1);
    EXPECT_TRUE(form->heard.empty());
    EXPECT_EQ(picker->superview(), driver.window());
}

TEST_F(AreaPickerViewTest, ACityWithoutAreasIsPickedAsTheAreaOfItsProvince) {
    const auto picker = openPicker();
    ASSERT_TRUE(tapRow("Beijing"));
    driver.pump(0.3);
    ASSERT_TRUE(tapRow("Beijing City"));
    ASSERT_EQ(form->heard, std::vector<std::string>{"pick"});
    const Value tree = regionTree();
    // With just two levels the names shift: the province's node is reported as the city and the
    // childless city as the area, while the province key is left out. Here Beijing becomes the
    // city and Beijing City the area.
    EXPECT_EQ(form->picked, Value::dictionary({{"city", tree[1]}, {"area", tree[1]["children"][0]}}));
    EXPECT_TRUE(form->picked["province"].isNil());
    // The code was put into the tree as a number and must come back as one.
    EXPECT_EQ(form->picked["area"]["code"].integerValue(), 110100);
}

TEST_F(AreaPickerViewTest, AProvinceWithoutCitiesLeadsOnlyBackOrOut) {
    const auto picker = openPicker();
    ASSERT_TRUE(tapRow("Taiwan"));
    // The step advances although there is nothing to list, so a province without cities does not
    // count as a finished pick.
    EXPECT_EQ(picker->currentStep(), 1);
    EXPECT_TRUE(rows(*picker).empty());
    picker->nextButtonAction(*picker->nextButton());
    EXPECT_EQ(picker->currentStep(), 1);
    driver.pump(0.3);
    ASSERT_TRUE(driver.tap(picker->previousButton()));
    EXPECT_EQ(picker->currentStep(), 0);
    EXPECT_EQ(rows(*picker), (std::vector<std::string>{"Zhejiang", "Beijing", "Taiwan"}));
    // Taiwan is row 2 of the first level, and its choice has survived the way back.
    EXPECT_EQ(markedRows(*picker), std::vector<NSInteger>{2});
    EXPECT_TRUE(form->heard.empty());
}

TEST_F(AreaPickerViewTest, GoingBackKeepsTheChoicesAboveAndForgetsThoseBelow) {
    const auto picker = openPicker();
    ASSERT_TRUE(tapRow("Zhejiang"));
    driver.pump(0.3);
    ASSERT_TRUE(tapRow("Ningbo"));
    driver.pump(0.3);
    ASSERT_EQ(picker->currentStep(), 2);

    // Going back from the areas keeps the city, row 1 for Ningbo, and resets the area to -1.
    ASSERT_TRUE(driver.tap(picker->previousButton()));
    EXPECT_EQ(picker->currentStep(), 1);
    EXPECT_EQ(picker->cityIndex(), 1);
    EXPECT_EQ(picker->areaIndex(), -1);
    EXPECT_EQ(markedRows(*picker), std::vector<NSInteger>{1});
    EXPECT_FALSE(picker->previousButton()->isHidden());
    const auto turn = std::dynamic_pointer_cast<CATransition>(picker->tableView()->layer()->animationForKey("transition"));
    ASSERT_TRUE(turn);
    // The direction is the opposite of the one used when going deeper.
    EXPECT_EQ(turn->subtype(), kCATransitionFromLeft);
    driver.pump(0.3);

    ASSERT_TRUE(driver.tap(picker->previousButton()));
    EXPECT_EQ(picker->currentStep(), 0);
    EXPECT_EQ(picker->provinceIndex(), 0);
    // One more step back drops the city as well, while the province stays chosen and marked.
    EXPECT_EQ(picker->cityIndex(), -1);
    EXPECT_EQ(markedRows(*picker), std::vector<NSInteger>{0});
    EXPECT_TRUE(picker->previousButton()->isHidden());
    // With the back button hidden again, the next button returns to the middle of the bar.
    EXPECT_EQ(picker->nextButton()->center().x, 155);

    // Back at the first level the step stays there.
    picker->previousButtonAction(*picker->previousButton());
    EXPECT_EQ(picker->currentStep(), 0);
    // The next button goes on with the province still chosen.
    driver.pump(0.3);
    ASSERT_TRUE(driver.tap(picker->nextButton()));
    EXPECT_EQ(picker->currentStep(), 1);
    EXPECT_EQ(rows(*picker), (std::vector<std::string>{"Hangzhou", "Ningbo"}));
    // The province is the same as before, yet Ningbo is not marked, because its choice was dropped
    // on the way up.
    EXPECT_TRUE(markedRows(*picker).empty());
}

TEST_F(AreaPickerViewTest, ClosingTellsOnlyOfTheCancel) {
    const auto picker = openPicker();
    // Closing with a province already chosen must not report that half-made choice as a pick.
    ASSERT_TRUE(tapRow("Zhejiang"));
    ASSERT_TRUE(driver.tap(picker->closeButton()));
    EXPECT_EQ(form->heard, std::vector<std::string>{"cancel"});
    driver.pump(0.6);
    EXPECT_FALSE(picker->superview());
    EXPECT_FALSE(ignoring());
}

TEST_F(AreaPickerViewTest, ADelegateThatListensToNeitherSeesNothingAndThePickerStillGoes) {
    // Both ways out are tried: first the close button, then a completed pick.
    for (const bool closing : {true, false}) {
        SCOPED_TRACE(closing);
        // The plain base class can be used as it is, so its callbacks have bodies of their own and
        // a listener may override either, both or neither.
        auto silent = std::make_shared<AreaPickerView_iPhoneDelegate>();
        const auto picker = openPicker();
        picker->setDelegate(silent);
        if (closing) {
            ASSERT_TRUE(driver.tap(picker->closeButton()));
        } else {
            ASSERT_TRUE(tapRow("Beijing"));
            driver.pump(0.3);
            ASSERT_TRUE(tapRow("Beijing City"));
        }
        driver.pump(0.6);
        EXPECT_FALSE(picker->superview());
        EXPECT_FALSE(ignoring());
    }
    // The form was the delegate until it was replaced above, so its empty list shows that the
    // picker no longer reports to it.
    EXPECT_TRUE(form->heard.empty());
}

TEST_F(AreaPickerViewTest, TheApplicationsOtherTouchBlocksOutliveThePicker) {
    // Someone else (a pending logout, say) blocks touches all along.
    UIApplication::sharedApplication()->beginIgnoringInteractionEvents();
    const auto picker = openPicker();
    EXPECT_TRUE(ignoring());
    // No tap can get through the outer block, so the row and the close button are worked by direct
    // calls. Row 2 is Taiwan, which leads to an empty second level.
    picker->tableView()->delegate()->didSelectRowAtIndexPath(*picker->tableView(), NSIndexPath::indexPathForRow(2, 0));
    picker->closeButtonAction(*picker->closeButton());
    driver.pump(0.6);
    EXPECT_FALSE(picker->superview());
    EXPECT_TRUE(ignoring());
    // A single end is enough to free the touches, so the picker has left no block of its own and
    // has not used up this one.
    UIApplication::sharedApplication()->endIgnoringInteractionEvents();
    EXPECT_FALSE(ignoring());
}

TEST_F(AreaPickerViewTest, ADismissalWhileThePanelGrowsEndsEveryBlockItBegan) {
    struct Case {
        double dismissAt;
    };
    // The first moment falls within the dim's 0.23 s; the other two fall while the panel grows,
    // which lasts until 0.53 s.
    for (const Case& c : {Case{0.1}, Case{0.3}, Case{0.5}}) {
        SCOPED_TRACE(c.dismissAt);
        const auto picker = makePicker(regionTree());
        picker->show();
        driver.pump(c.dismissAt);
        picker->dismiss();
        // The second call comes while the first dismissal is under way and must not leave an extra
        // block behind.
        picker->dismiss();
        driver.pump(1);
        EXPECT_FALSE(picker->superview());
        EXPECT_FALSE(picker->isBlockingTouches());
        EXPECT_FALSE(ignoring());
    }
}

TEST_F(AreaPickerViewTest, APickerFreedWhileItBlocksGivesTheTouchesBack) {
    auto picker = makePicker(regionTree());
    picker->show();
    driver.pump(0.3);   // growing: only the tween, which does not keep the view, is left
    ASSERT_TRUE(ignoring());
    std::weak_ptr<AreaPickerView_iPhone> weak = picker;
    // The window holds the picker as well, so it has to be taken out of it before the last
    // reference is dropped.
    picker->removeFromSuperview();
    picker.reset();
    // The time in which the opening would have finished passes too, so anything still scheduled
    // for the freed picker would run now.
    driver.pump(1);
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(ignoring());
}

TEST_F(AreaPickerViewTest, AMalformedTreeShowsWhatItCanAndPicksNothingFromTheRest) {
    // Each row is wrong in its own way: a bare text, a number for a name with a text for children,
    // and a nameless province whose list has a null and a city with a number among its areas.
    const Value tree = Value::array({
        Value("just a text"),
        Value::dictionary({{"name", Value(12)}, {"children", Value("not a list")}}),
        Value::dictionary({{"children", Value::array({Value::null(), region("Nameless areas", {Value(7), place("Corner")})})}}),
    });
    const auto picker = openPicker(tree);
    const auto table = picker->tableView();
    // Rows without a name cannot be found by their text, so they are chosen by index through the
    // delegate method.
    auto choose = [&](NSInteger row) { picker->didSelectRowAtIndexPath(*table, NSIndexPath::indexPathForRow(row, 0)); };
    // A number is shown as text, and a row without a usable name is shown empty. Bad entries keep
    // their rows, so row numbers go on matching positions in the tree.
    EXPECT_EQ(rows(*picker), (std::vector<std::string>{"", "12", ""}));

    // A stray value is no province; a province whose cities are not a list has none.
    choose(0);
    EXPECT_EQ(picker->currentStep(), 0);
    choose(1);
    // A row that is a dictionary counts as chosen even if its children are unusable, and the next
    // level is then empty.
    EXPECT_EQ(picker->currentStep(), 1);
    EXPECT_TRUE(rows(*picker).empty());
    picker->previousButtonAction(*picker->previousButton());

    choose(2);
    EXPECT_EQ(rows(*picker), (std::vector<std::string>{"", "Nameless areas"}));
    // A null city is no city.
    choose(0);
    EXPECT_EQ(picker->currentStep(), 1);
    choose(1);
    EXPECT_EQ(picker->currentStep(), 2);
    EXPECT_EQ(rows(*picker), (std::vector<std::string>{"", "Corner"}));
    // Neither a row beyond the list nor a stray value is an area.
    choose(5);
    choose(0);
    EXPECT_TRUE(form->heard.empty());
    choose(1);
    EXPECT_EQ(form->heard, std::vector<std::string>{"pick"});
    EXPECT_EQ(form->picked["area"], place("Corner"));
    EXPECT_EQ(form->picked["province"], tree[2]);
    // The first picker has to finish leaving before another one is opened over the same window.
    driver.pump(0.6);

    // A tree that is not a list shows nothing.
    const auto other = openPicker(Value::dictionary({{"name", Value("Zhejiang")}}));
    EXPECT_TRUE(rows(*other).empty());
}

TEST_F(AreaPickerViewTest, TheOpenPanelShowsTheListOverTheDimmedScreen) {
    const auto picker = openPicker();
    // Going down to the areas and back again leaves the city list on view with Hangzhou marked,
    // which gives one marked and one unmarked row to compare.
    ASSERT_TRUE(tapRow("Zhejiang"));
    driver.pump(0.3);
    ASSERT_TRUE(tapRow("Hangzhou"));
    driver.pump(0.3);
    ASSERT_TRUE(driver.tap(picker->previousButton()));
    driver.pump(0.3);
    const std::string path = driver.savePNG("area-picker-cities");
    ASSERT_FALSE(path.empty());
    const auto picture = UIImage::imageWithContentsOfFile(path);
    ASSERT_TRUE(picture);
    const NSData pixels = picture->bgraPixels();
    auto at = [&](CGFloat x, CGFloat y) {
        // The picture has two pixels to a point, so (160, 100) in points is read at pixel (320,
        // 200).
        return pixelAt(pixels, picture->pixelWidth(), static_cast<size_t>(x * 2), static_cast<size_t>(y * 2));
    };
    // The panel (5, 134)–(315, 434) in white over the screen dimmed by black at 0.3.
    EXPECT_TRUE(near(at(2, 300), {179, 179, 179, 255}, 2)) << at(2, 300);
    EXPECT_TRUE(near(at(160, 100), {179, 179, 179, 255}, 2)) << at(160, 100);
    EXPECT_TRUE(near(at(20, 150), {255, 255, 255, 255}, 2)) << at(20, 150);
    // The rows start under the title at 174: Hangzhou's row (marked) then Ningbo's, 40 high, with the
    // radio boxes at their left.
    auto isRed = [](const Pixel& p) { return p.red > 200 && p.green < 90 && p.blue < 90; };
    // Steps of half a point visit each pixel once. The first row covers 174 to 214 and the second
    // 214 to 254; staying a point inside keeps the separators out of the count.
    int redInFirstRow = 0, redInSecondRow = 0;
    for (CGFloat y = 175; y < 213; y += 0.5)
        for (CGFloat x = 5; x < 60; x += 0.5) redInFirstRow += isRed(at(x, y)) ? 1 : 0;
    for (CGFloat y = 215; y < 253; y += 0.5)
        for (CGFloat x = 5; x < 60; x += 0.5) redInSecondRow += isRed(at(x, y)) ? 1 : 0;
    // The scan takes 76 by 110 samples, 8360 in all, so more than 100 red ones asks for a visible
    // mark without fixing its exact shape.
    EXPECT_GT(redInFirstRow, 100);
    EXPECT_EQ(redInSecondRow, 0);
    // The red next button on the right of the bottom bar, the grey back button on its left.
    EXPECT_TRUE(isRed(at(5 + 158.5 + 10, 134 + 264 + 16))) << at(173.5, 414);
    const Pixel back = at(5 + 7 + 10, 134 + 264 + 16);
    // Bright, with red and blue less than 10 apart, is taken as a light grey; a red button would
    // fail on the difference.
    EXPECT_TRUE(back.red > 200 && std::abs(back.red - back.blue) < 10) << back;
}

}  // namespace
