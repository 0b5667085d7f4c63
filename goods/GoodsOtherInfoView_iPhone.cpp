/*
 * Shows a short title beside a text, and for the store service a telephone line under them.
 * setGoodsInfo first undoes what an earlier row left behind, then fills the labels by row type,
 * fits the text's height and, last, hangs the telephone line below it. layoutSubviews later sets
 * only the top of the two labels. The static cellHeightWithGoodsInfo repeats the same measurements
 * without a view, so its sums and the placing of the views must change together. A tap runs from
 * the button through callTel and delegateWithSelector to the adopter.
 */
#include "goods/GoodsOtherInfoView_iPhone.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIColor+KZLibraries.h"
#include "KZLibraries/KZLabel.h"
#include "common/StyleGuide_iPhone.h"
#include "goods/GoodsOtherInfolView_iPhoneDelegate.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/NSParagraphStyle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"

namespace {

[[maybe_unused]] const bool registered = Class::registerClass<GoodsOtherInfoView_iPhone>("GoodsOtherInfoView_iPhone");

constexpr const char* kCallTel = "callTel:phoneNumber:";
constexpr double kTitleLeft = 15;
constexpr double kTitleWidth = 65;
constexpr double kTitleHeight = 20;
constexpr double kContentHeight = 30;
constexpr double kLineSpace = 2;
constexpr double kTopMargin = 14;
constexpr double kTelephoneGap = 6;
constexpr double kTelephoneButtonHeight = 30;
constexpr double kTelephoneLabelHeight = 24;
// What the telephone adds to the row's height. It is less than gap and button together, 6 + 30 =
// 36, because the 14 of kTopMargin is counted as well: 14 + 24 = 38.
constexpr double kTelephoneRowHeight = 24;
constexpr unsigned kPromotionColour = 0xFE473C;

double screenWidth() { return UIScreen::mainScreen()->bounds().size.width; }

// The height a text needs in the content label's width, as the label lays it out.
double contentTextHeight(const std::string& text) {
    // The 95 is the title's left 15 and width 65 plus the 15 kept free at the right, so it must
    // follow the content label's frame. Font, line space and break mode must match the label's
    // too, or rows come out too high or too low.
    return std::ceil(KZLabel::textSizeWithText(text, StyleGuide_iPhone::summaryFontStyle(), {}, 0,
                                               static_cast<NSInteger>(NSLineBreakMode::ByTruncatingTail), 0, kLineSpace,
                                               0, 0, screenWidth() - 95)
                         .height);
}

bool isServe(const Value& row) {
    // Both keys count: an "address" row with another "sub_type" gets no text here and keeps its
    // labels where they are.
    return row["type"].stringValue() == "address" && row["sub_type"].stringValue() == "serve";
}

}  // namespace

GoodsOtherInfoView_iPhone::~GoodsOtherInfoView_iPhone() = default;

void GoodsOtherInfoView_iPhone::initWithFrame(CGRect frame) {
    GoodsDetailModuleView_iPhone::initWithFrame(frame);
    titleLabel_ = make<KZLabel>(&KZLabel::initWithFrame, CGRectMake(kTitleLeft, 0, kTitleWidth, kTitleHeight));
    titleLabel_->setNormalBackgroundColor(UIColor::clearColor());
    titleLabel_->setTextAlignment(NSTextAlignment::Left);
    titleLabel_->setTextColor(KZLibraries::colorWithHex(0x747474));
    titleLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    addSubview(titleLabel_);

    const double titleRight = CGRectGetMaxX(titleLabel_->frame());
    // Starts at 15 + 65 = 80, where the title ends; on a screen 320 wide that leaves 225. The
    // height is only a start value, which fitContentHeight replaces for the longer texts.
    contentLabel_ = make<KZLabel>(&KZLabel::initWithFrame,
                                  CGRectMake(titleRight, 0, screenWidth() - titleRight - 15, kContentHeight));
    contentLabel_->setNormalBackgroundColor(UIColor::clearColor());
    contentLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    contentLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    contentLabel_->setLineSpace(kLineSpace);
    contentLabel_->setLineBreakMode(NSLineBreakMode::ByTruncatingTail);
    contentLabel_->setUserInteractionEnabled(false);
    addSubview(contentLabel_);
}

bool GoodsOtherInfoView_iPhone::isServeRow() const { return isServe(goodsInfo_); }

void GoodsOtherInfoView_iPhone::setGoodsInfo(const Value& goodsInfo) {
    goodsInfo_ = goodsInfo.isDictionary() ? goodsInfo.mutableCopy() : Value::mutableDictionary();
    // Must come before a new line is added, or the old button, picture and number would stay on
    // screen with nothing pointing to them.
    removeTelephoneLine();
    // A "limit" row changes the text colour and a serve row sets coloured ranges, so both are put
    // back before the next row is shown.
    contentLabel_->setOtherTextColorInRanges({});
    contentLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    const std::string type = goodsInfo_["type"].stringValue();

    if (type == "integral") {
        titleLabel_->setText(NSLocalizedString("PresentIntegral") + "   ");
        const std::string points = KZLibraries::stringByTrimZeroDecimal(goodsInfo_["integral"].stringValue());
        contentLabel_->setText(points + " " + NSLocalizedString("Integral"));
    } else if (type == "limit") {
        titleLabel_->setText(NSLocalizedString("Promotion") + "   ");
        contentLabel_->setTextColor(KZLibraries::colorWithHex(kPromotionColour));
        contentLabel_->setText(goodsInfo_["description"].stringValue());
        // Reads the text back from the label, so it has to follow setText.
        fitContentHeight();
    } else if (isServeRow()) {
        titleLabel_->setText(NSLocalizedString("Serve") + "   ");
        const std::string message = goodsInfo_["serve_message"].stringValue();
        // The shop's name follows the first character of the message; what lies past the message's
        // end is not coloured.
        const NSUInteger nameLength = NSString::length(goodsInfo_["shop_name"].stringValue());
        const NSUInteger messageLength = NSString::length(message);
        // The lengths are unsigned: an empty message would make messageLength - 1 wrap round to a
        // huge number. A message of one character has nothing after it to colour.
        if (nameLength > 0 && messageLength > 1) {
            // With a message of 10 characters, a name of 4 colours characters 1 to 4, and a name
            // of 12 is cut to 9, so the range ends with the message.
            const NSUInteger length = std::min(nameLength, messageLength - 1);
            contentLabel_->setOtherTextColorInRanges({{StyleGuide_iPhone::redTextColor(), NSMakeRange(1, length)}});
        }
        contentLabel_->setText(message);
        fitContentHeight();
        // Comes after the fitting, since the line is placed from the bottom of the content label.
        addTelephoneLine();
    }
    // The top of the labels depends on the row type, which may just have changed.
    setNeedsLayout();
}

void GoodsOtherInfoView_iPhone::fitContentHeight() {
    CGRect frame = contentLabel_->frame();
    // Only the height changes; left edge and width stay as initWithFrame set them, which is the
    // width the text was measured for.
    frame.size.height = contentTextHeight(contentLabel_->text());
    contentLabel_->setFrame(frame);
}

void GoodsOtherInfoView_iPhone::addTelephoneLine() {
    const std::string telephone = goodsInfo_["telephone"].stringValue();
    // Without a number the three views are not made and their pointers stay null.
    if (telephone.empty()) return;
    CGRect content = contentLabel_->frame();
    if (goodsInfo_["serve_message"].stringValue().empty()) {
        // Without a message the label is lifted by its own height, so its bottom is at 0 and the
        // telephone starts at 6. layoutSubviews moves the label afterwards, but the telephone
        // views keep the frames worked out here.
        content.origin.y = -content.size.height;
        contentLabel_->setFrame(content);
    }
    // A label at 0 with a height of 34 puts the line at 34 + 6 = 40.
    const double top = CGRectGetMaxY(content) + kTelephoneGap;

    std::weak_ptr<GoodsOtherInfoView_iPhone> weakSelf = sharedAs<GoodsOtherInfoView_iPhone>();
    telephoneButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    telephoneButton_->setBackgroundColor(UIColor::clearColor());
    telephoneButton_->setFrame(CGRectMake(content.origin.x, top, content.size.width, kTelephoneButtonHeight));
    // The button belongs to this view, so holding the view strongly here would keep both alive for
    // good; a tap that finds the view gone does nothing.
    telephoneButton_->addTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (auto self = weakSelf.lock()) self->callTel(sender);
    }, UIControlEventTouchUpInside);
    addSubview(telephoneButton_);

    telephoneImageView_ = make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_perimeter_tel"));
    const CGSize picture = telephoneImageView_->frame().size;
    // Centred on the button and then 1 lower: a picture 16 high sits (30 - 16) / 2 + 1 = 8 below
    // the line's top.
    telephoneImageView_->setFrame(CGRectMake(content.origin.x + 5, top + (kTelephoneButtonHeight - picture.height) / 2 + 1,
                                             picture.width, picture.height));
    addSubview(telephoneImageView_);

    // The 10 taken off the width is the 5 before the picture and the 5 after it, so the number
    // ends level with the content label.
    telephoneLabel_ = make<UILabel>(&UILabel::initWithFrame,
                                    CGRectMake(CGRectGetMaxX(telephoneImageView_->frame()) + 5, top,
                                               content.size.width - picture.width - 10, kTelephoneLabelHeight));
    telephoneLabel_->setBackgroundColor(UIColor::clearColor());
    telephoneLabel_->setTextColor(KZLibraries::colorWithHex(kPromotionColour));
    telephoneLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    telephoneLabel_->setText(telephone);
    // The number lies over the button, so it must let touches through for the tap to reach it.
    telephoneLabel_->setUserInteractionEnabled(false);
    addSubview(telephoneLabel_);
}

void GoodsOtherInfoView_iPhone::removeTelephoneLine() {
    for (const auto& view : std::vector<std::shared_ptr<UIView>>{telephoneButton_, telephoneImageView_, telephoneLabel_}) {
        // The pointers are null when the last row had no telephone.
        if (view) view->removeFromSuperview();
    }
    telephoneButton_.reset();
    telephoneImageView_.reset();
    telephoneLabel_.reset();
}

double GoodsOtherInfoView_iPhone::cellHeightWithGoodsInfo(const Value& goodsInfo, const std::string& type) {
    // The 28 is the top margin of 14 and the same again below the text.
    if (type == "limit") return contentTextHeight(goodsInfo["description"].stringValue()) + 28;
    if (type != "address") return 0;
    if (goodsInfo["sub_type"].stringValue() != "serve") return kTopMargin;
    const std::string message = goodsInfo["serve_message"].stringValue();
    double height = message.empty() ? kTopMargin : contentTextHeight(message) + kTopMargin;
    // A message 34 high with a telephone gives 34 + 14 + 24 = 72; the button then runs from 40 to
    // 70 and stays inside the row.
    if (!goodsInfo["telephone"].stringValue().empty()) height += kTelephoneRowHeight;
    return height;
}

void GoodsOtherInfoView_iPhone::callTel(UIControl& /*sender*/) {
    std::string number = KZLibraries::trim(goodsInfo_["telephone"].stringValue());
    // Trimming comes first, so a leading blank is not taken for the separator. " 12 34 56 "
    // becomes "12-34 56": later blanks stay.
    if (const size_t blank = number.find(' '); blank != std::string::npos) number.replace(blank, 1, "-");
    delegateWithSelector(kCallTel, Value(number));
}

void GoodsOtherInfoView_iPhone::delegateWithSelector(std::string_view selector, const Sender& sender) {
    using Protocol = GoodsOtherInfolView_iPhoneDelegate;
    if (!isSelectorOf<Protocol>(selector)) return;
    // callTel wraps the number in a Value; a sender of another kind, such as a view, has no number
    // to pass on and is ignored.
    const Value* number = std::get_if<Value>(&sender);
    if (!number) return;
    if (auto delegate = firstAdopterOf<Protocol>()) delegate->callTel(*this, number->stringValue());
}

void GoodsOtherInfoView_iPhone::layoutSubviews() {
    GoodsDetailModuleView_iPhone::layoutSubviews();
    const bool address = goodsInfo_["type"].stringValue() == "address";
    if (address && !isServeRow()) return;
    // The serve text starts at the very top of its row, while the other types keep the margin that
    // their height allows for.
    const double top = address ? 0 : kTopMargin;
    for (const auto& label : {titleLabel_, contentLabel_}) {
        CGRect frame = label->frame();
        frame.origin.y = top;
        label->setFrame(frame);
    }
}
