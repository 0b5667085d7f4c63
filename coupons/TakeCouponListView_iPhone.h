#pragma once

#include <cstdint>
#include <memory>

#include "common/TouchBlock.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UIView.h"

class UIButton;
class UIControl;
class UILabel;
class UITableView;

// A sheet that slides up from the bottom of the window over a dimmed background and lists the online
// coupons one shop offers, each with a take button. Taking happens here: the taken record (shared with
// the screen that opened the sheet) gets its new "getstatus", so that screen sees it too. The screen
// keeps one sheet in the window, hidden, and reuses it. Made with make(); main thread only.
class TakeCouponListView_iPhone : public UIView, public UITableViewDataSource, public UITableViewDelegate {
public:
    static constexpr double kPanelHeight = 400;
    static constexpr double kTitleHeight = 44;
    static constexpr double kRowHeight = 90;

    // The table lets go of its data source and delegate.
    ~TakeCouponListView_iPhone() override;
    // Made hidden; show brings it up.
    void initWithFrame(CGRect frame) override;

    // A copy of the list; the records themselves stay the caller's.
    const Value& dataSource() const { return dataSource_; }
    void setDataSource(const Value& dataSource);
    // The shop whose coupons these are, sent with each take.
    int64_t merchantId() const { return merchantId_; }
    void setMerchantId(int64_t merchantId) { merchantId_ = merchantId; }

    // Reloads the list and slides the panel up over 0.3 s while the background darkens.
    void show();
    // Slides the panel down and clears the background over 0.3 s, then hides the sheet.
    void dismiss();

    // The take button of a row (its tag is the row).
    void takeCouponAction(UIControl& sender);

    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    const std::shared_ptr<UIButton>& backgroundButton() const { return backgroundButton_; }
    const std::shared_ptr<UIView>& panelView() const { return panelView_; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UIButton>& closeButton() const { return closeButton_; }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    // Whether a take waits for its reply (touches are blocked meanwhile).
    bool isTaking() const { return takeBlock_.isHeld(); }

private:
    Value recordAt(NSInteger row) const;

    Value dataSource_;
    int64_t merchantId_ = 0;
    std::shared_ptr<UIButton> backgroundButton_;
    std::shared_ptr<UIView> panelView_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIButton> closeButton_;
    std::shared_ptr<UITableView> tableView_;
    TouchBlock takeBlock_;
    // Counts the showings, so that a closing animation overtaken by a new showing hides nothing.
    uint64_t showings_ = 0;
};
