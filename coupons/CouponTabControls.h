#pragma once

#include <set>

#include "platform/foundation/NSObjCRuntime.h"

class UIScrollView;

// The one pull-down header and the one show-more footer that a coupon screen's tabs share over one
// table. Each belongs to the loads it started: a pull holds the header for the tab it refreshed, a
// footer's trigger holds the wheel for the tab it asked the next page of, and each ends when the last
// load that holds it has ended, whichever tab is shown by then; the load of a tab that holds nothing
// ends nothing. So a header pulled on one tab stays in refresh over another tab the person turns to,
// and is still in refresh when the person comes back before its page. Main thread only.
class CouponTabControls {
public:
    // What ended with a tab's load.
    struct Ended {
        bool refresh = false;
        bool showMore = false;
    };

    // A pull asked the tab's first page.
    void pulled(NSInteger tab) { pulled_.insert(tab); }
    // The footer's trigger asked the tab's next page.
    void showedMore(NSInteger tab) { showingMore_.insert(tab); }

    // A pull's load is out: the header is in refresh, and no new pull or show-more may start.
    bool isRefreshing() const { return !pulled_.empty(); }
    bool isShowingMore() const { return !showingMore_.empty(); }

    // The tab's load has ended (its latest request answered or failed, or nothing was sent): the
    // table's refresh and show-more complete when it was the last load holding them.
    Ended loadEnded(NSInteger tab, UIScrollView& table);
    // The table's footer, when it has one, turns while a show-more is out: one made again (a tab
    // without a next page took it away) shows the load that is still running.
    void showFooterState(UIScrollView& table) const;

private:
    std::set<NSInteger> pulled_;
    std::set<NSInteger> showingMore_;
};
