#pragma once

#include <memory>

#include "KZLibraries/KZView.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

class KZLabel;
class UIButton;
class UIControl;
class UITableView;

// The panel of a goods' delivery ways: the whole screen dimmed, and a white sheet that slides up from
// the bottom with a title, one row a way (GoodsDeliveryTipViewCell_iPhone) and a close button. A tap
// on the close button or on the dimmed part slides the sheet down, fades the panel and takes it out of
// its superview. The ways: dictionaries with "deliverTypeCode", "deliverTypeTitle" and "disPlayName".
// Made with make(); main thread only.
class GoodsDeliveryTipView_iPhone : public KZView, public UITableViewDataSource, public UITableViewDelegate {
public:
    static constexpr double kFadeDuration = 0.1;
    static constexpr double kSlideDuration = 0.3;
    static constexpr double kTitleHeight = 36;

    ~GoodsDeliveryTipView_iPhone() override;
    // The frame is not used: the panel always covers the main screen.
    void initWithFrame(CGRect frame) override;

    // A copy of the ways; anything but an array counts as none.
    const Value& dataSource() const { return dataSource_; }
    void setDataSource(const Value& dataSource);

    // Fades the panel in and slides the sheet up; without ways nothing moves.
    void show();
    void dismiss();
    void closeButtonAction(UIControl& sender);

    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    const std::shared_ptr<KZView>& containerView() const { return containerView_; }
    const std::shared_ptr<KZLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UIButton>& closeButton() const { return closeButton_; }

private:
    Value ways() const;

    Value dataSource_;
    std::shared_ptr<UIButton> backgroundButton_;
    std::shared_ptr<KZView> containerView_;
    std::shared_ptr<KZLabel> titleLabel_;
    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<UIButton> closeButton_;
    // Set from the first dismissal on: a slide-in still to come stays put.
    bool dismissing_ = false;
};
