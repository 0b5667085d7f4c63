/*
 * Lays out a prize row once and then fills it from one prize dictionary at a time. initWithStyle()
 * builds the picture and three stacked labels from fixed measures and the screen width, and
 * setPrizeInfo() only changes their content. The views must therefore exist before the first prize
 * is set. The prize last shown is kept, so setting an equal one again costs nothing.
 */
#include "coupons/MyPrizesTableViewCell_iPhone.h"

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/KZImageView.h"
#include "common/StyleGuide_iPhone.h"
#include "coupons/CouponRecord.h"
#include "coupons/CouponScreens.h"
#include "platform/foundation/NSURL.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "platform/foundation/NSBundle.h"

namespace {

constexpr CGFloat kInset = 8;
constexpr CGFloat kPictureWidth = 59;
constexpr CGFloat kLineHeight = 20;

std::shared_ptr<UILabel> line(CGRect frame, const std::shared_ptr<UIFont>& font, const std::shared_ptr<UIColor>& colour) {
    auto label = make<UILabel>(&UILabel::initWithFrame, frame);
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(font);
    label->setTextColor(colour);
    return label;
}

}  // namespace

void MyPrizesTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    setBackgroundColor(UIColor::whiteColor());
    const auto content = contentView();
    // 75 - 2 * 8 gives 59, the same as kPictureWidth, so the picture is square. A change to the
    // row height alone would end that.
    const CGFloat pictureHeight = kRowHeight - 2 * kInset;
    pictureView_ = make<KZImageView>(&UIView::initWithFrame, CGRectMake(kInset, kInset, kPictureWidth, pictureHeight));
    pictureView_->setBeforeContentMode(UIViewContentMode::ScaleAspectFit);
    pictureView_->setEndContentMode(UIViewContentMode::ScaleAspectFill);
    pictureView_->setClipsToBounds(true);
    pictureView_->layer()->setBorderWidth(0.5);
    pictureView_->layer()->setBorderColor(UIColor::colorWithWhite(0.95, 1));
    pictureView_->setImage(UIImage::imageNamed("no_picture"));
    content->addSubview(pictureView_);
    // The text starts at 8 + 59 + 8 = 75. On a screen 320 wide the labels get 320 - 75 - 8 = 237.
    const CGFloat left = kInset + kPictureWidth + kInset;
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width - left - kInset;
    summaryLabel_ = line(CGRectMake(left, kInset, width, kLineHeight), StyleGuide_iPhone::normalFontStyle(),
                         StyleGuide_iPhone::darkTextColor());
    // With a picture 59 high, the three lines start at 8, 27.5 and 47, so the last one ends at 67,
    // level with the picture's bottom edge.
    timeLabel_ = line(CGRectMake(left, kInset + (pictureHeight - kLineHeight) / 2, width, kLineHeight),
                      StyleGuide_iPhone::summaryFontStyle(), StyleGuide_iPhone::highlightedDarkTextColor());
    stateLabel_ = line(CGRectMake(left, kInset + pictureHeight - kLineHeight, width, kLineHeight),
                       StyleGuide_iPhone::summaryFontStyle(), StyleGuide_iPhone::redTextColor());
    for (const auto& label : {summaryLabel_, timeLabel_, stateLabel_}) content->addSubview(label);
}

void MyPrizesTableViewCell_iPhone::setPrizeInfo(const Value& prizeInfo) {
    // The first test lets the very first call through even when it brings nil, so the labels are
    // filled at least once.
    if (prizeInfo_ && prizeInfo == prizeInfo_) return;
    // Anything but a dictionary becomes an empty one, so the lookups below work on a dictionary in
    // either case.
    prizeInfo_ = prizeInfo.isDictionary() ? prizeInfo.copy() : Value::mutableDictionary();
    summaryLabel_->setText(CouponRecord::textOf(prizeInfo_["award_level"]) + ":" + CouponRecord::textOf(prizeInfo_["award_goods"]));
    timeLabel_->setText(CouponRecord::textOf(prizeInfo_["lottery_time"]));
    // Any number but 0 counts as received. The colour is set on both outcomes because a reused
    // cell still has that of its previous prize.
    const bool received = prizeInfo_["get"].integerValue() != 0;
    stateLabel_->setText(NSLocalizedString(received ? "HasGot" : "NotGot"));
    stateLabel_->setTextColor(received ? StyleGuide_iPhone::highlightedDarkTextColor() : StyleGuide_iPhone::redTextColor());
    // The cell may have shown another prize, so its old picture address is cleared before the new
    // one is given.
    pictureView_->setImageUrl(std::nullopt);
    const auto escaped = KZLibraries::utf8StringEncoding(CouponRecord::textOf(prizeInfo_["img"]));
    pictureView_->setImageWithURL(NSURL::URLWithString(escaped.value_or("")), UIImage::imageNamed("no_picture"),
                                  CGSizeMake(kPictureWidth, kPictureWidth));
}
