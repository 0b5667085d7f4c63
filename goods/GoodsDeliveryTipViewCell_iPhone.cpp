/*
 * Fills one row of the delivery-ways panel from the shared list and measures rows before any cell
 * exists. The cell keeps its row position and a copy of the whole list: the position picks the
 * entry to show, and together with the list's length it decides whether the separator is drawn.
 * setDeliveryData reads the stored position, so setIndexPath has to come first. cellHeightWithInfo
 * works from the entry alone and must agree with the label geometry built in initWithStyle.
 */
#include "goods/GoodsDeliveryTipViewCell_iPhone.h"

#include <cmath>

#include "KZLibraries/KZLabel.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/NSParagraphStyle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

// Initialised for its side effect: the class is registered under its name during static
// initialisation, and nothing reads the value.
[[maybe_unused]] const bool registered =
    Class::registerClass<GoodsDeliveryTipViewCell_iPhone>("GoodsDeliveryTipViewCell_iPhone");

constexpr double kIconLeft = 16;
constexpr double kIconTop = 16;
constexpr double kIconSize = 14;
constexpr double kTitleGap = 8;
constexpr double kTitleHeight = 18;
constexpr double kDescriptionGap = 4;
// Equals the 54 around a description plus 18, the height the description label starts with.
constexpr double kRowWithoutDescription = 72;
// Above the title, the title and the gap under it, and below the description.
constexpr double kRoomAroundDescription = 54;

std::shared_ptr<UIFont> titleFont() { return StyleGuide_iPhone::boldTitleFontStyle()->fontWithSize(12); }

// Builds the look shared by title and description. Touches are off so that they reach the cell,
// and the flexible width lets a label follow the row when it is resized after creation.
std::shared_ptr<KZLabel> rowLabel(CGRect frame, std::shared_ptr<UIFont> font, std::shared_ptr<UIColor> colour) {
    auto label = make<KZLabel>(&KZLabel::initWithFrame, frame);
    label->setNormalBackgroundColor(UIColor::clearColor());
    label->setFont(std::move(font));
    label->setTextColor(std::move(colour));
    label->setUserInteractionEnabled(false);
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    return label;
}

}  // namespace

GoodsDeliveryTipViewCell_iPhone::~GoodsDeliveryTipViewCell_iPhone() = default;

void GoodsDeliveryTipViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    const auto content = contentView();

    iconImageView_ = make<UIImageView>(&UIImageView::initWithFrame, CGRectMake(kIconLeft, kIconTop, kIconSize, kIconSize));
    content->addSubview(iconImageView_);

    // The icon ends at 16 + 14 = 30, so text starts at 38. The width leaves out 30 + 24 = 54: a
    // 320 wide cell gives 266 wide labels that end at 304, 16 short of the edge.
    const double left = CGRectGetMaxX(iconImageView_->frame()) + kTitleGap;
    const double width = bounds().size.width - CGRectGetMaxX(iconImageView_->frame()) - 24;
    titleLabel_ = rowLabel(CGRectMake(left, kIconTop, width, kTitleHeight), titleFont(), StyleGuide_iPhone::darkTextColor());
    content->addSubview(titleLabel_);

    descriptionLabel_ = rowLabel(CGRectMake(left, CGRectGetMaxY(titleLabel_->frame()) + kDescriptionGap, width, kTitleHeight),
                                 StyleGuide_iPhone::summaryFontStyle(), StyleGuide_iPhone::highlightedDarkTextColor());
    content->addSubview(descriptionLabel_);
}

void GoodsDeliveryTipViewCell_iPhone::setIndexPath(std::optional<NSIndexPath> indexPath) {
    // Only stores the row and asks for a redraw, since the separator depends on it; the texts
    // change at the next setDeliveryData.
    indexPath_ = indexPath;
    setNeedsDisplay();
}

void GoodsDeliveryTipViewCell_iPhone::setDeliveryData(const Value& deliveryData) {
    deliveryData_ = deliveryData.copy();
    setNeedsDisplay();
    // Without a row, with a negative row or with a list that is no array, the entry stays a null
    // Value and takes the clearing path below.
    const Value entry = indexPath_ && indexPath_->row() >= 0 && deliveryData_.isArray()
                            ? deliveryData_.objectAtIndex(static_cast<NSUInteger>(indexPath_->row()))
                            : Value();
    if (!entry.isDictionary()) {
        // A reused row shows nothing of the way it showed before.
        iconImageView_->setImage(nullptr);
        titleLabel_->setText("");
        descriptionLabel_->setText("");
        return;
    }
    // An unknown code yields nullptr, which also clears the picture left by a reused row.
    iconImageView_->setImage(iconImageWithCode(entry["deliverTypeCode"].integerValue()));
    titleLabel_->setText(entry["deliverTypeTitle"].stringValue());
    descriptionLabel_->setText(entry["disPlayName"].stringValue());
    CGRect frame = descriptionLabel_->frame();
    frame.size.height = std::ceil(descriptionLabel_->sizeThatFits(CGSizeMake(frame.size.width, 0)).height);
    descriptionLabel_->setFrame(frame);
}

double GoodsDeliveryTipViewCell_iPhone::cellHeightWithInfo(const Value& info) {
    const std::string description = info["disPlayName"].stringValue();
    if (description.empty()) return kRowWithoutDescription;
    // The 54 taken off the screen width is the same 30 + 24 that initWithStyle takes off the cell
    // width, so the two have to change together. It presumes a cell as wide as the screen.
    const CGSize size = KZLabel::textSizeWithText(description, StyleGuide_iPhone::summaryFontStyle(), {}, 0,
                                                  static_cast<NSInteger>(NSLineBreakMode::ByCharWrapping), 0, 0, 0, 0,
                                                  UIScreen::mainScreen()->bounds().size.width - 54);
    // The 54 is 16 + 18 + 4 above the description and 16 below it. A text 29.2 high rounds up to
    // 30 and gives a row of 84.
    return std::ceil(size.height) + kRoomAroundDescription;
}

std::shared_ptr<UIImage> GoodsDeliveryTipViewCell_iPhone::iconImageWithCode(NSInteger code) {
    switch (code) {
    case 50:
    case 51:
    case 52:
    case 54: return UIImage::imageNamed("icon_details_distribution");
    case 53: return UIImage::imageNamed("icon_details_pickup");
    default: return nullptr;
    }
}

bool GoodsDeliveryTipViewCell_iPhone::drawsSeparator() const {
    // With three ways, rows 0 and 1 get the line and row 2 does not; a single way keeps its line.
    // The count is cast to signed before 1 is subtracted, so an empty list gives -1 instead of
    // wrapping.
    const NSUInteger count = deliveryData_.isArray() ? deliveryData_.count() : 0;
    const bool last = indexPath_ && indexPath_->row() == static_cast<NSInteger>(count) - 1;
    return !(count > 1 && last);
}

void GoodsDeliveryTipViewCell_iPhone::drawRect(CGContext& context, CGRect rect) {
    BaseTableViewCell_iPhone::drawRect(context, rect);
    if (!drawsSeparator()) return;
    context.setFillColor(UIColor::clearColor());
    context.fillRect(rect);
    const CGRect cell = bounds();
    context.setStrokeColor(StyleGuide_iPhone::highlightedLightTextColor());
    context.setLineWidth(1);
    context.beginPath();
    // Starts at the texts' left edge, 38. A stroke 1 wide is centred on its path, so half a point
    // up keeps it wholly inside the bounds.
    context.moveToPoint(38, CGRectGetMaxY(cell) - 0.5);
    context.addLineToPoint(CGRectGetMaxX(cell), CGRectGetMaxY(cell) - 0.5);
    context.strokePath();
}
