#pragma once

#include <cstdint>
#include <memory>

#include "common/SheetPresenter.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UIView.h"

class KZView;
class ReasonPickerView_iPhoneDelegate;
class UIButton;
class UIControl;
class UILabel;
class UITableView;

// The sheet of refund reasons: a card of five radio rows and a Confirm button over a dimmed backdrop
// that covers the application window. A tap on a row only marks it; Confirm reports the marked row and
// closes the sheet, the one way out. While the card grows and shrinks the application takes no
// touches; that block is the sheet's own and ends on every path, also when the sheet is freed
// half-way. The creator may let it go after show: the window keeps it until it has gone. Made with
// make(); main thread only.
class ReasonPickerView_iPhone : public UIView, public UITableViewDataSource, public UITableViewDelegate {
public:
    // The backdrop's fade and the card's spring, and the size the card springs from.
    static constexpr double kBackdropDuration = 0.23;
    static constexpr double kCardDuration = 0.3;
    static constexpr double kSmallCardScale = 0.3;
    static constexpr const char* kCellIdentifier = "reasonPickerCellIdentifier";
    static constexpr NSInteger kRowCount = 5;
    static constexpr NSInteger kRadioTag = 100;
    static constexpr NSInteger kTextTag = 101;

    // Takes the bounds of the application delegate's window, whatever the frame.
    void initWithFrame(CGRect frame) override;

    int64_t selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(int64_t index);
    // The row texts.
    const Value& dataSource() const { return dataSource_; }
    void setDataSource(const Value& texts);
    std::shared_ptr<ReasonPickerView_iPhoneDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<ReasonPickerView_iPhoneDelegate>& delegate) { delegate_ = delegate; }

    void show();
    void dismiss();
    void confirmButtonAction(UIControl& sender);

    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    const std::shared_ptr<KZView>& containerView() const { return containerView_; }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UIButton>& confirmButton() const { return confirmButton_; }
    bool isBlockingTouches() const { return presenter_->isBlockingTouches(); }

private:
    std::shared_ptr<KZView> containerView_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<UIButton> confirmButton_;
    int64_t selectedIndex_ = 0;
    Value dataSource_;
    std::weak_ptr<ReasonPickerView_iPhoneDelegate> delegate_;
    std::shared_ptr<SheetPresenter> presenter_ = std::make_shared<SheetPresenter>(kBackdropDuration, kCardDuration, kSmallCardScale);
};
