/*
 * Builds, lays out and animates a modal alert card over a full-screen mask. The standing parts are
 * made once at initialisation, and each show lays them out again with the caller's views, message
 * and buttons. A button press passes its tag to the dismissal, which may first wait for the
 * keyboard, then starts the way out and tells the delegate. A shared list of weak references lets
 * a screen going out of sight take its alerts along, and a flag marks an alert already leaving so
 * that it is not dismissed or reported twice. Touch blocks cover the animations and the keyboard
 * wait.
 */
#include "common/AlertView_iPhone.h"

#include <cmath>
#include <vector>

#include "KZLibraries/Additions/UIColor+KZLibraries.h"
#include "KZLibraries/KZViewUtils.h"
#include "common/SheetPresenter.h"
#include "common/ShownPanels.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIButton+Addition.h"
#include "common/UIImage+Addition.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/FrontViewController.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

namespace {

constexpr double kButtonWidth = 100;
constexpr double kButtonHeight = 35;
// The space under the title row, under the message or content view, and under the buttons.
constexpr double kGap = 25;

std::shared_ptr<UIImage> iconForType(NSInteger type) {
    switch (type) {
    case 0: return UIImage::imageNamed("icon_prompt");
    case 1: return UIImage::imageNamed("icon_caveat");
    case 2: return UIImage::imageNamed("icon_wrong");
    case 3: return UIImage::imageNamed("icon_determine");
    default: return nullptr;
    }
}

// The alerts shown over a screen, from their show until their way out begins.
std::vector<std::weak_ptr<AlertView_iPhone>>& screensAlerts() {
    // Weak entries: being listed does not keep an alert alive.
    static std::vector<std::weak_ptr<AlertView_iPhone>> alerts;
    return alerts;
}

// Drops entries whose alert has been freed along with the given one, so the list is cleaned at
// each show and dismissal.
void forgetAlert(const AlertView_iPhone* alert) {
    std::erase_if(screensAlerts(), [alert](const std::weak_ptr<AlertView_iPhone>& shown) {
        const auto held = shown.lock();
        return !held || held.get() == alert;
    });
}

}  // namespace

// The keyboard observations end with their owner, and the touch blocks with their members.
AlertView_iPhone::~AlertView_iPhone() = default;

void AlertView_iPhone::initWithFrame(CGRect /*frame*/) {
    // The mask takes the whole screen here, and prepareForShow centres the card in those bounds.
    KZMaskView::initWithFrame(UIScreen::mainScreen()->bounds());
    title_ = NSBundle::mainBundle()->localizedStringForKey("Tips", std::string());
    setMaskType(kMaskTypeBlack);
    setUserInteractionEnabled(true);

    // The height of 80 is provisional, since prepareForShow sets it from the content; the width
    // stays and is read back wherever the layout needs it.
    containerView_ = make<KZView>(&KZView::initWithFrame, CGRectMake(0, 0, kContainerWidth, 80));
    containerView_->setBackgroundColor(UIColor::whiteColor());
    containerView_->layer()->setCornerRadius(4);
    containerView_->layer()->setBorderWidth(0.5);
    containerView_->layer()->setBorderColor(KZLibraries::colorWithHex(0xDADADA));
    containerView_->setClipsToBounds(true);
    addSubview(containerView_);
    const double boxWidth = containerView_->bounds().size.width;

    iconView_ = make<UIImageView>(&UIImageView::initWithFrame, CGRectMake(12, 12, 16, 16));
    iconView_->setBackgroundColor(UIColor::clearColor());
    containerView_->addSubview(iconView_);

    titleLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectMake(40, 0, boxWidth - 50, 40));
    titleLabel_->setBackgroundColor(UIColor::clearColor());
    titleLabel_->setTextAlignment(NSTextAlignment::Left);
    titleLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    titleLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    titleLabel_->setNumberOfLines(1);
    titleLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    containerView_->addSubview(titleLabel_);

    separatorView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, CGRectGetMaxY(titleLabel_->frame()), boxWidth, 0.5));
    separatorView_->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    separatorView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    containerView_->addSubview(separatorView_);

    // Only a starting frame: prepareForShow measures the message and places the label anew. The 50
    // taken from the width is one gap on either side.
    contentLabel_ = make<UILabel>(&UILabel::initWithFrame,
                                  CGRectMake(kGap, CGRectGetMaxY(separatorView_->frame()) + kGap, boxWidth - 50, 20));
    contentLabel_->setBackgroundColor(UIColor::clearColor());
    contentLabel_->setTextAlignment(NSTextAlignment::Left);
    contentLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    contentLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    contentLabel_->setNumberOfLines(0);
    containerView_->addSubview(contentLabel_);

    // The observers hold the alert weakly, so the notification centre's blocks do not keep it
    // alive. Getting a shared pointer here requires that the alert is already owned by one, which
    // is why it is made through make.
    std::weak_ptr<AlertView_iPhone> weakSelf = sharedAs<AlertView_iPhone>();
    auto& center = NSNotificationCenter::defaultCenter();
    center.addObserver(shared_from_this(), UIKeyboardWillShowNotification, nullptr,
                       [weakSelf](const NSNotification& notification) {
                           if (auto self = weakSelf.lock()) self->keyboardWillShowNotification(notification);
                       });
    center.addObserver(shared_from_this(), UIKeyboardWillHideNotification, nullptr,
                       [weakSelf](const NSNotification& notification) {
                           if (auto self = weakSelf.lock()) self->keyboardWillHideNotification(notification);
                       });
}

std::shared_ptr<AlertView_iPhone> AlertView_iPhone::alertView() {
    return make<AlertView_iPhone>(&AlertView_iPhone::initWithFrame, CGRectZero);
}

bool AlertView_iPhone::addButtonWithTitle(const std::string& title) {
    // Two is the limit because addButtons has just two places in a row, left and right.
    if (buttonTitleList_.size() >= 2) return false;
    buttonTitleList_.push_back(title);
    return true;
}

void AlertView_iPhone::buttonAction(UIControl& sender) { dismissWithButtonIndex(sender.tag()); }

void AlertView_iPhone::keyboardWillShowNotification(const NSNotification& notification) {
    // The keyboard's end frame is used, so the card moves straight to its final place. Duration
    // and curve come from the same notification, to keep the card in step with the keyboard.
    const CGRect keyboard = UIKeyboard::CGRectValue(notification.userInfo[UIKeyboardFrameEndUserInfoKey]);
    UIView::beginAnimations("MOVE_UP_CONTENT_VIEW");
    UIView::setAnimationDuration(notification.userInfo[UIKeyboardAnimationDurationUserInfoKey].doubleValue());
    UIView::setAnimationCurve(
        static_cast<UIViewAnimationCurve>(notification.userInfo[UIKeyboardAnimationCurveUserInfoKey].integerValue()));
    UIView::setAnimationBeginsFromCurrentState(true);
    // The shift is set outright, not added to the present one, so repeated notifications do not
    // push the card further. A keyboard 216 high raises it by 108, which centres it in the space
    // left above.
    containerView_->setTransform(CGAffineTransformMakeTranslation(0, -keyboard.size.height / 2));
    UIView::commitAnimations();
}

void AlertView_iPhone::keyboardWillHideNotification(const NSNotification& notification) {
    UIView::beginAnimations("MOVE_DOWN_CONTENT_VIEW");
    UIView::setAnimationDuration(notification.userInfo[UIKeyboardAnimationDurationUserInfoKey].doubleValue());
    UIView::setAnimationCurve(
        static_cast<UIViewAnimationCurve>(notification.userInfo[UIKeyboardAnimationCurveUserInfoKey].integerValue()));
    // Identity puts the card back at the centre that prepareForShow gave it.
    containerView_->setTransform(CGAffineTransformIdentity);
    UIView::commitAnimations();
}

void AlertView_iPhone::prepareForShow() {
    // A type without a picture leaves the image view as it is, so a picture from an earlier
    // showing stays.
    if (auto icon = iconForType(alertViewType_)) iconView_->setImage(std::move(icon));

    // What an earlier showing added: custom views, buttons and the background picture.
    for (const auto& view : containerView_->subviews()) {
        // The four standing parts are kept and everything else goes, old buttons included;
        // addButtons makes new ones each time, so without this they would pile up.
        if (view != iconView_ && view != titleLabel_ && view != contentLabel_ && view != separatorView_) {
            view->removeFromSuperview();
        }
    }

    const double boxWidth = containerView_->bounds().size.width;
    containerView_->layer()->setCornerRadius(4);
    if (!containerBgImageNamed_.empty()) {
        containerView_->layer()->setBorderWidth(0);
        auto background = make<UIImageView>(&UIImageView::initWithFrame, containerView_->bounds());
        background->setImage(Addition::resizeableImageNamed(containerBgImageNamed_));
        background->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        containerView_->addSubview(background);
        // The picture is added last, which would put it over the labels, so it is sent behind
        // them.
        containerView_->sendSubviewToBack(background);
    } else {
        containerView_->layer()->setBorderWidth(0.5);
    }

    // A running position down the card: each part is placed at it and then moves it on. With the
    // title row 40 high and a message 20 high, the message starts at 65, the buttons at 110, and
    // the card ends at 170.
    double y = 0;
    CGRect separator = separatorView_->frame();
    if (titleView_) {
        titleLabel_->setText("");
        titleLabel_->setHidden(true);
        iconView_->setHidden(true);
        separatorView_->setHidden(true);
        const CGSize size = titleView_->frame().size;
        // The caller's view keeps its own size and is centred across the card at the top edge; its
        // height takes the place of the title row's 40.
        titleView_->setFrame(CGRectMake((boxWidth - size.width) / 2, 0, size.width, size.height));
        containerView_->addSubview(titleView_);
        separator.origin.y = CGRectGetMaxY(titleView_->frame());
        y = size.height;
    } else {
        titleLabel_->setText(title_);
        // An empty title hides just the label: the icon and separator remain, and the row still
        // takes its height.
        titleLabel_->setHidden(title_.empty());
        iconView_->setHidden(false);
        separatorView_->setHidden(false);
        separator.origin.y = CGRectGetMaxY(titleLabel_->frame());
        y = CGRectGetMaxY(titleLabel_->frame());
    }
    separatorView_->setFrame(separator);
    y += kGap;

    // A content view takes precedence over a message. With neither, the position stays where it is
    // and the buttons follow one gap below the title row.
    if (contentView_) {
        contentLabel_->setText("");
        contentLabel_->setHidden(true);
        const CGSize size = contentView_->frame().size;
        contentView_->setFrame(CGRectMake((boxWidth - size.width) / 2, y, size.width, size.height));
        containerView_->addSubview(contentView_);
        y += size.height + kGap;
    } else if (message_.empty()) {
        contentLabel_->setText("");
        contentLabel_->setHidden(true);
    } else {
        // The text is measured at the card's width less a gap on each side, 240 for a card of 290.
        const CGSize measured = sizeWithFont(message_, contentLabel_->font(), CGSizeMake(boxWidth - 50, 0),
                                             contentLabel_->lineBreakMode());
        // Rounding up keeps the label from being narrower than its text. The cast to float first
        // drops tiny excesses of double arithmetic, so 120.0000000001 becomes 120 and not 121.
        const double w = std::ceil(static_cast<float>(measured.width));
        const double h = std::ceil(static_cast<float>(measured.height));
        // The label is only as wide as its text, so a short message looks centred although its
        // lines are left-aligned: a width of 120 starts at 85.
        contentLabel_->setFrame(CGRectMake((boxWidth - w) / 2, y, w, h));
        contentLabel_->setText(message_);
        contentLabel_->setHidden(false);
        y += h + kGap;
    }

    addButtons(y);
    // A button's height of 35 and a gap of 25 below it. The space is added even when there are no
    // buttons.
    y += 60;

    // Bounds and centre are set rather than the frame, so the card grows evenly about the middle
    // of the mask.
    containerView_->setBounds(CGRectMake(0, 0, boxWidth, y));
    containerView_->setCenter(CGPointMake(CGRectGetMidX(bounds()), CGRectGetMidY(bounds())));
}

void AlertView_iPhone::addButtons(double y) {
    const double boxWidth = containerView_->bounds().size.width;
    const auto count = static_cast<NSInteger>(buttonTitleList_.size());
    // The card holds the buttons and the alert holds the card, so a strong reference in the press
    // handler would keep the alert alive for good.
    std::weak_ptr<AlertView_iPhone> weakSelf = sharedAs<AlertView_iPhone>();
    for (NSInteger i = 0; i < count; ++i) {
        auto button = Addition::buttonWithTitle(buttonTitleList_[i], StyleGuide_iPhone::normalFontStyle(), weakSelf,
                                                [weakSelf](UIControl& sender) {
                                                    if (auto self = weakSelf.lock()) self->buttonAction(sender);
                                                });
        // The tag is the button's place in the title list, and buttonAction hands it on as the
        // dismissal index.
        button->setTag(i);
        // On a card of 290, a single button starts at 95. A pair starts at 25 and 165, the second
        // ending at 265, which leaves 25 at both edges.
        const double x = count == 1 ? (boxWidth - kButtonWidth) / 2 : (i == 0 ? 25 : boxWidth - 125);
        button->setFrame(CGRectMake(x, y, kButtonWidth, kButtonHeight));

        std::string background;
        std::string pressed;
        // The default index, NSIntegerMax, matches no button, so without a cancel index every
        // button gets the red look.
        if (i == cancelButtonIndex_) {
            button->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
            button->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
            // A custom pressed picture counts only beside a custom normal one. With just the
            // normal one set, the pressed state falls back to the stock grey; with just the
            // pressed one, both states are stock.
            const bool custom = !cancelButtonBgImageNamed_.empty();
            background = custom ? cancelButtonBgImageNamed_ : "bt_grey_default";
            pressed = custom && !highlightedCancelButtonBgImageNamed_.empty() ? highlightedCancelButtonBgImageNamed_
                                                                               : "bt_grey_pressed";
        } else {
            button->setTitleColor(StyleGuide_iPhone::lightTextColor(), UIControlStateNormal);
            button->setTitleColor(StyleGuide_iPhone::highlightedLightTextColor(), UIControlStateHighlighted);
            const bool custom = !confirmButtonBgImageNamed_.empty();
            background = custom ? confirmButtonBgImageNamed_ : "bt_red_default";
            pressed = custom && !highlightedConfirmButtonBgImageNamed_.empty() ? highlightedConfirmButtonBgImageNamed_
                                                                                : "bt_red_pressed";
        }
        button->setBackgroundImage(Addition::resizeableImageNamed(background), UIControlStateNormal);
        button->setBackgroundImage(Addition::resizeableImageNamed(pressed), UIControlStateHighlighted);
        containerView_->addSubview(button);
    }
}

void AlertView_iPhone::screenWillGoOutOfSight(const UIViewController& screen) {
    // A dismissal takes its alert off the list: the list is walked as it was.
    const auto alerts = screensAlerts();
    for (const auto& shown : alerts) {
        const auto alert = shown.lock();
        // Skipped are alerts freed since the copy was made, those already on their way out, and
        // those over another screen. An alert without a screen does not match either, as its null
        // pointer differs from the address of the given screen.
        if (!alert || alert->leaving_ || alert->screen_.lock().get() != &screen) continue;
        // The plain dismissal is used, not the one with an index, so the delegate hears of no
        // button.
        alert->dismiss();
    }
}

void AlertView_iPhone::show() {
    // The mask goes up first, because window() is asked below for the screen in front.
    KZMaskView::show();
    leaving_ = false;
    // Any earlier entry is removed and the screen cleared, so an alert shown again is listed once
    // and belongs to the screen it is over now.
    forgetAlert(this);
    screen_.reset();
    const auto listener = delegate_.lock();
    // An alert without a delegate counts as the screen's. Only a living delegate that is neither a
    // view nor a view controller makes it the application's, and then it is kept off both the list
    // and the shown panels.
    const bool ofTheApplication = listener && !dynamic_cast<UIView*>(listener.get()) &&
                                  !dynamic_cast<UIViewController*>(listener.get());
    if (!ofTheApplication) {
        if (const auto screen = frontViewController(window())) {
            screen_ = screen;
            screensAlerts().push_back(sharedAs<AlertView_iPhone>());
        }
        // A link goes through the panels laid over the screens, whatever screen it opens.
        ShownPanels::add(sharedAs<AlertView_iPhone>());
    }
    // The transform left by an earlier showing or keyboard shift is cleared before the card is
    // laid out.
    containerView_->setTransform(CGAffineTransformIdentity);
    prepareForShow();

    if (!animationTouchBlock_.isHeld()) animationTouchBlock_.begin();
    // A keyboard already up sends no new notification for this alert, so the card starts with the
    // same half-height shift that keyboardWillShowNotification would give it.
    const CGPoint translation = CGPointMake(0, -KZViewUtils::visibleKeyboardHeight() / 2);
    containerView_->setTransform(CGAffineTransformMakeTranslation(translation.x, translation.y));
    containerView_->setAlpha(0);

    std::weak_ptr<AlertView_iPhone> weakSelf = sharedAs<AlertView_iPhone>();
    // The translation goes into the tween as well, so the card grows in its raised place instead
    // of sliding back to the centre.
    SheetPresenter::growCard(*containerView_, kSmallCardScale, translation, kAnimationDuration, [weakSelf] {
        if (auto self = weakSelf.lock()) self->animationTouchBlock_.endAll();
    });
}

void AlertView_iPhone::dismiss() {
    // The flag and both removals come before the animation, so a screen leaving while the card
    // shrinks does not dismiss it a second time.
    leaving_ = true;
    forgetAlert(this);
    ShownPanels::remove(*this);
    // A dismissal during the pop-in finds the block held already and does not take it again.
    if (!animationTouchBlock_.isHeld()) animationTouchBlock_.begin();
    const CGAffineTransform transform = containerView_->transform();
    // The present shift is read from the card, so it shrinks where it stands, raised by a keyboard
    // or not.
    const CGPoint translation = CGPointMake(transform.tx, transform.ty);

    std::weak_ptr<AlertView_iPhone> weakSelf = sharedAs<AlertView_iPhone>();
    SheetPresenter::shrinkCard(*containerView_, kSmallCardScale, translation, kAnimationDuration, [weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        // The base class takes the mask down once the card has shrunk; the qualified call avoids
        // starting this override again. Touches come back after that.
        self->KZMaskView::dismiss();
        self->animationTouchBlock_.endAll();
    });
}

bool AlertView_iPhone::contentViewIsEditing() const {
    if (!contentView_) return false;
    // A content view that is in no window has no first responder to look for, so it counts as not
    // editing.
    const auto window = contentView_->window();
    const auto responder = window ? std::dynamic_pointer_cast<UIView>(window->firstResponder()) : nullptr;
    // A responder elsewhere in the window does not count: only an edit inside the content view
    // delays the dismissal.
    return responder && responder->isDescendantOfView(contentView_);
}

void AlertView_iPhone::dismissWithButtonIndex(NSInteger buttonIndex) {
    if (!contentViewIsEditing()) {
        finishDismissal(buttonIndex);
        return;
    }
    // The keyboard goes down first; until the alert follows, nothing may be touched.
    contentView_->endEditing(true);
    pendingDismissalTouchBlock_.begin();
    std::weak_ptr<AlertView_iPhone> weakSelf = sharedAs<AlertView_iPhone>();
    // The wait holds the alert weakly: if it is freed meanwhile, nothing is dismissed and the
    // delegate is not told.
    DispatchQueue::main()->after(kAnimationDuration, [weakSelf, buttonIndex] {
        auto self = weakSelf.lock();
        if (!self) return;
        // The dismissal starts first and takes the animation block, and the waiting block ends
        // after it, so no touch slips in between. It ends as well when finishDismissal returns
        // early.
        self->finishDismissal(buttonIndex);
        self->pendingDismissalTouchBlock_.end();
    });
}

// Both routes of dismissWithButtonIndex end here, at once or after the keyboard wait. A second
// press while the card is shrinking stops at the flag, so the delegate hears of one button.
void AlertView_iPhone::finishDismissal(NSInteger buttonIndex) {
    // Gone already with its screen, while the keyboard went down: nobody is told of the button.
    if (leaving_) return;
    const auto keepAlive = sharedAs<AlertView_iPhone>();   // the delegate may let the alert go
    // The way out begins before the delegate is called, so the delegate already finds the alert
    // off the lists, though the card is still shrinking on screen.
    dismiss();
    if (auto delegate = delegate_.lock()) delegate->didDismissWithButtonIndex(*this, buttonIndex);
}

void AlertView_iPhone::liftTouchBlocks() {
    // Everything this alert holds is let go at once, whichever animation or wait took it.
    animationTouchBlock_.endAll();
    pendingDismissalTouchBlock_.endAll();
}

void AlertView_iPhone::willMoveToWindow(const std::shared_ptr<UIWindow>& newWindow) {
    KZMaskView::willMoveToWindow(newWindow);
    // A null window means the alert is being taken out of its window. An animation or wait cut
    // short that way might not reach its own end, and the application would stay without touches.
    if (!newWindow) liftTouchBlocks();
}
