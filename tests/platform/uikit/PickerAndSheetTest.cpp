/*
 * Checks a picker view and an action sheet through the calls they make to their delegates and the
 * views they lay out. The picker tests use one object as data source and delegate, which counts
 * how often it is asked for rows and records the selections it is told of. The sheet tests log the
 * delegate's calls in order, to tell a pressed button from a dismissal in code. Sheets dismissed
 * by a press finish only when the fixture's clock is advanced.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "UIKitTestFixture.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIActionSheetDelegate.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIPickerView.h"
#include "platform/uikit/UIPickerViewDataSource.h"
#include "platform/uikit/UIPickerViewDelegate.h"

using namespace control_test;

namespace {

// Two wheels: days, and slots whose count the test changes; rows 44 high, titled "c:r".
class Wheels : public UIPickerViewDataSource, public UIPickerViewDelegate {
public:
    NSInteger numberOfComponentsInPickerView(UIPickerView&) override { return 2; }
    NSInteger numberOfRowsInComponent(UIPickerView&, NSInteger component) override {
        // Counts the questions for both wheels together, so a test can tell whether the picker
        // asked again or used the number it already had.
        ++countQuestions;
        return component == 0 ? 3 : slots;
    }
    std::optional<CGFloat> rowHeightForComponent(UIPickerView&, NSInteger) override { return 44; }
    std::optional<std::string> titleForRow(UIPickerView&, NSInteger row, NSInteger component) override {
        return std::to_string(component) + ":" + std::to_string(row);
    }
    std::shared_ptr<UIView> viewForRow(UIPickerView&, NSInteger row, NSInteger component,
                                       const std::shared_ptr<UIView>&) override {
        // Returning null makes the picker fall back on titleForRow() for this wheel.
        if (component != 0) return nullptr;   // the second wheel shows titles
        // The x of 5 does not survive: the picker centres the label in its row, as the layout test
        // checks.
        auto label = make<UILabel>(&UILabel::initWithFrame, CGRectMake(5, 0, 100, 40));
        label->setText("day " + std::to_string(row));
        return label;
    }
    void didSelectRow(UIPickerView&, NSInteger row, NSInteger component) override {
        selections.emplace_back(row, component);
    }

    NSInteger slots = 6;
    int countQuestions = 0;
    std::vector<std::pair<NSInteger, NSInteger>> selections;
};

class PickerViewTest : public UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        picker->setDataSource(wheels);
        picker->setDelegate(wheels);
    }
    std::shared_ptr<Wheels> wheels = std::make_shared<Wheels>();
    std::shared_ptr<UIPickerView> picker = make<UIPickerView>(&UIPickerView::initWithFrame,
                                                              CGRectMake(0, 50, 320, 216));
};

TEST_F(PickerViewTest, SelectingInCodeTellsNoOneButTheUsersTurnTellsTheDelegate) {
    // The selection is read back without moving the clock, so it must change at once even when the
    // turn is animated.
    picker->selectRow(4, 1, true);
    EXPECT_EQ(picker->selectedRowInComponent(1), 4);
    // The wheel has rows 0 to 5, so 9 is ignored and the earlier selection stays; it is not cut
    // down to the last row.
    picker->selectRow(9, 1, false);   // no such row
    EXPECT_EQ(picker->selectedRowInComponent(1), 4);
    EXPECT_TRUE(wheels->selections.empty());

    // Takes the user's path, which does tell the delegate. Row 2 of wheel 0 is recorded as the
    // pair {2, 0}.
    picker->userSelectRow(2, 0);
    EXPECT_EQ(picker->selectedRowInComponent(0), 2);
    EXPECT_EQ(wheels->selections, (std::vector<std::pair<NSInteger, NSInteger>>{{2, 0}}));
}

TEST_F(PickerViewTest, ReloadingAsksTheCountsAgainAndKeepsTheSelectionWithinTheRows) {
    EXPECT_EQ(picker->numberOfComponents(), 2);
    EXPECT_EQ(picker->numberOfRowsInComponent(1), 6);
    picker->selectRow(5, 1, false);
    const int asked = wheels->countQuestions;

    wheels->slots = 2;
    EXPECT_EQ(picker->numberOfRowsInComponent(1), 6);   // nothing asked until a reload
    picker->reloadComponent(1);
    // Reloading one wheel costs exactly one question, so the other wheel is not asked about.
    EXPECT_EQ(wheels->countQuestions, asked + 1);
    // Row 5 no longer exists with two rows left, so the selection drops to the last one, 2 - 1 =
    // 1.
    EXPECT_EQ(picker->selectedRowInComponent(1), 1);
    wheels->slots = 0;
    picker->reloadAllComponents();
    // A wheel without rows reports -1. None of these corrections is reported to the delegate, as
    // the next line checks.
    EXPECT_EQ(picker->selectedRowInComponent(1), -1);
    EXPECT_TRUE(wheels->selections.empty());
}

TEST_F(PickerViewTest, ShowsTheSelectedRowOfEachWheelInTheMiddleBand) {
    picker->selectRow(1, 0, false);
    picker->selectRow(3, 1, false);
    picker->layoutIfNeeded();
    // The 320 points are shared equally between the two wheels.
    EXPECT_EQ(picker->rowSizeForComponent(0), CGSizeMake(160, 44));

    const auto day = std::dynamic_pointer_cast<UILabel>(picker->viewForRow(1, 0));
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->text(), "day 1");
    // The middle band starts at (216 - 44) / 2 = 86. The label is centred within it: x is (160 -
    // 100) / 2 = 30 and y is 86 + (44 - 40) / 2 = 88.
    EXPECT_EQ(day->convertRectToView(day->bounds(), picker), CGRectMake(30, 88, 100, 40));   // centred in its row
    const auto slot = std::dynamic_pointer_cast<UILabel>(picker->viewForRow(3, 1));
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->text(), "1:3");
    // A title's label fills its whole row, from the second wheel's left edge at 160.
    EXPECT_EQ(slot->convertRectToView(slot->bounds(), picker), CGRectMake(160, 86, 160, 44));
    EXPECT_NE(picker->viewForRow(2, 1), nullptr);    // the row below shows too
    // Row 0 is three rows before the selected one, so it would run from 86 - 3 * 44 = -46 to -2,
    // wholly outside the picker.
    EXPECT_EQ(picker->viewForRow(0, 1), nullptr);    // above the bounds: not shown
}

// Action sheets

class SheetDelegate : public UIActionSheetDelegate {
public:
    void clickedButtonAtIndex(UIActionSheet&, NSInteger index) override { log.push_back("clicked " + std::to_string(index)); }
    void willDismissWithButtonIndex(UIActionSheet&, NSInteger index) override {
        log.push_back("willDismiss " + std::to_string(index));
    }
    void didDismissWithButtonIndex(UIActionSheet&, NSInteger index) override {
        log.push_back("didDismiss " + std::to_string(index));
    }
    // All three callbacks write here, so the log shows their order as well as their number.
    std::vector<std::string> log;
};

class ActionSheetTest : public UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        window = shownWindow();
    }
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<SheetDelegate> delegate = std::make_shared<SheetDelegate>();
};

TEST_F(ActionSheetTest, NumbersButtonsInTheOrderTheyWereAdded) {
    // With no destructive title the other buttons start at 0, and the cancel button follows them
    // at 2.
    auto delivery = make<UIActionSheet>(&UIActionSheet::initWithTitle, "ChangeDeliveryWay", delegate, "Cancel",
                                        std::nullopt, std::vector<std::string>{"HomeDelivery", "SelfDelivery"});
    EXPECT_EQ(delivery->buttonTitleAtIndex(0), "HomeDelivery");
    EXPECT_EQ(delivery->buttonTitleAtIndex(1), "SelfDelivery");
    EXPECT_EQ(delivery->cancelButtonIndex(), 2);
    EXPECT_EQ(delivery->firstOtherButtonIndex(), 0);

    auto photo = make<UIActionSheet>(&UIActionSheet::initWithTitle, "", delegate, "Cancel", "Delete",
                                     std::vector<std::string>{"TakePhoto"});
    // A destructive button takes index 0 and moves the others up by one; the cancel button still
    // comes last.
    EXPECT_EQ(photo->destructiveButtonIndex(), 0);
    EXPECT_EQ(photo->buttonTitleAtIndex(1), "TakePhoto");
    EXPECT_EQ(photo->cancelButtonIndex(), 2);

    // A cancel title with the numbers added afterwards: the cancel button comes first.
    auto call = make<UIActionSheet>(&UIActionSheet::initWithTitle, "Prompt", delegate, "Cancel", std::nullopt,
                                    std::vector<std::string>{});
    EXPECT_EQ(call->addButtonWithTitle("021-1234"), 1);
    EXPECT_EQ(call->cancelButtonIndex(), 0);
    EXPECT_EQ(call->numberOfButtons(), 2);
    // An index past the last button gives an empty title rather than failing.
    EXPECT_EQ(call->buttonTitleAtIndex(5), "");
}

TEST_F(ActionSheetTest, PressingAButtonTellsTheDelegateItsIndexAndDismissesOnTheClock) {
    std::weak_ptr<UIActionSheet> weakSheet;
    {
        // Lives only inside this block, so after it the test holds just a weak pointer and the
        // sheet has to stay alive by itself.
        auto sheet = make<UIActionSheet>(&UIActionSheet::initWithTitle, "ChangeDeliveryWay", delegate, "Cancel",
                                         std::nullopt, std::vector<std::string>{"HomeDelivery", "SelfDelivery"});
        sheet->showInView(window);
        weakSheet = sheet;
    }
    const auto sheet = weakSheet.lock();
    ASSERT_NE(sheet, nullptr);   // a shown sheet keeps itself
    EXPECT_TRUE(sheet->isVisible());
    // Kept in its own variable because sheet->window() turns null after the dismissal, while the
    // test still has to see that the window was hidden.
    const auto sheetWindow = sheet->window();
    ASSERT_NE(sheetWindow, nullptr);
    EXPECT_EQ(sheetWindow->windowLevel(), UIWindowLevelAlert);
    EXPECT_EQ(app.windows().back(), sheetWindow);

    const auto button = sheet->buttonAtIndex(1);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->currentTitle(), std::optional<std::string>("SelfDelivery"));
    // Window coordinates, so that the tap can be aimed at the button's centre in the sheet's own
    // window.
    const CGRect frame = button->convertRectToView(button->bounds(), nullptr);
    tap(sheetWindow, CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)));
    // The click and the "will" call arrive with the tap itself; didDismiss has to wait for the
    // clock.
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"clicked 1", "willDismiss 1"}));
    EXPECT_FALSE(sheet->isVisible());

    clock->advance(0.3);
    EXPECT_EQ(delegate->log.back(), "didDismiss 1");
    EXPECT_EQ(sheet->window(), nullptr);
    EXPECT_TRUE(sheetWindow->isHidden());
}

TEST_F(ActionSheetTest, DismissingInCodeSkipsTheClick) {
    auto sheet = make<UIActionSheet>(&UIActionSheet::initWithTitle, "Prompt", delegate, "Cancel", std::nullopt,
                                     std::vector<std::string>{});
    sheet->showInView(window);
    const auto cancel = sheet->buttonAtIndex(0);
    ASSERT_NE(cancel, nullptr);
    // The cancel button is drawn apart, at the bottom of the screen.
    EXPECT_NEAR(cancel->convertRectToView(cancel->bounds(), nullptr).origin.y + 44, 568 - 8, 0.001);
    // Without animation the "did" call follows at once, with no need to move the clock.
    sheet->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"willDismiss 0", "didDismiss 0"}));
    EXPECT_EQ(sheet->superview(), nullptr);
}

}  // namespace
