/*
 * Lays out and fills a row of the scan history. initWithStyle builds the views once from the
 * screen's width, setItemInfo puts a record into them, and placeClock sets the clock picture
 * beside the time. The clock's place depends on the width of the time text, so placeClock runs
 * after each new text and each layout pass. The cell remembers its record and skips the work when
 * given the same object again.
 */
#include "goods/ScanHistoryTableViewCell_iPhone.h"

#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/KZImageView.h"
#include "common/StyleGuide_iPhone.h"
#include "goods/ScanGoodsEntity.h"
#include "goods/ScanHistoryEntity.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSCalendar.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSURL.h"
#include "platform/graphics/NSParagraphStyle.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

constexpr CGFloat kClockSide = 15;
constexpr CGFloat kClockGap = 5;

CGFloat screenWidth() { return UIScreen::mainScreen()->bounds().size.width; }

std::shared_ptr<UILabel> label(CGRect frame, const std::shared_ptr<UIFont>& font, const std::shared_ptr<UIColor>& colour) {
    auto made = make<UILabel>(&UILabel::initWithFrame, frame);
    made->setBackgroundColor(UIColor::clearColor());
    made->setFont(font);
    made->setTextColor(colour);
    return made;
}

}  // namespace

void ScanHistoryTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    const CGFloat w = screenWidth();
    // On a screen 320 points wide the picture is 80 points square; with 8 points above and below
    // it the row needs 96.
    const CGFloat side = w / 4;
    setBackgroundColor(UIColor::clearColor());
    auto background = make<UIView>(&UIView::initWithFrame, CGRectZero);
    background->setBackgroundColor(UIColor::whiteColor());
    setBackgroundView(background);
    auto selected = make<UIView>(&UIView::initWithFrame, CGRectZero);
    selected->setBackgroundColor(UIColor::clearColor());
    setSelectedBackgroundView(selected);

    pictureView_ = make<KZImageView>(&KZImageView::initWithFrame, CGRectMake(16, 8, side, side));
    pictureView_->layer()->setBorderWidth(0.5);
    pictureView_->layer()->setBorderColor(UIColor::lightGrayColor());
    pictureView_->setBeforeContentMode(UIViewContentMode::Center);
    pictureView_->setEndContentMode(UIViewContentMode::ScaleAspectFill);
    // An aspect fill may draw past the frame, so clipping keeps the picture inside its square.
    pictureView_->setClipsToBounds(true);
    contentView()->addSubview(pictureView_);
    const CGFloat right = 16 + side;

    // The name ends 30 points before the screen's right edge: at 320 points it starts at 106 and
    // is 184 wide, ending at 290.
    nameLabel_ = label(CGRectMake(right + 10, 8, w - right - 40, 30), StyleGuide_iPhone::normalFontStyle(),
                       StyleGuide_iPhone::darkTextColor());
    nameLabel_->setTextAlignment(NSTextAlignment::Left);
    contentView()->addSubview(nameLabel_);

    // Measured from the content view, not the screen: the text ends 5 points before that view's
    // edge, and the flexible width keeps this margin when the view is resized, as it is to make
    // room for the accessory.
    codeLabel_ = label(CGRectMake(right + 10, 8 + 30, contentView()->bounds().size.width - right - 15, 40),
                       StyleGuide_iPhone::summaryFontStyle(), StyleGuide_iPhone::highlightedDarkTextColor());
    // Zero lifts the limit on lines, and breaking between characters lets a long code without
    // spaces wrap inside the label.
    codeLabel_->setNumberOfLines(0);
    codeLabel_->setLineBreakMode(NSLineBreakMode::ByCharWrapping);
    codeLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    contentView()->addSubview(codeLabel_);

    // The label's bottom is level with the picture's, and its right edge is 35 points from the
    // screen's.
    timeLabel_ = label(CGRectMake(w - 150, 8 + side - 20, 115, 20), StyleGuide_iPhone::smallFontStyle(),
                       StyleGuide_iPhone::highlightedDarkTextColor());
    timeLabel_->setTextAlignment(NSTextAlignment::Right);
    contentView()->addSubview(timeLabel_);

    // The shared clock picture is drawn white for tinting: here it takes the time's colour.
    clockView_ = make<UIImageView>(&UIImageView::initWithImage,
                                   KZLibraries::imageWithColor(UIImage::imageNamed("icon_time"),
                                                               StyleGuide_iPhone::highlightedDarkTextColor()));
    // Only the size counts here; placeClock sets the origin once there is a time text to measure.
    clockView_->setFrame(CGRectMake(0, 0, kClockSide, kClockSide));
    contentView()->addSubview(clockView_);

    setAccessoryView(make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_extension")));
}

void ScanHistoryTableViewCell_iPhone::layoutSubviews() {
    BaseTableViewCell_iPhone::layoutSubviews();
    placeClock();
}

std::string ScanHistoryTableViewCell_iPhone::timeText(NSDate date, NSDate now) {
    // Calendar days are compared, not hours passed: at 00:10 on 5 May, a scan made at 23:50 on 4
    // May is already yesterday's.
    const NSCalendar calendar = NSCalendar::currentCalendar();
    const NSDateFormatter clock("HH:mm");
    if (calendar.isDateInSameDayAsDate(date, now)) return NSLocalizedString("Today") + " " + clock.stringFromDate(date);
    if (calendar.isDateInSameDayAsDate(date, now.dateByAddingTimeInterval(-86400)))
        return NSLocalizedString("Yesterday") + " " + clock.stringFromDate(date);
    return NSDateFormatter("yyyy.MM.dd HH:mm").stringFromDate(date);
}

void ScanHistoryTableViewCell_iPhone::setItemInfo(const std::shared_ptr<ScanHistoryEntity>& itemInfo) {
    // Compares the pointers, not the contents: a record changed in place is not shown again by
    // passing it once more.
    if (itemInfo == itemInfo_) return;
    itemInfo_ = itemInfo;
    // A null record is remembered, but the views keep what they showed before.
    if (!itemInfo_) return;
    const auto& goods = itemInfo_->additionalData();
    pictureView_->setImageWithURL(NSURL::URLWithString(goods ? goods->imageUrl() : std::string()),
                                  UIImage::imageNamed("no_picture"));
    nameLabel_->setText(goods ? goods->goodsName() : std::string());
    codeLabel_->setText(itemInfo_->content());
    double seconds = 0;
    // std::stod throws on an empty text, on one that does not start with a number and on a value
    // out of range. Such a row shows the start of 1970 as its time instead of ending the program.
    try {
        seconds = std::stod(itemInfo_->date());
    } catch (const std::exception&) {
        seconds = 0;
    }
    timeLabel_->setText(timeText(NSDate::dateWithTimeIntervalSince1970(seconds), NSDate::date()));
    placeClock();
}

void ScanHistoryTableViewCell_iPhone::placeClock() {
    const CGRect time = timeLabel_->frame();
    const CGFloat textWidth = sizeWithFont(timeLabel_->text(), timeLabel_->font()).width;
    // The time is right-aligned, so its text starts at the label's right edge less the text's
    // width. With that edge at 285 and a text 80 wide, the text starts at 205 and the clock spans
    // 185 to 200, leaving the gap of 5.
    clockView_->setFrame(CGRectMake(CGRectGetMaxX(time) - textWidth - kClockGap - kClockSide,
                                    CGRectGetMidY(time) - kClockSide / 2, kClockSide, kClockSide));
}
