/*
 * Puts a short text, with or without an icon, into a bordered box on one shared tip. Both
 * showWithTips() overloads take the instance from sharedHUD() and hand it to applyTips(), the
 * plain one with no icon. contentView(), tipsLabel() and iconImageView() build their views on
 * first use and work from the current tips_ and icon_, so both must be set before they are asked
 * for. tipsLabel() and iconImageView() go through contentView() for the box they sit in.
 */
#include "common/TipsHUD_iPhone.h"

#include <cmath>
#include <utility>

#include "KZLibraries/Additions/UIColor+KZLibraries.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIScreen.h"

namespace {

// Main thread only, like the tip, so a plain slot does; tests empty it between them.
std::shared_ptr<TipsHUD_iPhone>& sharedSlot() {
    static std::shared_ptr<TipsHUD_iPhone> shared;
    return shared;
}

// Room beside the text: with an icon 40 to its left and 10 to its right, without one 10 on each
// side. tipsLabel() places the label by the same numbers, so a change here needs the same change
// there.
constexpr double kMarginWithIcon = 50;
constexpr double kMarginWithoutIcon = 20;

}  // namespace

std::shared_ptr<TipsHUD_iPhone> TipsHUD_iPhone::sharedHUD() {
    // A reference to the slot itself, so the assignment below fills it for later calls.
    auto& shared = sharedSlot();
    if (!shared) {
        shared = make<TipsHUD_iPhone>(&TipsHUD_iPhone::initWithFrame, UIScreen::mainScreen()->bounds());
        shared->setDuration(2.0);
        shared->setMaskType(kMaskTypeNone);
    }
    return shared;
}

void TipsHUD_iPhone::resetForTesting() {
    // The slot is emptied first and the local pointer keeps the tip alive through the steps below;
    // a sharedHUD() from now on makes a fresh one.
    const auto hud = std::exchange(sharedSlot(), nullptr);
    if (!hud) return;
    // Left as a finished dismissal leaves it: while shown, it and the overlay it sits on hold each other.
    hud->invalidateDismissTimer();
    hud->releaseContentViews();
    // The qualified name runs the dismissal of KZMaskView itself, past any override in the classes
    // between.
    hud->KZMaskView::dismiss();
}

std::string TipsHUD_iPhone::iconNameForType(int tipsType) {
    switch (tipsType) {
    case kTipsTypeNotice: return "icon_prompt";
    case kTipsTypeWarning: return "icon_caveat";
    case kTipsTypeError: return "icon_wrong";
    case kTipsTypeSuccess: return "icon_determine";
    default: return {};
    }
}

std::shared_ptr<TipsHUD_iPhone> TipsHUD_iPhone::showWithTips(const std::string& tips) {
    auto hud = sharedHUD();
    applyTips(hud, tips, nullptr);
    return hud;
}

std::shared_ptr<TipsHUD_iPhone> TipsHUD_iPhone::showWithTips(const std::string& tips, int tipsType) {
    const std::string iconName = iconNameForType(tipsType);
    auto hud = sharedHUD();
    // A type without an icon gives an empty name, and nullptr then makes the tip the same as in
    // the plain overload.
    applyTips(hud, tips, iconName.empty() ? nullptr : UIImage::imageNamed(iconName));
    return hud;
}

std::shared_ptr<UIView> TipsHUD_iPhone::contentView() {
    const double margin = icon_ ? kMarginWithIcon : kMarginWithoutIcon;
    const CGSize screen = UIScreen::mainScreen()->bounds().size;
    // The text may use the screen less 30 and the margin, so the box stays at least 30 narrower
    // than the screen. On a screen 320 wide with an icon the text gets 240 and the box at most
    // 290.
    const CGSize text = sizeWithFont(tips_, StyleGuide_iPhone::normalFontStyle(),
                                     CGSizeMake(screen.width - 30 - margin, screen.height - 20),
                                     NSLineBreakMode::ByTruncatingTail);
    // The cast to float drops tiny measuring noise before rounding up: 100.00000001 becomes 100,
    // not 101.
    const double width = margin + std::ceil(static_cast<float>(text.width));
    // Text less than 20 high gets a box of 40; otherwise 10 is added above and below, so 35.2
    // gives 36 + 20 = 56.
    const double height = text.height < 20 ? 40 : std::ceil(static_cast<float>(text.height)) + 20;

    if (contentView_) {
        const CGSize size = contentView_->bounds().size;
        if (size.width != width || size.height != height) {
            // The frame is meant untransformed: the box may still be scaled or turned from a showing.
            const CGAffineTransform transform = contentView_->transform();
            contentView_->setTransform(CGAffineTransformIdentity);
            contentView_->setFrame(CGRectMake(0, 0, width, height));
            contentView_->setTransform(transform);
        }
        return contentView_;
    }
    contentView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, height));
    contentView_->setBackgroundColor(UIColor::whiteColor());
    contentView_->layer()->setCornerRadius(4);
    contentView_->layer()->setBorderWidth(0.5);
    contentView_->layer()->setBorderColor(KZLibraries::colorWithHex(0xDADADA));
    contentView_->setClipsToBounds(true);
    // The box starts fully transparent, so adding it to the view shows nothing by itself.
    contentView_->setAlpha(0);
    addSubview(contentView_);
    return contentView_;
}

std::shared_ptr<UILabel> TipsHUD_iPhone::tipsLabel() {
    // Asked for even when the label exists, since this call resizes the box to the current text
    // and the frame below is taken from its bounds.
    const auto box = contentView();
    if (!tipsLabel_) {
        tipsLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectZero);
        tipsLabel_->setBackgroundColor(UIColor::clearColor());
        tipsLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
        tipsLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
        tipsLabel_->setTextAlignment(NSTextAlignment::Left);
        tipsLabel_->setLineBreakMode(NSLineBreakMode::ByTruncatingTail);
        tipsLabel_->setNumberOfLines(0);
        box->addSubview(tipsLabel_);
    }
    const CGSize size = box->bounds().size;
    const double x = icon_ ? 40 : 10;
    // With an icon and text 100 wide the box is 150, and the label gets 150 - 40 - 10 = 100, just
    // the measured width.
    tipsLabel_->setFrame(CGRectMake(x, 10, size.width - x - 10, size.height - 20));
    return tipsLabel_;
}

std::shared_ptr<UIImageView> TipsHUD_iPhone::iconImageView() {
    if (!icon_) return nullptr;
    if (!iconImageView_) {
        // The icon fills 12 to 28 both ways: centred in a box 40 high, and 12 short of the text
        // that starts at 40.
        iconImageView_ = make<UIImageView>(&UIImageView::initWithFrame, CGRectMake(12, 12, 16, 16));
        iconImageView_->setBackgroundColor(UIColor::clearColor());
        contentView()->addSubview(iconImageView_);
    }
    return iconImageView_;
}
