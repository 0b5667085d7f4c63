/*
 * Checks the merchant section of the goods detail screen, which takes one of two forms fixed by
 * the type given at construction: a shop row with logo, name, address and arrow, or a plain title
 * line. The fixture asks the class for the height, builds the section with it and hangs it two
 * levels below a recording screen. That depth matters for the action test, where reports have to
 * climb the view chain to reach the screen. The remaining tests read frames, texts and images,
 * including those for rows with missing or odd values.
 */
#include "goods/GoodsMerchantInfoView_iPhone.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZImageView.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/Clock.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "tests/core/SavedScreen.h"
#include "tests/goods/SectionReportRecorder.h"
#include "tests/support/ui/UIDriver.h"

namespace {

Value merchantShopRow() {
    return Value::mutableDictionary({{"type", "shop_info"},
                                     {"merchant_logo", ""},
                                     {"merchant_name", "Lumen Home Goods"},
                                     {"merchant_address", "1 Century Avenue, Pudong"}});
}

class MerchantSectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver.showController(screen);
        screen->view()->setBackgroundColor(UIColor::whiteColor());
    }
    // The type is passed separately from the row, so a test can give a section a row of another
    // type. The height is worked out first because the section is created with its final frame,
    // and the driver then runs until idle so that layout is done before anything is read.
    std::shared_ptr<GoodsMerchantInfoView_iPhone> showSection(const std::string& type, const Value& goodsInfo, double top) {
        auto holder = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 64, 320, 300));
        screen->view()->addSubview(holder);
        const double height = GoodsMerchantInfoView_iPhone::cellHeightWithGoodsInfo(goodsInfo, type);
        auto section = make<GoodsMerchantInfoView_iPhone>(&GoodsMerchantInfoView_iPhone::initWithFrameType,
                                                          CGRectMake(0, top, 320, height), type);
        section->setGoodsInfo(goodsInfo);
        holder->addSubview(section);
        driver.runUntilIdle();
        return section;
    }

    // Members are built in the order written, so the manual clock is installed before the driver
    // and the screen are created, and it outlives them when the test ends.
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    UIDriver driver;
    std::shared_ptr<SectionReportRecorder> screen = make<SectionReportRecorder>();
};

TEST_F(MerchantSectionTest, HeightsAre46ForTheTitleAnd62Otherwise) {
    // The height depends on the type alone: the title needs no row at all, and an unknown type
    // falls back to 62.
    EXPECT_EQ(GoodsMerchantInfoView_iPhone::cellHeightWithGoodsInfo(Value(), "guess_like"), 46);
    EXPECT_EQ(GoodsMerchantInfoView_iPhone::cellHeightWithGoodsInfo(merchantShopRow(), "shop_info"), 62);
    EXPECT_EQ(GoodsMerchantInfoView_iPhone::cellHeightWithGoodsInfo(Value(), "anything"), 62);
}

TEST_F(MerchantSectionTest, AShopRowShowsLogoNameAddressAndArrowUnderTheBand) {
    auto section = showSection("shop_info", merchantShopRow(), 0);
    EXPECT_EQ(section->infoType(), "shop_info");
    EXPECT_EQ(section->bandView()->frame(), CGRectMake(0, 0, 320, 9));
    // The logo ends at 10 + 90 = 100, and the texts start 8 points after it, at 108. The name's 20
    // points from 15 end where the address begins, at 35.
    EXPECT_EQ(section->merchantIconView()->frame(), CGRectMake(10, 18, 90, 30));
    EXPECT_EQ(section->merchantIconView()->image(), UIImage::imageNamed("image_logo_default")) << "no logo: the placeholder";
    ASSERT_TRUE(section->merchantIconView()->image());
    EXPECT_EQ(section->merchantNameLabel()->frame(), CGRectMake(108, 15, 160, 20));
    EXPECT_EQ(section->merchantNameLabel()->text(), "Lumen Home Goods");
    EXPECT_EQ(section->merchantNameLabel()->font()->pointSize(), StyleGuide_iPhone::normalFontStyle()->pointSize());
    EXPECT_EQ(section->merchantAddressLabel()->frame(), CGRectMake(108, 35, 160, 20));
    EXPECT_EQ(section->merchantAddressLabel()->text(), "1 Century Avenue, Pudong");
    const CGRect arrow = section->arrowImageView()->frame();
    EXPECT_EQ(section->arrowImageView()->image(), UIImage::imageNamed("icon_details_arrow"));
    // The arrow is placed by its right edge, 15 points inside the 320-point section, so its width
    // does not enter the check.
    EXPECT_EQ(CGRectGetMaxX(arrow), 305);
    EXPECT_EQ(arrow.origin.y, 31);
    EXPECT_FALSE(section->titleLabel());
}

TEST_F(MerchantSectionTest, ARecommendedGoodsRowShowsOnlyItsTitle) {
    auto section = showSection("guess_like", Value::dictionary({{"type", "guess_like"}}), 0);
    ASSERT_TRUE(section->titleLabel());
    EXPECT_EQ(section->titleLabel()->text(), "Best sellers of the shop");
    // The title keeps 15 points on each side: 320 - 30 = 290, and after the frame change 375 - 30
    // = 345.
    EXPECT_EQ(section->titleLabel()->frame(), CGRectMake(15, 14, 290, 20));
    EXPECT_FALSE(section->merchantIconView());
    EXPECT_FALSE(section->merchantNameLabel());
    EXPECT_FALSE(section->arrowImageView());
    section->setFrame(CGRectMake(0, 0, 375, 46));
    EXPECT_EQ(section->titleLabel()->frame().size.width, 345) << "the title follows the section's width";

    // Made without a type: only the band.
    auto bare = make<GoodsMerchantInfoView_iPhone>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 62));
    EXPECT_EQ(bare->subviews().size(), 1u);
    EXPECT_EQ(bare->bandView()->frame(), CGRectMake(0, 0, 320, 9));
}

TEST_F(MerchantSectionTest, RowsWithoutTheirKeysShowEmptyTexts) {
    // The first two rows are shop rows with absent, null or non-string values; the last two are
    // not shop rows. They take different branches below.
    for (const Value& goodsInfo : {Value::dictionary({{"type", "shop_info"}}),
                                   Value::dictionary({{"type", "shop_info"}, {"merchant_name", Value::null()},
                                                      {"merchant_logo", 42}}),
                                   Value::dictionary({{"type", "guess_like"}}), Value()}) {
        // Each round starts from a section already filled with a full shop row. That way an empty
        // text proves that the old one was cleared, and an unchanged text proves that the row was
        // ignored.
        auto section = showSection("shop_info", merchantShopRow(), 0);
        section->setGoodsInfo(goodsInfo);
        if (goodsInfo["type"].stringValue() == "shop_info") {
            EXPECT_EQ(section->merchantNameLabel()->text(), "");
            EXPECT_EQ(section->merchantAddressLabel()->text(), "");
            EXPECT_EQ(section->merchantIconView()->image(), UIImage::imageNamed("image_logo_default"));
        } else {
            EXPECT_EQ(section->merchantNameLabel()->text(), "Lumen Home Goods") << "not a shop row: unchanged";
        }
    }
    // A shop row given to the title's section changes no text.
    auto title = showSection("guess_like", merchantShopRow(), 0);
    EXPECT_EQ(title->titleLabel()->text(), "Best sellers of the shop");
}

TEST_F(MerchantSectionTest, OnlyTheShopAndCustomerServiceActionsAreReported) {
    auto section = showSection("shop_info", merchantShopRow(), 0);
    section->shopButtonAction();
    section->contactCustomerServiceAction();
    // This selector belongs to another section, so it must stop here and leave no third entry in
    // the reports.
    section->delegateWithSelector("callTel:phoneNumber:", Value("021"));
    EXPECT_EQ(screen->reports, (std::vector<std::string>{"enterShopList:", "contactCustomerService:"}));
    // The senders are compared by address: the section passes itself, not the button or a copy.
    EXPECT_EQ(screen->senders, (std::vector<const void*>{section.get(), section.get()}));
    // Once it is out of the view tree the section has no chain to climb, so the action has to end
    // quietly. The local shared pointer keeps the section alive for the call.
    section->removeFromSuperview();
    section->shopButtonAction();
    EXPECT_EQ(screen->reports.size(), 2u);
}

}  // namespace
