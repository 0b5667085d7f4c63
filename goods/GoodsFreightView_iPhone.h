#pragma once

#include <memory>
#include <string>
#include <vector>

#include "KZLibraries/KZMaskView.h"
#include "KZLibraries/KZView.h"
#include "common/TouchBlock.h"
#include "goods/GoodsFreightView_iPhoneDelegate.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"

class UIControl;
class UILabel;
class UITableView;

// A card in the manner of the application's alert, over a half-black mask that takes every touch: a
// title, a list of freight or delivery ways and at most two buttons; the button used goes to the
// delegate. Each way's "disPlayName" is a short piece of HTML; the card shows its text only, so a
// server's markup can neither fetch anything nor run anything.
//
// While the card pops in or out the whole application takes no touches. That block is the card's
// own: it begins once and ends once per movement and never lifts a block someone else holds. Made
// with make(); main thread only.
class GoodsFreightView_iPhone : public KZMaskView, public UITableViewDataSource {
public:
    static constexpr double kContainerWidth = 290;
    static constexpr double kTitleHeight = 40;
    static constexpr double kTableHeight = 160;
    static constexpr double kRowHeight = 90;
    static constexpr double kAnimationDuration = 0.3;
    // The card springs from half its size.
    static constexpr double kSmallCardScale = 0.5;

    ~GoodsFreightView_iPhone() override;
    // The frame is not used: the card's mask always covers the main screen.
    void initWithFrame(CGRect frame) override;

    // Two titles at most, numbered from 0 in the order added; a third is refused with NO.
    bool addButtonWithTitle(const std::string& title);
    NSInteger numberOfButtons() const { return static_cast<NSInteger>(buttonTitleList_.size()); }
    // The press of a button: its tag is its index.
    void buttonAction(UIControl& sender);
    // Goes, then tells the delegate the index.
    void dismissWithButtonIndex(NSInteger buttonIndex);
    // Lays the card out for what is set; show runs it.
    void prepareForShow();
    void show() override;
    void dismiss() override;

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    // The ways: dictionaries whose "disPlayName" is HTML. A copy is kept; anything but an array
    // counts as no ways.
    const Value& dataSource() const { return dataSource_; }
    void setDataSource(const Value& dataSource) { dataSource_ = dataSource.copy(); }
    // The grey, dark-lettered button; the others are red.
    NSInteger cancelButtonIndex() const { return cancelButtonIndex_; }
    void setCancelButtonIndex(NSInteger index) { cancelButtonIndex_ = index; }
    std::shared_ptr<GoodsFreightView_iPhoneDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<GoodsFreightView_iPhoneDelegate>& delegate) { delegate_ = delegate; }

    // The text a way's HTML shows: tags and comments dropped (with what scripts and style sheets hold),
    // white space collapsed as a page collapses it, line breaks where the markup breaks lines, then
    // the kit's entities decoded.
    static std::string displayTextFromHTML(const std::string& html);

    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    // The card and its standing parts.
    const std::shared_ptr<KZView>& containerView() const { return containerView_; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UIView>& separatorView() const { return separatorView_; }
    const std::shared_ptr<UITableView>& contentTableView() const { return contentTableView_; }
    const std::vector<std::string>& buttonTitleList() const { return buttonTitleList_; }

    // Out of its window the card can no longer be seen or answered: its block is lifted.
    void willMoveToWindow(const std::shared_ptr<UIWindow>& newWindow) override;

private:
    void addButtons(double y);

    std::string title_;
    Value dataSource_;
    NSInteger cancelButtonIndex_ = 0;
    std::weak_ptr<GoodsFreightView_iPhoneDelegate> delegate_;

    std::shared_ptr<KZView> containerView_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIView> separatorView_;
    std::shared_ptr<UITableView> contentTableView_;
    std::vector<std::string> buttonTitleList_;

    // Held while the card pops in or out.
    TouchBlock animationTouchBlock_;
};
