/*
 * Shows two photo buttons under a line of tips, each in one of two looks chosen by its uploaded
 * flag. photoButton builds a side with its dashed border layer and gives it the first look through
 * applyLook, which the two setters call again when their flag changes. layoutSubviews places
 * everything, since the views are created with empty frames. The cell handles no taps and holds no
 * photo.
 */
#include "account/IdCardPhotoTableViewCell_iPhone.h"

#include "KZLibraries/Additions/UIColor+KZLibraries.h"
#include "KZLibraries/KZButton.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CAShapeLayer.h"
#include "platform/uikit/UIBezierPath.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

// The picture stands above the title: both are pushed apart from their side-by-side places.
constexpr UIEdgeInsets kTitleInsets{12, -9, -12, 9};
// Opposite values on facing sides move the picture without resizing it: here 12 points up and 28
// to the right, and 56 to the right once uploaded.
constexpr UIEdgeInsets kAddImageInsets{-12, 28, 12, -28};
constexpr UIEdgeInsets kUploadedImageInsets{-12, 56, 12, -56};

}  // namespace

// Both buttons and their layers are made once here; the setters and layoutSubviews use them
// without a null test, so this must have run first.
void IdCardPhotoTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    tipsLabel_ = make<UILabel>(&UIView::initWithFrame, CGRectZero);
    tipsLabel_->setBackgroundColor(UIColor::clearColor());
    tipsLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    tipsLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    tipsLabel_->setText(NSLocalizedString("UploadIdCardPhotoeTips"));
    contentView()->addSubview(tipsLabel_);

    frontPhotoButton_ = photoButton("FrontPhoto", frontBorderLayer_);
    backPhotoButton_ = photoButton("BackPhoto", backBorderLayer_);
}

// Returns the button and hands its border layer back through the reference, so that the caller
// keeps both in its fields.
std::shared_ptr<KZButton> IdCardPhotoTableViewCell_iPhone::photoButton(const std::string& titleKey,
                                                                      std::shared_ptr<CAShapeLayer>& border) {
    auto button = make<KZButton>(&UIView::initWithFrame, CGRectZero);
    button->titleLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
    button->setTitleEdgeInsets(kTitleInsets);
    border = CAShapeLayer::layer();
    // A shape layer fills with black by default; no fill leaves only the outline.
    border->setFillColor(nullptr);
    border->setStrokeColor(KZLibraries::colorWithHex(0xDADADA));
    border->setLineWidth(0.5);
    border->setLineJoin(kCALineJoinRound);
    // Dashes of 5 points with gaps of 2.
    border->setLineDashPattern({5, 2});
    button->layer()->addSublayer(border);
    // Called directly because the flags already start as false, and a setter given false would
    // return without drawing anything.
    applyLook(*button, *border, false, titleKey);
    contentView()->addSubview(button);
    return button;
}

void IdCardPhotoTableViewCell_iPhone::applyLook(KZButton& button, CAShapeLayer& border, bool uploaded,
                                                const std::string& titleKey) {
    // The border is hidden, not removed, so it can come back when a photo is deleted.
    border.setOpacity(uploaded ? 0 : 1);
    button.setBackgroundColor(uploaded ? StyleGuide_iPhone::themeBackgroundColor() : UIColor::clearColor());
    button.setImage(UIImage::imageNamed(uploaded ? "icon_upload_success" : "icon_upload_add"), UIControlStateNormal);
    button.setTitle(NSLocalizedString(uploaded ? "IdCardPhotoHasUploaded" : titleKey), UIControlStateNormal);
    button.setTitleColor(uploaded ? StyleGuide_iPhone::darkTextColor() : StyleGuide_iPhone::highlightedDarkTextColor(),
                         UIControlStateNormal);
    button.setImageEdgeInsets(uploaded ? kUploadedImageInsets : kAddImageInsets);
}

void IdCardPhotoTableViewCell_iPhone::setFrontPhotoUploaded(bool uploaded) {
    // Reloading the table sets the flag again and again; an unchanged one costs nothing.
    if (uploaded == frontPhotoUploaded_) return;
    frontPhotoUploaded_ = uploaded;
    applyLook(*frontPhotoButton_, *frontBorderLayer_, uploaded, "FrontPhoto");
}

void IdCardPhotoTableViewCell_iPhone::setBackPhotoUploaded(bool uploaded) {
    if (uploaded == backPhotoUploaded_) return;
    backPhotoUploaded_ = uploaded;
    applyLook(*backPhotoButton_, *backBorderLayer_, uploaded, "BackPhoto");
}

// Three margins are shared out around two buttons: at a width of 320 each is (320 - 45) / 2 =
// 137.5 wide, the front from 15 to 152.5 and the back from 167.5 to 305.
void IdCardPhotoTableViewCell_iPhone::layoutSubviews() {
    BaseTableViewCell_iPhone::layoutSubviews();
    const CGFloat width = contentView()->bounds().size.width;
    tipsLabel_->setFrame(CGRectMake(kMargin, 0, width - 2 * kMargin, kTipsHeight));
    const CGFloat buttonWidth = (width - 3 * kMargin) / 2;
    frontPhotoButton_->setFrame(CGRectMake(kMargin, kTipsHeight, buttonWidth, kButtonHeight));
    backPhotoButton_->setFrame(CGRectMake(2 * kMargin + buttonWidth, kTipsHeight, buttonWidth, kButtonHeight));
    // Sublayers do not follow their button's size, so frame and path are renewed on each layout.
    // Bounds are used because the layer lies in the button's own coordinates.
    for (const auto& [button, border] : {std::pair{frontPhotoButton_, frontBorderLayer_}, std::pair{backPhotoButton_, backBorderLayer_}}) {
        border->setFrame(button->bounds());
        border->setPath(UIBezierPath::bezierPathWithRect(button->bounds()));
    }
}
