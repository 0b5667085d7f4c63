#pragma once

#include <memory>

#include "KZLibraries/KZView.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

class UIButton;
class UIControl;
class UITableView;
class UsedCouponListViewDelegate_iPhone;

// The panel of an order's coupons for one merchant: it slides up over a dimmed backdrop and lists
// each coupon's "describe" with a radio. A tap only moves the mark; the working choice is reported
// when the panel closes, whichever way it closes. An index outside the list marks no row and is
// reported unchanged. Made with make(); main thread only.
class UsedCouponListView_iPhone : public KZView, public UITableViewDataSource, public UITableViewDelegate {
public:
    static constexpr double kPanelHeight = 400;
    static constexpr double kTitleHeight = 44;
    static constexpr double kDuration = 0.3;

    // The frame: the window's bounds.
    void initWithFrame(CGRect frame) override;

    const Value& dataSource() const { return dataSource_; }
    void setDataSource(const Value& dataSource);
    NSInteger selectedIndex() const { return selectedIndex_; }
    // The caller's choice, which becomes the working choice.
    void setSelectedIndex(NSInteger index);
    NSInteger selectedCouponIndex() const { return selectedCouponIndex_; }
    std::shared_ptr<UsedCouponListViewDelegate_iPhone> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<UsedCouponListViewDelegate_iPhone>& delegate) { delegate_ = delegate; }

    void show();
    // Slides away, then reports the working choice.
    void dismiss();
    void closeButtonAction(UIControl& sender);

    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    const std::shared_ptr<UIView>& contentView() const { return contentView_; }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UIButton>& bgButton() const { return bgButton_; }
    const std::shared_ptr<UIButton>& closeButton() const { return closeButton_; }

private:
    NSInteger couponCount() const { return dataSource_.isArray() ? static_cast<NSInteger>(dataSource_.count()) : 0; }

    std::shared_ptr<UIView> contentView_;
    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<UIButton> bgButton_;
    std::shared_ptr<UIButton> closeButton_;
    NSInteger selectedCouponIndex_ = 0;
    Value dataSource_;
    std::weak_ptr<UsedCouponListViewDelegate_iPhone> delegate_;
    NSInteger selectedIndex_ = 0;
};
