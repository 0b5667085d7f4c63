/*
 * Shows store records as a grid of buttons and reports the tapped record to the delegate. Setting
 * the list copies it and builds one button a record, tagged with the record's index; layout
 * derives the frames from the same index, and a tap uses the tag to find the record again. The
 * copied list and the buttons must therefore stay in step, which is why both are replaced
 * together.
 */
#include "stores/StoreListView_iPhone.h"

#include <cmath>

#include "common/StyleGuide_iPhone.h"
#include "common/UIImage+Addition.h"
#include "platform/foundation/Class.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"

namespace {

[[maybe_unused]] const bool registered = Class::registerClass<StoreListView_iPhone>("StoreListView_iPhone");

constexpr CGFloat kTitleInset = 5;

}  // namespace

void StoreListView_iPhone::initWithFrame(CGRect frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(StyleGuide_iPhone::themeBackgroundColor());
}

// Uses the same gap and button height as layoutSubviews, so change them together. Seven stores
// make ceil(7 / 3) = 3 rows: 3 * 30 + 4 * 8 = 122.
CGFloat StoreListView_iPhone::cellHeightForStoreList(const Value& storeList) {
    const NSUInteger count = storeList.isArray() ? storeList.count() : 0;
    if (count == 0) return 0;
    const CGFloat rows = std::ceil(static_cast<CGFloat>(count) / kColumns);
    return rows * kButtonHeight + (rows + 1) * kGap;
}

void StoreListView_iPhone::setStoreList(const Value& storeList) {
    const Value list = storeList.isArray() ? storeList : Value::array();
    if (storeList_ && list == storeList_) return;
    storeList_ = list.copy();
    for (const auto& button : buttons_) button->removeFromSuperview();
    buttons_.clear();

    // The view owns its buttons, so an action holding the view strongly would keep both alive.
    const std::weak_ptr<StoreListView_iPhone> weakSelf = sharedAs<StoreListView_iPhone>();
    for (NSUInteger i = 0; i < storeList_.count(); ++i) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setTitle(storeList_[i]["name"].stringValue(), UIControlStateNormal);
        button->titleLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
        button->titleLabel()->setLineBreakMode(NSLineBreakMode::ByTruncatingTail);
        // With no colour set the button keeps its default title colour; setFontColor recolours
        // existing buttons later.
        if (fontColor_) button->setTitleColor(fontColor_, UIControlStateNormal);
        button->setBackgroundColor(UIColor::whiteColor());
        button->setBackgroundImage(Addition::resizeableImageNamed("frame_border_light_gray"), UIControlStateNormal);
        button->setContentEdgeInsets(UIEdgeInsets{0, kTitleInset, 0, kTitleInset});
        button->setTag(static_cast<NSInteger>(i));
        button->addTarget(weakSelf,
                          [weakSelf](UIControl& sender) {
                              if (const auto self = weakSelf.lock()) self->storeButtonAction(sender);
                          },
                          UIControlEventTouchUpInside);
        addSubview(button);
        buttons_.push_back(std::move(button));
    }
    setNeedsLayout();
    layoutIfNeeded();
}

void StoreListView_iPhone::layoutSubviews() {
    UIView::layoutSubviews();
    // Three columns have four gaps: 320 wide gives (320 - 32) / 3 = 96. A fraction is rounded up,
    // at the cost of the right-hand gap.
    const CGFloat width = std::ceil((bounds().size.width - (kColumns + 1) * kGap) / kColumns);
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const CGFloat column = static_cast<CGFloat>(i % kColumns);
        const CGFloat row = static_cast<CGFloat>(i / kColumns);
        // Index 4 is column 1, row 1: at 96 wide, x = 8 + 104 = 112 and y = 8 + 38 = 46.
        buttons_[i]->setFrame(CGRectMake(kGap + column * (width + kGap), kGap + row * (kButtonHeight + kGap), width,
                                         kButtonHeight));
    }
}

void StoreListView_iPhone::setFontColor(std::shared_ptr<UIColor> color) {
    fontColor_ = std::move(color);
    for (const auto& button : buttons_) button->setTitleColor(fontColor_, UIControlStateNormal);
}

void StoreListView_iPhone::storeButtonAction(UIControl& sender) {
    const NSInteger tag = sender.tag();
    // The sign is tested first, because a negative tag would turn huge when cast to unsigned.
    if (tag < 0 || static_cast<NSUInteger>(tag) >= storeList_.count()) return;
    if (const auto listener = delegate()) listener->didSelectItemWithInfo(*this, storeList_[static_cast<NSUInteger>(tag)]);
}
