/*
 * Drives the invoice form on a navigation stack through taps, typing and pumped time, then checks
 * its layout, the values kept in NSUserDefaults and the answer handed to its delegate. Stored
 * values go in first, then openForm sets the flag and the delegate and pushes the form, so a test
 * has to call store before openForm. The defaults, the listener and the navigation stack are
 * shared by the forms one test opens, which is why loops clear or pop between cases. Sliding the
 * bar and leaving the form take time, so a test pumps the driver before it looks at the settled
 * state. One further test lays out the invoice row cell by itself.
 */
#include "orders/InvoiceViewController_iPhone.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orders/OrderInvoiceCell_iPhone.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "platform/uikit/UITextField.h"
#include "tests/core/SavedScreen.h"
#include "tests/orders/PaymentFixture.h"

namespace {

// Order confirmation as the form reports to it.
class RecordingInvoiceDelegate : public InvoiceViewController_iPhoneDelegate {
public:
    // Reads the flag at the moment of the call, so answers holds what the form claimed while
    // reporting, not the position its switch had earlier.
    void invoiceViewControllerDidConfirm(InvoiceViewController_iPhone& controller) override {
        answers.push_back(controller.isNeedInvoice());
    }
    std::vector<bool> answers;
};

class InvoiceTest : public PaymentFixture {
protected:
    // The flag and the delegate are set before the push, so the form already has both when it
    // comes on screen.
    std::shared_ptr<InvoiceViewController_iPhone> openForm(bool needInvoice) {
        auto form = make<InvoiceViewController_iPhone>();
        form->setIsNeedInvoice(needInvoice);
        form->setDelegate(listener);
        push(form);
        return form;
    }
    // Section 2 holds the content types with row n standing for type n. The row is scrolled to the
    // middle and laid out first, because a table view gives no cell for a row that is not visible.
    // As a side effect the table stays scrolled there.
    std::shared_ptr<UIButton> radioOf(const std::shared_ptr<InvoiceViewController_iPhone>& form, NSInteger row) {
        form->tableView()->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(row, 2), UITableViewScrollPosition::Middle,
                                                  false);
        driver.runUntilIdle();
        const auto cell = form->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 2));
        // Null comes back both for a row without a cell and for a tagged view that is not a
        // button, so tests check the pointer before they tap it.
        return cell ? std::dynamic_pointer_cast<UIButton>(cell->contentView()->viewWithTag(InvoiceViewController_iPhone::kRadioButtonTag))
                    : nullptr;
    }
    std::shared_ptr<UIButton> confirmButton() const {
        return std::dynamic_pointer_cast<UIButton>(driver.find<UIButton>(ViewQuery::text(localized("Confirm"))));
    }
    static std::shared_ptr<NSUserDefaults> stored() { return NSUserDefaults::standardUserDefaults(); }
    // Writes the type and the title but leaves need_invoice alone, so a need_invoice found later
    // was written by the form.
    void store(NSInteger type, const std::string& title) {
        stored()->setInteger(type, "invoice_content");
        stored()->setObject(Value(title), "invoice_title");
    }

    // One listener serves each form a test opens, so answers pile up across forms until a test
    // clears them.
    std::shared_ptr<RecordingInvoiceDelegate> listener = std::make_shared<RecordingInvoiceDelegate>();
};

// The type shown is the stored one raised to at least 1: nothing, 0 and -3 all open on type 1,
// while 4 stays 4.
TEST_F(InvoiceTest, TheFormOpensWithTheStoredTypeAtLeastOne) {
    struct Case {
        const char* name;
        std::optional<NSInteger> stored;
        NSInteger type;
    };
    const Case cases[] = {{"nothing stored", std::nullopt, 1}, {"zero", 0, 1}, {"below zero", -3, 1}, {"four", 4, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored) {
            store(*c.stored, "ACME Ltd");
        } else {
            // An absent key has to be tested as such, since integerForKey would read it as 0 and
            // make it look like the second case.
            stored()->removeObjectForKey("invoice_content");
        }
        const auto form = openForm(true);
        EXPECT_EQ(form->invoiceContentType(), c.type);
        const auto radio = radioOf(form, c.type);
        ASSERT_TRUE(radio);
        EXPECT_TRUE(radio->isSelected());
        EXPECT_EQ(radio->currentTitle().value_or(""), localized(InvoiceViewController_iPhone::contentTypeKey(c.type)));
        // The unselected row must differ from the chosen one: type 1 is compared with row 2, type
        // 4 with row 1.
        EXPECT_FALSE(radioOf(form, c.type == 1 ? 2 : 1)->isSelected());
        // Takes the form off the stack so that the next case opens its own above the root screen.
        navigation->popToRootViewControllerAnimated(false);
    }
    // The names cover types 1 to 10; 0 and 11, just outside either end, give an empty string.
    EXPECT_EQ(InvoiceViewController_iPhone::contentTypeKey(0), "");
    EXPECT_EQ(InvoiceViewController_iPhone::contentTypeKey(11), "");
    EXPECT_EQ(InvoiceViewController_iPhone::contentTypeKey(10), "CleaningSupplies");
}

// With the switch off the bar's top lies at the view's height, which is just below the visible
// area. Switched on, the bar's bottom lies there instead, and the table ends 49 points higher to
// leave it room.
TEST_F(InvoiceTest, TheSwitchShowsTheSectionsAndSlidesTheBar) {
    store(3, "ACME Ltd");
    const auto form = openForm(false);
    const CGFloat height = form->view()->bounds().size.height;
    EXPECT_EQ(form->tableView()->numberOfSections(), 1);
    EXPECT_EQ(form->operationContainer()->frame().origin.y, height);
    EXPECT_FALSE(driver.isOnScreen(confirmButton()));
    // The stored title is loaded even while the section that shows it is hidden.
    EXPECT_EQ(form->invoiceTitleTextField()->text(), "ACME Ltd");

    ASSERT_TRUE(driver.tap(form->needInvoiceSwitch()));
    EXPECT_TRUE(form->isBlockingTouches());
    EXPECT_TRUE(ignoring());
    // Touches are ignored while the bar slides. Pumping 0.35 seconds takes the form past the end
    // of the slide; without it the next tap would be swallowed.
    driver.pump(0.35);
    EXPECT_FALSE(ignoring());
    EXPECT_TRUE(form->isNeedInvoice());
    EXPECT_EQ(form->tableView()->numberOfSections(), 3);
    EXPECT_EQ(form->tableView()->numberOfRowsInSection(1), 2);
    // Ten types plus row 0, which is no type, make 11 rows.
    EXPECT_EQ(form->tableView()->numberOfRowsInSection(2), 11);
    EXPECT_EQ(CGRectGetMaxY(form->operationContainer()->frame()), height);
    EXPECT_EQ(CGRectGetMaxY(form->tableView()->frame()), height - 49);
    EXPECT_TRUE(driver.isOnScreen(confirmButton()));

    // A content row's radio chooses its type alone.
    const auto radio = radioOf(form, 7);
    ASSERT_TRUE(radio && driver.tap(radio));
    EXPECT_EQ(form->invoiceContentType(), 7);
    // The rows are looked up again, because scrolling can hand a row a different cell from the one
    // tapped.
    EXPECT_TRUE(radioOf(form, 7)->isSelected());
    EXPECT_FALSE(radioOf(form, 3)->isSelected());
    // The radio lookups left the table scrolled down. Going back to the top brings the switch into
    // the saved picture and within reach of the next tap.
    form->tableView()->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0), UITableViewScrollPosition::Top, false);
    driver.runUntilIdle();

    SavedScreen screen(driver.savePNG("invoice-form"));
    ASSERT_TRUE(screen.loaded());
    const CGRect bar = SavedScreen::frameOf(form->operationContainer());
    EXPECT_NEAR(CGRectGetMaxY(bar), 568, 0.5);
    const CGRect confirm = SavedScreen::frameOf(confirmButton());
    EXPECT_NEAR(CGRectGetMidX(confirm), 160, 0.5);
    // Counts strongly red pixels: (220, 40, 40) passes, while white fails on its green of 255. The
    // minimum leaves room for the title's own pixels and for smoothed edges.
    EXPECT_GT(screen.count(confirm, [](const Pixel& p) { return p.red > 200 && p.green < 90; }), 500);
    // The switch is on: its red tint shows.
    EXPECT_GT(screen.count(SavedScreen::frameOf(form->needInvoiceSwitch()),
                           [](const Pixel& p) { return p.red > 200 && p.green < 90; }),
              100);

    ASSERT_TRUE(driver.tap(form->needInvoiceSwitch()));
    driver.pump(0.35);
    EXPECT_EQ(form->tableView()->numberOfSections(), 1);
    EXPECT_EQ(form->operationContainer()->frame().origin.y, height);
    EXPECT_FALSE(form->isNeedInvoice());
    // Typed entries survive the switch going off and on.
    ASSERT_TRUE(driver.tap(form->needInvoiceSwitch()));
    driver.pump(0.35);
    EXPECT_EQ(form->invoiceContentType(), 7);
    EXPECT_EQ(form->invoiceTitleTextField()->text(), "ACME Ltd");
}

// Follows one invoice from typing to storage. The title is typed with two spaces at each end and
// stored without them, while the spaces between its words stay.
TEST_F(InvoiceTest, AnAcceptedInvoiceIsStoredAndReported) {
    const auto form = openForm(true);
    ASSERT_TRUE(driver.tap(form->invoiceTitleTextField()));
    ASSERT_TRUE(driver.type("  Molvane Trading Co.  "));
    ASSERT_TRUE(driver.pressReturn());
    // Return has to end editing before the radios are used, as the keyboard takes height away from
    // the table.
    EXPECT_FALSE(form->invoiceTitleTextField()->isFirstResponder());
    const auto radio = radioOf(form, 3);
    ASSERT_TRUE(radio && driver.tap(radio));
    ASSERT_TRUE(driver.tap(confirmButton()));
    driver.pump(0.5);
    EXPECT_EQ(listener->answers, std::vector<bool>{true});
    EXPECT_EQ(stored()->integerForKey("need_invoice"), 1);
    EXPECT_EQ(stored()->integerForKey("invoice_content"), 3);
    EXPECT_EQ(stored()->stringForKey("invoice_title"), "Molvane Trading Co.");
    EXPECT_EQ(navigation->topViewController(), rootScreen);
}

// Three spaces count as no title. Confirm then shows a tip, stays on the form and reports nothing,
// whereas Back leaves and reports false although the switch was on.
TEST_F(InvoiceTest, ABlankTitleIsRefusedByConfirmAndReportedAsNoInvoiceByBack) {
    const auto form = openForm(true);
    form->invoiceTitleTextField()->setText("   ");
    ASSERT_TRUE(driver.tap(confirmButton()));
    driver.pump(0.3);
    EXPECT_EQ(tipText(), localized("PleaseFillOutTheInvoiceTitle"));
    EXPECT_TRUE(listener->answers.empty());
    EXPECT_EQ(navigation->topViewController(), form);

    const auto back = form->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(back && driver.tap(back->customView()));
    driver.pump(0.5);
    EXPECT_EQ(listener->answers, std::vector<bool>{false});
    // This test stores nothing beforehand, so the three missing keys show that Back wrote none of
    // them.
    EXPECT_FALSE(stored()->objectForKey("invoice_title"));
    EXPECT_FALSE(stored()->objectForKey("invoice_content"));
    EXPECT_FALSE(stored()->objectForKey("need_invoice"));
    EXPECT_EQ(navigation->topViewController(), rootScreen);
}

// With the switch off neither way out writes anything: type 5 and the old title survive although
// the field already holds a new one.
TEST_F(InvoiceTest, LeavingWithTheSwitchOffKeepsWhatWasStored) {
    store(5, "Old title");
    struct Case {
        const char* name;
        bool byBack;
    };
    for (const auto& c : {Case{"confirm", false}, Case{"back", true}}) {
        SCOPED_TRACE(c.name);
        listener->answers.clear();
        const auto form = openForm(true);
        form->invoiceTitleTextField()->setText("New title");
        ASSERT_TRUE(driver.tap(form->needInvoiceSwitch()));
        driver.pump(0.35);
        if (c.byBack) {
            EXPECT_TRUE(form->backButtonAction(nullptr));
        } else {
            // Called directly because the bar is off screen with the switch off, so no tap could
            // reach its button. The switch merely fills the sender argument.
            form->confirmButtonAction(*form->needInvoiceSwitch());
        }
        driver.pump(0.5);
        EXPECT_EQ(listener->answers, std::vector<bool>{false});
        EXPECT_EQ(stored()->integerForKey("invoice_content"), 5);
        EXPECT_EQ(stored()->stringForKey("invoice_title"), "Old title");
        EXPECT_EQ(navigation->topViewController(), rootScreen);
    }
    // Back with the switch on and a title stores it as Confirm does.
    const auto form = openForm(true);
    form->invoiceTitleTextField()->setText(" Back title ");
    // The stored values are read right after this call without pumping, so they must be written
    // before it returns, not when the transition ends.
    EXPECT_TRUE(form->backButtonAction(nullptr));
    EXPECT_EQ(stored()->stringForKey("invoice_title"), "Back title");
    EXPECT_EQ(stored()->integerForKey("need_invoice"), 1);
}

// Ignoring touches is counted. The test holds one level and the form adds one, making 2; the
// second move keeps it at 2, the end of that move brings it to 1, and the test's own release to 0.
TEST_F(InvoiceTest, TheBarsBlockIsItsOwnOnEveryPath) {
    const auto form = openForm(false);
    app.beginIgnoringInteractionEvents();
    // Setting a switch from code sends no value-changed event, so the handler is called by hand. A
    // tap would not get through here, as touches are already ignored.
    form->needInvoiceSwitch()->setOn(true);
    form->needInvoiceValueChanged(*form->needInvoiceSwitch());
    EXPECT_TRUE(form->isBlockingTouches());
    // A second move while the first runs holds no second level; the last move's end lifts it.
    form->needInvoiceSwitch()->setOn(false);
    form->needInvoiceValueChanged(*form->needInvoiceSwitch());
    driver.pump(0.35);
    EXPECT_FALSE(form->isBlockingTouches());
    EXPECT_TRUE(ignoring());
    app.endIgnoringInteractionEvents();
    EXPECT_FALSE(ignoring());

    // A form freed in the middle of a move lets go of its block.
    std::weak_ptr<InvoiceViewController_iPhone> gone;
    {
        auto moving = openForm(false);
        gone = moving;
        moving->needInvoiceSwitch()->setOn(true);
        moving->needInvoiceValueChanged(*moving->needInvoiceSwitch());
        EXPECT_TRUE(ignoring());
        // The pop drops the stack's hold on the form and the end of the block drops the test's,
        // leaving only the weak pointer to watch it go.
        navigation->popToRootViewControllerAnimated(false);
    }
    driver.pump(1.0);
    EXPECT_FALSE(gone.lock());
    EXPECT_FALSE(ignoring());
}

// At a width of 320 the field runs from 15 to 210, the line stands at 225 and the label runs from
// 240 to 305, leaving 15 at the right edge. All three are centred vertically.
TEST_F(InvoiceTest, TheInvoiceRowLaysOutItsRemarkRuleAndLine) {
    auto cell = make<OrderInvoiceCell_iPhone>(&OrderInvoiceCell_iPhone::initWithStyle, UITableViewCellStyle::Default,
                                              std::string("invoice"));
    const CGSize size = cell->contentView()->bounds().size;
    const CGRect field = cell->remarkTextField()->frame();
    EXPECT_EQ(field, CGRectMake(15, size.height / 2 - 18, size.width - 125, 36));
    EXPECT_EQ(cell->remarkTextField()->placeholder(), localized("CustomerRemark") + "...");
    EXPECT_EQ(cell->seperateLineLabel()->frame(), CGRectMake(CGRectGetMaxX(field) + 15, size.height / 2 - 20, 0.5, 40));
    EXPECT_EQ(cell->invoiceInfoLabel()->frame(), CGRectMake(CGRectGetMaxX(field) + 30, size.height / 2 - 20, 65, 40));
    // Each layout puts the rule 15 left of the line, on a whole point.
    CGRect info = cell->invoiceInfoLabel()->frame();
    // 15 left of 200.3 is 185.3, which goes up to 186; rounding to the nearest point would give
    // 185.
    info.origin.x = 200.3;
    cell->invoiceInfoLabel()->setFrame(info);
    // layoutIfNeeded does nothing unless a layout is pending, so the cell is marked first.
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->seperateLineLabel()->frame().origin.x, 186);
}

}  // namespace

namespace {

// Without a keyboard the table's height equals the bar's top. With it the table loses more than
// 150 points, a loose bound that does not depend on the keyboard's exact height, and after Return
// it must get back exactly what it had.
TEST_F(InvoiceTest, TheFormShrinksAboveTheKeyboardDownToTheBar) {
    const auto form = openForm(true);
    const CGFloat barTop = form->operationContainer()->frame().origin.y;
    EXPECT_EQ(form->tableView()->frame().size.height, barTop);
    ASSERT_TRUE(driver.tap(form->invoiceTitleTextField()));
    driver.pump(0.5);
    EXPECT_LT(form->tableView()->frame().size.height, barTop - 150);
    ASSERT_TRUE(driver.pressReturn());
    driver.pump(0.5);
    EXPECT_EQ(form->tableView()->frame().size.height, barTop);
}

}  // namespace
