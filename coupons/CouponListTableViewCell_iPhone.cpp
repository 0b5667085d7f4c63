/*
 * Draws one coupon as a ticket in a table row. The views are built once, without a coupon; the
 * setters for the record and the cell type then run layoutWithCouponInfo, which sets the
 * visibility for the type, fills the texts, picks the stamp, colours the views and places what
 * depends on measured widths. The stamp step also decides grey_, which the colouring and the
 * picture callback read, so it has to come before both. The operate button exists only once it has
 * been asked for, and the layout steps test for it.
 */
#include "coupons/CouponListTableViewCell_iPhone.h"

#include <algorithm>
#include <cmath>

#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/KZImageView.h"
#include "KZLibraries/KZLabel.h"
#include "common/PriceText.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIImage+Addition.h"
#include "coupons/CouponTicketText.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

// Evaluated for its side effect while static objects are initialised: from then on the class can
// be found by its name. Nothing reads the constant itself.
[[maybe_unused]] const bool registered =
    Class::registerClass<CouponListTableViewCell_iPhone>("CouponListTableViewCell_iPhone");

constexpr double kKindLeft = 20;
constexpr double kKindTop = 4;
constexpr double kKindWidth = 50;
constexpr double kKindHeight = 36;
// Puts the divider at x = 74, between the kind label's right edge at 70 and the title's left edge
// at 78.
constexpr double kKindDividerGap = 4;
// Leaves room for the progress track: in content 320 wide the title runs from 78 to 220 and the
// track from 224 to 304.
constexpr double kTitleRightRoom = 100;
constexpr double kWideTitleRightRoom = 28;
constexpr double kTrackWidth = 80;
constexpr double kTrackHeight = 16;
// The picture spans 44 to 104 vertically, which leaves 6 points above the validity line at 110.
constexpr double kPictureTop = 44;
constexpr double kPictureSide = 60;
constexpr double kValidityTop = 110;
constexpr double kValidityHeight = 16;
constexpr double kStampSide = 80;
constexpr double kStampTop = 35;
constexpr double kLeastStampSide = 56;
// Taken counts of a coupon issued without a limit are measured against this many.
constexpr double kUnlimitedTotal = 9999;

double screenWidth() { return UIScreen::mainScreen()->bounds().size.width; }

// An empty string still counts as present, so it is used as it is and does not bring in the
// fallback key.
bool present(const Value& value) { return !value.isNil() && !value.isNull(); }

std::shared_ptr<UILabel> makeLabel(const std::shared_ptr<UIFont>& font) {
    auto label = make<UILabel>(&UILabel::initWithFrame, CGRectZero);
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(font);
    label->setTextColor(StyleGuide_iPhone::darkTextColor());
    return label;
}

}  // namespace

void CouponListTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    setBackgroundColor(UIColor::clearColor());
    const auto content = contentView();
    // The width at creation, which may differ from the row's final one. Views placed from the
    // right edge have a flexible left margin and move along; the validity and scope labels have no
    // mask and are placed anew by layoutValidityAndScope.
    const double w = content->bounds().size.width;
    const double h = content->bounds().size.height;

    backgroundImageView_ = make<UIImageView>(&UIImageView::initWithFrame, CGRectMake(8, 4, w - 16, h - 8));
    backgroundImageView_->setImage(Addition::resizeableImageNamed("image_coupon_bg"));
    backgroundImageView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    content->addSubview(backgroundImageView_);

    kindLabel_ = makeLabel(StyleGuide_iPhone::normalFontStyle());
    kindLabel_->setFrame(CGRectMake(kKindLeft, kKindTop, kKindWidth, kKindHeight));
    kindLabel_->setTextAlignment(NSTextAlignment::Center);
    kindLabel_->setAdjustsFontSizeToFitWidth(true);
    kindLabel_->setMinimumScaleFactor(0.7);
    content->addSubview(kindLabel_);

    // A word that fills the kind label ("Cash off") keeps a few points from the divider.
    kindDivider_ = make<UIView>(&UIView::initWithFrame, CGRectMake(kKindLeft + kKindWidth + kKindDividerGap,
                                                                   kKindTop + (kKindHeight - 16) / 2, 1, 16));
    kindDivider_->setBackgroundColor(UIColor::colorWithHex(0xDADADA));
    content->addSubview(kindDivider_);

    const double titleLeft = kKindLeft + kKindWidth + 8;
    titleLabel_ = makeLabel(StyleGuide_iPhone::titleFontStyle());
    titleLabel_->setFrame(CGRectMake(titleLeft, kKindTop, w - kTitleRightRoom - titleLeft, kKindHeight));
    titleLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    content->addSubview(titleLabel_);

    const CGRect trackFrame =
        CGRectMake(w - kTitleRightRoom + 4, kKindTop + (kKindHeight - kTrackHeight) / 2, kTrackWidth, kTrackHeight);
    progressTrack_ = make<UIView>(&UIView::initWithFrame, trackFrame);
    progressTrack_->setBackgroundColor(UIColor::colorWithHex(0xFAA636, 0.15));
    progressTrack_->layer()->setCornerRadius(kTrackHeight / 2);
    progressTrack_->setClipsToBounds(true);
    progressTrack_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    content->addSubview(progressTrack_);

    // A child of the track, so its frame starts at 0 and the track's rounded corners clip it. The
    // width stays 0 until a coupon is laid out.
    progressBar_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 0, kTrackHeight));
    progressBar_->layer()->setCornerRadius(kTrackHeight / 2);
    progressBar_->layer()->setBorderWidth(0.5);
    progressTrack_->addSubview(progressBar_);

    // Covers the same frame as the track and is added after it, so the count reads on top of the
    // bar.
    takenCountLabel_ = makeLabel(StyleGuide_iPhone::smallFontStyle());
    takenCountLabel_->setFrame(trackFrame);
    takenCountLabel_->setTextAlignment(NSTextAlignment::Center);
    takenCountLabel_->layer()->setCornerRadius(kTrackHeight / 2);
    takenCountLabel_->layer()->setBorderWidth(0.5);
    takenCountLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    content->addSubview(takenCountLabel_);

    pictureView_ = make<KZImageView>(&UIView::initWithFrame, CGRectMake(kKindLeft, kPictureTop, kPictureSide, kPictureSide));
    pictureView_->setBeforeContentMode(UIViewContentMode::ScaleAspectFit);
    pictureView_->setEndContentMode(UIViewContentMode::ScaleAspectFill);
    pictureView_->setClipsToBounds(true);
    // The cell hears when a picture has loaded, which is when the picture of a greyed coupon can
    // be turned grey.
    pictureView_->setDelegate(sharedAs<CouponListTableViewCell_iPhone>());
    content->addSubview(pictureView_);

    valueLabel_ = make<KZLabel>(&UIView::initWithFrame,
                                CGRectMake(kKindLeft + kPictureSide + 13, kPictureTop, screenWidth() - 110, kPictureSide));
    valueLabel_->setNormalBackgroundColor(UIColor::clearColor());
    valueLabel_->setFont(StyleGuide_iPhone::couponValueBiggestFontStyle());
    valueLabel_->setTextColor(StyleGuide_iPhone::redTextColor());
    valueLabel_->setTextVerticalAlignment(1);
    valueLabel_->setUserInteractionEnabled(false);
    content->addSubview(valueLabel_);

    // A button used as a label with a stretchable background. Being disabled, it shows its
    // disabled state, so title, colour and bracket are all set for UIControlStateDisabled.
    conditionButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    conditionButton_->setFrame(CGRectMake(valueLabel_->frame().origin.x, kPictureTop + (kPictureSide - 16) / 2, 0, 16));
    conditionButton_->titleLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
    conditionButton_->setEnabled(false);
    content->addSubview(conditionButton_);

    validityLabel_ = makeLabel(StyleGuide_iPhone::summaryFontStyle());
    validityLabel_->setFrame(CGRectMake(kKindLeft, kValidityTop, w - 130, kValidityHeight));
    validityLabel_->setAdjustsFontSizeToFitWidth(true);
    validityLabel_->setMinimumScaleFactor(0.8333);
    content->addSubview(validityLabel_);

    cardLevelIcon_ = make<UIImageView>(&UIImageView::initWithFrame, CGRectMake(w - 90, kPictureTop + 4, 20, 22));
    cardLevelIcon_->setContentMode(UIViewContentMode::Center);
    cardLevelIcon_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    content->addSubview(cardLevelIcon_);

    cardLevelLabel_ = makeLabel(StyleGuide_iPhone::smallFontStyle());
    cardLevelLabel_->setFrame(CGRectMake(w - 68, kPictureTop + 4, 56, 22));
    cardLevelLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    content->addSubview(cardLevelLabel_);

    scopeLabel_ = makeLabel(StyleGuide_iPhone::summaryFontStyle());
    scopeLabel_->setTextAlignment(NSTextAlignment::Right);
    scopeLabel_->setLineBreakMode(NSLineBreakMode::ByTruncatingTail);
    content->addSubview(scopeLabel_);

    stampImageView_ = make<UIImageView>(&UIImageView::initWithFrame, CGRectMake(w - 120, kStampTop, kStampSide, kStampSide));
    stampImageView_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    // Under the ticket's words: a condition too long to leave the stamp room beside it stays readable.
    content->insertSubviewAboveSubview(stampImageView_, backgroundImageView_);

    // Until a type is set, setCouponInfo stores the record without laying it out.
    cellType_ = kNoCellType;
}

void CouponListTableViewCell_iPhone::layoutSubviews() {
    BaseTableViewCell_iPhone::layoutSubviews();
    // The ticket fills the row whatever its height; the owned coupon's header reaches 4 points lower.
    const CGSize size = contentView()->bounds().size;
    // In a row 140 high the ticket ends at 136, and for type 3 at 140, the row's bottom edge. The
    // type matters here, so applyVisibility asks for a new layout pass.
    backgroundImageView_->setFrame(CGRectMake(8, 4, size.width - 16, size.height - (cellType_ == 3 ? 4 : 8)));
    // A separator the system would draw across the ticket is not wanted.
    for (const auto& subview : subviews()) {
        // The table adds this view itself, so it is looked up by part of its class name among the
        // cell's direct subviews, again on each pass.
        if (subview->className().find("SeparatorView") != std::string::npos) subview->setHidden(true);
    }
}

void CouponListTableViewCell_iPhone::setCouponInfo(const Value& couponInfo) {
    // An equal record ends here, which spares a reused cell the layout and a new picture request.
    if (couponInfo == couponInfo_) return;
    // Anything but a dictionary is stored as a nil value, and the layout runs on that instead of
    // leaving the former coupon on screen.
    couponInfo_ = couponInfo.isDictionary() ? couponInfo.copy() : Value();
    if (cellType_ != kNoCellType) layoutWithCouponInfo();
}

void CouponListTableViewCell_iPhone::setCellType(int cellType) {
    if (cellType == cellType_) return;
    cellType_ = cellType;
    // The whole layout runs, not just applyVisibility, because the stamp and card level steps
    // adjust the visibility according to the record.
    if (canLayOut()) layoutWithCouponInfo();
}

void CouponListTableViewCell_iPhone::setIsOnlineCouponCell(bool online) {
    if (online == isOnlineCouponCell_) return;
    isOnlineCouponCell_ = online;
    // The flag affects the picture's visibility and the positions after it, not the texts, so
    // placing the views again is enough.
    placeValueAndCondition();
}

const std::shared_ptr<UIButton>& CouponListTableViewCell_iPhone::operateButton() {
    // Built on the first request and returned unchanged afterwards. Rows that do not ask for it
    // have no button.
    if (operateButton_) return operateButton_;
    const double w = contentView()->bounds().size.width;
    operateButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    operateButton_->setFrame(CGRectMake(w - 85, kValidityTop + 5, 70, 24));
    operateButton_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    operateButton_->setTitle(std::string(), UIControlStateNormal);
    operateButton_->titleLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
    operateButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    operateButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_coupon", -1, 8, -1, 8), UIControlStateNormal);
    operateButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_conpon_pressed", -1, 8, -1, 8),
                                       UIControlStateHighlighted);
    operateButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_coupon_gray", -1, 8, -1, 8),
                                       UIControlStateDisabled);
    operateButton_->setExclusiveTouch(true);
    // Directly above the ticket picture means beneath the labels and the stamp, which were added
    // earlier.
    contentView()->insertSubviewAboveSubview(operateButton_, backgroundImageView_);
    // Asked for after the record was laid out: it shows the record's state at once.
    if (canLayOut()) {
        // The same choice of type key as in layoutWithCouponInfo; the purchase wording needs both
        // the cash kind and "is_need_buy" equal to 1.
        const int kind = CouponTicketText::kindCode(
            present(couponInfo_["type"]) ? couponInfo_["type"].stringValue() : couponInfo_["cp_type"].stringValue());
        layoutOperateButton(kind == CouponTicketText::kCash && couponInfo_["is_need_buy"].integerValue() == 1);
        // layoutOperateButton has just shown the button, and layoutStamp, where a full layout
        // hides it, does not run here.
        if (couponInfo_["getstatus"].stringValue() == "getover") operateButton_->setHidden(true);
    }
    return operateButton_;
}

void CouponListTableViewCell_iPhone::imageViewDidLoadSuccessful(KZImageView& view) {
    // Reads the flag of the coupon shown now; layoutStamp sets it before loadPicture makes the
    // request. Types 1 and 3 keep their picture in colour, matching applyColours.
    if (!grey_ || cellType_ == 1 || cellType_ == 3) return;
    view.setImage(KZLibraries::grayscaleImage(view.image()));
}

// Sets the starting visibility from the type alone. Later steps rely on it: layoutStamp, for one,
// sets a "used" image without touching the hidden flag.
void CouponListTableViewCell_iPhone::applyVisibility() {
    const bool offered = cellType_ == 0 || cellType_ == 1;
    takenCountLabel_->setHidden(!offered);
    progressTrack_->setHidden(!offered);
    cardLevelIcon_->setHidden(cellType_ != 1);
    cardLevelLabel_->setHidden(cellType_ != 1);
    stampImageView_->setHidden(!(cellType_ == 0 || cellType_ == 2));
    scopeLabel_->setHidden(!(cellType_ == 2 || cellType_ == 3));

    const double w = contentView()->bounds().size.width;
    const double titleLeft = kKindLeft + kKindWidth + 8;
    const bool own = cellType_ == 2 || cellType_ == 3;
    // Types 2 and 3 hide the track, so the title may use its room: with content 320 wide it gets
    // 214 points instead of 142. Content narrower than the margins gives a width of 0, not a
    // negative one.
    const double titleRight = own ? w - kWideTitleRightRoom : w - kTitleRightRoom;
    titleLabel_->setFrame(CGRectMake(titleLeft, kKindTop, std::max(0.0, titleRight - titleLeft), kKindHeight));

    backgroundImageView_->setImage(
        Addition::resizeableImageNamed(cellType_ == 3 ? "image_mycoupon_bg" : "image_coupon_bg"));
    setNeedsLayout();
}

void CouponListTableViewCell_iPhone::layoutWithCouponInfo() {
    // Comes first, since a reused cell may still have its stamp or card level hidden by the last
    // coupon, and the steps below adjust this state.
    applyVisibility();
    const Value& info = couponInfo_;

    const Value typeValue = present(info["type"]) ? info["type"] : info["cp_type"];
    const int kind = CouponTicketText::kindCode(typeValue.stringValue());
    // Indexed directly by the kind code, so the order has to match the codes of CouponTicketText,
    // and a code other than kNoKind must lie between 0 and 3.
    static const char* const kKindKeys[] = {"FullReduceCard", "DiscountCard", "ExchangeCard", "WillfulnessCard"};
    kindLabel_->setText(kind == CouponTicketText::kNoKind ? std::string() : NSLocalizedString(kKindKeys[kind]));

    if (present(info["cp_title"])) {
        titleLabel_->setText(info["cp_title"].stringValue());
    } else {
        // The two names are joined without a separator.
        titleLabel_->setText(info["merchantName"].stringValue() + info["name"].stringValue());
    }

    const NSInteger taken = info["cp_geted_number"].integerValue();
    takenCountLabel_->setText(NSString::stringWithFormat(NSLocalizedString("TotalOfHasTake"), taken));
    const NSInteger totals = info["cp_totals"].integerValue();
    // With 30 taken of 200 the ratio is 0.15 and the bar 12 of 80 points wide. A total of 0 stands
    // for no limit: 500 taken gives about 0.05, which is raised to 0.1 below, a bar of 8 points.
    double ratio = static_cast<double>(taken) / (totals == 0 ? kUnlimitedTotal : static_cast<double>(totals));
    // A count that is no count at all (negative, or against a negative total) shows an empty bar.
    if (!(ratio > 0)) ratio = 0;
    if (ratio > 1) ratio = 1;
    if (ratio > 0 && ratio < 0.1) ratio = 0.1;
    progressBar_->setFrame(CGRectMake(0, 0, kTrackWidth * ratio, kTrackHeight));

    // This sizes the value label and the next step sets the condition's title;
    // placeValueAndCondition needs both and therefore runs last.
    layoutValue(kind);
    layoutCondition();
    layoutValidityAndScope();
    layoutCardLevel();
    // Goes before layoutStamp: this step shows the button, and the stamp step may hide it again.
    if (operateButton_) layoutOperateButton(kind == CouponTicketText::kCash && info["is_need_buy"].integerValue() == 1);
    layoutStamp();
    // Needs the grey_ that layoutStamp has just decided; in the other order a reused cell would
    // take the last coupon's colours.
    applyColours();
    loadPicture();
    placeValueAndCondition();
}

void CouponListTableViewCell_iPhone::layoutValue(int kind) {
    const Value amount = couponInfo_["amount"];
    // "key_no" stands in when the record has no "amount".
    const std::string value = PriceText::textOfPrice(present(amount) ? amount : couponInfo_["key_no"]);
    std::string text;
    NSRange unitRange = NSMakeRange(0, 0);
    if (!value.empty()) {
        if (kind == CouponTicketText::kFullReduce || kind == CouponTicketText::kCash) {
            text = "￥" + value;
            // The sign takes several bytes in the std::string but is one character of the label's
            // text, hence a length of 1.
            unitRange = NSMakeRange(0, 1);
        } else if (kind == CouponTicketText::kDiscount || kind == CouponTicketText::kExchange) {
            const std::string unit = NSLocalizedString(kind == CouponTicketText::kDiscount ? "Dis." : "Fold");
            text = value + unit;
            // Measured in NSString characters, not bytes, because a localised unit may hold
            // characters of several bytes. "8.5" with a unit of one character gives location 3 and
            // length 1.
            unitRange = NSMakeRange(NSString::length(value), NSString::length(unit));
        } else {
            text = value;
        }
    }
    valueLabel_->setText(text);
    std::vector<KZLabelFontInRange> unitFont;
    // With no value or no unit the range is empty and is left out, so the whole text keeps the
    // label's own font.
    if (unitRange.length > 0) unitFont.push_back(KZLabelFontInRange{StyleGuide_iPhone::titleFontStyle(), unitRange});
    valueLabel_->setOtherFontInRanges(unitFont);

    CGRect frame = valueLabel_->frame();
    // Back to the full width before measuring: the frame still has the width fitted to the last
    // coupon, which would limit a longer value. On a screen 320 wide the limit is 210.
    frame.size.width = screenWidth() - 110;
    const CGSize fitted =
        KZLabel::textSizeWithText(text, valueLabel_->font(), unitFont, valueLabel_->textAlignment(),
                                  valueLabel_->lineBreakMode(), valueLabel_->wordSpace(), valueLabel_->lineSpace(),
                                  valueLabel_->paragraphSpace(), valueLabel_->firstLineHeadIndent(), frame.size.width);
    // Shrunk to the text so that the condition can follow right after it; no text takes no width.
    frame.size.width = text.empty() ? 0 : std::min(frame.size.width, fitted.width);
    valueLabel_->setFrame(frame);
}

void CouponListTableViewCell_iPhone::layoutCondition() {
    std::string condition = couponInfo_["amount_detail"].stringValue();
    // "describe" is used when "amount_detail" is missing or null; an empty "amount_detail" stays
    // empty and shows no condition.
    if (!present(couponInfo_["amount_detail"])) condition = couponInfo_["describe"].stringValue();
    // A null image removes the bracket that a reused cell has from its last coupon.
    conditionButton_->setBackgroundImage(
        condition.empty() ? nullptr : Addition::resizeableImageNamed("image_coupon_bracket", -1, 5, -1, 5),
        UIControlStateDisabled);
    conditionButton_->setTitle(condition, UIControlStateDisabled);
}

void CouponListTableViewCell_iPhone::layoutValidityAndScope() {
    const double w = contentView()->bounds().size.width;
    const std::string validity = CouponTicketText::validityText(couponInfo_);
    validityLabel_->setText(validity);
    const double textWidth = validity.empty() ? 0 : sizeWithFont(validity, validityLabel_->font()).width;
    // With content 320 wide the label is capped at 190. A text of 150 ends at 170, so the scope
    // runs from 175 to 299; a text over 190 shrinks its font, and the scope is left with 84
    // points.
    validityLabel_->setFrame(CGRectMake(kKindLeft, kValidityTop, std::min(textWidth, w - 130), kValidityHeight));

    scopeLabel_->setText(couponInfo_["cp_malls_limit"].stringValue());
    const double scopeLeft = CGRectGetMaxX(validityLabel_->frame()) + 5;
    scopeLabel_->setFrame(CGRectMake(scopeLeft, kValidityTop, std::max(0.0, w - 21 - scopeLeft), kValidityHeight));
}

void CouponListTableViewCell_iPhone::layoutCardLevel() {
    const Value cardType = couponInfo_["cp_join_card_type"];
    // Without a card type, the icon and label that applyVisibility showed for type 1 are hidden
    // again.
    if (!present(cardType)) {
        cardLevelIcon_->setHidden(true);
        cardLevelLabel_->setHidden(true);
        return;
    }
    const std::string levels = cardType.stringValue();
    static const struct {
        const char* digit;
        const char* icon;
        const char* text;
    } kLevels[] = {{"1", "icon_coupon_detail_wei", "WeiCardUser"},
                   {"2", "icon_coupon_detail_yin", "YinCardUser"},
                   {"3", "icon_coupon_detail_jin", "JinCardUser"}};
    // Cleared first, so that a text holding none of the digits does not leave the last coupon's
    // level on a reused cell.
    cardLevelIcon_->setImage(nullptr);
    cardLevelLabel_->setText(std::string());
    for (const auto& level : kLevels) {
        // Looks for the digit anywhere in the text. The table's order decides, not the text's:
        // "3,2" shows level 2.
        if (levels.find(level.digit) == std::string::npos) continue;
        cardLevelIcon_->setImage(UIImage::imageNamed(level.icon));
        cardLevelLabel_->setText(NSLocalizedString(level.text));
        break;
    }
}

// Picks title and enabled state from "getstatus". The button must already exist; both callers make
// sure of that. The titles are keys, localised when they are set.
void CouponListTableViewCell_iPhone::layoutOperateButton(bool buyCoupon) {
    const std::string status = couponInfo_["getstatus"].stringValue();
    std::string title;
    bool enabled = false;
    if (status == "canget") {
        title = buyCoupon ? "PurchaseNow" : "TakeNow";
        enabled = true;
    } else if (status == "hasget") {
        title = buyCoupon ? "HasPurchased" : "HasTake";
    } else if (status == "getover") {
        title = buyCoupon ? "HasSoldOut" : "HasBeenRobbed";
    } else {
        // An unknown or missing status gets the plain verb on a disabled button; "canget" alone
        // enables it.
        title = buyCoupon ? "Purchase" : "Take";
    }
    operateButton_->setTitle(NSLocalizedString(title), UIControlStateNormal);
    operateButton_->setEnabled(enabled);
    operateButton_->setHidden(false);
}

void CouponListTableViewCell_iPhone::layoutStamp() {
    const Value& info = couponInfo_;
    const std::string status = info["getstatus"].stringValue();
    const std::string state = info["status"].stringValue();
    // Reset for each record, as the branches below only ever set it.
    grey_ = false;
    // The order is the priority: refund, used, expired, then "getstatus". A coupon with both
    // "is_used" and "timeout" at 1 gets the used stamp and keeps its colours.
    if (info["refund_status"].integerValue() == 1014) {
        stampImageView_->setImage(UIImage::imageNamed("icon_coupon_refund"));
        grey_ = true;
    } else if (info["is_used"].integerValue() == 1 || state == "used") {
        stampImageView_->setImage(UIImage::imageNamed("icon_coupon_use"));
    } else if (info["timeout"].integerValue() == 1 || state == "expired") {
        stampImageView_->setImage(UIImage::imageNamed("icon_coupon_invalid"));
        grey_ = true;
    } else if (status == "canget") {
        stampImageView_->setHidden(true);
    } else if (status == "hasget") {
        stampImageView_->setImage(UIImage::imageNamed("icon_coupon_receive"));
        // applyVisibility hides the stamp for type 1; a coupon already taken is the one case that
        // brings it back there.
        if (cellType_ == 1) stampImageView_->setHidden(false);
    } else if (status == "getover") {
        stampImageView_->setImage(UIImage::imageNamed("icon_coupon_grabthe"));
        // A full layout has shown the button a step earlier, so it is hidden here, after that.
        if (operateButton_) operateButton_->setHidden(true);
        grey_ = true;
    } else {
        stampImageView_->setHidden(true);
    }
}

void CouponListTableViewCell_iPhone::applyColours() {
    // Types 1 and 3 keep their colours whatever the stamp step decided. Each view below gets a
    // colour in both cases, so a reused cell loses its grey again.
    const bool greyed = grey_ && cellType_ != 1 && cellType_ != 3;
    const auto grey = StyleGuide_iPhone::highlightBackgroundColor();
    const auto dark = StyleGuide_iPhone::darkTextColor();
    const auto yellow = StyleGuide_iPhone::yellowTextColor();
    kindLabel_->setTextColor(greyed ? grey : dark);
    valueLabel_->setTextColor(greyed ? grey : StyleGuide_iPhone::redTextColor());
    titleLabel_->setTextColor(greyed ? grey : dark);
    takenCountLabel_->setTextColor(greyed ? grey : dark);
    takenCountLabel_->layer()->setBorderColor(greyed ? grey : dark);
    progressBar_->setBackgroundColor(greyed ? grey : yellow);
    progressBar_->layer()->setBorderColor(greyed ? grey : yellow);
    validityLabel_->setTextColor(greyed ? grey : StyleGuide_iPhone::highlightedDarkTextColor());
    conditionButton_->setTitleColor(greyed ? grey : dark, UIControlStateDisabled);
    cardLevelLabel_->setTextColor(greyed ? grey : dark);
    scopeLabel_->setTextColor(greyed ? grey : dark);
}

// Runs for online cells too, although their picture view is hidden: setIsOnlineCouponCell shows
// the view again without asking for the picture.
void CouponListTableViewCell_iPhone::loadPicture() {
    pictureView_->setImageUrl(std::nullopt);
    pictureView_->setImageWithURL(NSURL::URLWithString(couponInfo_["cp_img"].stringValue()),
                                  UIImage::imageNamed("image_coupon_pimbo2_default"),
                                  CGSizeMake(kPictureSide, kPictureSide));
}

void CouponListTableViewCell_iPhone::placeValueAndCondition() {
    pictureView_->setHidden(isOnlineCouponCell_);
    CGRect value = valueLabel_->frame();
    // The value starts at 30 when the picture is hidden and at 85, 5 points after the picture,
    // when it is not.
    value.origin.x = isOnlineCouponCell_ ? kKindLeft + 10 : CGRectGetMaxX(pictureView_->frame()) + 5;
    valueLabel_->setFrame(value);

    // The condition sits in a bracket after the value, as wide as its text, but never past the screen.
    const std::string condition = conditionButton_->titleForState(UIControlStateDisabled).value_or(std::string());
    const double valueRight = CGRectGetMaxX(value);
    const double textWidth = condition.empty() ? 0 : sizeWithFont(condition, conditionButton_->titleLabel()->font()).width;
    const double room = screenWidth() - valueRight;
    // On a screen 320 wide with the value ending at 165, the room is 155. A text of 100 gets 110
    // points, 10 of them for the bracket; one of 130 exceeds 124 and is held to 134, ending at
    // 304. At exactly 124 both branches give 134, so the width does not jump.
    const double width = textWidth > room - 31 ? room - 21 : textWidth + 10;
    CGRect frame = conditionButton_->frame();
    frame.origin.x = valueRight + 5;
    // A value that leaves less than 21 points would make the width negative.
    frame.size.width = std::max(0.0, width);
    conditionButton_->setFrame(frame);

    // The stamp stands right of the condition, inside the ticket, smaller when a long condition leaves
    // it less room: over the condition it would hide it.
    const double w = contentView()->bounds().size.width;
    const double ticketRight = w - 12;
    // With content 320 wide the ticket's limit is 308 and the stamp normally starts at 200, 80
    // points large. A condition ending at 230 moves it to 234 and shrinks it to 74.
    const double left = std::max(w - 120, CGRectGetMaxX(frame) + 4);
    const double side = std::clamp(ticketRight - left, kLeastStampSide, kStampSide);
    // When even the least side does not fit, the stamp moves left under the condition: an end at
    // 280 leaves 24 points, so a side of 56 starts at 252. The vertical offset keeps its centre at
    // 75 for each size.
    stampImageView_->setFrame(
        CGRectMake(std::min(left, ticketRight - side), kStampTop + (kStampSide - side) / 2, side, side));
}
