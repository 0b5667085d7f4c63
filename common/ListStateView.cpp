/*
 * Builds the placeholder a list shows instead of rows by stacking a picture, a text and a button
 * in one clear view. Each piece is placed from the frame of the one above it, so the order of
 * calls matters: the constructor places the picture, then addText, then addReloadButton. Frames
 * are computed once, from the size given at construction.
 */
#include "common/ListStateView.h"

#include "common/StyleGuide_iPhone.h"
#include "common/UIImage+Addition.h"
#include "platform/foundation/Make.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

ListStateView::ListStateView(CGSize size, const std::string& imageName, CGFloat pictureLift) {
    view_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, size.width, size.height));
    view_->setBackgroundColor(UIColor::clearColor());
    pictureView_ = make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed(imageName));
    // y grows downwards, so subtracting the lift raises the picture: in a 400-point-high area a
    // lift of 80 puts its centre at 120.
    pictureView_->setCenter(CGPointMake(size.width / 2, size.height / 2 - pictureLift));
    view_->addSubview(pictureView_);
}

const std::shared_ptr<UILabel>& ListStateView::addText(const std::string& textKey, CGFloat width) {
    label_ = make<UILabel>(&UILabel::initWithFrame, CGRectMake(0, 0, width, 34));
    label_->setBackgroundColor(UIColor::clearColor());
    label_->setFont(StyleGuide_iPhone::normalFontStyle());
    label_->setTextColor(StyleGuide_iPhone::darkTextColor());
    label_->setTextAlignment(NSTextAlignment::Center);
    label_->setText(NSBundle::mainBundle()->localizedStringForKey(textKey, std::string()));
    // With a height of 34, a centre 27 points down leaves a 10-point gap: a picture ending at 200
    // gives a label from 210 to 244.
    label_->setCenter(CGPointMake(view_->bounds().size.width / 2, CGRectGetMaxY(pictureView_->frame()) + 27));
    view_->addSubview(label_);
    return label_;
}

std::shared_ptr<UIButton> ListStateView::addReloadButton(const std::weak_ptr<void>& target, const UIControl::Action& action) {
    const CGFloat width = view_->bounds().size.width;
    // Without a label the button moves up under the picture, into the place addText would use, so
    // any text must be added first.
    const CGFloat top = label_ ? CGRectGetMaxY(label_->frame()) : CGRectGetMaxY(pictureView_->frame());
    auto reload = UIButton::buttonWithType(UIButtonType::Custom);
    reload->setFrame(CGRectMake((width - 160) / 2, top + 10, 160, 26));
    reload->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    reload->setTitle(NSBundle::mainBundle()->localizedStringForKey("Reload", std::string()), UIControlStateNormal);
    reload->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    reload->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
    reload->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_default"), UIControlStateNormal);
    reload->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_pressed"), UIControlStateHighlighted);
    reload->addTarget(target, action, UIControlEventTouchUpInside);
    view_->addSubview(reload);
    return reload;
}

// The builder is a local; the returned pointer keeps the view, and with it the subviews, alive
// after it is gone.
std::shared_ptr<UIView> ListStateView::noNetworkView(CGSize size, const std::weak_ptr<void>& target, const UIControl::Action& reload) {
    ListStateView state(size, "image_noloading", 80);
    state.addText("NoNetworkTip", state.pictureView()->frame().size.width + 140);
    state.addReloadButton(target, reload);
    return state.view();
}
