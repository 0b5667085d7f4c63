/*
 * Shows one message record in a reusable table cell. The views are built once in initWithStyle,
 * placed by layoutSubviews whenever the cell's size is settled, and filled by setMessageInfo as
 * the table hands the cell a record. The record last shown is kept as a private copy and compared
 * with the next one, which decides whether the views are touched at all.
 */
#include "account/MessageListTableViewCell_iPhone.h"

#include "KZLibraries/KZImageView.h"
#include "KZLibraries/KZLabel.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSCalendar.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

// Down the cell the title takes 8 to 28 and, after the gap of 5, the text takes 33 to 73.
constexpr CGFloat kTitleTop = 8;
constexpr CGFloat kTitleGap = 20;
constexpr CGFloat kTitleHeight = 20;
constexpr CGFloat kTimeWidth = 120;
constexpr CGFloat kContentGap = 5;
constexpr CGFloat kContentHeight = 40;

}  // namespace

void MessageListTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    // The top of 0 is provisional; layoutSubviews centres the icon once the cell's height is
    // known.
    iconView_ = make<KZImageView>(&UIView::initWithFrame, CGRectMake(kIconLeft, 0, kIconSide, kIconSide));
    iconView_->setImage(UIImage::imageNamed("icon_message_coupon"));
    contentView()->addSubview(iconView_);

    redDotView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, kDotSide, kDotSide));
    redDotView_->setBackgroundColor(StyleGuide_iPhone::redTextColor());
    // Half the side, 8 / 2 = 4, rounds the square into a circle.
    redDotView_->layer()->setCornerRadius(kDotSide / 2);
    redDotView_->setHidden(true);
    contentView()->addSubview(redDotView_);

    // Also adds the label to the content view. The frames stay empty until layoutSubviews sets
    // them.
    const auto label = [this] {
        auto made = make<UILabel>(&UIView::initWithFrame, CGRectZero);
        made->setBackgroundColor(UIColor::clearColor());
        made->setFont(StyleGuide_iPhone::summaryFontStyle());
        made->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
        contentView()->addSubview(made);
        return made;
    };
    titleLabel_ = label();
    timeLabel_ = label();
    timeLabel_->setTextAlignment(NSTextAlignment::Right);

    contentLabel_ = make<KZLabel>(&UIView::initWithFrame, CGRectZero);
    contentLabel_->setBackgroundColor(UIColor::clearColor());
    contentLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    contentLabel_->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
    contentLabel_->setLineBreakMode(NSLineBreakMode::ByWordWrapping);
    // With interaction off, hit testing passes over the label, so a tap on the text still selects
    // the row.
    contentLabel_->setUserInteractionEnabled(false);
    contentView()->addSubview(contentLabel_);
}

void MessageListTableViewCell_iPhone::layoutSubviews() {
    // The base class goes first because the content view's bounds, read next, are settled there.
    BaseTableViewCell_iPhone::layoutSubviews();
    const CGRect content = contentView()->bounds();
    iconView_->setFrame(CGRectMake(kIconLeft, (content.size.height - kIconSide) / 2, kIconSide, kIconSide));
    const CGRect icon = iconView_->frame();
    // Just outside the icon's top right corner.
    redDotView_->setFrame(CGRectMake(CGRectGetMaxX(icon), CGRectGetMinY(icon) - kDotSide / 2, kDotSide, kDotSide));
    const CGFloat left = CGRectGetMaxX(icon) + kTitleGap;
    // The icon ends at 16 + 50 = 66. In a content width of 320 the title runs from 86 for 320 - 66
    // - 156 = 98 to 184, and the time from there to 304, leaving 16 at the right edge.
    titleLabel_->setFrame(CGRectMake(left, kTitleTop, content.size.width - CGRectGetMaxX(icon) - 156, kTitleHeight));
    timeLabel_->setFrame(CGRectMake(CGRectGetMaxX(titleLabel_->frame()), kTitleTop, kTimeWidth, kTitleHeight));
    contentLabel_->setFrame(CGRectMake(left, CGRectGetMaxY(titleLabel_->frame()) + kContentGap,
                                       content.size.width - CGRectGetMaxX(icon) - 26, kContentHeight));
}

std::string MessageListTableViewCell_iPhone::timeText(const std::string& createDate, NSDate now) {
    if (createDate.empty()) return std::string();
    const auto date = NSDateFormatter("yyyy-MM-dd HH:mm:ss").dateFromString(createDate);
    if (!date) return std::string();
    const NSCalendar calendar = NSCalendar::currentCalendar();
    const NSDateFormatter clock("HH:mm");
    // Calendar days count, not elapsed hours: at 00:10 a message sent at 23:50 already reads as
    // yesterday's.
    if (calendar.isDateInSameDayAsDate(*date, now)) return NSLocalizedString("Today") + " " + clock.stringFromDate(*date);
    if (calendar.isDateInSameDayAsDate(*date, now.dateByAddingTimeInterval(-86400)))
        return NSLocalizedString("Yesterday") + " " + clock.stringFromDate(*date);
    return NSDateFormatter("yyyy.MM.dd HH:mm").stringFromDate(*date);
}

void MessageListTableViewCell_iPhone::setMessageInfo(const Value& messageInfo) {
    if (messageInfo_ && messageInfo_ == messageInfo) return;
    // The copy matters because the list marks its record as read in place. If the cell shared that
    // record, the comparison above would find no difference and the dot would stay. Anything but a
    // dictionary becomes an empty one, so the lookups below find nothing.
    messageInfo_ = messageInfo.isDictionary() ? messageInfo.copy() : Value::dictionary();
    titleLabel_->setText(NSLocalizedString("Coupon"));
    const Value& read = messageInfo_["have_read"];
    if (read && (read.isNumber() || read.isString())) {
        if (read.integerValue() == 1) redDotView_->setHidden(true);
        // Text that is no number also has the integer value 0, so the text itself must be "0"
        // before the dot appears.
        if (read.integerValue() == 0 && read.stringValue() == "0") redDotView_->setHidden(false);
    }
    const Value& date = messageInfo_["create_date"];
    timeLabel_->setText(timeText(date.isString() ? date.stringValue() : std::string(), NSDate::date()));
    const Value& text = messageInfo_["content"];
    // A missing or unusable text clears the label, so a reused cell does not keep the previous
    // message's words.
    contentLabel_->setText(text.isString() || text.isNumber() ? text.stringValue() : std::string());
}
