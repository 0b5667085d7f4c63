/*
 * Checks the helper that puts a ready-made refresh table into a view: the table's place, look and
 * connections, and that a pull reaches the list only when the network is up. The list forwards
 * scroll events to the kit, which then asks it whether it is loading and tells it to refresh.
 */
#include "common/PullDownRefreshTable.h"

#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/KZScrollViewDelegate.h"
#include "common/PullDownRefreshView_iPhone.h"
#include "platform/device/Reachability.h"
#include "platform/foundation/Clock.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "tests/support/ui/UIDriver.h"

namespace {

// A list screen as the kit expects one: empty, reloading whenever a pull asks.
class PulledList : public UITableViewDataSource, public UITableViewDelegate, public KZScrollViewDelegate {
public:
    // With no rows the table has no cell to ask for, so the null cell below is never needed.
    NSInteger numberOfRowsInSection(UITableView&, NSInteger) override { return 0; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, const NSIndexPath&) override { return nullptr; }
    // The list is the table's delegate, so the kit learns of scrolling and of the end of a drag
    // only because these two methods pass them on.
    void scrollViewDidScroll(UIScrollView& scrollView) override { KZLibraries::detectScrolling(scrollView); }
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool) override { KZLibraries::detectDragging(scrollView); }
    // From its first refresh on the list answers that it is loading, and nothing turns that back.
    std::optional<bool> scrollViewIsLoading(UIScrollView&) override { return refreshes > 0; }
    void scrollViewDidRefresh(UIScrollView&) override { ++refreshes; }

    int refreshes = 0;
};

}  // namespace

TEST(PullDownRefreshTableTest, TheTableFillsTheViewAndAPullReloadsItOnlyWithTheNetworkUp) {
    const struct {
        NetworkStatus network;
        int refreshes;
    } cases[] = {{NotReachable, 0}, {ReachableViaWiFi, 1}};
    const auto clock = ManualClock::installNew();
    UIDriver driver;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.network);
        // The status is set by a static call and outlives a round, so each round sets its own
        // before it makes the table.
        Reachability::setSimulatedStatus(c.network);
        const auto view = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 400));
        // A new list for each round starts the count at 0 again.
        const auto list = std::make_shared<PulledList>();
        const auto table = PullDownRefreshTable::tableInView(*view, UITableViewStyle::Grouped, list, list);
        driver.showView(view);

        // The test never adds the table itself, so the helper must have done it.
        EXPECT_EQ(table->superview(), view);
        EXPECT_EQ(table->frame(), view->bounds());
        EXPECT_EQ(table->autoresizingMask(), UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        EXPECT_EQ(table->style(), UITableViewStyle::Grouped);
        EXPECT_TRUE(table->backgroundColor()->isEqual(*UIColor::clearColor()));
        EXPECT_EQ(table->dataSource(), list);
        EXPECT_EQ(table->delegate(), list);
        EXPECT_TRUE(std::dynamic_pointer_cast<PullDownRefreshView_iPhone>(KZLibraries::refreshView(*table)));

        // The pull is the same in both rounds and goes well past the header's drag distance; only
        // the network differs.
        driver.drag(table, CGPointMake(0, 160), 8);
        driver.pump(2);
        EXPECT_EQ(list->refreshes, c.refreshes);
    }
}
