/*
 * Draws one wrapped text in a table row and measures how tall that text is. A changed text, font
 * or inset set ends in layoutContent, which takes its width from the screen and its height from
 * textHeight; a new colour goes straight to the label. The row's label and the throwaway label in
 * textHeight are set up by the same configure, so the measured height matches what is drawn.
 * initWithStyle must run before the setters, since it creates the label they write to.
 */
#include "orders/TextContentTableViewCell.h"

#include <algorithm>
#include <cmath>

#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

// Runs during static initialisation for its side effect; nothing here reads the variable.
[[maybe_unused]] const bool registered = Class::registerClass<TextContentTableViewCell>("TextContentTableViewCell");

constexpr CGFloat kAccessoryRoom = 30;

// The version is compared as a number, from its leading part: "6.1.3" reads as 6.1 and counts as
// before 7, while "10.2" reads as 10.2 and does not.
bool isBeforeSystem7() { return NSString::floatValue(UIDevice::currentDevice()->systemVersion()) < 7.0f; }

bool sameFont(const std::shared_ptr<UIFont>& a, const std::shared_ptr<UIFont>& b) {
    // Covers the same object as well as two nulls; past the next line both pointers can be
    // dereferenced.
    if (a == b) return true;
    if (!a || !b) return false;
    // Two font objects with one name and size count as equal, which spares a new measurement when
    // an equal font is set again.
    return a->fontName() == b->fontName() && a->pointSize() == b->pointSize();
}

bool sameColor(const std::shared_ptr<UIColor>& a, const std::shared_ptr<UIColor>& b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return a->isEqual(*b);
}

// The label the row draws with, for measuring as it draws.
void configure(UILabel& label, const std::shared_ptr<UIFont>& font) {
    label.setFont(font);
    label.setNumberOfLines(0);
    label.setLineBreakMode(NSLineBreakMode::ByWordWrapping);
    label.setBaselineAdjustment(UIBaselineAdjustment::AlignCenters);
}

}  // namespace

void TextContentTableViewCell::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    UITableViewCell::initWithStyle(style, std::move(reuseIdentifier));
    // The fields are set directly, not through the setters, because those use contentLabel_, which
    // does not exist yet.
    contentFont_ = StyleGuide_iPhone::lightFontOfSize(14);
    contentTextColor_ = UIColor::colorWithWhite(0.192, 1);

    setBackgroundColor(UIColor::clearColor());
    contentView()->setBackgroundColor(UIColor::whiteColor());
    auto background = make<UIView>(&UIView::initWithFrame, bounds());
    background->setBackgroundColor(UIColor::whiteColor());
    setBackgroundView(background);
    auto selectedBackground = make<UIView>(&UIView::initWithFrame, bounds());
    selectedBackground->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    setSelectedBackgroundView(selectedBackground);
    setSelectionStyle(UITableViewCellSelectionStyle::None);

    const CGSize screen = UIScreen::mainScreen()->bounds().size;
    const UIEdgeInsets& insets = contentEdgeInsets_;
    // This is only a starting frame; layoutContent replaces it with the measured height.
    contentLabel_ = make<UILabel>(&UILabel::initWithFrame,
                                  CGRectMake(insets.left, insets.top,
                                             std::max(kMinimumSide, screen.width - insets.left - insets.right),
                                             std::max(kMinimumSide, screen.height - insets.top - insets.bottom)));
    contentLabel_->setBackgroundColor(UIColor::clearColor());
    configure(*contentLabel_, contentFont_);
    contentLabel_->setTextColor(contentTextColor_);
    contentView()->addSubview(contentLabel_);
}

void TextContentTableViewCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    if (!isBeforeSystem7()) return;
    if (backgroundView()) backgroundView()->setFrame(bounds());
    if (selectedBackgroundView()) selectedBackgroundView()->setFrame(bounds());
    CGRect content = contentView()->frame();
    // The content ends where the accessory begins: with the content at 0 and an accessory view at
    // 280, it is 280 wide. A standard accessory has no view to measure, so a fixed room is kept: a
    // 320 row leaves 290. With neither, the content takes the full row.
    if (accessoryView()) content.size.width = accessoryView()->frame().origin.x - content.origin.x;
    else if (accessoryType() != UITableViewCellAccessoryType::None) content.size.width = bounds().size.width - kAccessoryRoom;
    else content.size.width = bounds().size.width;
    contentView()->setFrame(content);
}

void TextContentTableViewCell::setContentEdgeInsets(const UIEdgeInsets& insets) {
    if (insets == contentEdgeInsets_) return;
    contentEdgeInsets_ = insets;
    layoutContent();
}

void TextContentTableViewCell::setContentFont(std::shared_ptr<UIFont> font) {
    if (sameFont(font, contentFont_)) return;
    contentFont_ = std::move(font);
    contentLabel_->setFont(contentFont_);
    layoutContent();
}

void TextContentTableViewCell::setContentTextColor(std::shared_ptr<UIColor> color) {
    if (sameColor(color, contentTextColor_)) return;
    contentTextColor_ = std::move(color);
    contentLabel_->setTextColor(contentTextColor_);
}

void TextContentTableViewCell::setContentString(const std::string& text) {
    if (text == contentString_) return;
    contentString_ = text;
    layoutContent();
}

CGFloat TextContentTableViewCell::contentWidth() const {
    const CGFloat screen = UIScreen::mainScreen()->bounds().size.width;
    // A 320 screen with insets of 15 on both sides gives 290. Insets wider than the screen still
    // leave kMinimumSide, so the width never turns negative.
    return std::max(kMinimumSide, screen - contentEdgeInsets_.left - contentEdgeInsets_.right);
}

void TextContentTableViewCell::layoutContent() {
    const CGFloat width = contentWidth();
    contentLabel_->setText(contentString_);
    contentLabel_->setFrame(CGRectMake(contentEdgeInsets_.left, contentEdgeInsets_.top, width,
                                       textHeight(contentString_, contentFont_, width)));
}

CGFloat TextContentTableViewCell::textHeight(const std::string& text, const std::shared_ptr<UIFont>& font, CGFloat width) {
    // A fresh label is used, so measuring needs no row and can be done before one exists.
    auto measure = make<UILabel>(&UILabel::initWithFrame, CGRectZero);
    configure(*measure, font);
    measure->setText(text);
    // Rounding up turns 33.4 into 34, so the last line does not lose a fraction of a point.
    return std::ceil(measure->sizeThatFits(CGSizeMake(width, 0)).height);
}
