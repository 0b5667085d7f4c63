/*
 * Fills the name row in two passes. The first runs when the goods are set: it writes the name with
 * its room, sizes the name label, lets the base stack the selling point and prices under it, and
 * puts the limit badge after them. The second runs when the label reports that it has drawn,
 * because only then can the rectangle of the last character be asked for and the tag laid on it.
 * The static height method measures the same text with the same widths and indent, so a row can be
 * sized without a view.
 */
#include "goods/GoodsInfoDetailView_iPhone.h"

#include <cmath>
#include <limits>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIColor+KZLibraries.h"
#include "KZLibraries/KZImageView.h"
#include "KZLibraries/KZLabel.h"
#include "common/StyleGuide_iPhone.h"
#include "goods/GoodsSaleTypeView_iPhone.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/graphics/UIColor.h"

namespace {

constexpr double kUnbounded = std::numeric_limits<double>::max();
// The flag starts at 2 and is 18 wide, so it ends at 20 and the first letter follows 2 points
// later.
constexpr double kFlagIndent = 22;

}  // namespace

void GoodsInfoDetailView_iPhone::initWithFrame(CGRect frame) {
    GoodsInfoModuleView_iPhone::initWithFrame(frame);
    promotionLabel_ = make<KZLabel>(&UIView::initWithFrame, CGRectMake(0, 0, 60, 40));
    promotionLabel_->setNormalBackgroundColor(KZLibraries::colorWithHex(0x40DFFF));
    promotionLabel_->setTextColor(StyleGuide_iPhone::lightTextColor());
    promotionLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    promotionLabel_->setTextAlignment(NSTextAlignment::Center);
    promotionLabel_->setTextVerticalAlignment(1);
    promotionLabel_->setHidden(true);
    addSubview(promotionLabel_);
}

// Drawing and measuring both take their text from here, so they wrap alike. The room is written
// without a check, so the pointer must not be null. With an empty room the text still ends in the
// blank.
std::string GoodsInfoDetailView_iPhone::nameText(const Value& goodsInfo, std::string* room) {
    *room = GoodsSaleTypeView_iPhone::textWithInfoData(goodsInfo);
    return NSString::stringWithFormat("%@ %@", goodsInfo["goods_name"].stringValue(), *room);
}

void GoodsInfoDetailView_iPhone::setGoodsInfo(const Value& goodsInfo) {
    GoodsInfoModuleView_iPhone::setGoodsInfo(goodsInfo);
    const Value& row = this->goodsInfo();

    // The room for the tag is part of the text, so that the name wraps round it, but it is not seen.
    std::string room;
    const std::string text = nameText(row, &room);
    const NSUInteger nameLength = NSString::length(row["goods_name"].stringValue());
    const auto& name = goodsNameLabel();
    // The old ranges were counted on the old text, so they go before the new text comes in.
    name->setOtherTextColorInRanges({});
    name->setText(text);
    // The extra 1 skips the blank: with a name of 5 characters and a room of 4, the clear range
    // starts at 6 and is 4 long. Lengths come from NSString, not from the byte count of the
    // std::string.
    name->setOtherTextColorInRanges({{UIColor::clearColor(), NSMakeRange(nameLength + 1, NSString::length(room))}});

    CGRect frame = name->frame();
    // The width and indent here must match those in cellHeightWithGoodsInfo, or the row's height
    // would not fit the wrapped name.
    if (isOverseas(goodsSourceType())) {
        frame.size.width = screenWidth() - 40;
        name->setFirstLineHeadIndent(kFlagIndent);
    }
    frame.size.height = name->sizeThatFits(CGSizeMake(frame.size.width, kUnbounded)).height;
    name->setFrame(frame);

    // The base stacks everything from the bottom of the name label, so the name's frame must be
    // final here. The badge below reads the discount's frame, so it has to wait until this has
    // run.
    setupGoodsInfoContent();

    // The limit badge follows the discount badge.
    const CGRect discount = goodsDiscountLabel()->frame();
    // The discount label has a frame even while hidden, so the badge is placed the same way with
    // or without a discount. A discount ending at 220 puts the badge at 230.
    CGRect badge = promotionLabel_->frame();
    badge.origin.x = CGRectGetMaxX(discount) + 10;
    badge.origin.y = discount.origin.y;
    badge.size.height = discount.size.height;
    const NSInteger limit = row["limit_buy_min_number"].integerValue();
    if (limit >= 2) {
        promotionLabel_->setText(limitText(limit));
        // Measured from the label's own text, which therefore has to be set first; the unbounded
        // width keeps it on one line.
        badge.size.width = KZLabel::textSizeWithText(promotionLabel_->text(), promotionLabel_->font(), {}, 0,
                                                     promotionLabel_->lineBreakMode(), 0, 0, 0, 0, kUnbounded)
                               .width;
        promotionLabel_->setHidden(false);
    } else {
        promotionLabel_->setHidden(true);
    }
    promotionLabel_->setFrame(badge);
}

void GoodsInfoDetailView_iPhone::labelDidDraw(KZLabel& label) {
    if (&label != goodsNameLabel().get()) return;
    // The label draws again when its size changes; what an earlier drawing placed goes first.
    if (auto flag = countryImageView_.lock()) flag->removeFromSuperview();
    // The label owns both views and only weak pointers are kept here, so a view that is already
    // gone is simply skipped.
    if (auto tag = saleTypeView_.lock()) tag->removeFromSuperview();
    const Value& row = goodsInfo();

    const std::string countryImage = row["country_image"].stringValue();
    if (isOverseas(goodsSourceType()) && !countryImage.empty()) {
        auto flag = make<KZImageView>(&UIView::initWithFrame, CGRectMake(2, 4, 18, 12));
        flag->setEndContentMode(UIViewContentMode::ScaleAspectFit);
        // The address is encoded before a URL is made of it; if that gives nothing, the image view
        // gets no URL.
        const auto address = KZLibraries::utf8StringEncoding(countryImage);
        flag->setImageWithURL(address ? NSURL::URLWithString(*address) : std::nullopt);
        label.addSubview(flag);
        countryImageView_ = flag;
    }

    // The tag goes over the room at the end of the text. The room is looked for from the end, so
    // that a name with a run of "l" of its own does not hide it.
    const std::string room = GoodsSaleTypeView_iPhone::textWithInfoData(row);
    if (room.empty()) return;
    const std::string& text = label.text();
    const NSRange found = NSString::rangeOfString(text, room, NSBackwardsSearch);
    // The room must close the text. Otherwise the last character would not belong to it, and the
    // tag would cover letters of the name.
    if (found.location == NSNotFound || found.location + found.length != NSString::length(text)) return;
    const CGRect last = label.rectForCharAtIndex(static_cast<NSInteger>(NSString::length(text)) - 1);
    auto tag = make<GoodsSaleTypeView_iPhone>(&UIView::initWithFrame, CGRectZero);
    // The tag is made with an empty frame, so its size is read only after it has its sale info.
    tag->setSaleInfo(row);
    CGRect frame = tag->frame();
    // Right edges meet and the middles line up: a last character ending at 200 puts a 40 wide tag
    // at 160. Since the rectangle is that of the last character, the tag follows the room onto
    // whichever line it wrapped to.
    frame.origin.x = CGRectGetMaxX(last) - frame.size.width;
    frame.origin.y = CGRectGetMidY(last) - frame.size.height / 2;
    tag->setFrame(frame);
    label.addSubview(tag);
    saleTypeView_ = tag;
}

// The base leaves the name's own height out, and it is added here. For a name needing 40.2 and a
// base height of 97, the row is 97 + 41 = 138. The name's height is added whatever the type.
double GoodsInfoDetailView_iPhone::cellHeightWithGoodsInfo(const Value& goodsInfo, const std::string& type) {
    std::string room;
    const std::string text = nameText(goodsInfo, &room);
    const bool overseas = isOverseas(goodsSource(goodsInfo["source"]));
    const double needed = KZLabel::textSizeWithText(text, StyleGuide_iPhone::normalFontStyle(), {}, 0,
                                                    static_cast<NSInteger>(NSLineBreakMode::ByWordWrapping), 0, 3, 0,
                                                    overseas ? kFlagIndent : 0, screenWidth() - (overseas ? 40 : 30))
                              .height;
    return GoodsInfoModuleView_iPhone::cellHeightWithGoodsInfo(goodsInfo, type) + std::ceil(needed);
}
