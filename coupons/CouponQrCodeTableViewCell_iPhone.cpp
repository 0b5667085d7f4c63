/*
 * Builds the QR code row once in initWithStyle and afterwards changes only the picture, the code
 * text and the stamp. A new code starts a request whose reply is a path; that path is joined to
 * the asset base address, checked against the base's server and handed to the image view. The
 * stamp depends on two stored numbers, the coupon state and the refund status, and the two setters
 * work together so that either may arrive first. Replies reach the cell through a weak pointer and
 * are matched against the current code, because the cell may have moved on by then.
 */
#include "coupons/CouponQrCodeTableViewCell_iPhone.h"

#include <cctype>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/KZImageView.h"
#include "KZLibraries/KZLabel.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIImage+Addition.h"
#include "coupons/CouponApi.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

// The constant exists for its initializer: it registers the class under its name during static
// initialization, before a table could look it up by that string. Nothing reads the value, hence
// maybe_unused.
[[maybe_unused]] const bool registered =
    Class::registerClass<CouponQrCodeTableViewCell_iPhone>("CouponQrCodeTableViewCell_iPhone");

constexpr double kQrCodeTop = 5;
constexpr double kStampSide = 80;
constexpr double kLineHeight = 20;

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char holding a non-ASCII byte can be.
std::string lowercased(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Whether the address lies on the same server as the base: scheme, host and port alike.
bool isOnServerOf(const NSURL& address, const NSURL& base) {
    // A base without a host matches nothing; otherwise two addresses that both lack a host would
    // count as the same server. Scheme and host compare without regard to case, the port exactly.
    return !base.host().empty() && lowercased(address.scheme()) == lowercased(base.scheme()) &&
           lowercased(address.host()) == lowercased(base.host()) && address.port() == base.port();
}

}  // namespace

void CouponQrCodeTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    setBackgroundColor(StyleGuide_iPhone::themeBackgroundColor());
    const auto content = contentView();
    const double w = content->bounds().size.width;
    const double h = content->bounds().size.height;

    backgroundImageView_ = make<UIImageView>(&UIImageView::initWithFrame, CGRectMake(8, 0, w - 16, h));
    backgroundImageView_->setImage(Addition::resizeableImageNamed("image_qrcode_bg"));
    backgroundImageView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    content->addSubview(backgroundImageView_);

    // The frames below stack from this one. With a content width of 320 the picture sits at x (320
    // - 180) / 2 = 70 and spans y 5 to 185, the code label 185 to 205 and the hint 210 to 230,
    // which leaves 5 points of the 235 high row. Changing the side or the top therefore means
    // changing kRowHeight too.
    qrcodeView_ = make<KZImageView>(&UIView::initWithFrame,
                                    CGRectMake((w - kQrCodeSide) / 2, kQrCodeTop, kQrCodeSide, kQrCodeSide));
    qrcodeView_->setEndContentMode(UIViewContentMode::ScaleAspectFit);
    qrcodeView_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
    content->addSubview(qrcodeView_);

    // Added after the picture so that it draws above it, and centred on it, at y 5 + 90 = 95. It
    // stays hidden until a state with a stamp is set.
    stampImageView_ = make<UIImageView>(&UIImageView::initWithFrame, CGRectMake(0, 0, kStampSide, kStampSide));
    stampImageView_->setCenter(qrcodeView_->center());
    // Half the side, 40 of 80, turns the square into a circle; the clipping on the next line is
    // what cuts the image to it.
    stampImageView_->layer()->setCornerRadius(kStampSide / 2);
    stampImageView_->setClipsToBounds(true);
    stampImageView_->setHidden(true);
    stampImageView_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
    content->addSubview(stampImageView_);

    couponCodeLabel_ =
        make<KZLabel>(&UIView::initWithFrame, CGRectMake(16, CGRectGetMaxY(qrcodeView_->frame()), w - 32, kLineHeight));
    couponCodeLabel_->setNormalBackgroundColor(UIColor::clearColor());
    couponCodeLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    couponCodeLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    couponCodeLabel_->setTextAlignment(NSTextAlignment::Center);
    couponCodeLabel_->setWordSpace(2);
    couponCodeLabel_->setFirstLineHeadIndent(11);
    couponCodeLabel_->setTextVerticalAlignment(1);
    couponCodeLabel_->setUserInteractionEnabled(false);
    couponCodeLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    content->addSubview(couponCodeLabel_);

    hintButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    hintButton_->setFrame(CGRectMake(16, CGRectGetMaxY(couponCodeLabel_->frame()) + 5, w - 32, kLineHeight));
    hintButton_->setImage(UIImage::imageNamed("icon_use"), UIControlStateNormal);
    hintButton_->setTitle(NSLocalizedString("ShowQRCodeToWaiterWhenUsed"), UIControlStateNormal);
    hintButton_->titleLabel()->setFont(StyleGuide_iPhone::smallFontStyle());
    hintButton_->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    hintButton_->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateDisabled);
    hintButton_->setTitleEdgeInsets(UIEdgeInsets{0, 6, 0, 0});
    hintButton_->setAdjustsImageWhenHighlighted(false);
    // The button serves as an icon with a text beside it and takes no taps. Since it stays
    // disabled, the title colour for the disabled state is the one that shows.
    hintButton_->setEnabled(false);
    hintButton_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    content->addSubview(hintButton_);
}

void CouponQrCodeTableViewCell_iPhone::layoutSubviews() {
    BaseTableViewCell_iPhone::layoutSubviews();
    // Runs after the base layout and on each later pass, so a separator added between passes is
    // hidden as well. The match is on part of the class name and covers direct subviews only.
    for (const auto& subview : subviews()) {
        if (subview->className().find("SeparatorView") != std::string::npos) subview->setHidden(true);
    }
}

void CouponQrCodeTableViewCell_iPhone::setCouponCode(const std::string& couponCode) {
    if (couponCode == couponCode_) return;
    // Stored before the check for an empty code, so clearing the code also makes a reply still
    // under way for the old one fail its comparison.
    couponCode_ = couponCode;
    if (couponCode_.empty()) return;

    const int64_t userId =
        NSUserDefaults::standardUserDefaults()->persistentDomainForName("user")["user_id"].longLongValue();
    const std::weak_ptr<CouponQrCodeTableViewCell_iPhone> weakSelf = sharedAs<CouponQrCodeTableViewCell_iPhone>();
    auto api = std::make_shared<CouponApi>();
    api->couponQrCodeImage(
        userId, couponCode_,
        [weakSelf, code = couponCode_](const Value& path) {
            auto self = weakSelf.lock();
            // A row given another code meanwhile shows that code's picture, not this one.
            if (!self || self->couponCode_ != code) return;
            if (path.isString() && !path.stringValue().empty()) self->showQrCodePicture(path.stringValue());
        },
        [](const NSError&) {});
    couponCodeLabel_->setText(couponCode_);
}

void CouponQrCodeTableViewCell_iPhone::showQrCodePicture(const std::string& path) {
    const std::string assetBase = Settings::shared().string("asset_base_url");
    // Base and path are joined as they stand, with no slash put between them, so one of the two
    // has to bring it. Without one, a path beginning with a dot would lengthen the host name
    // instead of naming a file, which the server comparison below catches.
    const auto escaped = KZLibraries::utf8StringEncoding(assetBase + path);
    if (!escaped) return;
    const auto address = NSURL::URLWithString(*escaped);
    const auto base = NSURL::URLWithString(assetBase);
    // The reply only names a path: an address it would move to another server is not loaded.
    if (!address || !base || !isOnServerOf(*address, *base)) return;
    qrcodeView_->setImageWithURL(address);
}

void CouponQrCodeTableViewCell_iPhone::setRefundStatus(NSInteger refundStatus) {
    refundStatus_ = refundStatus;
    // The status is kept in every state but touches the stamp in state 4 alone, so it cannot
    // replace the used or expired stamp.
    if (couponStatus_ != 4) return;
    stampImageView_->setHidden(false);
    if (refundStatus_ == 1011) stampImageView_->setImage(UIImage::imageNamed("icon_coupon_detail_refunding"));
    if (refundStatus_ == 1014) stampImageView_->setImage(UIImage::imageNamed("icon_coupon_detail_refund"));
}

void CouponQrCodeTableViewCell_iPhone::setCouponStatus(NSInteger couponStatus) {
    couponStatus_ = couponStatus;
    switch (couponStatus_) {
    case 4:
        // Passes the stored status through its setter again, now that the state lets it act. For
        // example, 1014 set while the state was 0 is merely stored; when state 4 follows, this
        // call shows the refund stamp.
        setRefundStatus(refundStatus_);
        break;
    case 5:
        stampImageView_->setImage(UIImage::imageNamed("icon_coupon_detail_use"));
        stampImageView_->setHidden(false);
        break;
    case 6:
        stampImageView_->setImage(UIImage::imageNamed("icon_coupon_detail_invalid"));
        stampImageView_->setHidden(false);
        break;
    default:
        stampImageView_->setHidden(true);
        break;
    }
}
