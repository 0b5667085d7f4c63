#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/KZBannerInfo.h"
#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/KZBannerView.h"
#include "KZLibraries/KZImageView.h"
#include "platform/graphics/UIColor.h"
#include "platform/foundation/NSOperationQueue.h"
#include "goods/SearchHistoryDao.h"
#include "goods/SearchPromptView_iPhone.h"
#include "platform/clients/LocalAnalytics.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UICollectionViewFlowLayout.h"
#include "platform/uikit/UICollectionViewLayoutAttributes.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "quick_delivery/TavioClassificationCell_iPhone.h"
#include "quick_delivery/TavioClassificationViewController_iPhone.h"
#include "tests/core/SavedScreen.h"
#include "tests/core/WebScreenFixture.h"

namespace {

class TavioClassificationTest : public WebScreenFixture {
protected:
    void SetUp() override {
        WebScreenFixture::SetUp();
        Settings::shared().set("asset_base_url", Value(standIn.baseURL() + "/assets"));
        // The four banner pictures on the asset server, all red, so that a loaded one shows.
        const NSData red = UIImagePNGRepresentation(KZLibraries::imageWithSolidColor(UIColor::redColor(), CGSizeMake(64, 24), 1));
        for (int i = 1; i <= 4; ++i) {
            // The bytes are captured by value, because the handler answers after this local is
            // gone. They are PNG data under a .jpg name, so the content type names the real
            // format.
            standIn.on("/assets/images/tavio/banner_" + std::to_string(i) + ".jpg", [red](const StandInRequest&) {
                return Reply::bytes(std::string(red.begin(), red.end()), "image/png");
            });
        }
        standIn.on("searchv11/match", [](const StandInRequest&) { return Reply::json(R"({"code":200,"matches":[]})"); });
        shell = showShell({make<BaseViewController_iPhone>()});
        screen = make<TavioClassificationViewController_iPhone>();
        push(stackOf(shell, 0), screen);
        driver.pump(1);
    }
    // The assertion ends only this helper when the tap fails; the calling test goes on and its own
    // expectations report the unchanged row.
    void pick(NSInteger row) {
        ASSERT_TRUE(driver.tap(screen->mainTableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0))));
        driver.pump(1);
    }
    CGFloat topInset() const { return screen->collectionView()->contentInset().top; }
    std::shared_ptr<UIViewController> top() const { return stackOf(shell, 0)->topViewController(); }

    std::shared_ptr<UITabbarController_iPhone> shell;
    std::shared_ptr<TavioClassificationViewController_iPhone> screen;
};

TEST_F(TavioClassificationTest, OddPicksHideTheBannerEvenOnesBringItBackAndTheSixthSectionAlternates) {
    const auto grid = screen->collectionView();
    EXPECT_EQ(screen->mainTableView()->frame().size.width, 80);
    EXPECT_EQ(screen->mainTableView()->numberOfRowsInSection(0), 5);
    ASSERT_EQ(grid->numberOfSections(), 5);
    const NSInteger items[] = {4, 6, 2, 5, 1};
    for (NSInteger s = 0; s < 5; ++s) EXPECT_EQ(grid->numberOfItemsInSection(s), items[s]);
    EXPECT_GT(screen->bannerHeight(), 0);
    // The grid's content is pushed below the banner by the top inset: the banner's height and 8
    // points more, or 0 when the banner is gone.
    EXPECT_DOUBLE_EQ(topInset(), screen->bannerHeight() + 8);
    EXPECT_EQ(screen->bannerView()->superview(), grid);
    EXPECT_EQ(screen->bannerView()->dataSource().size(), 4u);
    EXPECT_EQ(screen->bannerView()->dataSource()[0]->imageUrl(), standIn.baseURL() + "/assets/images/tavio/banner_1.jpg");
    const auto header = grid->collectionViewLayout()->layoutAttributesForSupplementaryViewOfKind(
        UICollectionElementKindSectionHeader, NSIndexPath::indexPathForItem(0, 0));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->frame().size, CGSizeMake(240, 30));
    // Indexes count from zero, so item 1 of section 1 is the second entry of the second section.
    const auto cell = std::dynamic_pointer_cast<TavioClassificationCell_iPhone>(grid->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(1, 1)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->nameLabel()->text(), "Citrus 2");

    // The banner above the grid shows its picture from the asset server; the chosen main row its red bar.
    ASSERT_TRUE(driver.runUntil([&] { return !standIn.requestsTo("/assets/images/tavio/banner_1.jpg").empty(); }));
    // An empty download queue alone proves nothing, as it is also empty before the download
    // starts; hence the request is awaited first and the queue only then.
    ASSERT_TRUE(driver.runUntil([] { return KZImageView::downloadQueue()->operationCount() == 0; }));
    driver.runUntilIdle();
    const SavedScreen shot(driver.savePNG("tavio-classification"));
    ASSERT_TRUE(shot.loaded());
    const CGRect banner = SavedScreen::frameOf(screen->bannerView());
    EXPECT_NEAR(banner.origin.y, 64 + 4, 0.5);
    const auto isRed = [](const Pixel& p) { return p.red > 200 && p.green < 110 && p.blue < 110; };
    // The frame is in points and the count in pixels, so the count can exceed the area only when
    // the picture has more than one pixel per point. At two per point each way the frame holds
    // four times its area, and more than a quarter of it must be red.
    EXPECT_GT(shot.count(banner, isRed), banner.size.width * banner.size.height) << "the picture fills the banner";
    const CGRect row0 = SavedScreen::frameOf(screen->mainTableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    const Pixel bar = shot.at(row0.origin.x + 2, CGRectGetMidY(row0));
    EXPECT_TRUE(bar.red > 200 && bar.green < 90 && bar.blue < 90);

    // Odd rows take the banner away and show 6 sections, even rows bring it back with 5. Row 2
    // stands twice, so that picking the chosen row again is seen to change nothing.
    struct Case {
        NSInteger row;
        bool banner;
        NSInteger sections;
    } picks[] = {{1, false, 6}, {2, true, 5}, {2, true, 5}, {3, false, 6}, {0, true, 5}};
    for (const auto& c : picks) {
        SCOPED_TRACE(c.row);
        pick(c.row);
        EXPECT_EQ(screen->selectedIndex(), c.row);
        EXPECT_EQ(grid->numberOfSections(), c.sections);
        EXPECT_DOUBLE_EQ(topInset(), c.banner ? screen->bannerHeight() + 8 : 0);
        // A hidden banner has left the grid, stopped its scrolling and given up its four pictures;
        // all three must come back together.
        EXPECT_EQ(screen->bannerView()->superview() != nullptr, c.banner);
        EXPECT_EQ(screen->bannerView()->autoScroll(), c.banner);
        EXPECT_EQ(screen->bannerView()->dataSource().size(), c.banner ? 4u : 0u);
        EXPECT_EQ(screen->mainTableView()->indexPathForSelectedRow(), NSIndexPath::indexPathForRow(c.row, 0));
    }
}

// The grid gives a cell its section before the cell's first layout, while its picture view has no size.
TEST_F(TavioClassificationTest, ACellGivenItsSectionBeforeItsLayoutShowsThePictureInItsSquare) {
    const NSData red = UIImagePNGRepresentation(KZLibraries::imageWithSolidColor(UIColor::redColor(), CGSizeMake(64, 32), 1));
    standIn.on("/assets/images/tavio/apples.png", [red](const StandInRequest&) {
        return Reply::bytes(std::string(red.begin(), red.end()), "image/png");
    });
    auto cell = make<TavioClassificationCell_iPhone>(&UIView::initWithFrame, CGRectMake(0, 0, 70, 90));
    cell->setSectionInfo(Value::dictionary({{"row", Value::array({Value("Apples 1")})},
                                            {"imageURL", Value(standIn.url("/assets/images/tavio/apples.png"))}}),
                         0);
    // The layout comes after the section, which is the order under test. The cell is 70 wide and
    // 90 high and gives the picture a 70 by 70 square at its top.
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->imageView()->frame(), CGRectMake(0, 0, 70, 70));
    // Downloaded, then made into the thumbnail of the laid-out view on the thumbnail queue: fitted
    // into the square.
    ASSERT_TRUE(driver.runUntil([&] {
        // The 64 by 32 picture is twice as wide as high, so it fits the square as 70 by 35. That
        // size also tells the thumbnail from the bare download, and the null check covers the time
        // before either.
        const auto picture = cell->imageView()->image();
        return picture && picture->size() == CGSizeMake(70, 35);
    }));
}

TEST_F(TavioClassificationTest, ReturnSearchesTheKeywordWithoutSlashesAndBlanksSearchNothing) {
    const auto field = screen->searchTextField();
    ASSERT_TRUE(driver.tap(field));
    driver.pump(1);
    EXPECT_EQ(screen->searchPromptView()->superview(), screen->view());
    EXPECT_TRUE(screen->navigationItem()->leftBarButtonItems().empty());
    EXPECT_EQ(screen->navigationItem()->rightBarButtonItems().size(), 1u);
    // The pan has no target; it only serves to ask whether the back swipe may begin, which is
    // refused while the search is open and allowed again after it.
    auto pan = std::make_shared<UIPanGestureRecognizer>(std::weak_ptr<void>(), nullptr);
    EXPECT_FALSE(screen->gestureRecognizerShouldBegin(*pan));

    // Without its slash this text is all blanks, which leaves no keyword, so the screen stays on
    // top.
    ASSERT_TRUE(driver.type(" / "));
    ASSERT_TRUE(driver.pressReturn());
    driver.pump(1);
    EXPECT_EQ(top(), screen);

    field->setText("");
    LocalAnalytics::reset();
    ASSERT_TRUE(driver.type("a/b"));
    ASSERT_TRUE(driver.pressReturn());
    driver.pump(1);
    const auto list = std::dynamic_pointer_cast<RecordingGoodsList>(top());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->keyword, "ab");
    EXPECT_EQ(list->storeCode, "(unset)") << "no store is involved";
    EXPECT_TRUE(list->hidesBottomBarWhenPushed());
    EXPECT_EQ(field->text(), "");
    const auto history = SearchHistoryDao::dao()->selectSearchHistoryWithUserId(0);
    ASSERT_TRUE(history);
    EXPECT_EQ(history->front()->content(), "ab");
    int events = 0;
    for (const auto& entry : LocalAnalytics::entries()) events += entry["id"].stringValue() == "EVENT_SEARCH_GOODS";
    EXPECT_EQ(events, 1);
    EXPECT_EQ(screen->searchPromptView()->superview(), nullptr);
    EXPECT_EQ(screen->navigationItem()->leftBarButtonItems().size(), 1u);
    EXPECT_TRUE(screen->gestureRecognizerShouldBegin(*pan));
}

}  // namespace
