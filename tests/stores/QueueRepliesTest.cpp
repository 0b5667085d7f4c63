/*
 * Gives the list, the detail page and the member's own numbers the same odd answer and checks that
 * each ends its loading and can lay out its table. Each round scripts one reply for all three
 * paths, pushes the screens in turn on one stack, then pops them and clears the recorded requests.
 * The rows that reach a data source must be dictionaries, whatever the reply held.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/uikit/UITableView.h"
#include "stores/GoodTasteDetailViewController_iPhone.h"
#include "stores/GoodTasteListViewController_iPhone.h"
#include "stores/MyQueueViewController_iPhone.h"
#include "stores/RestaurantDetailView_iPhone.h"
#include "tests/stores/StoresScreenFixture.h"

namespace {

// Answers of the outside queueing service that are not what the screens expect: keys missing, of the
// wrong kind, out of range, or no JSON at all. None may fail; each leaves the screen in a state a
// person can go on from.
const char* const kOddReplies[] = {
    "not json at all",
    R"([1,2,3])",
    R"({"errno":0})",
    R"({"errno":0,"result":"none"})",
    R"({"errno":0,"result":{"shops":{"a":1},"queues":"many"}})",
    R"({"errno":"0","result":{"shops":[null,5,"x",{"name":7,"queues":"many","score":"x","distant":1e300,"avg":-1,"logo":{}}],
        "queues":[null,{"state":"7","num":{},"wait":1e30,"notice":[1]}],"state":"0","distant":"far","tel":12345}})",
    R"({"errno":0,"result":{"shops":[{"name":"(","queues":[{"wait":9223372036854775807},{"wait":9223372036854775807}]}]}})",
};

class QueueRepliesTest : public StoresScreenFixture {
protected:
    void SetUp() override {
        StoresScreenFixture::SetUp();
        // Without a member the screen of own numbers would ask for nothing and never meet the odd
        // reply.
        signInMember();
    }
};

}  // namespace

TEST_F(QueueRepliesTest, OddAnswersLeaveEveryQueueingScreenStanding) {
    for (const char* reply : kOddReplies) {
        SCOPED_TRACE(reply);
        for (const char* path : {"near", "detail", "user"}) onQueue(path, reply);

        auto list = make<GoodTasteListViewController_iPhone>();
        push(list);
        ASSERT_TRUE(waitUntil([&] { return !list->isAwaitingAnswer(); }));
        driver.pump(0.5);
        EXPECT_FALSE(list->tableView()->isHidden());
        // Of a list such as null, 5, "x" and one object, only the object may become a row, because
        // cells look up their values by key.
        for (NSUInteger i = 0; i < list->dataSource().count(); ++i) EXPECT_TRUE(list->dataSource()[i].isDictionary());
        // Has the cells built here and now, so a value of the wrong kind inside a record shows up
        // in this round.
        list->tableView()->layoutIfNeeded();
        driver.savePNG("stores-odd-list");

        auto detail = make<GoodTasteDetailViewController_iPhone>();
        detail->setShopQueueInfo(Value::dictionary({{"sid", "1"}}));
        push(detail);
        // Waits for the request and not for the footer, which an unusable answer may never bring.
        ASSERT_TRUE(waitUntil([&] { return queueRequestCount("detail") > 0; }));
        driver.runUntilQuiet();
        detail->tableView()->layoutIfNeeded();
        if (detail->tableView()->tableFooterView()) {
            EXPECT_GT(detail->footView()->frame().size.height, 0);
            // Infinity would pass the check for more than 0, so it is ruled out separately.
            EXPECT_TRUE(std::isfinite(detail->footView()->frame().size.height));
        }

        auto mine = make<MyQueueViewController_iPhone>();
        push(mine);
        ASSERT_TRUE(waitUntil([&] { return !mine->isLoading(); }));
        driver.pump(0.5);
        for (NSUInteger i = 0; i < mine->dataSource().count(); ++i) EXPECT_TRUE(mine->dataSource()[i].isDictionary());
        mine->tableView()->layoutIfNeeded();

        stack->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
        // The wait for the detail request asks for a count above 0; a request left from this round
        // would end it at once in the next.
        clearQueueRequests();
    }
}
