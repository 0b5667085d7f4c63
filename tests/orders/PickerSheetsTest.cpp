/*
 * Checks three pieces of the order screens: a bottom sheet with two dependent wheels, a centred
 * card that lists items with radio marks, and a table row with two lines of detail. The fixture
 * puts a white screen in the application delegate's window, where the pickers attach themselves
 * when shown, and installs a manual clock, so their animations advance as the driver pumps. A
 * shared listener writes down the delegate calls in order, and the tests compare that record with
 * the views' state, the touch blocking and saved pictures.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZView.h"
#include "app/AppDelegate.h"
#include "common/StyleGuide_iPhone.h"
#include "orders/ItemPickerView_iPhone.h"
#include "orders/ItemPickerView_iPhoneDelegate.h"
#include "orders/OrderSubContentTableViewCell_iPhone.h"
#include "orders/PickerSheetView.h"
#include "orders/PickerSheetViewDelegate.h"
#include "platform/foundation/Clock.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIPickerView.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/core/SavedScreen.h"
#include "tests/support/ui/UIDriver.h"

namespace {

// The full day's six slots, so a row number from 0 to 5 in the second wheel names one of them.
const std::vector<std::string> kSlots{"9:00 - 11:00", "11:00 - 13:00", "13:00 - 15:00",
                                      "15:00 - 17:00", "17:00 - 19:00", "19:00 - 21:00"};

Value texts(const std::vector<std::string>& items) {
    Value list = Value::mutableArray();
    for (const auto& item : items) list.addObject(Value(item));
    return list;
}

// Three days: the first with only its last two slots still open.
Value days() { return texts({"06-01", "06-02", "06-03"}); }
// Entry i holds the slots for entry i of days(). Because the first day is shorter, the same row
// means different hours: row 0 is 17:00 - 19:00 on the first day but 9:00 - 11:00 on the others.
Value slotsOfDays() {
    return Value::array({texts({"17:00 - 19:00", "19:00 - 21:00"}), texts(kSlots), texts(kSlots)});
}

// Records the calls of both kinds of picker in one list. Both cancellations are written as
// "cancel", so a test that uses one listener for two pickers could not tell them apart.
class SheetListener : public PickerSheetViewDelegate, public ItemPickerView_iPhoneDelegate {
public:
    void PickerSheetViewDidDismiss(PickerSheetView&) override { heard.push_back("cancel"); }
    void didSelectRowAtPickerView(PickerSheetView&, const std::vector<std::string>& selection) override {
        heard.push_back("confirm");
        confirmed = selection;
    }
    void itemPickerViewDidCancel(ItemPickerView_iPhone&) override { heard.push_back("cancel"); }
    void itemPickerViewDidSelect(ItemPickerView_iPhone& picker) override {
        // Reads the index from the picker during the call, so the picker has to store the new
        // choice before it reports it.
        heard.push_back("select " + std::to_string(picker.selectedIndex()));
    }
    std::vector<std::string> heard;
    // Stays unset until a confirmation arrives, which keeps "never confirmed" apart from
    // "confirmed with an empty selection".
    std::optional<std::vector<std::string>> confirmed;
};

// The application's window (a white screen with a button of its own) on the manual clock, held by the
// application delegate as the sheets expect.
class PickerSheetsTest : public ::testing::Test {
protected:
    // The delegate is registered first and given the window last, once the driver has shown the
    // screen in it. Both must be done before a picker is shown, because the pickers are added to
    // this window.
    void SetUp() override {
        UIApplication::sharedApplication()->setDelegate(app);
        screen->setBackgroundColor(UIColor::whiteColor());
        screenButton->setFrame(CGRectMake(10, 20, 100, 30));
        screenButton->setTitle(std::string("Screen"), UIControlStateNormal);
        screenButton->addTarget({}, [this](UIControl&) { ++screenTaps; }, UIControlEventTouchUpInside);
        screen->addSubview(screenButton);
        driver.showView(screen);
        app->setWindow(driver.window());
    }

    // The small frame is deliberate: the sheet is expected to size itself to the screen whatever
    // it is given.
    std::shared_ptr<PickerSheetView> makeSheet() {
        auto sheet = make<PickerSheetView>(&PickerSheetView::initWithFrame, CGRectMake(0, 0, 10, 10));
        sheet->setDelegate(listener);
        sheet->setFirstDataSource(days());
        sheet->setSecondDataSource(slotsOfDays());
        return sheet;
    }
    // The texts the wheel shows in a column, top to bottom.
    static std::vector<std::string> column(PickerSheetView& sheet, NSInteger component) {
        std::vector<std::string> shown;
        const auto wheel = sheet.pickerView();
        for (NSInteger row = 0; row < wheel->numberOfRowsInComponent(component); ++row) {
            auto label = std::dynamic_pointer_cast<UILabel>(sheet.viewForRow(*wheel, row, component, nullptr));
            shown.push_back(label ? label->text() : "?");
        }
        return shown;
    }

    // The items are set before the selected index. An index of -1 stands for no selection.
    std::shared_ptr<ItemPickerView_iPhone> makeItemPicker(const Value& items, const std::string& key, int64_t selected) {
        auto picker = make<ItemPickerView_iPhone>(&ItemPickerView_iPhone::initWithFrame, CGRectZero);
        picker->setDelegate(listener);
        picker->setTitleString("Choose a city");
        picker->setKeyName(key);
        picker->setDataSource(items);
        picker->setSelectedIndex(selected);
        return picker;
    }
    // Lays the table out first so its cells exist. A row without a cell or without a radio counts
    // as unmarked, so a wrong `false` here can also mean the row was not on screen.
    std::vector<bool> radios(const ItemPickerView_iPhone& picker) {
        std::vector<bool> marked;
        const auto table = picker.tableView();
        table->layoutIfNeeded();
        for (NSInteger row = 0; row < table->numberOfRowsInSection(0); ++row) {
            const auto cell = table->cellForRowAtIndexPath(NSIndexPath(row, 0));
            const auto radio = cell ? std::dynamic_pointer_cast<UIButton>(
                                          cell->contentView()->viewWithTag(ItemPickerView_iPhone::kRadioTag))
                                    : nullptr;
            marked.push_back(radio && radio->isSelected());
        }
        return marked;
    }
    std::vector<std::string> rowTexts(const ItemPickerView_iPhone& picker) {
        std::vector<std::string> shown;
        const auto table = picker.tableView();
        table->layoutIfNeeded();
        for (NSInteger row = 0; row < table->numberOfRowsInSection(0); ++row) {
            const auto cell = table->cellForRowAtIndexPath(NSIndexPath(row, 0));
            const auto text = cell ? std::dynamic_pointer_cast<UILabel>(
                                         cell->contentView()->viewWithTag(ItemPickerView_iPhone::kTextTag))
                                   : nullptr;
            shown.push_back(text ? text->text() : "?");
        }
        return shown;
    }
    // Returns whether the tap was delivered, which lets a test also prove that touches are being
    // held back.
    bool tapRow(const ItemPickerView_iPhone& picker, NSInteger row) {
        const auto table = picker.tableView();
        table->layoutIfNeeded();
        return driver.tap(table->cellForRowAtIndexPath(NSIndexPath(row, 0)));
    }
    static bool ignoring() { return UIApplication::sharedApplication()->isIgnoringInteractionEvents(); }

    // Declared first because members are built in this order: the manual clock has to be in place
    // before the driver and the views are created.
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    UIDriver driver;
    std::shared_ptr<AppDelegate> app = make<AppDelegate>();
    std::shared_ptr<UIView> screen = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 568));
    std::shared_ptr<UIButton> screenButton = UIButton::buttonWithType(UIButtonType::Custom);
    int screenTaps = 0;
    std::shared_ptr<SheetListener> listener = std::make_shared<SheetListener>();
};

// The bottom picker sheet

TEST_F(PickerSheetsTest, SheetDimsTheScreenAndItsPanelRisesOntoTheBottomEdge) {
    // The inner block drops the test's only strong reference. Locking the weak one afterwards
    // succeeds only if the window has taken ownership of the sheet.
    std::weak_ptr<PickerSheetView> weakSheet;
    {
        const auto sheet = makeSheet();
        weakSheet = sheet;
        EXPECT_EQ(sheet->frame(), CGRectMake(0, 0, 320, 568)) << "the frame given is ignored";
        EXPECT_TRUE(sheet->backgroundColor()->isEqual(*UIColor::colorWithWhite(0, 0.7)));
        // The panel starts just below the 568-high screen and rises by its own height, to 568 -
        // 270 = 298, as checked after the pumps.
        EXPECT_EQ(sheet->contentView()->frame(), CGRectMake(0, 568, 320, 270));
        EXPECT_EQ(sheet->cancelButton()->frame(), CGRectMake(16, 16, 50, 25));
        // Mirrors the cancel button: 320 - 16 - 50 = 254.
        EXPECT_EQ(sheet->confirmButton()->frame(), CGRectMake(254, 16, 50, 25));
        EXPECT_EQ(sheet->pickerView()->frame(), CGRectMake(0, 50, 320, 216));
        // Selections are row numbers written as strings, first column then second, not the texts
        // of the rows.
        sheet->selectItems(std::vector<std::string>{"1", "2"});
        sheet->show();
    }
    const auto sheet = weakSheet.lock();
    ASSERT_TRUE(sheet) << "the window keeps the sheet once it is shown";
    EXPECT_EQ(sheet->superview(), driver.window());
    driver.pump(0.2);
    driver.pump(0.4);
    EXPECT_EQ(sheet->contentView()->frame(), CGRectMake(0, 298, 320, 270));
    EXPECT_EQ(sheet->pickerView()->selectedRowInComponent(0), 1);
    EXPECT_EQ(sheet->pickerView()->selectedRowInComponent(1), 2);
    EXPECT_FALSE(driver.tapAt(CGPointMake(160, 100)) && !listener->heard.empty()) << "the dim takes no taps";

    SavedScreen picture(driver.savePNG("orders-picker-sheet"));
    ASSERT_TRUE(picture.loaded());
    // The screen's white shows through the dim at 30 %; the panel is the theme's light grey.
    EXPECT_TRUE(isColour(picture.at(200, 150), 0x4C4C4C, 4));
    // The point lies 7 below the panel's top edge at 298 and above the buttons, which start at
    // 314, so only the panel's background is sampled.
    EXPECT_TRUE(isColour(picture.at(160, 305), 0xF6F6F6, 3));
    // The wheel's place on screen: 298 for the panel plus 50 inside it gives 348.
    EXPECT_GT(picture.count(CGRectMake(0, 348, 320, 216), [](const Pixel& p) { return p.red < 100; }), 200)
        << "the rows' dark text";
}

TEST_F(PickerSheetsTest, TheSecondColumnFollowsTheFirstColumnsRow) {
    const auto sheet = makeSheet();
    EXPECT_EQ(column(*sheet, 0), (std::vector<std::string>{"06-01", "06-02", "06-03"}));
    // Before anything is selected the second column already follows the first day, so it has two
    // rows.
    EXPECT_EQ(column(*sheet, 1), (std::vector<std::string>{"17:00 - 19:00", "19:00 - 21:00"}));
    sheet->selectItems(std::vector<std::string>{"2", "4"});
    EXPECT_EQ(column(*sheet, 1), kSlots);

    // Past the end, a second list that is not a list, or none at all: no rows, never a failure.
    sheet->selectItems(std::vector<std::string>{"7", "1"});
    // Row 7 is past the three days, so there is no slot list to show.
    EXPECT_TRUE(column(*sheet, 1).empty());
    sheet->setSecondDataSource(Value::array({Value("not a list"), Value::null()}));
    sheet->selectItems(std::vector<std::string>{"0", "0"});
    EXPECT_TRUE(column(*sheet, 1).empty());
    const auto unset = make<PickerSheetView>(&PickerSheetView::initWithFrame, CGRectZero);
    // The first list holds a text, a number and a null. The wheel keeps all three rows, but only
    // the text is shown; the item picker, by contrast, does print a number.
    unset->setFirstDataSource(Value::array({Value("06-01"), Value(7), Value::null()}));
    EXPECT_TRUE(column(*unset, 1).empty());
    EXPECT_EQ(column(*unset, 0), (std::vector<std::string>{"06-01", "", ""})) << "a row the list does not yield is empty";
    unset->selectItems(std::nullopt);   // nothing held, nothing given: nothing happens
    EXPECT_TRUE(unset->selection().empty());
}

TEST_F(PickerSheetsTest, ConfirmReportsTheSelectionAsTheWheelLeftIt) {
    struct Case {
        const char* name;
        // Unset means selectItems is not called at all, which is a different start from passing a
        // list.
        std::optional<std::vector<std::string>> preselection;
        std::vector<std::pair<NSInteger, NSInteger>> turns;   // row, column
        std::vector<std::string> confirmed;
    };
    // A selection exists only once something was preselected or a wheel was turned, so confirming
    // an untouched sheet reports an empty list although both wheels rest on row 0. Turning the
    // first wheel to row 0 also sets the slot to 0, so {"1", "3"} becomes {"0", "0"}: the first
    // day has just two slots and row 3 would not exist. Moving to row 2 instead keeps the slot and
    // gives {"2", "3"}.
    const Case cases[] = {
        {"untouched: an empty list", std::nullopt, {}, {}},
        {"first turn fills both columns with 0 first", std::nullopt, {{1, 1}}, {"0", "1"}},
        {"first turn in the first column", std::nullopt, {{2, 0}}, {"2", "0"}},
        {"the first day resets the slot", std::vector<std::string>{"1", "3"}, {{0, 0}}, {"0", "0"}},
        {"another day keeps the slot", std::vector<std::string>{"1", "3"}, {{2, 0}}, {"2", "3"}},
        {"preselection kept as given", std::vector<std::string>{"2", "5"}, {}, {"2", "5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaced before makeSheet(), which hands the current listener to the sheet; otherwise
        // the calls of earlier cases would still be in the record.
        listener = std::make_shared<SheetListener>();
        const auto sheet = makeSheet();
        if (c.preselection) sheet->selectItems(c.preselection);
        sheet->show();
        driver.pump(0.6);
        for (const auto& [row, component] : c.turns) sheet->pickerView()->userSelectRow(row, component);
        ASSERT_TRUE(driver.tap(sheet->confirmButton()));
        // Confirming must not be followed by a dismissal call as well, so the whole record is
        // compared rather than its last entry.
        EXPECT_EQ(listener->heard, std::vector<std::string>{"confirm"});
        ASSERT_TRUE(listener->confirmed);
        EXPECT_EQ(*listener->confirmed, c.confirmed);
        driver.pump(0.4);
        driver.pump(0.2);
        EXPECT_FALSE(sheet->superview()) << "gone from the window";
    }
}

TEST_F(PickerSheetsTest, TheFirstDayPutsTheSecondWheelBackOnItsFirstRow) {
    const auto sheet = makeSheet();
    sheet->selectItems(std::vector<std::string>{"1", "4"});
    // The wheel itself stands on row 4, which the second day has; the turn below must move the
    // wheel, not merely the stored selection.
    EXPECT_EQ(sheet->pickerView()->selectedRowInComponent(1), 4);
    sheet->pickerView()->userSelectRow(0, 0);
    EXPECT_EQ(sheet->pickerView()->selectedRowInComponent(1), 0);
    EXPECT_EQ(sheet->firstIndex(), 0);
}

TEST_F(PickerSheetsTest, CancelReportsOnlyTheDismissalAndTheTextColourReachesEveryRow) {
    const auto sheet = makeSheet();
    sheet->setTextColor(StyleGuide_iPhone::redTextColor());
    const auto row = std::dynamic_pointer_cast<UILabel>(sheet->viewForRow(*sheet->pickerView(), 0, 1, nullptr));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->textColor()->isEqual(*StyleGuide_iPhone::redTextColor()));
    EXPECT_EQ(row->frame(), CGRectMake(5, 0, 150, 40));
    sheet->show();
    driver.pump(0.6);
    ASSERT_TRUE(driver.tap(sheet->cancelButton()));
    EXPECT_EQ(listener->heard, std::vector<std::string>{"cancel"});
    // Cancelling hands over no selection, not even an empty one.
    EXPECT_FALSE(listener->confirmed);
    driver.pump(0.6);
    EXPECT_FALSE(sheet->superview());
}

// The sub-content row

TEST_F(PickerSheetsTest, SubContentLinesStayAroundTheRowsMiddle) {
    // Two heights show that the lines follow the row's middle instead of fixed positions: the
    // 16-high content line starts at 6 in a row of 44 and at 9 in a row of 50.
    for (const double height : {44.0, 50.0}) {
        SCOPED_TRACE(height);
        auto row = make<OrderSubContentTableViewCell_iPhone>(&OrderSubContentTableViewCell_iPhone::initWithStyle,
                                                             UITableViewCellStyle::Value1, "deliveryTypeCellIdentifier");
        row->setFrame(CGRectMake(0, 0, 320, height));
        row->layoutIfNeeded();
        const CGRect content = row->contentLabel()->frame();
        const CGRect sub = row->subContentLabel()->frame();
        EXPECT_EQ(content.size.height, 16);
        EXPECT_EQ(CGRectGetMaxY(content), height / 2);
        EXPECT_EQ(sub.origin.y, height / 2);
        EXPECT_EQ(content.origin.x, 105);
        // The line is 200 wide from x = 105, so it ends at 305, 15 short of the row's right edge.
        EXPECT_EQ(content.size.width, 320 - 95 - 25);
        EXPECT_EQ(row->titleLabel()->frame(), CGRectMake(15, 0, 80, height));
    }

    // A plain view placed at y = 100 holds the 50-high row, which puts the row's middle at y =
    // 125. The two pixel areas below split there.
    auto table = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 100, 320, 100));
    auto row = make<OrderSubContentTableViewCell_iPhone>(&OrderSubContentTableViewCell_iPhone::initWithStyle,
                                                         UITableViewCellStyle::Value1, "deliveryTypeCellIdentifier");
    row->setFrame(CGRectMake(0, 0, 320, 50));
    row->titleLabel()->setText("Delivery");
    row->contentLabel()->setText("Home delivery");
    row->subContentLabel()->setText("06-02 9:00 - 11:00");
    row->subContentLabel()->setTextColor(StyleGuide_iPhone::redTextColor());
    table->addSubview(row);
    screen->addSubview(table);
    SavedScreen picture(driver.savePNG("orders-sub-content-row"));
    ASSERT_TRUE(picture.loaded());
    EXPECT_GT(picture.count(CGRectMake(200, 100, 120, 25), [](const Pixel& p) { return p.red < 100; }), 20)
        << "the content line, dark, right of the middle";
    EXPECT_GT(picture.count(CGRectMake(200, 125, 120, 25), [](const Pixel& p) { return isColour(p, 0xFE2C22, 40); }), 10)
        << "the red sub-content line below the middle";
}

// The item picker

TEST_F(PickerSheetsTest, ItemPickerShowsTheItemsWithTheSelectedRadioAndReportsAnotherChoice) {
    // One item for each way a text can be found or not under the key "name": two proper names, a
    // dictionary without the key, a bare string where a dictionary is expected, and a number. The
    // third and fourth show empty rows but keep their places, so row indices still match the list;
    // the number shows as "571".
    const Value cities = Value::array({Value::dictionary({{"name", Value("Hangzhou")}}),
                                       Value::dictionary({{"name", Value("Ningbo")}}),
                                       Value::dictionary({{"code", Value("0574")}}), Value("Wenzhou"),
                                       Value::dictionary({{"name", Value(571)}})});
    std::weak_ptr<ItemPickerView_iPhone> weakPicker;
    {
        auto picker = makeItemPicker(cities, "name", 1);
        weakPicker = picker;
        EXPECT_EQ(picker->frame(), CGRectMake(0, 0, 320, 568));
        EXPECT_TRUE(picker->backgroundColor()->isEqual(*UIColor::colorWithWhite(0, 0.3)));
        EXPECT_EQ(picker->containerView()->bounds().size, CGSizeMake(310, 300));
        // The card starts fully transparent and appears only through the animation that show()
        // begins.
        EXPECT_EQ(picker->containerView()->alpha(), 0);
        // The table fills the card under a strip of 40, in whose middle the close button is
        // centred.
        EXPECT_EQ(picker->tableView()->frame(), CGRectMake(0, 40, 310, 260));
        EXPECT_EQ(picker->closeButton()->center(), CGPointMake(287, 20));
        picker->show();
    }
    const auto picker = weakPicker.lock();
    ASSERT_TRUE(picker) << "the window keeps the picker";
    driver.pump(0.23);
    driver.pump(0.35);
    EXPECT_FALSE(ignoring());
    EXPECT_EQ(rowTexts(*picker), (std::vector<std::string>{"Hangzhou", "Ningbo", "", "", "571"}));
    EXPECT_EQ(radios(*picker), (std::vector<bool>{false, true, false, false, false}));

    SavedScreen picture(driver.savePNG("orders-item-picker"));
    ASSERT_TRUE(picture.loaded());
    // The card is 310 of the screen's 320 wide, so the backdrop is sampled 2 points from the edge.
    // Black at 0.3 over white leaves 255 * 0.7 = 178, or 0xB2.
    EXPECT_TRUE(isColour(picture.at(2, 300), 0xB2B2B2, 4)) << "the backdrop at 0.3 over white";
    EXPECT_TRUE(isNearWhitePixel(picture.at(250, 150))) << "the card";

    ASSERT_TRUE(tapRow(*picker, 1));
    EXPECT_TRUE(listener->heard.empty()) << "the selected row neither reports";
    EXPECT_EQ(picker->superview(), driver.window()) << "nor closes";
    // Row 3 shows no text, yet it can be chosen and is reported by its index.
    ASSERT_TRUE(tapRow(*picker, 3));
    EXPECT_EQ(listener->heard, std::vector<std::string>{"select 3"});
    // The mark moves at once, while the card is still on screen and before the closing animation
    // has run.
    EXPECT_EQ(radios(*picker), (std::vector<bool>{false, false, false, true, false}));
    EXPECT_TRUE(ignoring()) << "while the card shrinks";
    driver.pump(0.35);
    driver.pump(0.25);
    EXPECT_FALSE(picker->superview());
    EXPECT_FALSE(ignoring());
}

TEST_F(PickerSheetsTest, ItemPickerWithoutASelectionReportsAnyTapAndAnEmptyListOnlyCloses) {
    auto picker = makeItemPicker(texts({"Supermarket", "Department store"}), "", -1);
    picker->show();
    driver.pump(0.6);
    EXPECT_EQ(rowTexts(*picker), (std::vector<std::string>{"Supermarket", "Department store"}));
    EXPECT_EQ(radios(*picker), (std::vector<bool>{false, false}));
    // With nothing selected there is no row whose tap would be ignored, so even the first row
    // reports.
    ASSERT_TRUE(tapRow(*picker, 0));
    EXPECT_EQ(listener->heard, std::vector<std::string>{"select 0"});
    driver.pump(0.6);

    // A new listener goes to the second picker, so its record starts empty instead of with "select
    // 0".
    listener = std::make_shared<SheetListener>();
    auto empty = makeItemPicker(Value::array(), "name", -1);
    empty->show();
    driver.pump(0.6);
    EXPECT_EQ(empty->tableView()->numberOfRowsInSection(0), 0);
    ASSERT_TRUE(driver.tap(empty->closeButton()));
    EXPECT_EQ(listener->heard, std::vector<std::string>{"cancel"});
    driver.pump(0.6);
    EXPECT_FALSE(empty->superview());

    // A value that is not a list gives a table without rows, even with a selected index of 0 that
    // points at nothing.
    auto notAList = makeItemPicker(Value("Hangzhou"), "name", 0);
    EXPECT_EQ(notAList->tableView()->numberOfRowsInSection(0), 0);
}

TEST_F(PickerSheetsTest, ItemPickerHoldsTouchesOnlyWhileItMovesAndLeavesOthersBlocksAlone) {
    // The overlay sits in a window of its own. Through the overlay the picker must find that
    // window and switch off its touches, since covering the main window doesn't cover this one.
    auto overlayWindow = make<UIWindow>(&UIWindow::initWithFrame, CGRectMake(260, 100, 60, 60));
    auto overlay = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 60, 60));
    overlayWindow->addSubview(overlay);
    app->setOverLayerView(overlay);

    auto picker = makeItemPicker(texts({"A", "B"}), "", 0);
    picker->show();
    EXPECT_FALSE(overlayWindow->isUserInteractionEnabled()) << "the floating cart takes no touches meanwhile";
    // Checks at 0, 0.05 and so on up to 0.5 pumped seconds that touches stay blocked during the
    // opening. The tapped row is the unselected one, so a tap that got through would have reported
    // and closed the picker.
    for (double t = 0; t < 0.52; t += 0.05) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(ignoring());
        EXPECT_FALSE(tapRow(*picker, 1));
        driver.pump(0.05);
    }
    driver.pump(0.05);
    EXPECT_FALSE(ignoring());
    EXPECT_FALSE(picker->isBlockingTouches());

    // A block begun elsewhere stays when the picker lets go of its own.
    UIApplication::sharedApplication()->beginIgnoringInteractionEvents();
    // Begin and end calls are counted by the application, so this balanced pair leaves nothing
    // held and the close button can still be tapped.
    UIApplication::sharedApplication()->endIgnoringInteractionEvents();
    ASSERT_TRUE(driver.tap(picker->closeButton()));
    // Begun after the tap, because a block held earlier would have kept the tap from arriving. It
    // now overlaps the one the picker holds while closing.
    UIApplication::sharedApplication()->beginIgnoringInteractionEvents();
    for (double t = 0; t < 0.5; t += 0.05) {
        EXPECT_TRUE(ignoring());
        driver.pump(0.05);
    }
    driver.pump(0.1);
    EXPECT_FALSE(picker->superview());
    EXPECT_FALSE(picker->isBlockingTouches());
    EXPECT_TRUE(ignoring()) << "the other block is still held";
    // A single end call must be enough to free the application, which shows that the picker
    // released exactly its own block: neither too few nor too many.
    UIApplication::sharedApplication()->endIgnoringInteractionEvents();
    EXPECT_FALSE(ignoring());
    EXPECT_TRUE(overlayWindow->isUserInteractionEnabled());
    // The tap reaches the screen's own button, so no invisible backdrop is left over it.
    EXPECT_TRUE(driver.tap(screenButton));
    EXPECT_EQ(screenTaps, 1);
}

TEST_F(PickerSheetsTest, AnItemPickerLetGoMidwayReleasesItsBlock) {
    {
        auto picker = makeItemPicker(texts({"A"}), "", 0);
        picker->show();
        EXPECT_TRUE(ignoring());
        // Takes the picker off the window while it is still opening; the end of the block then
        // drops the test's own reference. The block on touches must go even though the opening
        // never ran to its normal end, or the application would stay deaf to taps.
        picker->removeFromSuperview();
    }
    driver.pump(1);
    EXPECT_FALSE(ignoring());
}

}  // namespace
