#pragma once

#include <memory>

#include "home/ModuleView_iPhone.h"

class UIColor;
class UIFont;
class UIImageView;
class UILabel;

// The heading of a two-column goods module: "data"."module_title" centred between two dotted lines,
// with a hairline at the top and at the bottom. Made with
// make(&SectionModuleView_iPhone::initWithFrame, frame); main thread only.
class SectionModuleView_iPhone : public ModuleView_iPhone {
public:
    static constexpr CGFloat kHeight = 35;

    void initWithFrame(CGRect frame) override;
    // Keeps the record and a mutable copy of its "data"; the title follows at the next layout.
    void setModuleInfo(const Value& moduleInfo) override;
    void layoutSubviews() override;
    // The title, sized to its text (at most the screen's width less 100) and centred, with the dotted
    // lines filling the room on either side.
    void loadModuleData();

    static double moduleHeightForData(const Value& moduleInfo, NSUInteger rowIndex);

    const std::shared_ptr<UIFont>& textFont() const { return textFont_; }
    void setTextFont(std::shared_ptr<UIFont> font) { textFont_ = std::move(font); }
    const std::shared_ptr<UIColor>& textColor() const { return textColor_; }
    void setTextColor(std::shared_ptr<UIColor> color) { textColor_ = std::move(color); }

    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UIImageView>& leftImageView() const { return leftImageView_; }
    const std::shared_ptr<UIImageView>& rightImageView() const { return rightImageView_; }

private:
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIImageView> leftImageView_;
    std::shared_ptr<UIImageView> rightImageView_;
    std::shared_ptr<UIFont> textFont_;
    std::shared_ptr<UIColor> textColor_;
};
