/*
 * Checks the detail screen of a won prize: its summary, its QR code or receipt, and the screens
 * its rows lead to. The fixture registers recording screens under the class names of the goods and
 * wheel screens, so a selected row opens one of them and the test can read what it was given. Most
 * checks go through a canned reply and a pushed screen, while the reading of odd values is tried
 * on the cells directly.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/LinkedGoodsScreen.h"
#include "app/WheelScreen.h"
#include "coupons/MyPrizesTableViewCell_iPhone.h"
#include "coupons/PrizeDetailViewController_iPhone.h"
#include "coupons/PrizeQRCodeTableViewCell_iPhone.h"
#include "coupons/PrizeReceiveInfoTableViewCell_iPhone.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "tests/coupons/CouponScreenFixture.h"
#include "tests/coupons/QRCodeReading.h"
#include "tests/core/SavedScreen.h"

namespace {

// Takes the place of the goods screen and keeps only the goods id. The other setters must be there
// for the interface, but their values do not matter here.
class RecordingGoodsDetail : public BaseViewController_iPhone, public LinkedGoodsScreen {
public:
    void setGoodsId(int64_t goodsId) override { this->goodsId = goodsId; }
    void setSourceId(int64_t /*sourceId*/) override {}
    void setSource(const Value& /*source*/) override {}
    void setMerchantId(int64_t /*merchantId*/) override {}
    // Starts at -1, so an id that was never handed over cannot pass for a real one.
    int64_t goodsId = -1;
};

class RecordingWheel : public BaseViewController_iPhone, public WheelScreen {
public:
    void setWheelId(int64_t wheelId) override { this->wheelId = wheelId; }
    void setStoreCode(const std::string& storeCode) override { this->storeCode = storeCode; }
    int64_t wheelId = -1;
    // Differs from an empty string, so a code that was never set can be told from one that was set
    // to nothing.
    std::string storeCode = "(unset)";
};

class PrizeDetailTest : public CouponScreenFixture {
protected:
    static constexpr const char* kDetail = "/v2.1/plumora/lottery/award_detail";

    void SetUp() override {
        CouponScreenFixture::SetUp();
        // Registered after the base set-up. A screen looked up by this name is now the recording
        // one, which the tests find on top of the stack.
        Class::registerClass<RecordingGoodsDetail>("GoodsDetailViewController_iPhone");
        Class::registerClass<RecordingWheel>("WheelViewController_iPhone");
    }
    // The prize is a list of JSON fields without braces, placed after the code 200. The default id
    // is 2^32 + 1: cut down to 32 bits it would be 1, and the check of the request would notice.
    // The answer and the member come before the push, because the push starts the load.
    std::shared_ptr<PrizeDetailViewController_iPhone> showDetail(const std::string& prize, int64_t logId = 4294967297) {
        answerJSON(kDetail, R"({"code":200,)" + prize + "}");
        signInMember();
        auto screen = make<PrizeDetailViewController_iPhone>();
        screen->setLogId(logId);
        pushInNavigation(screen);
        settle();
        return screen;
    }
    std::shared_ptr<UITableViewCell> row(const std::shared_ptr<PrizeDetailViewController_iPhone>& screen, NSInteger r) {
        return screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(r, 0));
    }
    // Calls the table's delegate method directly instead of tapping, then gives the opened screen
    // a second to arrive.
    void selectRow(const std::shared_ptr<PrizeDetailViewController_iPhone>& screen, NSInteger r) {
        screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(r, 0));
        driver.pump(1);
    }
};

TEST_F(PrizeDetailTest, AnUnreceivedPrizeShowsItsAwardCodeAsAReadableQRCode) {
    const auto screen = showDetail(R"("log_id":4294967297,"award_level":"First prize","award_goods":"Tea set","img":"",)"
                                   R"("lottery_time":"2016-06-01 10:00","get":0,"award_code":"AW20160601001")");
    const auto request = standIn.requestsTo(kDetail);
    ASSERT_EQ(request.size(), 1u);
    EXPECT_EQ(request[0].parameters["log_id"], "4294967297");
    ASSERT_FALSE(screen->tableView()->isHidden());
    const auto summary = std::dynamic_pointer_cast<MyPrizesTableViewCell_iPhone>(row(screen, 0));
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->summaryLabel()->text(), "First prize:Tea set");
    EXPECT_EQ(summary->stateLabel()->text(), localized("NotGot"));
    EXPECT_TRUE(summary->pictureView()->image()) << "the placeholder stays without a picture";
    const auto code = std::dynamic_pointer_cast<PrizeQRCodeTableViewCell_iPhone>(row(screen, 1));
    ASSERT_TRUE(code);
    EXPECT_EQ(code->codeLabel()->text(), "AW20160601001");
    ASSERT_TRUE(code->qrCodeView()->image());
    EXPECT_EQ(code->qrCodeView()->image()->pixelWidth(), 320u);
    const std::string path = driver.savePNG("prize-detail");
    const auto picture = UIImage::imageWithContentsOfFile(path);
    ASSERT_TRUE(picture);
    const CGRect frame = SavedScreen::frameOf(code->qrCodeView());
    // The frame is in points and the saved picture has two pixels to a point, hence the doubling.
    // The code is read back from the drawn screen, so size, contrast and margins count, not just
    // the text given to the encoder. If nothing can be read, the empty optional does not equal the
    // text.
    EXPECT_EQ(readQRCode(picture, CGRectMake(frame.origin.x * 2, frame.origin.y * 2, frame.size.width * 2, frame.size.height * 2)),
              "AW20160601001");
}

TEST_F(PrizeDetailTest, CodesAndReceiptsReadOddValuesSafely) {
    struct Case {
        const char* code;
        const char* shown;
    };
    // The codes stand in the JSON without quotes. 9007199254740993 is 2^53 + 1, which a double
    // would turn into ...992, so whole numbers have to be read exactly. Null, a number such as
    // 1.5e30 and a list count as no code.
    for (const Case& c : std::vector<Case>{{"null", ""}, {"9007199254740993", "9007199254740993"}, {"1.5e30", ""}, {"[1]", ""}}) {
        SCOPED_TRACE(c.code);
        auto cell = make<PrizeQRCodeTableViewCell_iPhone>(&PrizeQRCodeTableViewCell_iPhone::initWithStyle,
                                                          UITableViewCellStyle::Default, "code");
        cell->setPrizeInfo(Value::JSONObjectWithData(std::string(R"({"get":0,"award_code":)") + c.code + "}"));
        EXPECT_EQ(cell->codeLabel()->text(), c.shown);
        // Text and picture go together: without a code there must be no QR code either.
        EXPECT_EQ(static_cast<bool>(cell->qrCodeView()->image()), std::string(c.shown) != "");
    }
    const Value shortAddress = Value::JSONObjectWithData(R"({"get":1,"get_time":"2016-06-02","get_address":"Desk 2"})");
    // 60 is the height for a short address; the long one below has to make the row grow.
    EXPECT_EQ(PrizeReceiveInfoTableViewCell_iPhone::cellHeightForPrizeInfo(shortAddress), 60);
    const Value longAddress = Value::JSONObjectWithData(
        R"({"get":1,"get_address":"Service desk on the third floor of the east wing, beside the lifts, Riverside Mall"})");
    EXPECT_GT(PrizeReceiveInfoTableViewCell_iPhone::cellHeightForPrizeInfo(longAddress), 60);
    auto receipt = make<PrizeReceiveInfoTableViewCell_iPhone>(&PrizeReceiveInfoTableViewCell_iPhone::initWithStyle,
                                                              UITableViewCellStyle::Default, "receipt");
    receipt->setPrizeInfo(shortAddress);
    EXPECT_EQ(receipt->dateLabel()->text(), localized("DateReceived") + ":2016-06-02");
    EXPECT_EQ(receipt->addressLabel()->text(), localized("AddressReceived") + ":Desk 2");
    // A list in place of the prize object falls back to the same 60.
    EXPECT_EQ(PrizeReceiveInfoTableViewCell_iPhone::cellHeightForPrizeInfo(Value::JSONObjectWithData("[1]")), 60);
}

TEST_F(PrizeDetailTest, TheSummaryOpensGoodsFirstThenOfflineOrMerchantCouponsOnly) {
    struct Case {
        const char* prize;
        const char* opened;
    };
    // The first case has both a goods id and an offline coupon, and the goods win. The coupon code
    // may be a number or a string. A coupon from another source, or with none, opens nothing, and
    // neither does a goods id that is no number.
    for (const Case& c : std::vector<Case>{
             {R"("get":1,"goods_id":77,"cp_id":5,"coupon_source":"offline")", "goods"},
             {R"("get":1,"cp_id":5,"cp_code":88001,"coupon_source":"offline")", "CouponDetailViewController_iPhone"},
             {R"("get":1,"cp_id":5,"cp_code":"88001","coupon_source":"shanghu")", "NearbyCouponDetailViewController_iPhone"},
             {R"("get":1,"cp_id":5,"coupon_source":"online")", ""},
             {R"("get":1,"cp_id":5)", ""},
             {R"("get":1,"goods_id":"x")", ""},
         }) {
        SCOPED_TRACE(c.prize);
        const auto screen = showDetail(c.prize);
        selectRow(screen, 0);
        const std::string opened = c.opened;
        if (opened.empty()) {
            // Nothing to open means the detail screen itself is still on top.
            EXPECT_EQ(topScreen(), screen);
        } else if (opened == "goods") {
            const auto goods = topAs<RecordingGoodsDetail>();
            ASSERT_TRUE(goods);
            EXPECT_EQ(goods->goodsId, 77);
        } else {
            const auto top = topScreen();
            ASSERT_TRUE(top);
            EXPECT_NE(top, screen);
            const auto named = NSClassFromString(opened);
            ASSERT_TRUE(named);
            // Compares the exact types, so a screen merely derived from the expected one would not
            // pass.
            EXPECT_EQ(typeid(*top), named->type());
        }
        navigation->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

TEST_F(PrizeDetailTest, TheActivityRowLeavesOneWheelOnTheStack) {
    signInMember();
    answerJSON(kDetail, R"({"code":200,"get":1,"lottery_id":9,"mall_id":"M01"})");
    // The stack is built by hand here, because the test needs a wheel already lying under the
    // detail screen: root, old wheel, detail.
    auto root = make<BaseViewController_iPhone>();
    navigation = make<UINavigationController>(&UINavigationController::initWithRootViewController, root);
    driver.showController(navigation);
    auto oldWheel = make<RecordingWheel>();
    navigation->pushViewController(oldWheel, false);
    auto detail = make<PrizeDetailViewController_iPhone>();
    detail->setLogId(3);
    navigation->pushViewController(detail, false);
    settle();
    selectRow(detail, 2);
    const auto stack = navigation->viewControllers();
    // Of root, old wheel and detail only the root stays, with a new wheel above it. Both screens
    // above the root have to go, or going back from the wheel would lead to the earlier one.
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_EQ(stack[0], root);
    const auto wheel = std::dynamic_pointer_cast<RecordingWheel>(stack[1]);
    ASSERT_TRUE(wheel);
    // The old wheel is replaced, not used again with new values.
    EXPECT_NE(wheel, oldWheel);
    EXPECT_EQ(wheel->wheelId, 9);
    EXPECT_EQ(wheel->storeCode, "M01");
}

TEST_F(PrizeDetailTest, AFailedDetailSaysWhyAndShowsNothing) {
    answerJSON(kDetail, R"({"code":404,"message":"No such prize"})");
    signInMember();
    auto screen = make<PrizeDetailViewController_iPhone>();
    screen->setLogId(1);
    pushInNavigation(screen);
    EXPECT_EQ(tipText(), "No such prize");
    // The table stays hidden, so the server's message is not shown over rows without content.
    EXPECT_TRUE(screen->tableView()->isHidden());
}

}  // namespace
