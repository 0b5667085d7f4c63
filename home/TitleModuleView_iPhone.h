#pragma once

#include <memory>

#include "home/ModuleView_iPhone.h"
#include "platform/foundation/NSObjCRuntime.h"

class UIButton;
class UIColor;
class UIControl;
class UIFont;
class UILabel;

// The title bar above a module: "data"."module_title" on the left and, when "data"."more_link" has
// text, a More link on the right that opens that link (a bare query as the service's download page,
// routed natively; a web address in a new web view screen). An accessory view may sit before the
// title, right after it, or at the right end before the More link. Made with
// make(&TitleModuleView_iPhone::initWithFrame, frame); main thread only.
class TitleModuleView_iPhone : public ModuleView_iPhone {
public:
    static constexpr CGFloat kHeight = 35;
    // Where the accessory goes.
    static constexpr NSInteger kAccessoryBeforeTitle = 0;
    static constexpr NSInteger kAccessoryAfterTitle = 1;
    static constexpr NSInteger kAccessoryBeforeMore = 2;
    static constexpr CGFloat kAccessoryMaxWidth = 200;

    void initWithFrame(CGRect frame) override;
    // Keeps the record and a mutable copy of its "data"; the texts follow at the next layout.
    void setModuleInfo(const Value& moduleInfo) override;
    void layoutSubviews() override;
    // The title, the More link's visibility and the places of the label and the accessory.
    void loadModuleData();
    void moreButtonAction(UIControl& sender);

    static double moduleHeightForData(const Value& moduleInfo, NSUInteger rowIndex);

    const std::shared_ptr<UIView>& accessoryView() const { return accessoryView_; }
    // The view already held changes nothing; another one takes the old one's place.
    void setAccessoryView(std::shared_ptr<UIView> accessoryView);
    NSInteger accessoryPosition() const { return accessoryPosition_; }
    void setAccessoryPosition(NSInteger position) { accessoryPosition_ = position; }
    const std::shared_ptr<UIFont>& textFont() const { return textFont_; }
    void setTextFont(std::shared_ptr<UIFont> font) { textFont_ = std::move(font); }
    const std::shared_ptr<UIColor>& textColor() const { return textColor_; }
    void setTextColor(std::shared_ptr<UIColor> color) { textColor_ = std::move(color); }

    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UIButton>& moreButton() const { return moreButton_; }

private:
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIButton> moreButton_;
    std::shared_ptr<UIFont> textFont_;
    std::shared_ptr<UIColor> textColor_;
    std::shared_ptr<UIView> accessoryView_;
    NSInteger accessoryPosition_ = kAccessoryBeforeTitle;
};
