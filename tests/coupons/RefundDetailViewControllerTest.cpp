/*
 * Checks the refund progress screen from the reply to the withdrawal of the refund. A canned reply
 * lists the steps with their achieve flags; from these the screen derives the current step, which
 * decides the colours of the track and the rows and where the withdraw button stands. The
 * fixture's helpers build such replies, show the screen and fetch single rows or track pieces.
 * Other tests follow a telephone number marked in a description until it is dialled, and the
 * notice sent once a withdrawal has succeeded. The last one measures a saved picture.
 */
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/KZLabel.h"
#include "app/AppDelegate_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/WebViewController_iPhone.h"
#include "coupons/RefundDetailTableViewCell_iPhone.h"
#include "coupons/RefundDetailViewController_iPhone.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UITableView.h"
#include "tests/coupons/CouponScreenFixture.h"

namespace {

// None covers a piece that is missing, has no picture, is too transparent or has a colour outside
// the three.
enum class Ink { Red, Yellow, Grey, None };

// The colour a piece of the track is drawn in, read from its picture.
Ink inkOf(const std::shared_ptr<UIView>& piece) {
    const auto view = std::dynamic_pointer_cast<UIImageView>(piece);
    const auto image = view ? view->image() : nullptr;
    if (!image) return Ink::None;
    // One pixel near the upper left, at 12 across and 5 down, stands for the whole piece, so
    // pieces have to be opaque and of one colour there.
    const Pixel p = pixelAt(image->bgraPixels(), image->pixelWidth(), 12, 5);
    if (p.alpha < 200) return Ink::None;
    // The limits for green leave a gap: with strong red, a green from 100 to 150 is neither red
    // nor yellow and ends as None, unless the three channels are nearly equal.
    if (p.red > 200 && p.green < 100) return Ink::Red;
    if (p.red > 200 && p.green > 150 && p.blue < 100) return Ink::Yellow;
    // Grey means that neighbouring channels differ by less than 10; how bright the pixel is plays
    // no part.
    if (std::abs(p.red - p.green) < 10 && std::abs(p.green - p.blue) < 10) return Ink::Grey;
    return Ink::None;
}

// A missing colour equals nothing, not even another missing one, so a label without a colour fails
// the check.
bool sameColour(const std::shared_ptr<UIColor>& a, const std::shared_ptr<UIColor>& b) { return a && b && a->isEqual(*b); }

// Builds the JSON list of steps from their achieve values: {1, 0} gives Step 1 on 2016-05-03 with
// achieve 1 and Step 2 on 2016-05-04 with achieve 0. The day has a fixed leading zero, so dates
// are valid for up to seven steps. The description goes in as it is, so quotes inside it must
// already be escaped for JSON.
std::string nodes(const std::vector<int>& achieved, const std::string& description = "Handled within a day") {
    std::string list = "[";
    for (size_t i = 0; i < achieved.size(); ++i) {
        if (i) list += ",";
        list += R"({"name":"Step )" + std::to_string(i + 1) + R"(","time":"2016-05-0)" + std::to_string(i + 3) +
                R"( 10:00","desc":")" + description + R"(","achieve":)" + std::to_string(achieved[i]) + "}";
    }
    return list + "]";
}

class RefundDetailTest : public CouponScreenFixture {
protected:
    // The amount is raw JSON, not text: 1.005 arrives as a number, and a string would have to
    // bring its own quotes.
    void answerDetail(const std::string& nodesJSON, const std::string& amount = "12.5") {
        answerJSON(kRefundDetail, R"({"code":200,"amount":)" + amount + R"(,"pay_way":"Alipay","take_time":"1 to 3 days","nodes":)" +
                                      nodesJSON + "}");
    }
    // Signs in and sets both ids before the push, because the request goes out with them once the
    // screen appears. A test that cares about the reply has to set it before calling this.
    std::shared_ptr<RefundDetailViewController_iPhone> showDetail(const std::string& order = "CO1001",
                                                                  const std::string& code = "8800123") {
        signInMember();
        auto screen = make<RefundDetailViewController_iPhone>();
        screen->setOrderId(order);
        screen->setCouponCode(code);
        pushInNavigation(screen);
        settle();
        return screen;
    }
    // The steps are the rows of section 1; section 0 holds the amount and the account. The result
    // is null if the row has another kind of cell.
    std::shared_ptr<RefundDetailTableViewCell_iPhone> stepCell(const std::shared_ptr<RefundDetailViewController_iPhone>& screen,
                                                               NSInteger row) {
        return std::dynamic_pointer_cast<RefundDetailTableViewCell_iPhone>(
            screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 1)));
    }
    // The pieces of the track are told apart by their tags: 500 and 501 run beside the first two
    // steps and 503 is the circle at the end. Null if there is no track, which inkOf then reads as
    // None.
    std::shared_ptr<UIView> piece(const std::shared_ptr<RefundDetailViewController_iPhone>& screen, NSInteger tag) {
        return screen->refundScheduleContainer() ? screen->refundScheduleContainer()->viewWithTag(tag) : nullptr;
    }
};

TEST_F(RefundDetailTest, TheStepsReachedColourTheTrackAndTheRows) {
    struct Case {
        std::vector<int> achieved;
        int64_t steps;
        Ink first, second, circle;
    };
    // Pieces before the current step are red, the one at it is yellow and later ones are grey.
    // With one step reached, 500 is red and 501 yellow. The circle does not follow this: with two
    // steps reached it is still grey, and it turns red only when all three are.
    const std::vector<Case> cases = {
        {{1, 1, 0}, 2, Ink::Red, Ink::Red, Ink::Grey},
        {{1, 0, 0}, 1, Ink::Red, Ink::Yellow, Ink::Grey},
        {{1, 1, 1}, 3, Ink::Red, Ink::Red, Ink::Red},
        {{0, 0, 0}, 0, Ink::Yellow, Ink::Grey, Ink::Grey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        answerDetail(nodes(c.achieved));
        const auto screen = showDetail();
        ASSERT_FALSE(screen->tableView()->isHidden());
        EXPECT_EQ(screen->currentRefundStep(), c.steps);
        EXPECT_EQ(inkOf(piece(screen, 500)), c.first);
        EXPECT_EQ(inkOf(piece(screen, 501)), c.second);
        EXPECT_EQ(inkOf(piece(screen, 503)), c.circle);
        // The pieces run beside the first two step rows, the circle right under them.
        const auto table = screen->tableView();
        // The rows' heights depend on their texts, so the piece is compared with the row as laid
        // out and not with a fixed number.
        EXPECT_DOUBLE_EQ(piece(screen, 500)->frame().size.height, table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1)).size.height);
        EXPECT_DOUBLE_EQ(piece(screen, 503)->frame().origin.y, CGRectGetMaxY(piece(screen, 501)->frame()));
        for (NSInteger row = 0; row < 3; ++row) {
            SCOPED_TRACE(row);
            const auto cell = stepCell(screen, row);
            ASSERT_TRUE(cell);
            // The names follow the same order as the track: with one step reached, row 0 is red,
            // row 1 orange and row 2 faint.
            const auto expected = row < c.steps    ? StyleGuide_iPhone::redTextColor()
                                  : row == c.steps ? StyleGuide_iPhone::orangeTextColor()
                                                   : StyleGuide_iPhone::highlightedDarkTextColor();
            EXPECT_TRUE(sameColour(cell->refundNameLabel()->textColor(), expected));
            // The description has only two colours, and the current step still counts as reached:
            // only rows after it are faint.
            EXPECT_TRUE(sameColour(cell->refundDescriptionLabel()->textColor(),
                                   row > c.steps ? StyleGuide_iPhone::highlightedDarkTextColor() : StyleGuide_iPhone::darkTextColor()));
        }
        navigation->popViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

TEST_F(RefundDetailTest, TheAmountIsRoundedToCentsWithoutTrailingZerosAndTheRequestNamesTheRefund) {
    struct Case {
        const char* amount;
        const char* shown;
    };
    // The nearest double to 1.005 lies slightly below it, so plain rounding would give 1 instead
    // of 1.01. 123456789.995 rounds up to a whole number and loses its decimals. A number in
    // quotes is read as a number, while null and other words count as 0.
    for (const Case& c : std::vector<Case>{{"1.005", "1.01"}, {"12.5", "12.5"}, {"12", "12"}, {"\"12.50\"", "12.5"},
                                           {"0.1", "0.1"}, {"null", "0"}, {"\"x\"", "0"}, {"123456789.995", "123456790"}}) {
        SCOPED_TRACE(c.amount);
        // The amount is wrapped in a list of one and taken out again, so that single values such
        // as null or a string can be parsed as part of a JSON document.
        EXPECT_EQ(RefundDetailViewController_iPhone::amountText(Value::JSONObjectWithData(std::string("[") + c.amount + "]")[0]),
                  c.shown);
    }
    answerDetail(nodes({1, 0, 0}), "1.005");
    const auto screen = showDetail();
    const auto request = standIn.requestsTo(kRefundDetail);
    ASSERT_EQ(request.size(), 1u);
    // Together these four name the member and the refund; the two ids are the ones given to the
    // screen.
    EXPECT_EQ(request[0].parameters["user_id"], "42");
    EXPECT_EQ(request[0].parameters["access_token"], "t0k3n");
    EXPECT_EQ(request[0].parameters["order_id"], "CO1001");
    EXPECT_EQ(request[0].parameters["cp_code"], "8800123");
    // The label belongs to the row's cell, so the row is asked for first to have it made.
    screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
    ASSERT_TRUE(screen->refundAmountLabel());
    EXPECT_EQ(screen->refundAmountLabel()->text(), "1.01" + localized("Yuan"));
    ASSERT_EQ(screen->refundAmountLabel()->otherTextColorInRanges().size(), 1u);
    // "1.01" has four characters; the unit after it keeps the label's own colour.
    EXPECT_EQ(screen->refundAmountLabel()->otherTextColorInRanges()[0].range.length, 4u) << "only the digits are red";
    screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0));
    EXPECT_EQ(screen->refundAcctountLabel()->text(), "Alipay");
    // The brackets come from the screen: the reply has only the words inside them.
    EXPECT_EQ(screen->refundSpendTimeLaebl()->text(), "(1 to 3 days)");
}

TEST_F(RefundDetailTest, WithoutAnOrderOrACodeNothingIsAskedAndOddRepliesNeverFail) {
    // Each pair leaves out one of the two ids. Either one missing is enough to stop the request.
    for (const auto& [order, code] : std::vector<std::pair<std::string, std::string>>{{"", "8800123"}, {"CO1001", ""}}) {
        // Clears what the previous round may have left, so that an empty list speaks for this
        // screen alone.
        standIn.clearRequests();
        const auto screen = showDetail(order, code);
        EXPECT_TRUE(standIn.requestsTo(kRefundDetail).empty());
        EXPECT_TRUE(screen->tableView()->isHidden());
        navigation->popViewControllerAnimated(false);
    }
    // Fewer, more or no nodes, nodes of the wrong type, an error: three step rows, never a crash.
    for (const char* reply : {R"({"code":200,"nodes":[{"achieve":1},{"achieve":1}]})",
                                     R"({"code":200,"nodes":[{"achieve":1},{"achieve":1},{"achieve":1},{"achieve":1}]})",
                                     R"({"code":200})", R"({"code":200,"nodes":"x","amount":{}})",
                                     R"({"code":200,"nodes":[1,"a",null]})", R"({"code":500,"message":"Busy"})"}) {
        SCOPED_TRACE(reply);
        answerJSON(kRefundDetail, reply);
        const auto screen = showDetail();
        const auto table = screen->tableView();
        // The number of step rows is fixed at three, whatever number of nodes the reply has. Each
        // row is then asked for, since building a cell without a proper node is where a bad reply
        // would do harm.
        EXPECT_EQ(table->numberOfRowsInSection(1), 3);
        for (NSInteger row = 0; row < 3; ++row) EXPECT_TRUE(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 1)));
        navigation->popViewControllerAnimated(false);
    }
    // The error reply was the last one of the loop, so its message is the one now showing.
    EXPECT_EQ(tipText(), "Busy");
    answerJSON(kRefundDetail, R"({"code":200,"nodes":[{"achieve":1},{"achieve":1}]})");
    const auto twoNodes = showDetail();
    // Two reached nodes count as two steps; the third row has no node to show and gets the plain
    // height of 44.
    EXPECT_EQ(twoNodes->currentRefundStep(), 2);
    EXPECT_DOUBLE_EQ(twoNodes->tableView()->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 1)).size.height, 44)
        << "a row without a node";
    navigation->popViewControllerAnimated(false);
    answerJSON(kRefundDetail, R"({"code":200,"nodes":[{"achieve":9223372036854775807},{"achieve":1},{"achieve":1}]})");
    // The steps are the sum of the achieve values. The first is already the largest 64-bit
    // integer, so adding the next two would overflow; the sum has to stop there instead of turning
    // negative.
    EXPECT_EQ(showDetail()->currentRefundStep(), INT64_MAX) << "the steps stop at the largest count";
}

TEST(RefundDetailCellTest, AMarkedNumberLosesItsTagsAndKeepsItsPlace) {
    struct Case {
        const char* description;
        const char* text;
        const char* marked;   // the text between the tags; nullptr: no mark
    };
    // Each tag is replaced by one space, and spaces that were already there stay. In the first
    // case the space before the tag, the one for the tag and the one inside it make three before
    // the number. Without an opening tag followed by a closing one the text is left as it was,
    // tags included.
    const std::vector<Case> cases = {
        {R"(Call <font color="red"> 4008123123 </font> to ask)", "Call   4008123123   to ask", " 4008123123 "},
        {R"(<font color="red">021-6123</font>)", " 021-6123 ", "021-6123"},
        {R"(Closing </font> first <font color="red">123)", R"(Closing </font> first <font color="red">123)", nullptr},
        {R"(Only <font color="red">open)", R"(Only <font color="red">open)", nullptr},
        {"Plain words", "Plain words", nullptr},
        {R"(电话<font color="red">400 1</font>。)", "电话 400 1 。", "400 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        const auto marked = RefundDetailTableViewCell_iPhone::markedText(c.description);
        EXPECT_EQ(marked.text, c.text);
        if (!c.marked) {
            EXPECT_FALSE(marked.numberRange);
            // Without a mark there is no range to look into, and the checks below would read an
            // empty optional.
            continue;
        }
        ASSERT_TRUE(marked.numberRange);
        // The number to dial is trimmed, while the range still covers the spaces between the tags.
        EXPECT_EQ(marked.number, KZLibraries::trim(c.marked));
        // The range counts UTF-16 units, not bytes. In the last case the two Chinese characters
        // and the space for the tag take three units, so the number starts at 3 with length 5; in
        // UTF-8 it would start at byte 7.
        const std::u16string units = NSString::utf16(marked.text);
        EXPECT_EQ(NSString::fromUTF16(units.substr(marked.numberRange->location, marked.numberRange->length)), c.marked);
    }
}

TEST_F(RefundDetailTest, TheMarkedNumberIsOfferedAndDialledTrimmedAndOnlyWhenItIsATelephoneNumber) {
    struct Case {
        const char* marked;
        const char* dialled;   // nullptr: not a number to dial, which the phone says it cannot call
    };
    // The first number has spaces that must not reach the address. The other two contain
    // characters that no dialled number has, so they are underlined and tappable like the first,
    // but end in a refusal.
    for (const Case& c : std::vector<Case>{{" 4008123123 ", "tel:4008123123"}, {"12;x", nullptr}, {"400-820-8820转1", nullptr}}) {
        SCOPED_TRACE(c.marked);
        const size_t before = openedURLs().size();
        // The quotes of the tag are escaped, because the description is put into the JSON
        // unchanged.
        answerDetail(nodes({1, 0, 0}, std::string(R"(Call <font color=\"red\">)") + c.marked + "</font> for help"));
        const auto screen = showDetail();
        const auto cell = stepCell(screen, 0);
        ASSERT_TRUE(cell);
        const auto label = cell->refundDescriptionLabel();
        ASSERT_EQ(label->underLineInfoInRanges().size(), 1u);
        const auto& link = label->underLineInfoInRanges()[0];
        EXPECT_EQ(link.style, 1);
        EXPECT_EQ(link.linkinfo.stringValue(), KZLibraries::trim(c.marked));
        // A tap on the number's middle.
        const NSInteger middle = static_cast<NSInteger>(link.range->location + link.range->length / 2);
        const CGRect character = label->rectForCharAtIndex(middle);
        // Converting to no view gives window coordinates, which is where the driver taps.
        ASSERT_TRUE(driver.tapAt(label->convertPointToView(CGPointMake(CGRectGetMidX(character), CGRectGetMidY(character)), nullptr)));
        driver.pump(0.5);
        if (!c.dialled) {
            ASSERT_TRUE(shownAlert());
            EXPECT_EQ(shownAlert()->message(), localized("CanNotCallDirect"));
            EXPECT_TRUE(pressAlert(localized("Confirm")));
            // A refusal must not open anything, so the count stays where it was before this round.
            EXPECT_EQ(openedURLs().size(), before);
        } else {
            ASSERT_TRUE(shownAlert());
            // The question shows the trimmed number, the same one that is dialled afterwards.
            EXPECT_EQ(shownAlert()->message(), NSString::stringWithFormat(localized("Call"), KZLibraries::trim(c.marked)));
            EXPECT_TRUE(pressAlert(localized("Confirm")));
            ASSERT_EQ(openedURLs().size(), before + 1);
            EXPECT_EQ(openedURLs().back(), c.dialled);
        }
        navigation->popViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

TEST_F(RefundDetailTest, TheCurrentStepOffersToWithdrawARefundUnderWay) {
    // The row is the one that should offer the button: the current step, as long as at least one
    // step is reached and not all of them. -1 matches no row, for a refund with no step reached
    // and for a finished one.
    for (const auto& [achieved, row] : std::vector<std::pair<std::vector<int>, NSInteger>>{{{1, 0, 0}, 1}, {{1, 1, 0}, 2},
                                                                                          {{0, 0, 0}, -1}, {{1, 1, 1}, -1}}) {
        SCOPED_TRACE(row);
        answerDetail(nodes(achieved));
        const auto screen = showDetail();
        for (NSInteger r = 0; r < 3; ++r) {
            const auto button = stepCell(screen, r)->existingCancelRefundButton();
            ASSERT_TRUE(button);
            // Every row has the button, so its being there proves nothing. In the expected row it
            // must be visible or not hidden; in the others it must be neither.
            EXPECT_EQ(driver.isOnScreen(button) || !button->isHidden(), r == row) << r;
        }
        navigation->popViewControllerAnimated(false);
        driver.runUntilIdle();
    }

    answerDetail(nodes({1, 0, 0}));
    answerJSON(kCancelRefund, R"({"code":500,"message":"Too late"})");
    const auto screen = showDetail();
    std::vector<Value> orderNotices;
    // Listens from before the first tap, so notices sent too early would be collected too. The
    // vector is captured by reference and has to be alive whenever a notice comes.
    NSNotificationCenter::defaultCenter().addObserver(screen, userOrdersDidChangeNotificationName, nullptr,
                                                      [&](const NSNotification& n) { orderNotices.push_back(n.userInfo); });
    const auto withdraw = stepCell(screen, 1)->existingCancelRefundButton();
    ASSERT_TRUE(driver.tap(withdraw));
    ASSERT_TRUE(shownAlert());
    EXPECT_EQ(shownAlert()->message(), localized("ConfirmToCancelRefund"));
    EXPECT_EQ(shownAlert()->tag(), 90);
    EXPECT_TRUE(pressAlert(localized("Cancel")));
    // Gives a request sent in spite of the Cancel time to arrive, so the empty list below means
    // something.
    waitForRequests();
    EXPECT_TRUE(standIn.requestsTo(kCancelRefund).empty());

    ASSERT_TRUE(driver.tap(withdraw));
    EXPECT_TRUE(pressAlert(localized("Confirm")));
    waitForRequests();
    ASSERT_EQ(standIn.requestsTo(kCancelRefund).size(), 1u);
    EXPECT_EQ(standIn.requestsTo(kCancelRefund)[0].parameters["order_id"], "CO1001");
    EXPECT_EQ(standIn.requestsTo(kCancelRefund)[0].parameters["cp_code"], "8800123");
    EXPECT_EQ(tipText(), "Too late");
    // After a failure the member stays here and can try again with the same button.
    EXPECT_EQ(topScreen(), screen);

    // From here on the server agrees, and the same button is pressed a third time.
    answerJSON(kCancelRefund, R"({"code":200})");
    driver.pump(2.5);
    ASSERT_TRUE(driver.tap(withdraw));
    EXPECT_TRUE(pressAlert(localized("Confirm")));
    settle();
    const auto result = topAs<RecordingRefundResult>();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->orderId, "CO1001");
    EXPECT_TRUE(result->isCancelRefund);
    // The result screen is a full page of its own, without the tab bar.
    EXPECT_TRUE(result->hidesBottomBarWhenPushed());
    // One notice for three attempts: neither the cancelled nor the failed one may tell others that
    // the order has changed.
    ASSERT_EQ(orderNotices.size(), 1u);
    EXPECT_EQ(orderNotices[0], Value("CO1001")) << "an order number that is no number goes as given, never as 0";
    // Touches blocked during the request have to be let through again, or the app would seem
    // frozen on the result screen.
    EXPECT_FALSE(ignoringTouches());
}

TEST_F(RefundDetailTest, AWithdrawalTellsTheChangedOrderAsTheOrderScreensReadIt) {
    // Order ids are text here, but a listener comparing numbers needs a number. An id that fits a
    // signed 64-bit integer goes as one, exactly; 9007199254740993 is 2^53 + 1 and would lose its
    // last digit as a double. The last id is larger than 9223372036854775807, so it stays text
    // rather than being cut off.
    const std::pair<std::string, Value> cases[] = {
        {"1001", Value(1001LL)},                                        // a number, as the order detail reads it
        {"CO1001", Value("CO1001")},
        {"9007199254740993", Value(9007199254740993LL)},                // exactly, beyond a double
        {"12345678901234567890", Value("12345678901234567890")},        // beyond 64 bits: as given
    };
    answerDetail(nodes({1, 0, 0}));
    answerJSON(kCancelRefund, R"({"code":200})");
    for (const auto& [order, told] : cases) {
        SCOPED_TRACE(order);
        const auto screen = showDetail(order, "8800123");
        std::vector<Value> orderNotices;
        NSNotificationCenter::defaultCenter().addObserver(screen, userOrdersDidChangeNotificationName, nullptr,
                                                          [&](const NSNotification& n) { orderNotices.push_back(n.userInfo); });
        ASSERT_TRUE(driver.tap(stepCell(screen, 1)->existingCancelRefundButton()));
        EXPECT_TRUE(pressAlert(localized("Confirm")));
        settle();
        // Requests pile up over the cases, so the latest one belongs to this order. The server
        // gets the id as text in each case.
        EXPECT_EQ(standIn.requestsTo(kCancelRefund).back().parameters["order_id"], order);
        ASSERT_EQ(orderNotices.size(), 1u);
        EXPECT_EQ(orderNotices[0], told);
        // Checks the type as well as the value, so a number sent as text could not slip through.
        EXPECT_EQ(orderNotices[0].isNumber(), told.isNumber());
        // The observer writes into this round's vector, which is gone after the closing brace; it
        // must not be called after that.
        NSNotificationCenter::defaultCenter().removeObserver(screen.get());
        // A successful withdrawal puts the result screen on top of the detail, so popping a single
        // screen would not lead back to the start.
        navigation->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

TEST_F(RefundDetailTest, HelpOpensTheRefundHelpPage) {
    answerDetail(nodes({1, 1, 0}));
    const auto screen = showDetail();
    // The help entry may lie below the visible part of the table, so the search includes what is
    // off screen.
    ASSERT_TRUE(driver.tap(ViewQuery::text(localized("RefundHelp")).includingOffscreen()));
    driver.runUntilIdle();
    const auto web = topAs<WebViewController_iPhone>();
    ASSERT_TRUE(web);
    // The page is built on the server's base address, which in the test is the local server's.
    EXPECT_EQ(web->linkUrl(), standIn.baseURL() + "/v2.1/plumora/coupon_order/refund_help");
}

TEST_F(RefundDetailTest, TheRefundProgressLooksAsItSays) {
    answerDetail(nodes({1, 1, 0}, R"(Questions? Call <font color=\"red\">4008123123</font> any day.)"));
    const auto screen = showDetail();
    const std::string path = driver.savePNG("coupons-refund-detail");
    SavedScreen shot(path);
    ASSERT_TRUE(shot.loaded());
    const auto container = screen->refundScheduleContainer();
    ASSERT_TRUE(container);
    // The first two pieces red, the circle grey, all of them in the column left of the step texts.
    const CGRect first = SavedScreen::frameOf(piece(screen, 500));
    const CGRect circle = SavedScreen::frameOf(piece(screen, 503));
    // A strip two points wide down the middle of the piece, leaving out 10 at each end so that the
    // joints with its neighbours do not count.
    EXPECT_GT(shot.count(CGRectMake(CGRectGetMidX(first) - 1, first.origin.y + 10, 2, first.size.height - 20), isRedPixel), 20);
    EXPECT_EQ(shot.count(circle, isRedPixel), 0);
    // Medium bright with red and blue close together: the upper limit of 230 keeps out a white
    // background and the lower one of 150 keeps out dark text.
    EXPECT_GT(shot.count(circle, [](const Pixel& p) { return p.red > 150 && p.red < 230 && std::abs(p.red - p.blue) < 12; }), 10);
    // The whole column has to end before 50, or the track would run into the texts of the steps.
    EXPECT_LT(CGRectGetMaxX(first), 50) << "left of the step texts";
}

}  // namespace
