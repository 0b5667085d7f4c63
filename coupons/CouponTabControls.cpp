/*
 * Records which tabs' loads hold the shared header and footer, and completes each control on the
 * table once its last holder is gone.
 */
#include "coupons/CouponTabControls.h"

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/KZShowMoreViewDelegate.h"
#include "platform/uikit/UIScrollView.h"

CouponTabControls::Ended CouponTabControls::loadEnded(NSInteger tab, UIScrollView& table) {
    Ended ended;
    // The erase count is tested first: a tab that held nothing gives 0, so its load completes
    // nothing even when the set is already empty.
    ended.refresh = pulled_.erase(tab) > 0 && pulled_.empty();
    ended.showMore = showingMore_.erase(tab) > 0 && showingMore_.empty();
    if (ended.refresh) KZLibraries::refreshCompleted(table);
    if (ended.showMore) KZLibraries::showMoreCompleted(table);
    return ended;
}

void CouponTabControls::showFooterState(UIScrollView& table) const {
    if (!isShowingMore()) return;
    if (const auto footer = std::dynamic_pointer_cast<KZShowMoreViewDelegate>(KZLibraries::showMoreView(table)))
        footer->startLoading();
}
