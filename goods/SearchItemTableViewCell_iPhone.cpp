/*
 * Lays out words as buttons that wrap over several lines and reports taps on them by position.
 * frameForItems is the single source of the geometry: cellHeightForData uses it to answer for the
 * row's height, and setDataSource uses it to place the real buttons, so both agree as long as they
 * get the same words, width and font. Each button's tag is its word's position, which drives both
 * the selected mark and the index given to the delegate.
 */
#include "goods/SearchItemTableViewCell_iPhone.h"

#include <cmath>

#include "common/StyleGuide_iPhone.h"
#include "common/UIImage+Addition.h"
#include "goods/SearchItemTableViewCell_iPhoneDelegate.h"
#include "platform/foundation/Class.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

[[maybe_unused]] const bool registered =
    Class::registerClass<SearchItemTableViewCell_iPhone>("SearchItemTableViewCell_iPhone");

constexpr CGFloat kMargin = 16;
constexpr CGFloat kButtonHeight = 30;
// One button of 30 plus a gap of 16 below it.
constexpr CGFloat kLineStep = 46;
// Room a word needs besides its text, and what a line keeps free at its right.
constexpr CGFloat kWordPadding = 32;
constexpr CGFloat kEmptyRowHeight = 0.01;
// Fixed widths of a third of a line add up to the line exactly; rounding must not push the third
// button onto the next line.
constexpr CGFloat kLayoutTolerance = 1e-6;

std::shared_ptr<UIFont> fontOrDefault(const std::shared_ptr<UIFont>& font) {
    return font ? font : StyleGuide_iPhone::normalFontStyle();
}

}  // namespace

void SearchItemTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    setBackgroundColor(UIColor::clearColor());
    contentView()->setBackgroundColor(UIColor::clearColor());
    if (backgroundView()) backgroundView()->setBackgroundColor(UIColor::clearColor());
    // No button has the tag -1, so nothing is marked at first.
    selectedIndex_ = -1;
}

// Places words greedily from the left. On a screen 320 wide, three buttons of 100 go to x 16 and
// 132 on the first line; the third would need 232 + 100 + 32 = 364, so it starts a new line at y
// 62.
std::vector<CGRect> SearchItemTableViewCell_iPhone::frameForItems(const std::vector<std::string>& data,
                                                                  CGFloat itemWidth,
                                                                  const std::shared_ptr<UIFont>& textFont) {
    const auto font = fontOrDefault(textFont);
    const CGFloat screenWidth = UIScreen::mainScreen()->bounds().size.width;
    std::vector<CGRect> frames;
    frames.reserve(data.size());
    CGFloat x = 0;
    CGFloat y = kMargin;
    for (const auto& word : data) {
        // Rounded up so that the text is not cut short: a text 68.2 wide gives 69 + 32 = 101.
        CGFloat width = itemWidth > 0
                            ? itemWidth
                            : std::ceil(static_cast<float>(sizeWithFont(word, font).width)) + kWordPadding;
        // A long word is cut to the line, 288 of 320. At x 0 it then needs exactly 320, so it
        // never wraps from an empty line and leaves no blank line above it.
        width = std::min(width, screenWidth - kWordPadding);
        if (x + width + kWordPadding > screenWidth + kLayoutTolerance) {
            y += kLineStep;
            x = 0;
        }
        // x runs without the left margin, which is added only here.
        frames.push_back(CGRectMake(x + kMargin, y, width, kButtonHeight));
        x += width + kMargin;
    }
    return frames;
}

CGFloat SearchItemTableViewCell_iPhone::cellHeightForData(const std::vector<std::string>& data, CGFloat itemWidth,
                                                          const std::shared_ptr<UIFont>& textFont) {
    const auto frames = frameForItems(data, itemWidth, textFont);
    if (frames.empty()) return kEmptyRowHeight;
    // Lines only go downwards, so the last frame is the lowest. One line gives 16 + 30 + 16 = 62,
    // two lines give 108.
    return CGRectGetMinY(frames.back()) + kButtonHeight + kMargin;
}

void SearchItemTableViewCell_iPhone::setDataSource(std::vector<std::string> dataSource) {
    // Width and font are not compared, so they have to be set before the words; a later change
    // does not move buttons already made.
    if (dataSource == dataSource_) return;
    dataSource_ = std::move(dataSource);
    // Clears the whole content view, so a view added there by someone else goes too.
    for (const auto& subview : contentView()->subviews()) subview->removeFromSuperview();
    buttons_.clear();
    if (dataSource_.empty()) return;

    const auto font = fontOrDefault(textFont_);
    const auto frames = frameForItems(dataSource_, itemWith_, font);
    const std::weak_ptr<SearchItemTableViewCell_iPhone> weakSelf = sharedAs<SearchItemTableViewCell_iPhone>();
    for (std::size_t i = 0; i < dataSource_.size(); ++i) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(frames[i]);
        button->setTitle(dataSource_[i], UIControlStateNormal);
        button->titleLabel()->setFont(font);
        button->titleLabel()->setLineBreakMode(NSLineBreakMode::ByTruncatingTail);
        button->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
        button->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
        button->setTitleColor(UIColor::redColor(), UIControlStateSelected);
        button->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_default"), UIControlStateNormal);
        button->setBackgroundImage(Addition::resizeableImageNamed("bt_colorcode_selected"), UIControlStateSelected);
        button->setExclusiveTouch(true);
        button->setTag(static_cast<NSInteger>(i));
        // The selected position outlives a change of words and then marks whatever word now stands
        // there.
        button->setSelected(static_cast<int64_t>(i) == selectedIndex_);
        button->addTarget(
            weakSelf,
            [weakSelf](UIControl& sender) {
                if (auto self = weakSelf.lock()) self->buttonAction(static_cast<UIButton&>(sender));
            },
            UIControlEventTouchUpInside);
        contentView()->addSubview(button);
        buttons_.push_back(std::move(button));
    }
}

void SearchItemTableViewCell_iPhone::setSelectedIndex(int64_t selectedIndex) {
    selectedIndex_ = selectedIndex;
    // The position is also kept for buttons made later, so it may be set before the words.
    for (const auto& button : buttons_) button->setSelected(static_cast<int64_t>(button->tag()) == selectedIndex_);
}

void SearchItemTableViewCell_iPhone::buttonAction(UIButton& button) {
    const NSInteger position = button.tag();
    // The tag is checked against the current words, so the delegate never gets a position outside
    // them.
    if (position < 0 || position >= static_cast<NSInteger>(dataSource_.size())) return;
    if (auto d = delegate()) d->didSelectCellWithIndex(*this, position);
}
