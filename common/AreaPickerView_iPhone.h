#pragma once

#include <memory>
#include <string>

#include "common/AreaPickerView_iPhoneDelegate.h"
#include "common/SheetPresenter.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UIView.h"

class KZView;
class UIButton;
class UIControl;
class UILabel;
class UITableView;

// The shared chooser of a postal region: a panel over the whole window listing the provinces of a
// region tree, then the cities of the chosen province, then the areas of the chosen city, one level a
// step, which hands the picked records to its delegate. One tap on a row is enough to go on a level.
//
// Region tree: an array of province records ("name", "children": city records, whose "children" are
// area records with a "name"); other keys are kept, since the result carries the records themselves.
// It comes from the server, so any part of it may be missing or of another kind: such a level shows
// as empty and nothing is picked from it.
//
// A caller makes it (the frame is not used), sets the delegate and the tree, and calls show; the
// application delegate's window keeps it while it is shown. While the panel grows or shrinks no touch
// reaches the application. Made with make(); main thread only.
class AreaPickerView_iPhone : public UIView, public UITableViewDataSource, public UITableViewDelegate {
public:
    // The backdrop's fade and the card's spring, and the size the card springs from.
    static constexpr double kBackdropDuration = 0.23;
    static constexpr double kCardDuration = 0.3;
    static constexpr double kSmallCardScale = 0.3;
    static constexpr const char* kCellIdentifier = "areaPickerCellIdentifier";

    // Takes the bounds of the application delegate's window, whatever the frame.
    void initWithFrame(CGRect frame) override;

    // The region tree, copied; a tree that is not an array shows no provinces.
    const Value& dataSource() const { return dataSource_; }
    void setDataSource(const Value& dataSource) { dataSource_ = dataSource.copy(); }
    std::shared_ptr<AreaPickerView_iPhoneDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<AreaPickerView_iPhoneDelegate>& delegate) { delegate_ = delegate; }

    // Into the window: the dim fades in, then the panel grows. Nothing without a tree, or while shown.
    void show();
    // The panel shrinks, the dim fades, and the picker leaves the window. Once.
    void dismiss();

    // The delegate hears of the cancel, then the picker goes.
    void closeButtonAction(UIControl& sender);
    // One level back; the province stays chosen, a city only when going back from the areas.
    void previousButtonAction(UIControl& sender);
    // On to the next level once this one's row is chosen, or the pick when there is no next level.
    void nextButtonAction(UIControl& sender);

    // The list of the current level.
    NSInteger numberOfSectionsInTableView(UITableView& tableView) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;
    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    // 0 provinces, 1 cities, 2 areas.
    NSInteger currentStep() const { return currentStep_; }
    // The chosen row at each level, -1 while none is chosen.
    NSInteger provinceIndex() const { return provinceIndex_; }
    NSInteger cityIndex() const { return cityIndex_; }
    NSInteger areaIndex() const { return areaIndex_; }

    const std::shared_ptr<KZView>& containerView() const { return containerView_; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UIButton>& closeButton() const { return closeButton_; }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UIView>& topLine() const { return topLine_; }
    const std::shared_ptr<UIView>& bottomLine() const { return bottomLine_; }
    const std::shared_ptr<UIButton>& previousButton() const { return previousButton_; }
    const std::shared_ptr<UIButton>& nextButton() const { return nextButton_; }
    // Whether this picker holds the application's touches.
    bool isBlockingTouches() const { return presenter_->isBlockingTouches(); }

private:
    // The records listed at a step: the tree, a province's cities, a city's areas; nil when the
    // records on the way are not chosen or not there.
    Value provinces() const;
    Value citiesOfChosenProvince() const;
    Value areasOfChosenCity() const;
    Value itemsOfCurrentStep() const;
    void advanceToStep(NSInteger step);
    void finishWithResult(const Value& result);
    void turnList(const std::string& fromSide);

    Value dataSource_;
    std::weak_ptr<AreaPickerView_iPhoneDelegate> delegate_;
    std::shared_ptr<KZView> containerView_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIButton> closeButton_;
    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<UIView> topLine_;
    std::shared_ptr<UIView> bottomLine_;
    std::shared_ptr<UIButton> previousButton_;
    std::shared_ptr<UIButton> nextButton_;
    NSInteger provinceIndex_ = -1;
    NSInteger cityIndex_ = -1;
    NSInteger areaIndex_ = -1;
    NSInteger currentStep_ = 0;
    std::shared_ptr<SheetPresenter> presenter_ = std::make_shared<SheetPresenter>(kBackdropDuration, kCardDuration, kSmallCardScale);
};
