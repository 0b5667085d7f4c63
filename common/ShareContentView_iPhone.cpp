/*
 * Shows a sheet of share targets that slides up from the bottom of a dimmed panel, and reports the
 * chosen one to the delegate. A target's index ties everything together: it picks the icon and the
 * name, is looked up in the disabled set, and travels as the button's tag to the delegate.
 * showOver configures the panel before show(), which builds the buttons if there are none, fades
 * the dimming in and then slides the sheet up. dismiss() runs the same two steps backwards and
 * takes the panel out of its superview, with dismissing_ blocking taps and repeated calls
 * meanwhile.
 */
#include "common/ShareContentView_iPhone.h"

#include <algorithm>
#include <cmath>

#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "common/ShownPanels.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIButton+Addition.h"
#include "platform/clients/QQApiInterface.h"
#include "platform/clients/WXApi.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"

using namespace KZLibraries;

namespace {

// For two rows of targets; the short height below is for one row or none.
constexpr CGFloat kTallSheet = 320;
constexpr CGFloat kShortSheet = 220;
constexpr NSInteger kTargetsInOneRow = 4;
constexpr CGFloat kMargin = 10;
// Under the card: the cancel button with a margin above and below it.
constexpr CGFloat kBelowCard = 70;
constexpr CGFloat kTitleHeight = 70;
constexpr CGFloat kCancelHeight = 40;
constexpr CGFloat kCornerRadius = 3;
constexpr CGFloat kRowGap = 20;
constexpr CGFloat kIconWidth = 44;
constexpr CGFloat kNameBelowIcon = 26;
constexpr CGFloat kNameTop = 48;
constexpr double kFadeDuration = 0.1;
constexpr double kSlideDuration = 0.3;

std::shared_ptr<UIColor> cardColor() { return UIColor::colorWithRed(0.9765, 0.9765, 0.9686, 1); }

}  // namespace

// The position in this list is the target's index. reloadShareItems reads this list and nameList()
// with the same index, so both must keep the same order and hold at least kTargetCount entries.
const std::vector<std::string>& ShareContentView_iPhone::iconNameList() {
    static const std::vector<std::string> names{"icon_dorvinth", "icon_weixin", "icon_pengyouquan",  "icon_qq",
                                                "icon_xinlang",  "icon_tengxunweibo", "icon_qzone", "icon_bendi"};
    return names;
}

const std::vector<std::string>& ShareContentView_iPhone::nameList() {
    static const std::vector<std::string> names{"PlumoraFriends", "WechatFriends", "WechatFriendsCircle",
                                                "QQFriends",      "SinaWeibo",     "TencentWeibo",
                                                "QZone",          "LocalSave"};
    return names;
}

std::set<NSInteger> ShareContentView_iPhone::standardDisableIndexSets() {
    // These three are left out whatever is installed on the device.
    std::set<NSInteger> disabled{PlumoraFriends, TencentWeibo, LocalSave};
    // An installed client that does not support the API is as useless as a missing one, so either
    // failure takes out both targets that go through it.
    if (!QQApiInterface::isQQInstalled() || !QQApiInterface::isQQSupportApi()) {
        disabled.insert({QQFriends, QZone});
    }
    if (!WXApi::isWXAppInstalled() || !WXApi::isWXAppSupportApi()) {
        disabled.insert({WechatFriends, WechatFriendsCircle});
    }
    return disabled;
}

// The targets to leave out are set before show(), because show() builds the buttons. After the
// return the host's view tree keeps the panel, while the delegate is handed over weakly and must
// be owned elsewhere.
void ShareContentView_iPhone::showOver(UIView& host, const std::weak_ptr<ShareContentView_iPhoneDelegate>& delegate) {
    auto panel = make<ShareContentView_iPhone>(&ShareContentView_iPhone::initWithFrame, host.bounds());
    panel->setDelegate(delegate);
    panel->setDisableIndexSets(standardDisableIndexSets());
    host.addSubview(panel);
    panel->show();
}

void ShareContentView_iPhone::initWithFrame(CGRect frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::colorWithWhite(0, 0.3));

    // Laid out at the tall height first; reloadShareItems sets the final one, and the resizing
    // masks carry the card and the cancel button along.
    containerView_ = make<UIView>(&UIView::initWithFrame,
                                  CGRectMake(0, frame.size.height - kTallSheet, frame.size.width, kTallSheet));
    containerView_->setBackgroundColor(UIColor::clearColor());
    containerView_->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin);
    addSubview(containerView_);

    const CGSize sheet = containerView_->bounds().size;
    // In the tall sheet the card runs from 10 to 260 and the cancel button from 270 to 310, so the
    // 70 taken off also pays for the margin above the card. In the short sheet the card ends at
    // 160 and the button starts at 170.
    contentView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(kMargin, kMargin, sheet.width - 2 * kMargin,
                                                                   sheet.height - kBelowCard));
    contentView_->setBackgroundColor(cardColor());
    contentView_->layer()->setCornerRadius(kCornerRadius);
    contentView_->setClipsToBounds(true);
    contentView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    containerView_->addSubview(contentView_);

    titleLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectMake(0, 0, width(*contentView_), kTitleHeight));
    titleLabel_->setBackgroundColor(UIColor::clearColor());
    titleLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    titleLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    titleLabel_->setTextAlignment(NSTextAlignment::Center);
    titleLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    contentView_->addSubview(titleLabel_);

    cancelButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    cancelButton_->setFrame(CGRectMake(kMargin, bottom(*contentView_) + kMargin, width(*contentView_), kCancelHeight));
    cancelButton_->setBackgroundColor(cardColor());
    cancelButton_->layer()->setCornerRadius(kCornerRadius);
    cancelButton_->setClipsToBounds(true);
    cancelButton_->setTitleColor(StyleGuide_iPhone::redTextColor(), UIControlStateNormal);
    cancelButton_->setTitleColor(StyleGuide_iPhone::highlightedRedTextColor(), UIControlStateHighlighted);
    cancelButton_->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    // While a finger is on this button no other view in the window gets touches, so cancelling and
    // choosing a target cannot happen together.
    cancelButton_->setExclusiveTouch(true);
    // The panel owns the button through its container, so a strong capture in the handler would
    // keep both alive for good.
    const std::weak_ptr<ShareContentView_iPhone> weakSelf = sharedAs<ShareContentView_iPhone>();
    cancelButton_->addTarget(
        weakSelf, [weakSelf](UIControl& sender) {
            if (const auto self = weakSelf.lock()) self->cancelButtonAction(sender);
        },
        UIControlEventTouchUpInside);
    cancelButton_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    containerView_->addSubview(cancelButton_);

    // Both setters write into the label and the button, so they can run only after those exist.
    setTitle(NSLocalizedString("SelectWayForSharing"));
    setCancelButtonName(NSLocalizedString("Cancel"));
}

void ShareContentView_iPhone::cancelButtonAction(UIControl& /*sender*/) { dismiss(); }

void ShareContentView_iPhone::itemButtonAction(UIControl& sender) {
    // A second tap while the sheet slides away would start a second share.
    if (dismissing_) return;
    // The tag is the target's index, not its place on the sheet. The sheet stays up after a choice
    // unless someone calls dismiss().
    if (const auto listener = delegate()) listener->didSelectItemWithIndex(*this, sender.tag());
}

void ShareContentView_iPhone::reloadShareItems() {
    // This takes the title label out too, so it is added again at once. It leaves the card with
    // one subview before the targets, which is the count show() tests against.
    removeAllSubviews(*contentView_);
    contentView_->addSubview(titleLabel_);

    const CGFloat itemWidth = std::floor(width(*contentView_) / kTargetsInOneRow);
    const std::weak_ptr<ShareContentView_iPhone> weakSelf = sharedAs<ShareContentView_iPhone>();
    // Counts buttons actually placed, apart from index, so that disabled targets leave no holes:
    // if index 0 is disabled, index 1 takes the first cell.
    NSInteger placed = 0;
    for (NSInteger index = 0; index < kTargetCount; ++index) {
        if (disableIndexSets_.contains(index)) continue;
        const std::string& icon = iconNameList()[static_cast<size_t>(index)];
        const auto item = Addition::buttonWithImageNamed(
            NSString::stringWithFormat("%@_default", icon), weakSelf, [weakSelf](UIControl& sender) {
                if (const auto self = weakSelf.lock()) self->itemButtonAction(sender);
            });
        // A target without a button is passed over before it uses up a cell.
        if (!item) continue;
        // Four to a row: the fifth button has placed at 4, which gives column 0 of row 1.
        const NSInteger column = placed % kTargetsInOneRow;
        const NSInteger row = placed / kTargetsInOneRow;
        const CGFloat itemHeight = item->imageForState(UIControlStateNormal)->size().height + kNameBelowIcon;
        item->setFrame(CGRectMake(0, 0, itemWidth, itemHeight));
        // With cells 75 wide and an icon 44 high the item is 70 high. The first row is centred at
        // 105 and covers 70 to 140, right under the title; the second is centred at 195 and covers
        // 160 to 230, after the gap of 20.
        item->setCenter(CGPointMake(itemWidth * (CGFloat(column) + 0.5),
                                    CGFloat(row) * kRowGap + (CGFloat(row) + 0.5) * itemHeight + kTitleHeight));
        item->setImage(UIImage::imageNamed(NSString::stringWithFormat("%@_pressed", icon)), UIControlStateHighlighted);

        const std::string name = NSLocalizedString(nameList()[static_cast<size_t>(index)]);
        item->setTitle(name, UIControlStateNormal);
        item->titleLabel()->setFont(StyleGuide_iPhone::smallFontStyle());
        item->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
        item->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
        // Pinned to the top left corner so that the insets below count from there; with centred
        // content they would add to the centring.
        item->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
        item->setContentVerticalAlignment(UIControlContentVerticalAlignment::Top);
        // Centres the icon in its cell: 15.5 from the left for an icon 44 wide in a cell of 75.
        item->setImageEdgeInsets(UIEdgeInsetsMake(0, (itemWidth - kIconWidth) / 2, 0, 0));
        NSTextAttributes attributes;
        attributes.font = item->titleLabel()->font();
        const CGFloat nameWidth = sizeWithAttributes(name, attributes).width;
        // Centred under the icon; a name wider than its cell overhangs both sides alike instead of
        // being pushed right and cut.
        const CGFloat overhang = std::min<CGFloat>(0, (itemWidth - nameWidth) / 2);
        // A button lays its title out to the right of its image, so the icon's width is taken off
        // to bring the name back under it. In a cell of 75, a name 30 wide gets a left inset of
        // -21.5 and a right one of 0; a name 95 wide gets -54 and -10.
        item->setTitleEdgeInsets(UIEdgeInsetsMake(kNameTop, (itemWidth - nameWidth) / 2 - kIconWidth, 0, overhang));
        item->setTag(index);
        contentView_->addSubview(item);
        ++placed;
    }

    // Counted from what is shown, so that an index outside the table cannot shrink the sheet under a
    // second row.
    const CGFloat height = placed > kTargetsInOneRow ? kTallSheet : kShortSheet;
    // A frame can be set reliably only without a transform, and a rebuilt sheet may still carry
    // the one from before. After the frame is set, the sheet is moved down by its full height,
    // just below the panel, where show() expects it.
    containerView_->setTransform(CGAffineTransformIdentity);
    containerView_->setFrame(CGRectMake(0, bounds().size.height - height, bounds().size.width, height));
    containerView_->setTransform(CGAffineTransformMakeTranslation(0, height));
}

void ShareContentView_iPhone::show() {
    // Fewer than two subviews means the title alone or nothing, so buttons built earlier are used
    // again. A sheet dismissed before is still moved down and can slide up as it is.
    if (contentView_->subviews().size() < 2) reloadShareItems();
    dismissing_ = false;
    setAlpha(0);
    ShownPanels::add(sharedAs<ShareContentView_iPhone>());
    // The superview keeps the panel; the animations only look in on it.
    const std::weak_ptr<ShareContentView_iPhone> weakSelf = sharedAs<ShareContentView_iPhone>();
    UIView::animateWithDuration(
        kFadeDuration, [this] { setAlpha(1); },
        [weakSelf](bool) {
            const auto self = weakSelf.lock();
            // If the sheet was dismissed during the fade, sliding it up now would work against the
            // dismissal.
            if (!self || self->dismissing_) return;
            const auto sheet = self->containerView_;
            UIView::animateWithDuration(kSlideDuration, [&sheet] { sheet->setTransform(CGAffineTransformIdentity); });
        });
}

// A second call during the dismissal does nothing, so the panel is removed once per showing.
void ShareContentView_iPhone::dismiss() {
    if (dismissing_) return;
    dismissing_ = true;
    ShownPanels::remove(*this);
    const std::weak_ptr<ShareContentView_iPhone> weakSelf = sharedAs<ShareContentView_iPhone>();
    const auto sheet = containerView_;
    // The animation blocks capture by reference, which relies on UIKit running them before the
    // call returns. The completions run later and therefore hold only a weak pointer.
    UIView::animateWithDuration(
        kSlideDuration,
        [&sheet] { sheet->setTransform(CGAffineTransformMakeTranslation(0, sheet->bounds().size.height)); },
        [weakSelf](bool) {
            const auto self = weakSelf.lock();
            if (!self) return;
            UIView::animateWithDuration(
                kFadeDuration, [&self] { self->setAlpha(0); },
                [weakSelf](bool) {
                    const auto gone = weakSelf.lock();
                    if (!gone) return;
                    // The superview may hold the last other reference, so the locked pointer keeps
                    // the panel alive for the line after this.
                    gone->removeFromSuperview();
                    // Cleared only once the panel is out of the view tree, so taps are ignored
                    // through both the slide and the fade.
                    gone->dismissing_ = false;
                });
        });
}

void ShareContentView_iPhone::setTitle(std::string title) {
    title_ = std::move(title);
    titleLabel_->setText(title_);
}

void ShareContentView_iPhone::setCancelButtonName(std::string name) {
    cancelButtonName_ = std::move(name);
    cancelButton_->setTitle(cancelButtonName_, UIControlStateNormal);
}
