/*
 * Shows one queue of a restaurant in three columns: its type above its seats, the tables waiting,
 * and the waiting time. The labels are made once in initWithStyle(), so that has to come before
 * the other two methods. cellContentWithInfoData() picks the row's record out of an array and
 * replaces all four texts, which suits reused cells, and layoutSubviews() alone sets the frames.
 */
#include "stores/GoodTasteDetailTableViewCell_iPhone.h"

#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/NSAttributedString.h"
#include "platform/graphics/NSTextAttributes.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "stores/QueueRecordText.h"

namespace {

[[maybe_unused]] const bool registered =
    Class::registerClass<GoodTasteDetailTableViewCell_iPhone>("GoodTasteDetailTableViewCell_iPhone");

// Fields may arrive as text or as numbers, and both are shown; anything else, such as null or a
// nested array, becomes an empty string.
std::string textOf(const Value& value) { return value.isString() || value.isNumber() ? value.stringValue() : std::string(); }

std::shared_ptr<UILabel> centredLabel(const std::shared_ptr<UIFont>& font) {
    // The frame stays empty until layoutSubviews() sets it from the cell's width.
    auto label = make<UILabel>(&UILabel::initWithFrame, CGRectZero);
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(font);
    label->setTextColor(StyleGuide_iPhone::darkTextColor());
    label->setTextAlignment(NSTextAlignment::Center);
    return label;
}

}  // namespace

void GoodTasteDetailTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    typeLabel_ = centredLabel(StyleGuide_iPhone::summaryFontStyle());
    seatsLabel_ = centredLabel(StyleGuide_iPhone::smallFontStyle());
    waitingLabel_ = centredLabel(StyleGuide_iPhone::normalFontStyle());
    waitTimeLabel_ = centredLabel(StyleGuide_iPhone::normalFontStyle());
    for (const auto& label : {typeLabel_, seatsLabel_, waitingLabel_, waitTimeLabel_}) contentView()->addSubview(label);
}

void GoodTasteDetailTableViewCell_iPhone::cellContentWithInfoData(const Value& infoData, const NSIndexPath& indexPath) {
    // A negative row would become a huge index in the cast, so it gets an empty record instead.
    const Value row = indexPath.row() >= 0 ? infoData[static_cast<NSUInteger>(indexPath.row())] : Value();
    typeLabel_->setText(QueueRecordText::queueTypeName(textOf(row["qname"])));
    seatsLabel_->setText(textOf(row["qattr"]));

    // The count in red; the word after it smaller and dark.
    const std::string count = NSString::stringWithFormat("%ld", QueueRecordText::waitingTablesOfRow(row));
    const std::string desk = NSLocalizedString("Desk");
    NSTextAttributes base;
    base.font = StyleGuide_iPhone::normalFontStyle();
    base.foregroundColor = StyleGuide_iPhone::redTextColor();
    // The whole text starts in the count's style, and the range below then overrides the word; the
    // other way round the base style would not mark the word off.
    NSAttributedString waiting(count + desk, base);
    if (!desk.empty()) {
        NSTextAttributes word;
        word.font = StyleGuide_iPhone::smallFontStyle();
        word.foregroundColor = StyleGuide_iPhone::darkTextColor();
        // The range counts NSString units, not the bytes of the std::string. For "12" followed by
        // "桌" it starts at 2 with length 1, although that character takes three bytes in UTF-8.
        waiting.addAttributes(word, NSMakeRange(NSString::length(count), NSString::length(desk)));
    }
    waitingLabel_->setAttributedText(waiting);

    const std::string waitTime = textOf(row["waittime"]);
    // A missing or empty time shows as "--", so the column is never blank.
    waitTimeLabel_->setText(waitTime.empty() ? "--" : waitTime);
}

void GoodTasteDetailTableViewCell_iPhone::layoutSubviews() {
    BaseTableViewCell_iPhone::layoutSubviews();
    // The base class lays out first, then the content width is divided: at 300 the columns start
    // at 0, 100 and 200. The first column stacks two labels, the others hold one each at about
    // mid-height of that pair.
    const CGFloat third = contentView()->bounds().size.width / 3;
    typeLabel_->setFrame(CGRectMake(0, 5, third, 20));
    seatsLabel_->setFrame(CGRectMake(0, 23, third, 15));
    waitingLabel_->setFrame(CGRectMake(third, 15, third, 15));
    waitTimeLabel_->setFrame(CGRectMake(2 * third, 13, third, 18));
}
