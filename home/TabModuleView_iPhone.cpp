/*
 * Builds a strip of tab buttons from a record's groups and reports the chosen index up the
 * responder chain. setModuleInfo replaces the data source and the buttons, then goes through
 * tabButtonAction, the same path a tap takes, so a listener that can already be reached hears
 * about a new record too. A button's tag holds its group index and ties it to the data. Set xSpace
 * before setModuleInfo, since the frames are computed there.
 */
#include "home/TabModuleView_iPhone.h"

#include <cmath>

#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIImage+Addition.h"
#include "home/TabModuleView_iPhoneDelegate.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"

namespace {

NSUInteger groupCount(const Value& groups) { return groups.isArray() ? groups.count() : 0; }

// The division is done in double so that a part-filled row counts as a whole one: 5 groups give
// ceil(1.25) = 2 rows, so 2 * 34 + 8 = 76.
double heightForGroups(NSUInteger count) {
    return std::ceil(static_cast<double>(count) / TabModuleView_iPhone::kColumns) * TabModuleView_iPhone::kRowHeight +
           TabModuleView_iPhone::kTopSpace;
}

}  // namespace

void TabModuleView_iPhone::initWithFrame(CGRect frame) {
    ModuleView_iPhone::initWithFrame(frame);
    setBackgroundColor(UIColor::whiteColor());
    xSpace_ = 10;
    selectedIndex_ = 0;
}

void TabModuleView_iPhone::setModuleInfo(const Value& moduleInfo) {
    ModuleView_iPhone::setModuleInfo(moduleInfo);
    const Value groups = this->moduleInfo()["data"]["groups"];
    setDataSource(groups.isArray() ? groups.mutableCopy() : Value::mutableArray());

    // The superview holds the buttons too, so clearing the vector alone would leave the old ones
    // on screen.
    for (const auto& button : tabButtons_) button->removeFromSuperview();
    tabButtons_.clear();
    const NSUInteger count = groupCount(dataSource());
    KZLibraries::setHeight(*this, heightForGroups(count));
    if (count == 0) {
        tabButtonAction(nullptr);
        return;
    }

    const CGFloat screenWidth = UIScreen::mainScreen()->bounds().size.width;
    const CGFloat space = static_cast<CGFloat>(xSpace_);
    // Four buttons and five gaps fill the width of the screen, not of the view: at 320 with gaps
    // of 10, (320 - 50) / 4 = 67.5.
    const CGFloat buttonWidth = (screenWidth - (kColumns + 1) * space) / kColumns;
    // This view owns the buttons, so a strong capture in their action would form a cycle and keep
    // both alive.
    const std::weak_ptr<TabModuleView_iPhone> weakSelf = sharedAs<TabModuleView_iPhone>();
    for (NSUInteger i = 0; i < count; ++i) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        const auto column = static_cast<CGFloat>(i % kColumns);
        const auto row = static_cast<CGFloat>(i / kColumns);
        // With those numbers button 5 falls in column 1 of row 1: x = 10 + 77.5 = 87.5 and y = 34
        // + 8 = 42.
        button->setFrame(CGRectMake(space + column * (buttonWidth + space), row * kRowHeight + kTopSpace, buttonWidth, kButtonHeight));
        button->setTag(static_cast<NSInteger>(i));
        button->titleLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
        button->setBackgroundImage(Addition::resizeableImageNamed("bt_circle_default"), UIControlStateNormal);
        button->setBackgroundImage(Addition::resizeableImageNamed("bt_circle_selected"), UIControlStateSelected);
        button->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
        button->setTitleColor(StyleGuide_iPhone::lightTextColor(), UIControlStateSelected);
        button->setTitle(dataSource()[i]["name"].stringValue(), UIControlStateNormal);
        button->addTarget(
            weakSelf, [weakSelf](UIControl& sender) {
                if (auto self = weakSelf.lock()) self->tabButtonAction(dynamic_cast<UIButton*>(&sender));
            },
            UIControlEventTouchUpInside);
        addSubview(button);
        tabButtons_.push_back(std::move(button));
    }
    // The index may date from a longer strip: 3 with only two groups selects no button, and the
    // listener is told 0.
    UIButton* chosen = nullptr;
    if (selectedIndex_ >= 0 && static_cast<NSUInteger>(selectedIndex_) < count)
        chosen = tabButtons_[static_cast<size_t>(selectedIndex_)].get();
    tabButtonAction(chosen);
}

void TabModuleView_iPhone::layoutSubviews() { ModuleView_iPhone::layoutSubviews(); }

void TabModuleView_iPhone::tabButtonAction(UIButton* sender) {
    for (const auto& button : tabButtons_) button->setSelected(false);
    if (sender) sender->setSelected(true);
    // No sender reports index 0, the same as the first tab. selectedIndex_ is left alone here;
    // setSelectedIndex changes it.
    const NSInteger index = sender ? sender->tag() : 0;

    // The first listener up the chain: the cell, the table, then the screen that owns them.
    for (std::shared_ptr<UIResponder> responder = sharedAs<UIResponder>(); responder;
         responder = responder->nextResponder()) {
        if (auto* listener = dynamic_cast<TabModuleView_iPhoneDelegate*>(responder.get())) {
            listener->didSelectTabWithIndex(*this, index);
            return;
        }
    }
}

void TabModuleView_iPhone::setSelectedIndex(NSInteger index) {
    // The listener is not told of a change made this way. An index that no button carries clears
    // the selection.
    selectedIndex_ = index;
    for (const auto& button : tabButtons_) button->setSelected(button->tag() == index);
}

double TabModuleView_iPhone::moduleHeightForData(const Value& moduleInfo, NSUInteger /*rowIndex*/) {
    return heightForGroups(groupCount(moduleInfo["data"]["groups"]));
}
