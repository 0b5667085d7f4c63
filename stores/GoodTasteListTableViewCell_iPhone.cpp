/*
 * Shows one restaurant of the list, with its logo at the left, name, kind, stars, price and
 * distance beside it, and a waiting count or a notice at the lower right. The subviews are created
 * once in initWithStyle, most without a frame. cellContentWithDataSource fills them and records in
 * hasStyle_, hasPrice_ and showsWaiting_ which parts exist; layoutSubviews places everything from
 * those flags and the measured texts. A change of content therefore needs a new layout pass, which
 * the fill requests itself.
 */
#include "stores/GoodTasteListTableViewCell_iPhone.h"

#include <algorithm>
#include <cmath>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/KZImageView.h"
#include "KZLibraries/KZLabel.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "stores/QueueRecordText.h"
#include "stores/RatingStarsView.h"

namespace {

[[maybe_unused]] const bool registered =
    Class::registerClass<GoodTasteListTableViewCell_iPhone>("GoodTasteListTableViewCell_iPhone");

constexpr CGRect kLogoFrame{{8, 10}, {80, 60}};
constexpr CGFloat kTextLeft = 94;
constexpr CGFloat kNameRightMargin = 15;
constexpr CGFloat kLineHeight = 20;
constexpr CGFloat kBottomMargin = 8;
// Equals kBottomMargin + kLineHeight, 8 + 20, which is the bottom of the kind's line; the three
// have to change together.
constexpr CGFloat kStarsBottomMargin = 28;
constexpr CGFloat kGap = 10;
constexpr CGFloat kStyleGap = 6;
constexpr CGFloat kPromptWidth = 40;
constexpr CGFloat kPromptRightMargin = 10;
constexpr CGSize kWaitingSize{50, 28};
constexpr CGFloat kWaitingGap = 2;
constexpr uint32_t kLineColor = 0xDADADA;

// A field that is missing or of another type gives empty text, which clears what a reused cell
// showed before.
std::string textOf(const Value& value) { return value.isString() || value.isNumber() ? value.stringValue() : std::string(); }

std::shared_ptr<UILabel> makeLabel(const std::shared_ptr<UIFont>& font, const std::shared_ptr<UIColor>& color) {
    auto label = make<UILabel>(&UILabel::initWithFrame, CGRectZero);
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(font);
    label->setTextColor(color);
    return label;
}

// Rounded up so the last letter is not cut off: a text 41.2 wide gets 42.
CGFloat textWidth(const std::string& text, const std::shared_ptr<UIFont>& font) {
    return text.empty() ? 0 : std::ceil(sizeWithFont(text, font).width);
}

}  // namespace

void GoodTasteListTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    setBackgroundColor(UIColor::whiteColor());
    const auto content = contentView();

    logoImageView_ = make<KZImageView>(&KZImageView::initWithFrame, kLogoFrame);
    // Aspect fill lets a picture reach beyond its frame; clipping trims that and also makes the
    // rounded corners show.
    logoImageView_->setClipsToBounds(true);
    logoImageView_->layer()->setCornerRadius(2);
    logoImageView_->setContentMode(UIViewContentMode::ScaleAspectFill);
    content->addSubview(logoImageView_);

    nameLabel_ = make<KZLabel>(&KZLabel::initWithFrame, CGRectZero);
    nameLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    nameLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    nameLabel_->setNormalBackgroundColor(UIColor::clearColor());
    nameLabel_->setTextVerticalAlignment(1);
    nameLabel_->setUserInteractionEnabled(false);
    content->addSubview(nameLabel_);

    styleLabel_ = makeLabel(StyleGuide_iPhone::summaryFontStyle(), StyleGuide_iPhone::highlightedDarkTextColor());
    content->addSubview(styleLabel_);
    starsView_ = make<RatingStarsView>(&RatingStarsView::initWithFrame, CGRectZero);
    content->addSubview(starsView_);
    priceLabel_ = makeLabel(StyleGuide_iPhone::summaryFontStyle(), StyleGuide_iPhone::highlightedDarkTextColor());
    content->addSubview(priceLabel_);
    distanceLabel_ = makeLabel(StyleGuide_iPhone::summaryFontStyle(), StyleGuide_iPhone::highlightedDarkTextColor());
    content->addSubview(distanceLabel_);

    waitingLabel_ = makeLabel(StyleGuide_iPhone::bigTitleFontStyle(), StyleGuide_iPhone::redTextColor());
    waitingLabel_->setTextAlignment(NSTextAlignment::Right);
    // A long count shrinks to as little as half its size before it is cut off.
    waitingLabel_->setAdjustsFontSizeToFitWidth(true);
    waitingLabel_->setMinimumScaleFactor(0.5);
    content->addSubview(waitingLabel_);
    promptLabel_ = makeLabel(StyleGuide_iPhone::smallFontStyle(), StyleGuide_iPhone::darkTextColor());
    promptLabel_->setNumberOfLines(2);
    promptLabel_->setLineBreakMode(NSLineBreakMode::ByTruncatingTail);
    content->addSubview(promptLabel_);

    lineView_ = make<UIView>(&UIView::initWithFrame, CGRectZero);
    lineView_->setBackgroundColor(UIColor::colorWithHex(kLineColor));
    // Added to the cell itself and not to its content view, which is why layoutSubviews places it
    // by the cell's own bounds.
    addSubview(lineView_);
}

void GoodTasteListTableViewCell_iPhone::cellContentWithDataSource(const Value& dataSource, const NSIndexPath& indexPath) {
    // A negative row is caught before the cast, which would turn it into a huge index; it gives an
    // empty record.
    const Value record = indexPath.row() >= 0 ? dataSource[static_cast<NSUInteger>(indexPath.row())] : Value();

    const Value logo = record["logo"];
    // The address is escaped before a URL is made from it. If that fails or leaves nothing, no URL
    // is passed, only the placeholder picture.
    const auto escaped = KZLibraries::utf8StringEncoding(textOf(logo));
    logoImageView_->setImageWithURL(escaped && !escaped->empty() ? NSURL::URLWithString(*escaped) : std::nullopt,
                                    UIImage::imageNamed("no_picture"));

    const std::string name = textOf(record["name"]);
    nameLabel_->setText(name);
    // Worked out anew for each name, so a reused cell does not keep the ranges of the previous
    // one.
    nameLabel_->setOtherTextColorInRanges(QueueRecordText::branchColorRanges(name));

    const std::string kind = textOf(record["style"]);
    hasStyle_ = !kind.empty();
    styleLabel_->setText(kind);
    starsView_->setFraction(QueueRecordText::starFraction(record["score"]));

    const std::string price = QueueRecordText::price(record["avg"]);
    hasPrice_ = !price.empty();
    priceLabel_->setText(price);
    distanceLabel_->setText(QueueRecordText::listDistance(record["distant"].longLongValue()));

    const Value queues = record["queues"];
    // An empty list counts as no queue, so the notice is shown in place of a count.
    showsWaiting_ = queues.isArray() && queues.count() > 0;
    if (showsWaiting_) {
        waitingLabel_->setText(NSString::stringWithFormat("%ld", QueueRecordText::waitingTables(queues)));
        promptLabel_->setText(NSString::stringWithFormat("%@%@", NSLocalizedString("Desk"), NSLocalizedString("InWaiting")));
    } else {
        waitingLabel_->setText("");
        promptLabel_->setText(textOf(record["notice"]));
    }
    waitingLabel_->setHidden(!showsWaiting_);
    // Widths and positions depend on the new texts and flags; without this a reused cell would
    // keep the layout of its last restaurant.
    setNeedsLayout();
}

void GoodTasteListTableViewCell_iPhone::layoutSubviews() {
    BaseTableViewCell_iPhone::layoutSubviews();
    const CGRect b = contentView()->bounds();
    const CGFloat width = b.size.width;
    const CGFloat height = b.size.height;

    nameLabel_->setFrame(CGRectMake(kTextLeft, 10, std::max<CGFloat>(width - kTextLeft - kNameRightMargin, 0), kLineHeight));

    // Lines are stacked from the bottom up: in a cell 80 high the price starts at 80 - 8 - 20 = 52
    // and the kind at 32.
    const CGFloat priceTop = height - kBottomMargin - kLineHeight;
    const CGFloat styleTop = priceTop - kLineHeight;
    const CGFloat styleWidth = hasStyle_ ? textWidth(styleLabel_->text(), styleLabel_->font()) : 0;
    styleLabel_->setFrame(CGRectMake(kTextLeft, styleTop, styleWidth, kLineHeight));
    // Without a kind the stars take its place, the gap before them too.
    const CGFloat starsLeft = hasStyle_ ? kTextLeft + styleWidth + kGap : kTextLeft;
    const CGSize stars = RatingStarsView::starsSize();
    // Centres the stars on the kind's line. With a cell 80 high and stars 12 high the top is 80 -
    // 28 - 12 - 4 = 36, so their middle is 42, as is that of the line from 32 to 52.
    const CGFloat starsTop = height - kStarsBottomMargin - stars.height - (kLineHeight - stars.height) / 2;
    starsView_->setFrame(CGRectMake(starsLeft, starsTop, stars.width, stars.height));

    const CGFloat priceWidth = hasPrice_ ? textWidth(priceLabel_->text(), priceLabel_->font()) : 0;
    priceLabel_->setFrame(CGRectMake(kTextLeft, priceTop, priceWidth, kLineHeight));
    const CGFloat distanceLeft = hasPrice_ ? kTextLeft + priceWidth + kGap : kTextLeft;
    const CGFloat promptLeft = width - kPromptRightMargin - kPromptWidth;
    // At a width of 320 the words start at 270 and the count at 270 - 2 - 50 = 218.
    const CGFloat waitingLeft = promptLeft - kWaitingGap - kWaitingSize.width;
    // The distance takes the room left before the count; the lower bound of 0 prevents a negative
    // width when a long price passes that point.
    distanceLabel_->setFrame(CGRectMake(distanceLeft, priceTop, std::max<CGFloat>(waitingLeft - distanceLeft, 0), kLineHeight));

    waitingLabel_->setFrame(CGRectMake(waitingLeft, height - kBottomMargin - kWaitingSize.height, kWaitingSize.width,
                                       kWaitingSize.height));
    // A notice stands alone where the count and its words would be.
    const CGFloat promptWidth = showsWaiting_ ? kPromptWidth : kPromptWidth + kWaitingGap + kWaitingSize.width;
    // Both cases end at the same right margin. A notice is 40 + 2 + 50 = 92 wide, so at a width of
    // 320 it starts at 218, just where the count would.
    promptLabel_->setFrame(CGRectMake(width - kPromptRightMargin - promptWidth, height - kBottomMargin - kWaitingSize.height,
                                      promptWidth, kWaitingSize.height));

    // Covers the lowest point of the cell, from the text's left edge to the right side, leaving
    // the space under the logo free.
    lineView_->setFrame(CGRectMake(kTextLeft, bounds().size.height - 1, std::max<CGFloat>(bounds().size.width - kTextLeft, 0), 1));
}
