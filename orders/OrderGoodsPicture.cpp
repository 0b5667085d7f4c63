/*
 * Builds and fills the goods pictures shared by the order rows. A row makes its picture once for a
 * frame, makes the band from that picture's own bounds, and passes a goods record to show whenever
 * its goods change. Nothing is kept here between calls: the views go to the caller, which adds
 * them to its view tree and decides when the band is seen.
 */
#include "orders/OrderGoodsPicture.h"

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIColor+KZLibraries.h"
#include "KZLibraries/KZButton.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSURL.h"
#include "platform/graphics/NSParagraphStyle.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UILabel.h"

namespace {

constexpr CGFloat kBandHeight = 20;

}  // namespace

std::shared_ptr<KZButton> OrderGoodsPicture::makePicture(CGRect frame) {
    auto picture = make<KZButton>(&UIView::initWithFrame, frame);
    picture->setBeforeContentMode(UIViewContentMode::ScaleAspectFit);
    picture->setEndContentMode(UIViewContentMode::ScaleAspectFill);
    // A filling picture of other proportions overhangs its frame; clipping cuts it off at the
    // border.
    picture->setClipsToBounds(true);
    picture->layer()->setBorderWidth(0.5);
    picture->layer()->setBorderColor(KZLibraries::colorWithHex(0xDADADA));
    picture->setUserInteractionEnabled(false);
    return picture;
}

std::shared_ptr<UILabel> OrderGoodsPicture::makeDeliveryTimeOutBand(CGRect pictureBounds) {
    // In the picture's own coordinates: for a 60 by 60 picture the band starts at y 40 and is 20
    // high.
    auto band = make<UILabel>(&UILabel::initWithFrame, CGRectMake(0, pictureBounds.size.height - kBandHeight,
                                                                  pictureBounds.size.width, kBandHeight));
    band->setBackgroundColor(StyleGuide_iPhone::yellowTextColor());
    band->setTextColor(StyleGuide_iPhone::lightTextColor());
    band->setFont(StyleGuide_iPhone::smallFontStyle());
    band->setTextAlignment(NSTextAlignment::Center);
    band->setText(NSBundle::mainBundle()->localizedStringForKey("DeliveryTimeOut", std::string()));
    band->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    band->setHidden(true);
    return band;
}

void OrderGoodsPicture::show(KZButton& picture, const Value& goods) {
    // An address that cannot be escaped becomes an empty text, so the request is still made with
    // the placeholder image.
    const auto address = KZLibraries::utf8StringEncoding(goods["product_image"].stringValue());
    picture.setImageWithURL(NSURL::URLWithString(address.value_or(std::string())),
                            UIImage::imageNamed("image_shopping_default"));
}
