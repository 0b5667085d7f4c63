#include "coupons/CouponQrCodeTableViewCell_iPhone.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/KZImageView.h"
#include "KZLibraries/KZLabel.h"
#include "KZLibraries/QRCodeGenerator.h"
#include "coupons/CouponDetailTitleCell_iPhone.h"
#include "coupons/CouponListTableViewCell_iPhone.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "tests/coupons/CouponViewFixture.h"

namespace {

// The same image is served under all the picture paths registered here, so tests tell pictures
// apart by imageUrl and by the request log, not by their pixels.
class CouponQrCodeRowTest : public CouponViewFixture {
protected:
    void SetUp() override {
        CouponViewFixture::SetUp();
        // It has to be a real QR symbol, because TheRowOnScreen counts the dark pixels in its
        // corner.
        const auto symbol = QRCodeGenerator::qrImageForString("8812 0034 5566", 360);
        pictureBytes = UIImagePNGRepresentation(symbol);
        // The reply is a path without a host: content AB12 gives "/qr/AB12.png". Tests that need
        // another reply register "/qrcode" again before they set a code.
        standIn.on("/qrcode", [](const StandInRequest& r) {
            const std::string code = r.queryParameters["content"];
            return StandInReply::text("/qr/" + code + ".png");
        });
        for (const char* path : {"/qr/AB12.png", "/qr/ok.png", "/qr/NEW.png", "/qr/OLD.png", "/qr/88120034.png"}) {
            // The handler reads pictureBytes when a request arrives, after SetUp has returned, so
            // the bytes must live in the fixture and not in a local.
            standIn.on(path, [this](const StandInRequest&) {
                return StandInReply::bytes(std::string(pictureBytes.begin(), pictureBytes.end()), "image/png");
            });
        }
    }

    // Gives a fresh row on each call, so no code, picture or state leaks from one case to the
    // next. The frame is set by hand because no table lays the row out.
    std::shared_ptr<CouponQrCodeTableViewCell_iPhone> row() {
        auto made = make<CouponQrCodeTableViewCell_iPhone>(&CouponQrCodeTableViewCell_iPhone::initWithStyle,
                                                           UITableViewCellStyle::Default, "qr");
        made->setFrame(CGRectMake(0, 0, 320, CouponQrCodeTableViewCell_iPhone::kRowHeight));
        return made;
    }
    size_t qrRequests() const { return standIn.requestsTo("/qrcode").size(); }
    // Any picture satisfies this, so on a row that already shows one it proves nothing about a
    // newer code.
    bool waitForPicture(const std::shared_ptr<CouponQrCodeTableViewCell_iPhone>& cell) {
        return driver.runUntil([&] { return cell->qrcodeView()->image() != nullptr; });
    }

    NSData pictureBytes;
};

// State 4 chooses its stamp by the refund: 1011 and 1014 have their own pictures, and 0 leaves the
// view visible but empty. State 5 gives the same stamp with refund 1011 and with 0, while states
// such as 0, 3 and 7 hide the view whatever the refund.
TEST_F(CouponQrCodeRowTest, TheStampFollowsTheStateAndTheRefund) {
    struct Case {
        NSInteger state, refund;
        const char* stamp;   // "": shown without a picture; nullptr: hidden
    };
    const Case cases[] = {
        {4, 1011, "icon_coupon_detail_refunding"}, {4, 1014, "icon_coupon_detail_refund"}, {4, 0, ""},
        {5, 1011, "icon_coupon_detail_use"},       {5, 0, "icon_coupon_detail_use"},      {6, 1014, "icon_coupon_detail_invalid"},
        {0, 1014, nullptr},                        {3, 1011, nullptr},                    {7, 0, nullptr},
        {-1, 1014, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + " " + std::to_string(c.refund));
        auto cell = row();
        // The refund goes in before the state here, so the state setter has to pick up a value
        // stored earlier. The steps after the loop use the opposite order.
        cell->setRefundStatus(c.refund);
        cell->setCouponStatus(c.state);
        EXPECT_EQ(!cell->stampImageView()->isHidden(), c.stamp != nullptr);
        if (c.stamp) {
            // An empty name expects no image on a visible view, as in {4, 0, ""}. For hidden cases
            // the image is not checked.
            EXPECT_EQ(cell->stampImageView()->image(), *c.stamp ? UIImage::imageNamed(c.stamp) : nullptr);
        }
    }
    // The refund arriving while the state is refunded changes the stamp; in another state it waits.
    auto cell = row();
    cell->setCouponStatus(4);
    cell->setRefundStatus(1011);
    EXPECT_EQ(cell->stampImageView()->image(), UIImage::imageNamed("icon_coupon_detail_refunding"));
    cell->setRefundStatus(1014);
    EXPECT_EQ(cell->stampImageView()->image(), UIImage::imageNamed("icon_coupon_detail_refund"));
    cell->setCouponStatus(2);
    // In state 4 this refund would show a stamp; in state 2 it must not bring the hidden view
    // back.
    cell->setRefundStatus(1011);
    EXPECT_TRUE(cell->stampImageView()->isHidden());
}

// The row compares a code with the last one set, and an empty code counts as set. AB12, AB12,
// empty, AB12 therefore makes two requests, for the first and the last.
TEST_F(CouponQrCodeRowTest, EachNewCodeIsAskedForOnceAndItsPictureComesFromTheAssetServer) {
    signIn(42, "t");
    auto cell = row();
    // Had this empty code caused a request, the count of 1 below would be 2.
    cell->setCouponCode("");
    EXPECT_EQ(cell->couponCodeLabel()->text(), "");
    cell->setCouponCode("AB12");
    EXPECT_EQ(cell->couponCodeLabel()->text(), "AB12") << "shown before the picture arrives";
    ASSERT_TRUE(waitForPicture(cell));
    EXPECT_EQ(qrRequests(), 1u);
    EXPECT_EQ(cell->qrcodeView()->imageUrl(), standIn.baseURL() + "/qr/AB12.png");
    EXPECT_EQ(standIn.requestsTo("/qr/AB12.png").size(), 1u);

    cell->setCouponCode("AB12");
    cell->setCouponCode("");
    // That no request was sent can be judged only once pending work has run; a late one would
    // otherwise slip past the count.
    driver.runUntilQuiet();
    EXPECT_EQ(qrRequests(), 1u) << "nothing for the same code or an empty one";
    EXPECT_EQ(cell->couponCodeLabel()->text(), "AB12") << "an empty code keeps the last text";
    cell->setCouponCode("AB12");
    EXPECT_TRUE(driver.runUntil([&] { return qrRequests() == 2; })) << "after an empty code the same code is new again";
}

// The reply is appended to the base address as plain text, so its first characters can change the
// host or port. If the base ends in port 5000, "1/qr/ok.png" would turn that into 50001, and a
// leading "@" would turn the base's host and port into user information.
TEST_F(CouponQrCodeRowTest, APictureAddressThatLeavesTheAssetServerIsNotLoaded) {
    const std::string port = std::to_string(standIn.port());
    struct Case {
        std::string reply;
        bool loads;
    };
    const Case cases[] = {
        {"/qr/ok.png", true},
        {"1/qr/ok.png", false},                           // another port
        {"@localhost:" + port + "/qr/ok.png", false},     // another host behind a user name
        {".localhost/qr/ok.png", false},
        {"http://localhost:" + port + "/qr/ok.png", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // The lambda keeps its own copy of the reply, so it does not depend on the loop variable.
        standIn.on("/qrcode", [reply = c.reply](const StandInRequest&) { return StandInReply::text(reply); });
        // Without this, the first case's requests would still be in the log and break the counts
        // of the later cases.
        standIn.clearRequests();
        auto cell = row();
        // The prefix keeps the code non-empty when the reply is empty; an empty code would send no
        // request and the wait below would fail.
        cell->setCouponCode("C-" + c.reply);
        ASSERT_TRUE(driver.runUntil([&] { return qrRequests() == 1; }));
        if (c.loads) {
            ASSERT_TRUE(waitForPicture(cell));
        } else {
            driver.runUntilQuiet();
            EXPECT_EQ(cell->qrcodeView()->image(), nullptr);
            // A refused address never reaches the image view, which is stricter than a load that
            // fails.
            EXPECT_FALSE(cell->qrcodeView()->imageUrl().has_value());
        }
        EXPECT_EQ(standIn.requestsTo("/qr/ok.png").size(), c.loads ? 1u : 0u);
    }
}

// The reply for OLD is held back while NEW is answered at once, so the older reply arrives last
// and would win if the row did not match replies to its current code.
TEST_F(CouponQrCodeRowTest, AReplyForACodeTheRowNoLongerShowsIsDropped) {
    standIn.on("/qrcode", [](const StandInRequest& r) {
        const std::string code = r.queryParameters["content"];
        auto reply = StandInReply::text("/qr/" + code + ".png");
        return code == "OLD" ? reply.delayedOnClock(1) : reply;
    });
    auto cell = row();
    cell->setCouponCode("OLD");
    // OLD's request must be out and its reply held before the code changes, or no late reply would
    // exist to be dropped.
    ASSERT_TRUE(driver.runUntil([&] { return standIn.heldReplies() == 1; }));
    cell->setCouponCode("NEW");
    ASSERT_TRUE(waitForPicture(cell));
    // Lets the held reply out; the run after it gives a wrongly accepted path time to show up as a
    // request.
    driver.pump(1);
    driver.runUntilQuiet();
    EXPECT_EQ(cell->qrcodeView()->imageUrl(), standIn.baseURL() + "/qr/NEW.png");
    EXPECT_EQ(standIn.requestsTo("/qr/OLD.png").size(), 0u);
}

TEST_F(CouponQrCodeRowTest, TheRowOnScreen) {
    auto screen = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 568));
    screen->setBackgroundColor(StyleGuide_iPhone::themeBackgroundColor());
    auto cell = row();
    cell->setFrame(CGRectMake(0, 20, 320, 235));
    screen->addSubview(cell);
    auto title = make<CouponDetailTitleCell_iPhone>(&CouponDetailTitleCell_iPhone::initWithStyle,
                                                    UITableViewCellStyle::Default, "title");
    title->setIconName("icon_use");
    title->setTitle("Lumen Kitchen, 3rd floor, 1888 Century Avenue, next to the cinema entrance");
    // The height is measured from the title read back from the cell, so the title has to be set
    // first.
    title->setFrame(CGRectMake(0, 270, 320, CouponDetailTitleCell_iPhone::cellHeightForData(title->title())));
    screen->addSubview(title);
    driver.showView(screen);
    cell->setCouponCode("88120034");
    cell->setRefundStatus(0);
    cell->setCouponStatus(5);
    ASSERT_TRUE(waitForPicture(cell));
    driver.pump(1);
    const SavedScreen saved(driver.savePNG("coupon-qr-row"));
    ASSERT_TRUE(saved.loaded());
    const CGRect code = SavedScreen::frameOf(cell->qrcodeView());
    EXPECT_EQ(code.size.width, 180);
    // On a screen 320 wide, a centred code of 180 runs from 70 to 250.
    EXPECT_DOUBLE_EQ(CGRectGetMidX(code), 160);
    // Black modules in the code's corner (a finder pattern), the stamp round in its middle.
    EXPECT_GT(saved.count(CGRectMake(code.origin.x, code.origin.y, 20, 20), isDarkTextPixel), 200);
    const CGRect stamp = SavedScreen::frameOf(cell->stampImageView());
    EXPECT_EQ(CGPointMake(CGRectGetMidX(stamp), CGRectGetMidY(stamp)), CGPointMake(CGRectGetMidX(code), CGRectGetMidY(code)));
    EXPECT_GT(saved.count(SavedScreen::frameOf(cell->couponCodeLabel()), isDarkTextPixel), 30);
}

TEST(CouponDetailTitleRowTest, TheRowGrowsWithItsTitleAndKeepsAtLeast44) {
    auto clock = ManualClock::installNew();
    EXPECT_EQ(CouponDetailTitleCell_iPhone::cellHeightForData(""), 44);
    EXPECT_EQ(CouponDetailTitleCell_iPhone::cellHeightForData("Lumen Kitchen"), 44);
    // There is no space to break at, so the height can grow only if the text wraps inside the
    // word.
    const std::string longTitle(200, 'w');
    const double tall = CouponDetailTitleCell_iPhone::cellHeightForData(longTitle);
    EXPECT_GT(tall, 80);

    auto cell = make<CouponDetailTitleCell_iPhone>(&CouponDetailTitleCell_iPhone::initWithStyle,
                                                   UITableViewCellStyle::Default, "title");
    cell->setTitle(longTitle);
    cell->setIconName("icon_use");
    // The cell gets exactly the height that cellHeightForData computed, so the checks below show
    // whether measuring and layout agree.
    cell->setFrame(CGRectMake(0, 0, 320, tall));
    cell->layoutIfNeeded();
    const CGRect label = cell->titleLabel()->frame();
    EXPECT_EQ(label.origin.x, 15 + 14 + 10);
    // The label starts at 39 and is 266 wide, so it ends at 305 and leaves 15 on the right.
    EXPECT_EQ(label.size.width, 320 - 54);
    // The label is centred, so the 20 left over splits into about 10 above and 10 below.
    EXPECT_NEAR(label.size.height, tall - 20, 1.01);
    EXPECT_DOUBLE_EQ(CGRectGetMidY(label), tall / 2);
    EXPECT_DOUBLE_EQ(CGRectGetMidY(cell->iconView()->frame()), tall / 2);
    EXPECT_EQ(cell->iconView()->image(), UIImage::imageNamed("icon_use"));
}

}  // namespace

namespace {

// Rows of a table that draws separators: a ticket, a QR row and a plain row.
class SeparatedRows : public UITableViewDataSource {
public:
    NSInteger numberOfRowsInSection(UITableView&, NSInteger) override { return 3; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) override {
        if (indexPath.row() == 0) {
            auto ticket = make<CouponListTableViewCell_iPhone>(&CouponListTableViewCell_iPhone::initWithStyle,
                                                               UITableViewCellStyle::Default, "ticket");
            ticket->setCellType(0);
            ticket->setCouponInfo(Value::dictionary({{"cp_title", "Ticket"}}));
            return ticket;
        }
        if (indexPath.row() == 1) {
            return make<CouponQrCodeTableViewCell_iPhone>(&CouponQrCodeTableViewCell_iPhone::initWithStyle,
                                                          UITableViewCellStyle::Default, "qr");
        }
        // The plain row is the control: its visible line proves that the table draws separators at
        // all.
        return make<UITableViewCell>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default, "plain");
    }
};

// Recognises the separator by its class name among the direct subviews, and a hidden one counts as
// absent. If the name stopped matching, the plain row's check would fail.
bool showsSeparator(const std::shared_ptr<UITableViewCell>& cell) {
    for (const auto& subview : cell->subviews()) {
        if (subview->className().find("SeparatorView") != std::string::npos && !subview->isHidden()) return true;
    }
    return false;
}

TEST(CouponRowSeparatorTest, TicketsAndTheQrRowShowNoSeparatorInATableThatDrawsThem) {
    auto clock = ManualClock::installNew();
    auto rows = std::make_shared<SeparatedRows>();
    auto table = make<UITableView>(&UITableView::initWithFrameStyle, CGRectMake(0, 0, 320, 568), UITableViewStyle::Plain);
    table->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    // The table gets only a weak reference, so the local rows must stay alive for as long as the
    // table asks for cells.
    table->setDataSource(std::weak_ptr<UITableViewDataSource>(rows));
    table->layoutIfNeeded();
    // Stops here if a row is not visible, since UIKit returns no cell for such a row and
    // showsSeparator dereferences what it gets.
    ASSERT_EQ(table->visibleCells().size(), 3u);
    EXPECT_FALSE(showsSeparator(table->cellForRowAtIndexPath(NSIndexPath(0, 0))));
    EXPECT_FALSE(showsSeparator(table->cellForRowAtIndexPath(NSIndexPath(1, 0))));
    EXPECT_TRUE(showsSeparator(table->cellForRowAtIndexPath(NSIndexPath(2, 0)))) << "a plain row keeps its line";
    // Rows are laid out again after a reload, which must not bring the ticket's separator back.
    table->reloadData();
    table->layoutIfNeeded();
    EXPECT_FALSE(showsSeparator(table->cellForRowAtIndexPath(NSIndexPath(0, 0))));
}

}  // namespace
