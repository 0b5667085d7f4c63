/*
 * Draws a bordered tag of up to two joined parts, sale type and transport type, and sizes itself
 * to them. setSaleInfo trims and cuts the texts, measures them and lays the labels edge to edge,
 * with a width of 0 meaning that a part is absent. textWithInfoData runs the same cutting and
 * measuring without a view and returns filler text about as wide as the tag. Both rely on textsOf
 * and labelWidth, so a change there keeps tag and filler in step.
 */
#include "goods/GoodsSaleTypeView_iPhone.h"

#include <cmath>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/KZLabel.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/NSTextAttributes.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/CALayer.h"

namespace {

// These limits count characters and together give the 8 that the cap on the filler loop is based
// on.
constexpr NSUInteger kSaleTypeLength = 2;
constexpr NSUInteger kTransportTypeLength = 6;
// More "l"s than any tag of 8 characters can need; stops the loop on a font that draws "l" 0 wide.
constexpr int kMostRoomCharacters = 400;

std::string cut(const std::string& text, NSUInteger length) {
    // Shorter texts are returned whole, since substringToIndex must not be asked for more than the
    // text has.
    return NSString::length(text) > length ? NSString::substringToIndex(text, length) : text;
}

std::shared_ptr<KZLabel> tagLabel(const std::shared_ptr<UIColor>& background, const std::shared_ptr<UIColor>& text) {
    // Starts with no width; show() sets the real one once a text is known.
    auto label = make<KZLabel>(&UIView::initWithFrame, CGRectMake(0, 0, 0, GoodsSaleTypeView_iPhone::kHeight));
    label->setNormalBackgroundColor(background);
    label->setTextColor(text);
    label->setFont(StyleGuide_iPhone::smallFontStyle());
    label->setTextAlignment(NSTextAlignment::Center);
    label->setTextVerticalAlignment(1);
    label->setUserInteractionEnabled(false);
    return label;
}

void show(const std::shared_ptr<KZLabel>& label, const std::string& text, double x, double width) {
    label->setText(text);
    label->setFrame(CGRectMake(x, 0, width, GoodsSaleTypeView_iPhone::kHeight));
}

}  // namespace

void GoodsSaleTypeView_iPhone::initWithFrame(CGRect frame) {
    // The height passed in is ignored, so the tag is kHeight high whatever the caller gives.
    UIView::initWithFrame(CGRectMake(frame.origin.x, frame.origin.y, frame.size.width, kHeight));
    setBackgroundColor(UIColor::clearColor());
    // The labels fill the view to its edges, so without clipping their backgrounds would cover the
    // rounded corners.
    setClipsToBounds(true);
    layer()->setBorderWidth(0.5);
    layer()->setBorderColor(StyleGuide_iPhone::redTextColor());

    saleTypeLabel_ = tagLabel(StyleGuide_iPhone::redTextColor(), StyleGuide_iPhone::lightTextColor());
    addSubview(saleTypeLabel_);
    transportTypeLabel_ = tagLabel(UIColor::whiteColor(), StyleGuide_iPhone::redTextColor());
    addSubview(transportTypeLabel_);
}

GoodsSaleTypeView_iPhone::Texts GoodsSaleTypeView_iPhone::textsOf(const Value& saleInfo) {
    // Trimmed before the cut, so leading blanks do not use up the few characters allowed.
    return {cut(KZLibraries::trim(saleInfo["sale_type_name"].stringValue()), kSaleTypeLength),
            cut(KZLibraries::trim(saleInfo["transport_type_name"].stringValue()), kTransportTypeLength)};
}

double GoodsSaleTypeView_iPhone::labelWidth(const std::string& text) {
    NSTextAttributes attributes;
    attributes.font = StyleGuide_iPhone::smallFontStyle();
    const double width = text.empty() ? 0 : sizeWithAttributes(text, attributes).width;
    // The 2 is room around the text: 20.3 becomes 22.3 and then 23. An empty text stays at 0
    // without that room, which setSaleInfo takes as absent.
    return width > 0 ? std::ceil(width + 2) : 0;
}

void GoodsSaleTypeView_iPhone::setSaleInfo(const Value& saleInfo) {
    saleInfo_ = saleInfo.copy();
    const Texts texts = textsOf(saleInfo_);
    const double saleWidth = labelWidth(texts.sale);
    const double transportWidth = labelWidth(texts.transport);

    // A tag that is shown again for other goods (a reused tile) keeps nothing of the goods before.
    if (saleWidth > 0 && transportWidth > 0) {
        show(saleTypeLabel_, texts.sale, 0, saleWidth);
        show(transportTypeLabel_, texts.transport, saleWidth, transportWidth);
    } else if (saleWidth > 0) {
        show(saleTypeLabel_, texts.sale, 0, saleWidth);
        show(transportTypeLabel_, std::string(), saleWidth, 0);
    } else if (transportWidth > 0) {
        // A transport type on its own goes into the first label, so it takes the light text on red
        // and starts at the left edge.
        show(saleTypeLabel_, texts.transport, 0, transportWidth);
        show(transportTypeLabel_, std::string(), transportWidth, 0);
    } else {
        show(saleTypeLabel_, std::string(), 0, 0);
        show(transportTypeLabel_, std::string(), 0, 0);
    }

    CGRect frame = this->frame();
    // The second label starts where the first ends, so widths of 23 and 40 make a tag of 63, and
    // no texts make it 0. The origin is kept.
    frame.size.width = CGRectGetMaxX(saleTypeLabel_->frame()) + transportTypeLabel_->frame().size.width;
    frame.size.height = kHeight;
    setFrame(frame);
    if (frame.size.width > 0) layer()->setCornerRadius(2);
}

std::string GoodsSaleTypeView_iPhone::textWithInfoData(const Value& saleInfo) {
    const Texts texts = textsOf(saleInfo);
    const double room = labelWidth(texts.sale) + labelWidth(texts.transport);
    const auto font = StyleGuide_iPhone::normalFontStyle();
    std::string run;
    // Stops at the first run not narrower than the tag: for a room of 63 and an "l" 4 wide, 16
    // letters make 64. With no tag the run stays empty. The width holds only in the normal font,
    // in which it is measured.
    for (int i = 0; i < kMostRoomCharacters && sizeWithFont(run, font).width < room; ++i) run += "l";
    return run;
}
