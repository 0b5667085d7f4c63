#pragma once

#include <memory>
#include <vector>

#include "home/ModuleView_iPhone.h"
#include "platform/foundation/NSObjCRuntime.h"

class UIButton;
class UIControl;

// The tab strip of a grouped goods module: one button per group of "data"."groups" (its "name"), four
// to a row, the chosen one drawn selected. A tap selects the button and tells the first
// TabModuleView_iPhoneDelegate up the responder chain. Made with
// make(&TabModuleView_iPhone::initWithFrame, frame); main thread only.
class TabModuleView_iPhone : public ModuleView_iPhone {
public:
    static constexpr NSInteger kColumns = 4;
    static constexpr CGFloat kRowHeight = 34;
    static constexpr CGFloat kButtonHeight = 26;
    static constexpr CGFloat kTopSpace = 8;

    void initWithFrame(CGRect frame) override;
    // Keeps the record, takes a mutable copy of its groups, grows to their rows and makes one button
    // per group; then selects the button of selectedIndex (telling nobody while the strip is not yet in
    // a view hierarchy).
    void setModuleInfo(const Value& moduleInfo) override;
    void layoutSubviews() override;
    // Selects the button (none for nullptr) and tells the listener its tag.
    void tabButtonAction(UIButton* sender);

    // ceil(groups / 4) rows of 34 and 8 on top; a record without groups gives the 8 alone.
    static double moduleHeightForData(const Value& moduleInfo, NSUInteger rowIndex);

    NSInteger selectedIndex() const { return selectedIndex_; }
    // Marks selected exactly the button of that index.
    void setSelectedIndex(NSInteger index);
    NSInteger xSpace() const { return xSpace_; }
    void setXSpace(NSInteger space) { xSpace_ = space; }

    const std::vector<std::shared_ptr<UIButton>>& tabButtons() const { return tabButtons_; }

private:
    NSInteger selectedIndex_ = 0;
    NSInteger xSpace_ = 10;
    std::vector<std::shared_ptr<UIButton>> tabButtons_;
};
