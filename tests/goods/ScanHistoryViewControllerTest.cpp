#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/LinkedGoodsScreen.h"
#include "common/AlertView_iPhone.h"
#include "common/BaseViewController_iPhone.h"
#include "goods/ScanGoodsEntity.h"
#include "goods/ScanHistoryDao.h"
#include "goods/ScanHistoryEntity.h"
#include "goods/ScanHistoryTableViewCell_iPhone.h"
#include "goods/ScanHistoryViewController_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSTimeZone.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "service/Sqlite3Helper.h"
#include "tests/core/PipelineFixture.h"
#include "tests/core/SavedScreen.h"
#include "tests/support/ui/UIDriver.h"

namespace {

// Takes the place of the goods detail screen and keeps the goods id it is given; the other setters
// are there to satisfy LinkedGoodsScreen.
class RecordingScannedGoods : public BaseViewController_iPhone, public LinkedGoodsScreen {
public:
    void setGoodsId(int64_t goodsId) override { this->goodsId = goodsId; }
    void setSourceId(int64_t) override {}
    void setSource(const Value&) override {}
    void setMerchantId(int64_t) override {}
    // Starts at -1, so a screen that was opened but given no id cannot pass for one that got a
    // real id.
    int64_t goodsId = -1;
};

constexpr double kNoon = 1481500800.0 + 12 * 3600;   // 2016-12-12 12:00 GMT

class ScanHistoryScreenTest : public PipelineFixture {
protected:
    void SetUp() override {
        PipelineFixture::SetUp();
        // Today, Yesterday and the hours depend on the time zone, so a fixed one keeps the
        // expected texts the same on every machine.
        NSTimeZone::setDefaultTimeZone(NSTimeZone::GMT());
        clock->advance(12 * 3600);
        helper = std::make_shared<Sqlite3Helper>("plumora.sqlite");
        ASSERT_TRUE(helper->openDatabase());
        // The daos work through the delegate's helper, so it has to be open and set before a test
        // stores anything.
        delegate->setSqlite3Helper(helper);
        delegate->setWindow(driver.window());
        // The history screen's goods page is found by class name, so registering the recorder
        // under that name makes a chosen row open it.
        Class::registerClass<RecordingScannedGoods>("GoodsDetailViewController_iPhone");
        // The user id is above 32 bits, as is one of the goods ids below; cut to 32 bits,
        // 9000000001 would become 410065409 and match none of the stored rows.
        signIn(9000000001LL, "t0k3n");
    }
    void TearDown() override {
        // The default zone is shared by the whole process, so it is put back for the tests that
        // follow.
        NSTimeZone::resetDefaultTimeZone();
        PipelineFixture::TearDown();
    }
    // The time is stored as text with six decimals: kNoon becomes 1481544000.000000. A failed
    // ASSERT_TRUE leaves just this helper, and the calling test goes on with the row missing.
    void store(int64_t userId, const std::string& content, int64_t goodsId, double when) {
        auto goods = std::make_shared<ScanGoodsEntity>();
        goods->setGoodsId(goodsId);
        goods->setGoodsName("Goods " + std::to_string(goodsId));
        auto record = std::make_shared<ScanHistoryEntity>();
        record->setUserId(userId);
        record->setContent(content);
        record->setAdditionalData(goods);
        record->setDate(std::to_string(when));
        ASSERT_TRUE(ScanHistoryDao::dao()->insertScanHistory(record));
    }
    // Pushes the screen onto a plain root without animation and runs until idle, so its views can
    // be read on return. The tests store their rows before the call.
    std::shared_ptr<ScanHistoryViewController_iPhone> show() {
        auto screen = make<ScanHistoryViewController_iPhone>();
        navigation = make<UINavigationController>(&UINavigationController::initWithRootViewController,
                                                  make<BaseViewController_iPhone>());
        driver.showController(navigation);
        navigation->pushViewController(screen, false);
        driver.runUntilIdle();
        return screen;
    }
    // Gives null when there is no cell or it is of another class, so callers check the result
    // before using it.
    std::shared_ptr<ScanHistoryTableViewCell_iPhone> row(const std::shared_ptr<ScanHistoryViewController_iPhone>& screen, NSInteger r) {
        return std::dynamic_pointer_cast<ScanHistoryTableViewCell_iPhone>(
            screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(r, 0)));
    }
    // Waits half a second for the alert to appear and, after the tap, as long again for it to act
    // and leave. The title is looked for inside the alert alone, so the same word elsewhere on the
    // screen is not tapped. False means no alert or no such button.
    bool pressAlert(const std::string& title) {
        driver.pump(0.5);
        const auto alert = driver.find<AlertView_iPhone>();
        if (!alert || !driver.tap(ViewQuery::text(title).within(std::static_pointer_cast<UIView>(alert)))) return false;
        driver.pump(0.5);
        return true;
    }
    static std::string localized(const std::string& key) { return NSBundle::mainBundle()->localizedStringForKey(key, std::string()); }

    UIDriver driver;
    std::shared_ptr<Sqlite3Helper> helper;
    std::shared_ptr<UINavigationController> navigation;
};

// The table is not empty here: it holds scans of user 77 and of the signed-out user 0. Neither
// belongs to the signed-in user, so the screen must still act as if nothing were stored.
TEST_F(ScanHistoryScreenTest, NothingStoredSaysSoWithoutADeleteButton) {
    store(77, "other user", 5, kNoon - 60);
    store(0, "signed out", 6, kNoon - 60);
    const auto screen = show();
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 0);
    EXPECT_TRUE(screen->navigationItem()->rightBarButtonItems().empty());
    EXPECT_TRUE(driver.find<UILabel>(ViewQuery::text(localized("NoScanHistory"))));
    EXPECT_EQ(screen->navigationItem()->title(), localized("ScanHistory"));
}

TEST_F(ScanHistoryScreenTest, RowsTellWhenTheyWereScanned) {
    // The day is judged by the calendar and not by hours passed: 12 hours and 1 minute before noon
    // is 23:59 of the day before, hence Yesterday. Two days and 4 hours back plus 5 minutes is
    // 08:05 on the 10th, which gets the full date.
    const struct {
        double when;
        std::string text;
    } cases[] = {
        {kNoon - 3600, localized("Today") + " 11:00"},
        {kNoon - 12 * 3600 - 60, localized("Yesterday") + " 23:59"},
        {kNoon - 2 * 86400 - 4 * 3600 + 5 * 60, "2016.12.10 08:05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ScanHistoryTableViewCell_iPhone::timeText(NSDate::dateWithTimeIntervalSince1970(c.when),
                                                            NSDate::dateWithTimeIntervalSince1970(kNoon)),
                  c.text);
    }
    // The older scan is stored first, and the later one is expected in row 0.
    store(9000000001LL, "6901234567892", 9000000007LL, kNoon - 12 * 3600 - 60);
    store(9000000001LL, "https://example.com/g?id=3", 3, kNoon - 3600);
    const auto screen = show();
    ASSERT_EQ(screen->tableView()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(screen->navigationItem()->rightBarButtonItems().size(), 1u);
    EXPECT_DOUBLE_EQ(screen->tableView()->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)).size.height, 96);
    const auto latest = row(screen, 0);
    const auto older = row(screen, 1);
    ASSERT_TRUE(latest && older);
    EXPECT_EQ(latest->codeLabel()->text(), "https://example.com/g?id=3");
    EXPECT_EQ(latest->nameLabel()->text(), "Goods 3");
    EXPECT_EQ(older->timeLabel()->text(), localized("Yesterday") + " 23:59");

    const std::string path = driver.savePNG("scan-history");
    SavedScreen shot(path);
    ASSERT_TRUE(shot.loaded());
    // The clock stands 5 points left of where the right-aligned time text begins.
    const CGRect time = SavedScreen::frameOf(older->timeLabel());
    const CGRect clockFrame = SavedScreen::frameOf(older->clockView());
    // The label's frame does not tell where its text begins, so the text is measured. With a right
    // edge at 300 and text 80 wide, the clock must end at 300 - 80 - 5 = 215.
    const CGFloat textWidth = sizeWithFont(older->timeLabel()->text(), older->timeLabel()->font()).width;
    EXPECT_NEAR(CGRectGetMaxX(clockFrame), CGRectGetMaxX(time) - textWidth - 5, 0.01);
    EXPECT_NEAR(CGRectGetMidY(clockFrame), CGRectGetMidY(time), 0.01);
    // A correct frame would pass even with no image in it, so the saved picture is checked for
    // pixels that are not white.
    EXPECT_GT(shot.count(clockFrame, [](const Pixel& p) { return !isWhitePixel(p); }), 10) << "the clock is drawn";

    // A row opens its goods by its 64-bit id.
    screen->tableView()->delegate()->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(1, 0));
    // Gives the push time to finish before the top screen is read.
    driver.pump(0.6);
    const auto detail = std::dynamic_pointer_cast<RecordingScannedGoods>(navigation->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->goodsId, 9000000007LL);
}

// Cancel comes first so that the unchanged row count proves the question was heeded; the same
// button is then tapped again and confirmed. Once the list is empty the button goes too.
TEST_F(ScanHistoryScreenTest, ClearingAsksFirstAndEmptiesOnlyOnConfirm) {
    store(9000000001LL, "A", 1, kNoon - 60);
    store(77, "B", 2, kNoon - 60);
    const auto screen = show();
    // A bar button item is not itself a view, so the tap goes to its custom view.
    const auto deleteButton = screen->navigationItem()->rightBarButtonItems().at(0)->customView();
    ASSERT_TRUE(deleteButton);
    ASSERT_TRUE(driver.tap(deleteButton));
    ASSERT_TRUE(pressAlert(localized("Cancel")));
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 1);
    ASSERT_TRUE(driver.tap(deleteButton));
    ASSERT_TRUE(pressAlert(localized("Confirm")));
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 0);
    EXPECT_TRUE(screen->navigationItem()->rightBarButtonItems().empty());
    EXPECT_TRUE(ScanHistoryDao::dao()->selectScanHistoryWithUserId(77).has_value()) << "another user's scans stay";
}

}  // namespace
