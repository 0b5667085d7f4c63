// A small screen of the test's own, driven end to end through the UI driver: a navigation controller
// whose root holds a text field, two buttons, a label and a table of 100 reused rows. One button asks
// for confirmation in an action sheet; a row pushes a detail screen.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UIKitTestFixture.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIActionSheetDelegate.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/ui/UIDriver.h"

namespace {

using Log = std::vector<std::string>;

// Writes its appearance calls into a log that several controllers share, so that the order of
// calls across controllers can be compared as one list.
class AppearanceLogging : public UIViewController {
public:
    void initWithName(std::string name, std::shared_ptr<Log> log) {
        UIViewController::init();
        name_ = std::move(name);
        log_ = std::move(log);
    }
    void viewWillAppear(bool animated) override { note("viewWillAppear", animated); }
    void viewDidAppear(bool animated) override { note("viewDidAppear", animated); }
    void viewWillDisappear(bool animated) override { note("viewWillDisappear", animated); }
    void viewDidDisappear(bool animated) override { note("viewDidDisappear", animated); }

private:
    // A call becomes an entry such as "detail viewWillAppear(1)", where the digit tells whether it
    // was animated.
    void note(const char* call, bool animated) { log_->push_back(name_ + " " + call + (animated ? "(1)" : "(0)")); }
    std::string name_;
    std::shared_ptr<Log> log_;
};

// The screen under test. It serves as data source and delegate of its own table and as delegate of
// its sheet, and records what reaches it in public members that the tests read.
class CartController : public AppearanceLogging,
                       public UITableViewDataSource,
                       public UITableViewDelegate,
                       public UIActionSheetDelegate {
public:
    static constexpr NSInteger kRows = 100;

    void initWithLog(std::shared_ptr<Log> log) {
        // The log is copied to the base here and moved on the next line; the other way round, the
        // base would get a null pointer. This class keeps its own pointer because the base's is
        // private and the detail screen needs the log too.
        AppearanceLogging::initWithName("cart", log);
        log_ = std::move(log);
    }

    void viewDidLoad() override {
        auto root = view();
        root->setBackgroundColor(UIColor::whiteColor());
        // Keeps the root view from extending under the navigation bar, so the frames below count
        // from beneath it.
        setEdgesForExtendedLayout(UIRectEdgeNone);
        setTitle("Cart");

        field = make<UITextField>(&UITextField::initWithFrame, CGRectMake(10, 10, 220, 30));
        field->setPlaceholder("Coupon code");
        root->addSubview(field);

        clear = UIButton::buttonWithType(UIButtonType::System);
        clear->setFrame(CGRectMake(240, 10, 70, 30));
        clear->setTitle("Clear", UIControlStateNormal);
        // The controller owns the buttons, and the buttons hold these handlers. A strong pointer
        // captured here would close a cycle and keep the controller alive, so the handlers lock a
        // weak one and do nothing once it is gone.
        std::weak_ptr<CartController> weakSelf = sharedAs<CartController>();
        clear->addTarget(weakSelf, [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) self->askToClear();
        }, UIControlEventTouchUpInside);
        root->addSubview(clear);

        buy = UIButton::buttonWithType(UIButtonType::Custom);
        buy->setFrame(CGRectMake(10, 50, 140, 44));
        buy->setTitle("Buy", UIControlStateNormal);
        buy->setBackgroundColor(UIColor::orangeColor());
        buy->addTarget(weakSelf, [weakSelf](UIControl& sender) {
            if (auto self = weakSelf.lock()) self->buyTapped(sender);
        }, UIControlEventTouchUpInside);
        root->addSubview(buy);

        total = make<UILabel>(&UILabel::initWithFrame, CGRectMake(170, 50, 140, 44));
        total->setText("Total 42");
        root->addSubview(total);

        table = make<UITableView>(&UITableView::initWithFrame,
                                  CGRectMake(0, 100, 320, root->bounds().size.height - 100));
        // The root's height at load need not be its final height on screen. The flexible height
        // lets the table follow it, and the scrolling test counts on 404 points.
        table->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
        table->setDataSource(sharedAs<CartController>());
        table->setDelegate(sharedAs<CartController>());
        root->addSubview(table);
    }

    NSInteger numberOfRowsInSection(UITableView&, NSInteger) override { return kRows; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override {
        auto cell = tableView.dequeueReusableCellWithIdentifier("row");
        if (!cell) {
            cell = make<UITableViewCell>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default, "row");
            ++cellsMade;
        }
        // Outside the branch above because a reused cell still shows the row it served before.
        cell->textLabel()->setText("Row " + std::to_string(indexPath.row()));
        return cell;
    }
    void didSelectRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) override {
        selectedRows.push_back(indexPath.row());
        // Shares this controller's log, so a push leaves the calls of both screens in one
        // sequence.
        auto detail = make<AppearanceLogging>(&AppearanceLogging::initWithName, "detail", log_);
        navigationController()->pushViewController(detail, true);
    }

    void buyTapped(UIControl& sender) { buySenders.push_back(&sender); }

    void askToClear() {
        auto sheet = make<UIActionSheet>(&UIActionSheet::initWithTitle, "Remove every item?", sharedAs<CartController>(),
                                         "Cancel", "Remove all", std::vector<std::string>{});
        sheet->showInView(view());
    }
    void clickedButtonAtIndex(UIActionSheet& sheet, NSInteger index) override {
        // Noting the title instead of the index keeps the tests free of the sheet's button
        // numbering.
        sheetAnswers.push_back(sheet.buttonTitleAtIndex(index));
        if (index == sheet.destructiveButtonIndex()) total->setText("Total 0");
    }
    // A separate entry, so that a test can tell the moment of dismissal from the moment of the
    // press.
    void didDismissWithButtonIndex(UIActionSheet&, NSInteger) override { sheetAnswers.push_back("dismissed"); }

    // The controls are null until viewDidLoad has run. The tests compare these pointers with what
    // the driver finds.
    std::shared_ptr<UITextField> field;
    std::shared_ptr<UIButton> clear;
    std::shared_ptr<UIButton> buy;
    std::shared_ptr<UILabel> total;
    std::shared_ptr<UITableView> table;
    int cellsMade = 0;
    std::vector<NSInteger> selectedRows;
    std::vector<UIControl*> buySenders;
    std::vector<std::string> sheetAnswers;

private:
    std::shared_ptr<Log> log_;
};

class ScreenDriverTest : public UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        cart = make<CartController>(&CartController::initWithLog, log);
        navigation = driver.show<UINavigationController>(&UINavigationController::initWithRootViewController, cart);
        // Drops the appearance calls made while the cart was first shown, so that a test sees just
        // those it causes.
        log->clear();
    }

    std::shared_ptr<Log> log = std::make_shared<Log>();
    UIDriver driver;
    std::shared_ptr<CartController> cart;
    std::shared_ptr<UINavigationController> navigation;
};

TEST_F(ScreenDriverTest, TapsReachTheRightTargetUnlessHiddenOrBlocked) {
    const auto buy = driver.find<UIButton>(ViewQuery::text("Buy"));
    // Pointer equality shows that the search by text came back with the button itself. On failure
    // the driver's description goes into the message.
    ASSERT_EQ(buy, cart->buy) << driver.describe();
    EXPECT_TRUE(driver.tap(buy));
    EXPECT_EQ(cart->buySenders, std::vector<UIControl*>{buy.get()});

    buy->setHidden(true);
    EXPECT_FALSE(driver.tapText("Buy"));
    EXPECT_FALSE(driver.tap(buy));
    buy->setHidden(false);
    // Must be matched by the end call below, or the tap expected to succeed afterwards would be
    // refused too.
    app.beginIgnoringInteractionEvents();
    EXPECT_FALSE(driver.tap(buy));
    app.endIgnoringInteractionEvents();
    // Still the one sender from the first tap: the three refused taps added nothing.
    EXPECT_EQ(cart->buySenders.size(), 1u);
    EXPECT_TRUE(driver.tap(buy));
    EXPECT_EQ(cart->buySenders.size(), 2u);
}

TEST_F(ScreenDriverTest, TappingARowPushesWithTheAppearanceCallsInOrder) {
    ASSERT_TRUE(driver.tapText("Row 3")) << driver.describe();
    EXPECT_EQ(cart->selectedRows, std::vector<NSInteger>{3});
    // The "will" calls arrive within the tap itself, the "did" calls once the transition's
    // duration has been pumped.
    EXPECT_EQ(*log, (Log{"cart viewWillDisappear(1)", "detail viewWillAppear(1)"}));
    driver.pump(UIViewController::kTransitionDuration);
    EXPECT_EQ(*log, (Log{"cart viewWillDisappear(1)", "detail viewWillAppear(1)", "cart viewDidDisappear(1)",
                         "detail viewDidAppear(1)"}));
    EXPECT_NE(navigation->topViewController(), cart);
    EXPECT_FALSE(driver.findText("Row 3"));   // the cart has left the screen
}

TEST_F(ScreenDriverTest, OnlyVisibleRowsGetCellsAndScrollingReusesThem) {
    const auto table = cart->table;
    // 404 points of 44-point rows: rows 0 to 9.
    ASSERT_EQ(table->bounds().size.height, 404);
    // 404 / 44 is about 9.2, so nine whole rows and part of a tenth.
    EXPECT_EQ(cart->cellsMade, 10);
    EXPECT_EQ(driver.findAll<UITableViewCell>(table).size(), 10u);
    EXPECT_TRUE(driver.findText("Row 9"));
    EXPECT_FALSE(driver.findText("Row 10"));

    // 2000 points down: rows 45 (partly) to 54.
    driver.drag(table, CGPointMake(0, -2000), 20);
    // The table now shows content y 2000–2404. Row 45 covers 1980–2024 and row 54 covers
    // 2376–2420, so ten rows are visible again.
    EXPECT_EQ(table->contentOffset().y, 2000);
    EXPECT_FALSE(driver.findText("Row 44"));
    EXPECT_TRUE(driver.findText("Row 45"));
    EXPECT_TRUE(driver.findText("Row 54"));
    EXPECT_FALSE(driver.findText("Row 55"));
    // One more cell at most, for the moments a row straddles each edge.
    EXPECT_LE(cart->cellsMade, 11);

    // A drag by touches that starts on a row scrolls the table and selects nothing.
    const CGRect row = driver.visibleRect(driver.findText("Row 50"));
    ASSERT_TRUE(driver.dragTouch(CGPointMake(160, CGRectGetMidY(row)), CGPointMake(160, CGRectGetMidY(row) - 100)));
    driver.settle(table);
    // Asks for half of the finger's 100 points, so the check does not hang on the exact distance
    // scrolled.
    EXPECT_GT(table->contentOffset().y, 2000 + 50);
    EXPECT_TRUE(cart->selectedRows.empty());

    // A flick comes to rest at the end of the list.
    driver.flick(table, CGPointMake(0, -100), CGPointMake(0, -5000));
    // 4400 points of rows less the 404 in view: the offset rests at 3996 and not beyond.
    EXPECT_EQ(table->contentOffset().y, 100 * 44 - 404);
    EXPECT_TRUE(driver.findText("Row 99"));
    EXPECT_LE(cart->cellsMade, 11);

    // Hit-testing follows the scrolled content: the row shown under the finger is the one selected.
    ASSERT_TRUE(driver.tapText("Row 95")) << driver.describe(table);
    // Row 95 covers content y 4180–4224, which is 184–228 within the table at offset 3996. A hit
    // test that ignored the offset would pick row 4 instead.
    EXPECT_EQ(cart->selectedRows, std::vector<NSInteger>{95});
}

TEST_F(ScreenDriverTest, ASheetsButtonPressedByTitleReachesTheDelegate) {
    ASSERT_TRUE(driver.tapText("Clear"));
    EXPECT_TRUE(driver.findText("Remove every item?"));
    driver.savePNG("screen-driver-sheet");   // for a person to look at
    // The sheet's window covers the screen: the buy button under it takes no tap meanwhile.
    EXPECT_FALSE(driver.tap(cart->buy));
    // The screen has a button of this title but the sheet has none, so pressing by title must not
    // reach past the sheet.
    EXPECT_FALSE(driver.pressAlertButton("Buy"));

    ASSERT_TRUE(driver.pressAlertButton("Remove all")) << driver.describe();
    // The press is reported at once, while "dismissed" follows after the 0.25 seconds pumped
    // below.
    EXPECT_EQ(cart->sheetAnswers, Log{"Remove all"});
    EXPECT_EQ(cart->total->text(), "Total 0");
    driver.pump(0.25);
    EXPECT_EQ(cart->sheetAnswers, (Log{"Remove all", "dismissed"}));
    EXPECT_FALSE(driver.findText("Remove every item?"));
    EXPECT_TRUE(driver.tap(cart->buy));
    EXPECT_EQ(cart->buySenders.size(), 1u);
}

TEST_F(ScreenDriverTest, TappingTheFieldRaisesTheKeyboardWithItsFrames) {
    struct Posted {
        std::string name;
        Value userInfo;
    };
    std::vector<Posted> posted;
    // The int's value is not used. Its address stands for both registrations, so one
    // removeObserver call at the end drops them together.
    auto observer = std::make_shared<int>();
    for (const auto& name : {UIKeyboardWillShowNotification, UIKeyboardDidShowNotification}) {
        NSNotificationCenter::defaultCenter().addObserver(observer, name, nullptr, [&posted](const NSNotification& n) {
            posted.push_back({n.name, n.userInfo});
        });
    }
    auto frame = [](const Posted& p, const std::string& key) { return UIKeyboard::CGRectValue(p.userInfo[key]); };
    // The keyboard is 216 points tall. It starts at y 568, just below the screen, and ends at 568
    // - 216 = 352, flush with the bottom.
    const CGRect below = CGRectMake(0, 568, 320, 216), shown = CGRectMake(0, 352, 320, 216);

    ASSERT_TRUE(driver.tapText("Coupon code")) << driver.describe();
    EXPECT_TRUE(cart->field->isFirstResponder());
    // Focusing the field posts the "will show" notification alone; "did show" needs the
    // animation's duration to pass.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, UIKeyboardWillShowNotification);
    EXPECT_EQ(frame(posted[0], UIKeyboardFrameBeginUserInfoKey), below);
    EXPECT_EQ(frame(posted[0], UIKeyboardFrameEndUserInfoKey), shown);
    EXPECT_EQ(posted[0].userInfo[UIKeyboardAnimationDurationUserInfoKey].doubleValue(), UIKeyboard::kAnimationDuration);
    driver.pump(UIKeyboard::kAnimationDuration);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[1].name, UIKeyboardDidShowNotification);
    EXPECT_EQ(frame(posted[1], UIKeyboardFrameEndUserInfoKey), shown);

    EXPECT_TRUE(driver.type("SAVE10"));
    EXPECT_EQ(cart->field->text(), "SAVE10");
    // The keyboard's window is in front: a row under it takes no tap, one above it does.
    EXPECT_TRUE(driver.findText("Row 8"));
    // The table's top is at 568 - 404 = 164, so row 8 spans y 516–560, behind the keyboard that
    // begins at 352, while row 2 spans 252–296 and stays clear. Finding a text takes no account of
    // the covering window; tapping it does.
    EXPECT_FALSE(driver.tapText("Row 8"));
    EXPECT_TRUE(driver.tapText("Row 2"));
    EXPECT_EQ(cart->selectedRows, std::vector<NSInteger>{2});
    NSNotificationCenter::defaultCenter().removeObserver(observer.get());
}

TEST_F(ScreenDriverTest, TheWindowRendersWhereTheFramesSay) {
    const std::string path = driver.savePNG("screen-driver-cart");
    ASSERT_FALSE(path.empty());
    const auto image = UIImage::imageWithContentsOfFile(path);
    ASSERT_TRUE(image);
    // 320 points at scale 2. The helpers below multiply by a fixed 2 and rely on this.
    ASSERT_EQ(image->pixelWidth(), 640u);
    const NSData pixels = image->bgraPixels();
    struct RGB {
        int r, g, b;
    };
    auto at = [&](int px, int py) {
        const uint8_t* p = pixels.data() + (static_cast<size_t>(py) * image->pixelWidth() + static_cast<size_t>(px)) * 4;
        return RGB{p[2], p[1], p[0]};
    };
    // Pixels of a rectangle of points that satisfy a test.
    auto count = [&](CGRect rect, auto&& test) {
        int n = 0;
        // Points are doubled into pixels with the far edges left out, so 140 × 44 points give 280
        // × 88 = 24640 pixels, and rectangles that touch share none.
        for (int py = static_cast<int>(CGRectGetMinY(rect) * 2); py < static_cast<int>(CGRectGetMaxY(rect) * 2); ++py) {
            for (int px = static_cast<int>(CGRectGetMinX(rect) * 2); px < static_cast<int>(CGRectGetMaxX(rect) * 2); ++px) {
                n += test(at(px, py)) ? 1 : 0;
            }
        }
        return n;
    };
    // Darker than mid-grey on average over the three channels, so the paler fringes of antialiased
    // glyphs do not count.
    auto inked = [](RGB c) { return c.r + c.g + c.b < 3 * 128; };
    auto white = [](RGB c) { return c.r >= 250 && c.g >= 250 && c.b >= 250; };
    // A null target view means window coordinates, which become the picture's pixels once doubled.
    auto onScreen = [](const std::shared_ptr<UIView>& view) { return view->convertRectToView(view->bounds(), nullptr); };

    // The label's text is inked inside its frame; the empty strips either side of it stay white.
    const CGRect label = onScreen(cart->total);
    // A low bar out of 24640 pixels: it shows that text was drawn without depending on the font's
    // exact shapes.
    EXPECT_GT(count(label, inked), 50);
    // The button ends at x 150 and the label starts at 170, which leaves a strip 20 points wide.
    // The label ends at 310, 10 short of the screen's edge.
    const CGRect gap = CGRectMake(CGRectGetMaxX(onScreen(cart->buy)), label.origin.y, 20, label.size.height);
    const CGRect edge = CGRectMake(CGRectGetMaxX(label), label.origin.y, 10, label.size.height);
    // The whole strip must be white. A point is four pixels at scale 2, so that is 20 × 44 × 4 =
    // 3520 here and 1760 for the edge strip.
    EXPECT_EQ(count(gap, white), static_cast<int>(gap.size.width * gap.size.height * 4));
    EXPECT_EQ(count(edge, white), static_cast<int>(edge.size.width * edge.size.height * 4));

    // The button's orange fills its frame's corners (its title sits in the middle), and stops there.
    const CGRect buy = onScreen(cart->buy);
    for (const CGPoint corner : {CGPointMake(CGRectGetMinX(buy) + 1, CGRectGetMinY(buy) + 1),
                                 CGPointMake(CGRectGetMaxX(buy) - 1, CGRectGetMaxY(buy) - 1)}) {
        const RGB c = at(static_cast<int>(corner.x * 2), static_cast<int>(corner.y * 2));
        EXPECT_EQ(c.r, 255);
        // Orange has half green, 127.5 of 255, which may round either way.
        EXPECT_NEAR(c.g, 128, 1);
        EXPECT_EQ(c.b, 0);
    }
    // Two pixels left of the button: its frame starts at x 10, pixel 20, so this reads pixel 18.
    EXPECT_TRUE(white(at(static_cast<int>(CGRectGetMinX(buy) * 2) - 2, static_cast<int>(CGRectGetMidY(buy) * 2))));
}

}  // namespace
