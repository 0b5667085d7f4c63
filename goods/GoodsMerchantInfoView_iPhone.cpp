/*
 * Lays out a goods section once, for the row type given at creation, and fills it later from a row
 * record. initWithFrameType puts the band on top and then builds the views of that type, so
 * setGoodsInfo finds either all the shop views or none of them. The record's own "type" is checked
 * again on filling. Actions leave through delegateWithSelector, which checks the selector and
 * looks up the receiver anew on each report.
 */
#include "goods/GoodsMerchantInfoView_iPhone.h"

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIColor+KZLibraries.h"
#include "KZLibraries/KZImageView.h"
#include "common/StyleGuide_iPhone.h"
#include "goods/GoodsMerchantInfoView_iPhoneDelegate.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSURL.h"
#include "platform/graphics/NSParagraphStyle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"

namespace {

// Runs during static initialisation; the variable exists only so that the registration under the
// class name happens.
[[maybe_unused]] const bool registered =
    Class::registerClass<GoodsMerchantInfoView_iPhone>("GoodsMerchantInfoView_iPhone");

// Both texts must stay equal to the entries in the delegate's selectors list, or
// delegateWithSelector drops the report.
constexpr const char* kEnterShopList = "enterShopList:";
constexpr const char* kContactCustomerService = "contactCustomerService:";
constexpr double kLabelHeight = 20;

std::shared_ptr<UILabel> plainLabel(CGRect frame, std::shared_ptr<UIFont> font, std::shared_ptr<UIColor> colour) {
    auto label = make<UILabel>(&UILabel::initWithFrame, frame);
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(std::move(font));
    label->setTextColor(std::move(colour));
    return label;
}

}  // namespace

GoodsMerchantInfoView_iPhone::~GoodsMerchantInfoView_iPhone() = default;

void GoodsMerchantInfoView_iPhone::initWithFrame(CGRect frame) {
    GoodsDetailModuleView_iPhone::initWithFrame(frame);
    addBand();
}

void GoodsMerchantInfoView_iPhone::addBand() {
    // A second call leaves the first band in place, so no two bands are stacked.
    if (bandView_) return;
    bandView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, bounds().size.width, kBandHeight));
    bandView_->setBackgroundColor(KZLibraries::colorWithHex(0xF6F6F6));
    bandView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    addSubview(bandView_);
}

void GoodsMerchantInfoView_iPhone::initWithFrameType(CGRect frame, std::string type) {
    // Calls the base initialiser directly; the band is then added by the call below, before the
    // other views.
    GoodsDetailModuleView_iPhone::initWithFrame(frame);
    infoType_ = std::move(type);
    addBand();
    // The shop layout is measured from the screen, not from the frame, so it suits a row of full
    // screen width.
    const double width = UIScreen::mainScreen()->bounds().size.width;

    if (infoType_ == "shop_info") {
        merchantIconView_ = make<KZImageView>(&UIView::initWithFrame, CGRectMake(10, 18, 90, 30));
        addSubview(merchantIconView_);
        const double logoRight = CGRectGetMaxX(merchantIconView_->frame());
        // On a screen 320 wide the logo ends at 100, so the label starts at 108 and is 320 - 100 -
        // 60 = 160 wide, which leaves room for the arrow.
        merchantNameLabel_ = plainLabel(CGRectMake(logoRight + 8, 15, width - logoRight - 60, kLabelHeight),
                                        StyleGuide_iPhone::normalFontStyle(), StyleGuide_iPhone::darkTextColor());
        addSubview(merchantNameLabel_);
        merchantAddressLabel_ = plainLabel(CGRectMake(logoRight + 8, CGRectGetMaxY(merchantNameLabel_->frame()),
                                                      width - logoRight - 60, kLabelHeight),
                                           StyleGuide_iPhone::summaryFontStyle(), KZLibraries::colorWithHex(0x747474));
        addSubview(merchantAddressLabel_);
        arrowImageView_ = make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_details_arrow"));
        // The image view takes its size from its image, so the arrow is placed only after it is
        // made.
        const CGSize arrow = arrowImageView_->frame().size;
        arrowImageView_->setFrame(CGRectMake(width - 15 - arrow.width, frame.size.height / 2, arrow.width, arrow.height));
        addSubview(arrowImageView_);
    } else if (infoType_ == "guess_like") {
        titleLabel_ = plainLabel(CGRectMake(15, 14, bounds().size.width - 30, kLabelHeight),
                                 StyleGuide_iPhone::summaryFontStyle(), StyleGuide_iPhone::darkTextColor());
        titleLabel_->setText(NSBundle::mainBundle()->localizedStringForKey("RecommendSellLikeHotCakes", std::string()));
        titleLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        addSubview(titleLabel_);
    }
}

void GoodsMerchantInfoView_iPhone::setGoodsInfo(const Value& goodsInfo) {
    // Anything but a dictionary becomes an empty one, so the lookups below find no type and the
    // method stops there.
    goodsInfo_ = goodsInfo.isDictionary() ? goodsInfo.mutableCopy() : Value::mutableDictionary();
    // The icon stands for the labels too, as all are made in the same branch; without this check a
    // band-only view would reach null labels.
    if (goodsInfo_["type"].stringValue() != "shop_info" || !merchantIconView_) return;
    const auto escaped = KZLibraries::utf8StringEncoding(goodsInfo_["merchant_logo"].stringValue());
    merchantIconView_->setImageWithURL(NSURL::URLWithString(escaped.value_or(std::string())),
                                       UIImage::imageNamed("image_logo_default"));
    merchantNameLabel_->setText(goodsInfo_["merchant_name"].stringValue());
    merchantAddressLabel_->setText(goodsInfo_["merchant_address"].stringValue());
}

double GoodsMerchantInfoView_iPhone::cellHeightWithGoodsInfo(const Value& /*goodsInfo*/, const std::string& type) {
    // A title from 14 to 34 leaves 12 below it in 46; a logo from 18 to 48 leaves 14 in 62.
    return type == "guess_like" ? 46 : 62;
}

void GoodsMerchantInfoView_iPhone::shopButtonAction() { delegateWithSelector(kEnterShopList, sharedAs<UIResponder>()); }

void GoodsMerchantInfoView_iPhone::contactCustomerServiceAction() {
    delegateWithSelector(kContactCustomerService, sharedAs<UIResponder>());
}

void GoodsMerchantInfoView_iPhone::delegateWithSelector(std::string_view selector, const Sender& /*sender*/) {
    using Protocol = GoodsMerchantInfoView_iPhoneDelegate;
    // After this check only the two known selectors remain, which is why the plain else below can
    // mean contactCustomerService.
    if (!isSelectorOf<Protocol>(selector)) return;
    const auto delegate = firstAdopterOf<Protocol>();
    if (!delegate) return;
    if (selector == kEnterShopList) delegate->enterShopList(*this);
    else delegate->contactCustomerService(*this);
}
