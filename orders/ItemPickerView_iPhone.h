#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/SheetPresenter.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UIView.h"

class ItemPickerView_iPhoneDelegate;
class KZView;
class UIButton;
class UIControl;
class UILabel;
class UITableView;

// A single choice from a list: a card with a title, a close button and radio rows over a dimmed
// backdrop that covers the application window. A tap on another item than the selected one reports
// it and closes the card; the close button cancels. Items are records whose text is under keyName,
// or texts when no key is set. The caller may let it go right after show: the window keeps it until
// it has gone. No touch reaches the application while the card grows or shrinks. Made with make();
// main thread only.
class ItemPickerView_iPhone : public UIView, public UITableViewDataSource, public UITableViewDelegate {
public:
    // The backdrop's fade and the card's spring, and the size the card springs from.
    static constexpr double kBackdropDuration = 0.23;
    static constexpr double kCardDuration = 0.3;
    static constexpr double kSmallCardScale = 0.3;
    static constexpr const char* kCellIdentifier = "itemPickerCellIdentifier";
    static constexpr NSInteger kRadioTag = 100;
    static constexpr NSInteger kTextTag = 101;

    // Takes the bounds of the application delegate's window, whatever the frame.
    void initWithFrame(CGRect frame) override;

    std::shared_ptr<ItemPickerView_iPhoneDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<ItemPickerView_iPhoneDelegate>& delegate) { delegate_ = delegate; }
    const Value& dataSource() const { return dataSource_; }
    // A different list is copied and shown.
    void setDataSource(const Value& list);
    const std::string& titleString() const { return titleString_; }
    void setTitleString(const std::string& title);
    const std::string& keyName() const { return keyName_; }
    void setKeyName(const std::string& key) { keyName_ = key; }
    // -1, or any index outside the list, marks none. Reloads every time.
    int64_t selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(int64_t index);

    // Into the application window, the card growing in.
    void show();
    // The card shrinks, the backdrop fades, and the picker leaves the window. Once.
    void dismiss();
    void closeButtonAction(UIControl& sender);

    // The text a row shows for the item at an index: the item's value under keyName, the item itself
    // without a key; the empty text for an item missing, of another kind, or without the key.
    std::string textOfItemAtIndex(NSInteger index) const;

    NSInteger numberOfSectionsInTableView(UITableView& tableView) override;
    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    const std::shared_ptr<KZView>& containerView() const { return containerView_; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UIButton>& closeButton() const { return closeButton_; }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    bool isBlockingTouches() const { return presenter_->isBlockingTouches(); }

private:
    // The window of the floating cart overlay, when there is one.
    static std::shared_ptr<UIView> overlayWindow();

    std::shared_ptr<KZView> containerView_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIButton> closeButton_;
    std::shared_ptr<UITableView> tableView_;
    std::weak_ptr<ItemPickerView_iPhoneDelegate> delegate_;
    Value dataSource_;
    std::string titleString_;
    std::string keyName_;
    int64_t selectedIndex_ = -1;
    std::shared_ptr<SheetPresenter> presenter_ = std::make_shared<SheetPresenter>(kBackdropDuration, kCardDuration, kSmallCardScale);
};
