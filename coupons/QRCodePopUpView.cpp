/*
 * Covers the application window with a dimmed view and runs the opening and closing of the square
 * card on it. A subclass builds the card through makeContainer() and supplies qrcodeView_; both
 * show() and dismiss() animate containerView_, so the card has to exist before either runs.
 * Opening goes window, touch block, fade, growing card, block lifted; closing runs shrink, fade,
 * removal, block lifted. The two phases share only the state of entranceBlock_: once dismiss() has
 * lifted it, a pending entrance stops before the card grows.
 */
#include "coupons/QRCodePopUpView.h"

#include "KZLibraries/KZTweenUtils.h"
#include "KZLibraries/KZView.h"
#include "KZLibraries/QRCodeGenerator.h"
#include "app/AppDelegate.h"
#include "common/ShownPanels.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

namespace {

// An inset of 14 on each side leaves a 12 point picture in a 40 point target, so the cross looks
// small but is easy to hit.
constexpr double kCloseButtonSide = 40;
constexpr double kCloseImageInset = 14;

// Null when there is no delegate or it has no window yet; both callers check for that.
std::shared_ptr<UIWindow> applicationWindow() {
    const auto delegate = AppDelegate::sharedAppDelegate();
    return delegate ? delegate->window() : nullptr;
}

}  // namespace

void QRCodePopUpView::initWithFrame(CGRect /*frame*/) {
    const auto window = applicationWindow();
    UIView::initWithFrame(window ? window->bounds() : UIScreen::mainScreen()->bounds());
    setBackgroundColor(UIColor::colorWithWhite(0, 0.3));
}

void QRCodePopUpView::makeContainer(double margin) {
    const CGSize size = bounds().size;
    // Width alone decides the side: a 320 point wide window with a margin of 40 gives a 280 point
    // card.
    const double side = size.width - margin;
    containerView_ = make<KZView>(&UIView::initWithFrame, CGRectMake(0, 0, side, side));
    containerView_->setCenter(CGPointMake(size.width / 2, size.height / 2));
    containerView_->setAlpha(0);
    addSubview(containerView_);

    const std::weak_ptr<QRCodePopUpView> weakSelf = sharedAs<QRCodePopUpView>();
    closeButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    // In the card's own coordinates: on a 280 point card the button starts at x 240.
    closeButton_->setFrame(CGRectMake(side - kCloseButtonSide, 0, kCloseButtonSide, kCloseButtonSide));
    closeButton_->setImage(UIImage::imageNamed("icon_searchbar_clean_red"), UIControlStateNormal);
    closeButton_->setImageEdgeInsets(UIEdgeInsets{kCloseImageInset, kCloseImageInset, kCloseImageInset, kCloseImageInset});
    // The pop-up owns the button, so the handler holds it weakly; a strong reference would keep
    // both alive for good.
    closeButton_->addTarget(
        weakSelf, [weakSelf](UIControl& sender) {
            if (auto self = weakSelf.lock()) self->closeButtonAction(sender);
        },
        UIControlEventTouchUpInside);
}

std::shared_ptr<UIImage> QRCodePopUpView::qrImageForCurrentNumber() const {
    // Returns before qrcodeView_ is touched, so the view is needed only once there is a number. A
    // 200 point wide view then asks for a 400 pixel picture.
    if (VIPCardNo_.empty()) return nullptr;
    return QRCodeGenerator::qrImageForString(VIPCardNo_, 2 * qrcodeView_->frame().size.width);
}

void QRCodePopUpView::closeButtonAction(UIControl& /*sender*/) { dismiss(); }

void QRCodePopUpView::show() {
    if (const auto window = applicationWindow()) window->addSubview(sharedAs<UIView>());
    ShownPanels::add(sharedAs<QRCodePopUpView>());
    // Begun before the fade, so touches are held through both stages. It ends when the card has
    // grown or when dismiss() cuts the entrance short.
    entranceBlock_.begin();
    const std::weak_ptr<QRCodePopUpView> weakSelf = sharedAs<QRCodePopUpView>();
    // The pop-up is already opaque: the fade only lets the window settle before the card grows.
    UIView::animateWithDuration(
        kFadeDuration, [weakSelf] { if (auto self = weakSelf.lock()) self->setAlpha(1); },
        [weakSelf](bool) {
            auto self = weakSelf.lock();
            // A block no longer held means dismiss() ran during the fade; growing the card now
            // would fight with the shrinking.
            if (!self || !self->entranceBlock_.isHeld()) return;
            self->containerView_->animationToScale(
                CGPointMake(1, 1), CGPointMake(kSmallScale, kSmallScale), 0, 0, CGPointZero, CGPointZero, 1,
                kTweenDuration, KZTweenUtils::BackEaseOut, [weakSelf] {
                    if (auto shown = weakSelf.lock()) shown->entranceBlock_.end();
                });
        });
}

void QRCodePopUpView::dismiss() {
    ShownPanels::remove(*this);
    // An entrance cut short is over: its block goes, and the exit holds one of its own.
    entranceBlock_.endAll();
    // Clearing first means a second dismiss() during the exit starts again with one block, not two
    // stacked ones.
    exitBlock_.endAll();
    exitBlock_.begin();
    const std::weak_ptr<QRCodePopUpView> weakSelf = sharedAs<QRCodePopUpView>();
    // The mirror of show(): the two scales change places, and the backdrop fades only after the
    // card has shrunk.
    containerView_->animationToScale(
        CGPointMake(kSmallScale, kSmallScale), CGPointMake(1, 1), 0, 0, CGPointZero, CGPointZero, 0, kTweenDuration,
        KZTweenUtils::BackEaseIn, [weakSelf] {
            auto self = weakSelf.lock();
            if (!self) return;
            UIView::animateWithDuration(
                kFadeDuration, [weakSelf] { if (auto fading = weakSelf.lock()) fading->setAlpha(0); },
                [weakSelf](bool) {
                    auto gone = weakSelf.lock();
                    if (!gone) return;
                    // Kept until its block is lifted: the window may hold the last reference.
                    gone->removeFromSuperview();
                    gone->exitBlock_.end();
                });
        });
}
