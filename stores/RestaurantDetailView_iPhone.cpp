/*
 * Shows one restaurant's record: name, kind, stars and price on top, then address and opening
 * hours beside a telephone button, then the offers. initWithFrame() builds the subviews without
 * their final places; contentWithInfo() fills them and stacks them downwards, each block starting
 * from the bottom of the one before, and keeps the total height and the telephone numbers. The
 * button offers those numbers in an action sheet, whose answer comes back to
 * clickedButtonAtIndex(). A press on the address goes to the delegate.
 */
#include "stores/RestaurantDetailView_iPhone.h"

#include <algorithm>
#include <cmath>

#include "KZLibraries/KZLabel.h"
#include "KZLibraries/KZLinyLabel.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TelephoneAddress.h"
#include "common/TipsHUD_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "stores/QueueRecordText.h"
#include "stores/RatingStarsView.h"

namespace {

// The initializer does the work: it registers the class under its name during static
// initialization. The variable itself is not read, hence the attribute.
[[maybe_unused]] const bool registered =
    Class::registerClass<RestaurantDetailView_iPhone>("RestaurantDetailView_iPhone");

constexpr CGFloat kLeft = 10;
constexpr CGFloat kNameTop = 8;
constexpr CGFloat kNameHeight = 17;
constexpr CGFloat kKindTop = 25;
constexpr CGFloat kLineHeight = 20;
constexpr CGFloat kGap = 10;
constexpr CGFloat kTextLeft = 30;
// The address and hours leave room for the telephone column, the offers only for their icon.
constexpr CGFloat kAddressInsets = 85;
constexpr CGFloat kDiscountInsets = 40;
constexpr CGFloat kPhoneColumn = 50;
constexpr CGFloat kPhoneButtonWidth = 45;
constexpr CGFloat kSectionGap = 8;
// A height limit that no text reaches, so measuring is bound by the width alone.
constexpr double kHuge = 100000;

// Any other type, such as a missing value or a dictionary, gives an empty text.
std::string textOf(const Value& value) { return value.isString() || value.isNumber() ? value.stringValue() : std::string(); }

std::shared_ptr<UILabel> makeLabel(const std::shared_ptr<UIFont>& font, const std::shared_ptr<UIColor>& color) {
    auto label = make<UILabel>(&UILabel::initWithFrame, CGRectZero);
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(font);
    label->setTextColor(color);
    return label;
}

std::shared_ptr<KZLinyLabel> dashedLine(int mode) {
    auto line = make<KZLinyLabel>(&KZLinyLabel::initWithFrame, CGRectZero);
    line->setBackgroundColor(UIColor::clearColor());
    line->setLinyMode(mode);
    line->setLineWidth(0.5);
    line->setLineColor(StyleGuide_iPhone::highlightedDarkTextColor());
    line->setIsDashLine(true);
    line->setDashLengths({3, 3});
    return line;
}

std::shared_ptr<UIImageView> iconNamed(const std::string& name) {
    auto icon = make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed(name));
    // Centre mode draws the picture unscaled, so the icon frames set later need not match its
    // size.
    icon->setContentMode(UIViewContentMode::Center);
    return icon;
}

// The rounded-up height of the text wrapped in the width.
CGFloat textHeight(const std::string& text, const std::shared_ptr<UIFont>& font, CGFloat width) {
    // An empty text counts as no height here; the callers raise the result to a full line
    // themselves.
    if (text.empty() || width <= 0) return 0;
    // Rounded up because a fraction cut off could cost the last line: 33.4 becomes 34. The
    // wrapping mode has to agree with that of the labels measured, or their lines would break
    // elsewhere than counted.
    return std::ceil(sizeWithFont(text, font, CGSizeMake(width, kHuge), NSLineBreakMode::ByCharWrapping).height);
}

}  // namespace

void RestaurantDetailView_iPhone::initWithFrame(CGRect frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::whiteColor());

    nameLabel_ = make<KZLabel>(&KZLabel::initWithFrame, CGRectZero);
    nameLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    nameLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    nameLabel_->setNormalBackgroundColor(UIColor::clearColor());
    // The name takes no touches; of the two rich-text labels only the address is meant to be
    // pressed.
    nameLabel_->setUserInteractionEnabled(false);
    addSubview(nameLabel_);
    styleLabel_ = makeLabel(StyleGuide_iPhone::summaryFontStyle(), StyleGuide_iPhone::highlightedDarkTextColor());
    addSubview(styleLabel_);
    starsView_ = make<RatingStarsView>(&RatingStarsView::initWithFrame, CGRectZero);
    addSubview(starsView_);
    priceLabel_ = makeLabel(StyleGuide_iPhone::summaryFontStyle(), StyleGuide_iPhone::highlightedDarkTextColor());
    addSubview(priceLabel_);
    nameLine_ = dashedLine(2);
    addSubview(nameLine_);

    addressIcon_ = iconNamed("icon_order_address");
    addSubview(addressIcon_);
    addressLabel_ = make<KZLabel>(&KZLabel::initWithFrame, CGRectZero);
    addressLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    addressLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    addressLabel_->setNormalBackgroundColor(UIColor::clearColor());
    addressLabel_->setHighlightBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    addressLabel_->setTextVerticalAlignment(1);
    // Held weakly, as the view owns the label and a strong reference back would keep both alive.
    addressLabel_->setDelegate(std::weak_ptr<KZLabelDelegate>(sharedAs<RestaurantDetailView_iPhone>()));
    addSubview(addressLabel_);
    openIcon_ = iconNamed("icon_queuing_time");
    addSubview(openIcon_);
    openLabel_ = makeLabel(StyleGuide_iPhone::summaryFontStyle(), StyleGuide_iPhone::darkTextColor());
    // 0 lifts the limit on lines, so the label can fill the height measured for it.
    openLabel_->setNumberOfLines(0);
    openLabel_->setLineBreakMode(NSLineBreakMode::ByCharWrapping);
    addSubview(openLabel_);

    phoneLine_ = dashedLine(5);
    addSubview(phoneLine_);
    phoneButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    phoneButton_->setImage(UIImage::imageNamed("icon_coupon_tel"), UIControlStateNormal);
    phoneButton_->setExclusiveTouch(true);
    // The view owns the button and the button owns the closure, so a strong capture would make a
    // cycle. lock() also covers a press that arrives after the view is gone.
    const std::weak_ptr<RestaurantDetailView_iPhone> weakSelf = sharedAs<RestaurantDetailView_iPhone>();
    phoneButton_->addTarget(
        weakSelf, [weakSelf](UIControl& sender) {
            if (auto self = weakSelf.lock()) self->phoneButtonAction(sender);
        },
        UIControlEventTouchUpInside);
    addSubview(phoneButton_);

    openLine_ = dashedLine(2);
    addSubview(openLine_);
    discountIcon_ = iconNamed("icon_perimeter_coupon");
    addSubview(discountIcon_);
    discountLabel_ = makeLabel(StyleGuide_iPhone::summaryFontStyle(), StyleGuide_iPhone::darkTextColor());
    discountLabel_->setNumberOfLines(0);
    discountLabel_->setLineBreakMode(NSLineBreakMode::ByCharWrapping);
    addSubview(discountLabel_);
}

// Places everything from the present bounds, so the width must be set before the call, and the
// call repeated after it changes. With a width of 320 and one line each for address, hours and
// offers, the blocks start at 57, 77 and 113 and the total is 141. The view's own frame is left
// alone.
void RestaurantDetailView_iPhone::contentWithInfo(const Value& info, const std::optional<std::string>& restaurantType) {
    const CGFloat width = bounds().size.width;

    const std::string name = textOf(info["name"]);
    // Held at 0 so that a view narrower than its margins, or not yet sized, gets no negative
    // width.
    nameLabel_->setFrame(CGRectMake(kLeft, kNameTop, std::max<CGFloat>(width - 2 * kLeft, 0), kNameHeight));
    nameLabel_->setText(name);
    nameLabel_->setOtherTextColorInRanges(QueueRecordText::branchColorRanges(name));

    const std::string kind = restaurantType.value_or(std::string());
    // Measured with the label's own font, as the stars and the price are placed behind the end of
    // this text.
    const CGFloat kindWidth = kind.empty() ? 0 : std::ceil(sizeWithFont(kind, styleLabel_->font()).width);
    styleLabel_->setText(kind);
    styleLabel_->setFrame(CGRectMake(kLeft, kKindTop, kindWidth, kLineHeight));
    // Without a kind the stars and the price move up to where it would start.
    const CGFloat starsLeft = kind.empty() ? kLeft : kLeft + kindWidth + kGap;
    const CGSize stars = RatingStarsView::starsSize();
    // Centred on the text line: stars 12 high in a line of 20 start 4 below its top.
    starsView_->setFrame(CGRectMake(starsLeft, kKindTop + (kLineHeight - stars.height) / 2, stars.width, stars.height));
    starsView_->setFraction(QueueRecordText::starFraction(info["score"]));
    const std::string price = QueueRecordText::price(info["avg"]);
    priceLabel_->setText(price);
    const CGFloat priceLeft = starsLeft + stars.width + kGap;
    // The price takes what is left. With a kind 40 wide and stars 68 wide in a width of 320, the
    // stars start at 60, the price at 138, and 172 remain for it.
    priceLabel_->setFrame(CGRectMake(priceLeft, kKindTop, std::max<CGFloat>(width - priceLeft - kLeft, 0), kLineHeight));

    const CGFloat nameBottom = kKindTop + kLineHeight + 4;
    nameLine_->setFrame(CGRectMake(kLeft, nameBottom, std::max<CGFloat>(width - 2 * kLeft, 0), 1));

    // At a width of 320 the texts run from 30 to 265 and end 5 before the telephone column, which
    // starts at 270.
    const CGFloat textWidth = std::max<CGFloat>(width - kAddressInsets, 0);
    const std::string address = textOf(info["addr"]);
    const CGFloat addressTop = nameBottom + kSectionGap;
    // At least one line, so that a missing address still leaves room for its icon and keeps the
    // hours from sliding up under it.
    const CGFloat addressHeight = std::max<CGFloat>(textHeight(address, addressLabel_->font(), textWidth), kLineHeight);
    addressLabel_->setFrame(CGRectMake(kTextLeft, addressTop, textWidth, addressHeight));
    addressLabel_->setText(address);
    // One line high whatever the text's height, which keeps the icon beside the first line.
    addressIcon_->setFrame(CGRectMake(kLeft, addressTop, kTextLeft - kLeft - 2, kLineHeight));

    // The caption is part of the measured text, as it takes room in the first line. It stays even
    // when the record has no hours.
    const std::string hours = NSString::stringWithFormat("%@:%@", NSLocalizedString("BusinessTime"), textOf(info["open"]));
    const CGFloat openTop = addressTop + addressHeight;
    const CGFloat openHeight = std::max<CGFloat>(textHeight(hours, openLabel_->font(), textWidth), kLineHeight);
    openLabel_->setFrame(CGRectMake(kTextLeft, openTop, textWidth, openHeight));
    openLabel_->setText(hours);
    openIcon_->setFrame(CGRectMake(kLeft, openTop, kTextLeft - kLeft - 2, kLineHeight));

    const CGFloat columnLeft = width - kPhoneColumn;
    // The line and the button span address and hours together, so their height is known only after
    // both texts are measured: two single lines give 40.
    phoneLine_->setFrame(CGRectMake(columnLeft, addressTop, 1, openTop + openHeight - addressTop));
    phoneButton_->setFrame(CGRectMake(columnLeft + (kPhoneColumn - kPhoneButtonWidth), addressTop, kPhoneButtonWidth,
                                      openTop + openHeight - addressTop));

    const CGFloat openLineTop = openTop + openHeight + kSectionGap;
    openLine_->setFrame(CGRectMake(kLeft, openLineTop, std::max<CGFloat>(width - 2 * kLeft, 0), 1));

    std::string discount = textOf(info["discount"]);
    const CGFloat discountTop = openLineTop + kSectionGap;
    const CGFloat discountWidth = std::max<CGFloat>(width - kDiscountInsets, 0);
    // The height of one line, kept for the notice below, which is not measured.
    CGFloat discountHeight = kLineHeight;
    if (discount.empty()) {
        discount = NSLocalizedString("OurShopNoDiscount");
    } else {
        // Tabs become line breaks before measuring, so that the lines they add count towards the
        // height.
        discount = NSString::stringByReplacingOccurrencesOfString(discount, "\t", "\n");
        discountHeight = std::max<CGFloat>(textHeight(discount, discountLabel_->font(), discountWidth), kLineHeight);
    }
    discountLabel_->setText(discount);
    discountLabel_->setFrame(CGRectMake(kTextLeft, discountTop, discountWidth, discountHeight));
    discountIcon_->setFrame(CGRectMake(kLeft, discountTop, kTextLeft - kLeft - 2, kLineHeight));

    // Includes the gap below the offers, the last block.
    totalHeight_ = discountTop + discountHeight + kSectionGap;
    // Replaced on each call, so the button offers the numbers of the record shown last; a record
    // without any leaves the list empty.
    telephoneList_ = QueueRecordText::telephoneNumbers(info["tel"]);
}

// Without a number there is nothing to choose from, so a notice takes the place of the sheet.
void RestaurantDetailView_iPhone::phoneButtonAction(UIControl& /*sender*/) {
    if (telephoneList_.empty()) {
        TipsHUD_iPhone::showWithTips(NSLocalizedString("MerchantDoesNotProvideTelephone"), TipsHUD_iPhone::kTipsTypeNotice);
        return;
    }
    auto sheet = make<UIActionSheet>(&UIActionSheet::initWithTitle, NSLocalizedString("Prompt"),
                                     std::weak_ptr<UIActionSheetDelegate>(sharedAs<RestaurantDetailView_iPhone>()),
                                     std::optional<std::string>(NSLocalizedString("Cancel")), std::nullopt,
                                     std::vector<std::string>{});
    // Added after the cancel button and in list order, which clickedButtonAtIndex() relies on when
    // it turns a button index into a number.
    for (const auto& number : telephoneList_) sheet->addButtonWithTitle(number);
    // Shown in the superview where there is one, since this view may cover only part of the
    // screen.
    sheet->showInView(superview() ? superview() : sharedAs<UIView>());
}

void RestaurantDetailView_iPhone::clickedButtonAtIndex(UIActionSheet& /*actionSheet*/, NSInteger buttonIndex) {
    // Index 0 is the cancel button and the numbers start at 1, so index 2 means element 1 of the
    // list. The upper bound keeps the access below within the list.
    if (buttonIndex <= 0 || static_cast<size_t>(buttonIndex) > telephoneList_.size()) return;
    const auto url = TelephoneAddress::URLOf(telephoneList_[static_cast<size_t>(buttonIndex) - 1]);
    // The same notice covers both failures: a number that gives no URL, where openURL() is not
    // tried, and a URL the system does not open.
    if (!url || !UIApplication::sharedApplication()->openURL(*url))
        TipsHUD_iPhone::showWithTips(NSLocalizedString("CanNotCallDirect"), TipsHUD_iPhone::kTipsTypeNotice);
}

void RestaurantDetailView_iPhone::labelDidPressWithoutLinkInfo(KZLabel& label) {
    // Compared by address, so a press reported by another label is ignored.
    if (&label != addressLabel_.get()) return;
    // Without a delegate the press has no effect.
    if (const auto d = delegate()) d->restaurantDetailViewDidPressAddress(*this);
}
