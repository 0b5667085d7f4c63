#pragma once

#include <memory>
#include <string>

#include "platform/graphics/UIEdgeInsets.h"
#include "platform/uikit/UITableViewCell.h"

class UIColor;
class UIFont;
class UILabel;

// A white row that shows one text of any number of lines inside insets: the order detail's history.
// The text is laid out again only when the text, the font or the insets change; a new colour only
// recolours it. The row does not size itself: its owner asks textHeight for the text's height at the
// width the row gives it. Made with make(); main thread only.
class TextContentTableViewCell : public UITableViewCell {
public:
    static constexpr CGFloat kMinimumSide = 20;

    // Insets 10, 15, 10, 15; the light face at 14; text of white 0.192; no text.
    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;
    // Before system 7 the grouped row lays its backgrounds and content out itself.
    void layoutSubviews() override;

    const UIEdgeInsets& contentEdgeInsets() const { return contentEdgeInsets_; }
    void setContentEdgeInsets(const UIEdgeInsets& insets);
    const std::shared_ptr<UIFont>& contentFont() const { return contentFont_; }
    void setContentFont(std::shared_ptr<UIFont> font);
    const std::shared_ptr<UIColor>& contentTextColor() const { return contentTextColor_; }
    void setContentTextColor(std::shared_ptr<UIColor> color);
    const std::string& contentString() const { return contentString_; }
    void setContentString(const std::string& text);

    const std::shared_ptr<UILabel>& contentLabel() const { return contentLabel_; }

    // The height the text takes in the font within the width, as the row lays it out, rounded up.
    static CGFloat textHeight(const std::string& text, const std::shared_ptr<UIFont>& font, CGFloat width);

private:
    void layoutContent();
    CGFloat contentWidth() const;

    UIEdgeInsets contentEdgeInsets_ = UIEdgeInsetsMake(10, 15, 10, 15);
    std::shared_ptr<UIFont> contentFont_;
    std::shared_ptr<UIColor> contentTextColor_;
    std::string contentString_;
    std::shared_ptr<UILabel> contentLabel_;
};
