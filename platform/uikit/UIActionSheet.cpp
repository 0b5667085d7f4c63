/*
 * Collects button titles until the sheet is shown, then turns them into real buttons stacked at
 * the bottom of the main screen. A button's index is its place in titles_, and buttons_ is built
 * in that same order, so the two can be read with one index. A tap runs through buttonPressed,
 * dismissWithClickedButtonIndex and finishDismissal; code that dismisses enters at the second of
 * these. visible_ is the gate that lets each showing be dismissed once, and presentedSheets holds
 * the owning reference from showInView until finishDismissal.
 */
#include "platform/uikit/UIActionSheet.h"

#include <algorithm>
#include <utility>

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIActionSheetDelegate.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

namespace {

constexpr CGFloat kMargin = 8;
constexpr CGFloat kRowHeight = 44;
constexpr CGFloat kTitleHeight = 44;
constexpr CGFloat kButtonFontSize = 20;
constexpr CGFloat kTitleFontSize = 13;
constexpr CGFloat kCornerRadius = 4;
constexpr double kFadeDuration = 0.25;

// Shown sheets live until they are dismissed, whoever made them.
std::vector<std::shared_ptr<UIActionSheet>>& presentedSheets() {
    static std::vector<std::shared_ptr<UIActionSheet>> sheets;
    return sheets;
}

}  // namespace

void UIActionSheet::initWithFrame(CGRect frame) {
    UIView::initWithFrame(frame);
    setOpaque(false);
}

void UIActionSheet::initWithTitle(std::string title, const std::weak_ptr<UIActionSheetDelegate>& delegate,
                                  std::optional<std::string> cancelButtonTitle,
                                  std::optional<std::string> destructiveButtonTitle,
                                  std::vector<std::string> otherButtonTitles) {
    // The frame is left empty here because buildButtons works it out from the number of rows when
    // the sheet is shown.
    initWithFrame(CGRectZero);
    title_ = std::move(title);
    delegate_ = delegate;
    // The order of adding fixes the indices: a destructive title, two others and a cancel title
    // get 0, 1 and 2, and 3. Without the destructive title, the others start at 0.
    if (destructiveButtonTitle) destructiveButtonIndex_ = addButtonWithTitle(std::move(*destructiveButtonTitle));
    for (auto& other : otherButtonTitles) {
        const NSInteger index = addButtonWithTitle(std::move(other));
        // Only the first title of the list gets past this test, since the index is no longer
        // negative afterwards.
        if (firstOtherButtonIndex_ < 0) firstOtherButtonIndex_ = index;
    }
    if (cancelButtonTitle) cancelButtonIndex_ = addButtonWithTitle(std::move(*cancelButtonTitle));
}

NSInteger UIActionSheet::addButtonWithTitle(std::string title) {
    titles_.push_back(std::move(title));
    return static_cast<NSInteger>(titles_.size()) - 1;
}

std::string UIActionSheet::buttonTitleAtIndex(NSInteger index) const {
    return index >= 0 && index < numberOfButtons() ? titles_[static_cast<size_t>(index)] : std::string();
}

std::shared_ptr<UIButton> UIActionSheet::buttonAtIndex(NSInteger index) const {
    // Checked against buttons_ rather than titles_, so the result is nullptr before the sheet is
    // shown, after it has gone, and for a title added since the buttons were built.
    return index >= 0 && index < static_cast<NSInteger>(buttons_.size()) ? buttons_[static_cast<size_t>(index)] : nullptr;
}

void UIActionSheet::showInView(const std::shared_ptr<UIView>& /*view*/) {
    if (visible_) return;
    visible_ = true;
    const auto me = sharedAs<UIActionSheet>();
    presentedSheets().push_back(me);

    const CGRect screen = UIScreen::mainScreen()->bounds();
    window_ = make<UIWindow>(&UIWindow::initWithFrame, screen);
    window_->setWindowLevel(UIWindowLevelAlert);
    window_->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
    buildButtons();
    window_->addSubview(me);
    window_->setHidden(false);
}

void UIActionSheet::buildButtons() {
    for (const auto& subview : subviews()) subview->removeFromSuperview();
    buttons_.clear();
    const CGRect screen = UIScreen::mainScreen()->bounds();
    const CGFloat width = screen.size.width - 2 * kMargin;
    CGFloat y = 0;
    if (!title_.empty()) {
        auto label = make<UILabel>(&UILabel::initWithFrame, CGRectMake(0, 0, width, kTitleHeight));
        label->setText(title_);
        label->setFont(UIFont::systemFontOfSize(kTitleFontSize));
        label->setTextColor(UIColor::grayColor());
        label->setTextAlignment(NSTextAlignment::Center);
        label->setNumberOfLines(0);
        label->setBackgroundColor(UIColor::whiteColor());
        addSubview(label);
        y = kTitleHeight;
    }
    // The sheet owns its buttons and they own their actions, so a strong reference in the action
    // would keep the sheet alive in a cycle.
    std::weak_ptr<UIActionSheet> weakSelf = sharedAs<UIActionSheet>();
    for (NSInteger index = 0; index < numberOfButtons(); ++index) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setTitle(titles_[static_cast<size_t>(index)], UIControlStateNormal);
        const bool destructive = index == destructiveButtonIndex_;
        button->setTitleColor(destructive ? UIColor::redColor() : UIColor::colorWithRed(0, 122.0 / 255, 1, 1), UIControlStateNormal);
        button->titleLabel()->setFont(index == cancelButtonIndex_ ? UIFont::boldSystemFontOfSize(kButtonFontSize)
                                                                  : UIFont::systemFontOfSize(kButtonFontSize));
        button->setBackgroundColor(UIColor::whiteColor());
        button->addTarget({}, [weakSelf, index](UIControl&) {
            if (auto self = weakSelf.lock()) self->buttonPressed(index);
        }, UIControlEventTouchUpInside);
        // The cancel button is stored here too, before the loop skips its layout; otherwise the
        // buttons after it would sit at the wrong index.
        buttons_.push_back(button);
        if (index == cancelButtonIndex_) continue;
        button->setFrame(CGRectMake(0, y, width, kRowHeight));
        addSubview(button);
        y += kRowHeight;
    }
    if (const auto cancel = buttonAtIndex(cancelButtonIndex_)) {
        // The gap separates cancel from what is above it; a sheet with nothing else starts cancel
        // at 0.
        y += y > 0 ? kMargin : 0;
        cancel->setFrame(CGRectMake(0, y, width, kRowHeight));
        cancel->layer()->setCornerRadius(kCornerRadius);
        addSubview(cancel);
        y += kRowHeight;
    }
    // The height is known only now, so the sheet is placed from the bottom up. On a 320 by 480
    // screen, a title, two choices and cancel give y = 44 + 88 + 8 + 44 = 184, and the frame is
    // (8, 288, 304, 184).
    setFrame(CGRectMake(kMargin, CGRectGetMaxY(screen) - kMargin - y, width, y));
}

void UIActionSheet::buttonPressed(NSInteger index) {
    // During the fade-out the buttons are still on the screen, but visible_ is already false and a
    // second tap does nothing.
    if (!visible_) return;
    const auto keep = sharedAs<UIActionSheet>();
    // The delegate may dismiss the sheet from inside this call; the dismissal below then finds
    // visible_ false and returns, so nothing is told twice.
    if (auto d = delegate()) d->clickedButtonAtIndex(*this, index);
    dismissWithClickedButtonIndex(index, true);
}

void UIActionSheet::dismissWithClickedButtonIndex(NSInteger index, bool animated) {
    if (!visible_) return;
    // Cleared before the delegate is told, so that dismissing again from
    // willDismissWithButtonIndex has no effect.
    visible_ = false;
    const auto keep = sharedAs<UIActionSheet>();
    if (auto d = delegate()) d->willDismissWithButtonIndex(*this, index);
    if (!animated || !window_) return finishDismissal(index);
    const auto window = window_;
    // The completion holds the sheet itself, which keeps it alive until the fade has ended and
    // finishDismissal has run.
    UIView::animateWithDuration(kFadeDuration, [window] { window->setAlpha(0); },
                                [keep, index](bool) { keep->finishDismissal(index); });
}

void UIActionSheet::resetForTesting() {
    // The list is emptied first, while the local copy keeps the sheets alive through the loop.
    const auto sheets = std::exchange(presentedSheets(), {});
    for (const auto& sheet : sheets) {
        sheet->visible_ = false;
        sheet->removeFromSuperview();
        if (sheet->window_) sheet->window_->setHidden(true);
        sheet->window_.reset();
        sheet->buttons_.clear();
    }
}

void UIActionSheet::finishDismissal(NSInteger index) {
    // The erase below may drop the last other reference to the sheet, which is still used for the
    // delegate call after it.
    const auto keep = sharedAs<UIActionSheet>();
    removeFromSuperview();
    if (window_) window_->setHidden(true);
    window_.reset();
    buttons_.clear();
    std::erase(presentedSheets(), keep);
    // Told last, when the window, the buttons and the entry in presentedSheets are gone, so the
    // delegate finds the sheet fully taken down.
    if (auto d = delegate()) d->didDismissWithButtonIndex(*this, index);
}
