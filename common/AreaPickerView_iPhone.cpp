/*
 * Builds a dimmed, window-sized view with a centred card, and runs a region tree through one
 * table, a level at a time. Which records are listed follows from the current step and the chosen
 * row indices, looked up in the tree again on each request, so no list is cached. A row tap stores
 * its index and runs the same code as the next button, which either advances a level or reports
 * the result to the delegate and dismisses. Indices of levels deeper than the current one are kept
 * at -1, and going back restores that. The presenter does the showing and dismissing.
 */
#include "common/AreaPickerView_iPhone.h"

#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "KZLibraries/KZView.h"
#include "app/AppDelegate.h"
#include "common/BaseTableViewCell_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIButton+Addition.h"
#include "common/UIImage+Addition.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/CAMediaTimingFunction.h"
#include "platform/uikit/CATransition.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"

using namespace KZLibraries;

namespace {

// The total taken off the window's width, not a margin per side: once centred, the card has 5
// points free on the left and on the right.
constexpr CGFloat kPanelInset = 10;
constexpr CGFloat kPanelHeight = 300;
constexpr CGFloat kBarHeight = 40;
constexpr CGFloat kCloseImageInset = 14;
constexpr CGFloat kButtonGap = 7;
// With the 32 point button this fills the lower bar evenly: 4 above, 32 for the button and 4 below
// make up kBarHeight.
constexpr CGFloat kButtonTopGap = 4;
constexpr CGFloat kButtonHeight = 32;
constexpr CGFloat kHairline = 0.5;
constexpr CGFloat kRowHeight = 40;
constexpr CGFloat kNoSectionGap = 0.01;
constexpr double kTurnDuration = 0.3;

// An array of the tree, or nil when the server sent something else there.
Value arrayOrNil(const Value& value) { return value.isArray() ? value : Value(); }

// The record at a chosen position, or nil when nothing is chosen there or what is there is not a
// record (a null or a stray value of the server's), which can be neither picked nor opened.
Value recordAt(const Value& records, NSInteger index) {
    // The -1 of an unchosen level must stop here, since the cast below would turn it into a huge
    // unsigned index.
    if (index < 0 || !records.isArray()) return Value();
    const Value record = records.objectAtIndex(static_cast<NSUInteger>(index));
    return record.isDictionary() ? record : Value();
}

// The table's delegate methods return a fresh view of this kind for the header and for the footer;
// being clear and 0.01 points high, it leaves no visible gap.
std::shared_ptr<UIView> clearSpacer(const UITableView& tableView) {
    auto spacer = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, tableView.bounds().size.width, kNoSectionGap));
    spacer->setBackgroundColor(UIColor::clearColor());
    spacer->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    return spacer;
}

}  // namespace

// The superclass call comes first because the card's width and centre are worked out from
// bounds(). Subviews are then laid out from the top down, as the lines and buttons take their
// positions from the table's frame.
void AreaPickerView_iPhone::initWithFrame(CGRect /*frame*/) {
    const auto app = AppDelegate::sharedAppDelegate();
    const auto window = app ? app->window() : nullptr;
    UIView::initWithFrame(window ? window->bounds() : CGRectZero);
    setBackgroundColor(UIColor::colorWithWhite(0, 0.3));

    // The card's width, which the title, table and buttons share. A 320 point wide window gives
    // 310.
    const CGFloat P = bounds().size.width - kPanelInset;
    containerView_ = make<KZView>(&KZView::initWithFrame, CGRectMake(0, 0, P, kPanelHeight));
    containerView_->setCenter(KZRectGetCenter(bounds()));
    containerView_->setBackgroundColor(UIColor::whiteColor());
    containerView_->layer()->setBorderWidth(kHairline);
    containerView_->layer()->setBorderColor(StyleGuide_iPhone::highlightedDarkTextColor());
    containerView_->layer()->setCornerRadius(3);
    containerView_->setClipsToBounds(true);
    addSubview(containerView_);

    titleLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectMake(0, 0, P, kBarHeight));
    titleLabel_->setBackgroundColor(UIColor::clearColor());
    titleLabel_->setFont(StyleGuide_iPhone::titleFontStyle());
    titleLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    titleLabel_->setTextAlignment(NSTextAlignment::Center);
    titleLabel_->setText(NSLocalizedString("ChooseArea"));
    containerView_->addSubview(titleLabel_);

    // The buttons belong to this view and keep their handlers, so a strong reference in a handler
    // would form a cycle and the picker would never be freed.
    const std::weak_ptr<AreaPickerView_iPhone> weakSelf = sharedAs<AreaPickerView_iPhone>();
    // Wraps a member function as a button handler. The picker is locked for the length of the
    // call, so it stays alive even if the action removes it from the window, and a press after it
    // is gone does nothing.
    auto action = [weakSelf](void (AreaPickerView_iPhone::*method)(UIControl&)) {
        return [weakSelf, method](UIControl& sender) {
            if (const auto self = weakSelf.lock()) (self.get()->*method)(sender);
        };
    };

    closeButton_ = Addition::buttonWithImageNamed("icon_searchbar_clean_red", weakSelf,
                                                  action(&AreaPickerView_iPhone::closeButtonAction));
    // The image button can come back null, and the lines below use it unchecked, so a plain button
    // takes its place.
    if (!closeButton_) closeButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    closeButton_->setFrame(CGRectMake(P - kBarHeight, 0, kBarHeight, kBarHeight));
    closeButton_->setImageEdgeInsets(
        UIEdgeInsetsMake(kCloseImageInset, kCloseImageInset, kCloseImageInset, kCloseImageInset));
    containerView_->addSubview(closeButton_);

    // The table fills what the title bar and the button bar leave: from y 40 to 260, 220 points
    // high.
    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle,
                                   CGRectMake(0, kBarHeight, P, kPanelHeight - 2 * kBarHeight), UITableViewStyle::Plain);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    tableView_->setSeparatorColor(StyleGuide_iPhone::highlightedLightTextColor());
    // Separator insets exist from iOS 7 on; zero makes the separators run the full width.
    if (NSString::floatValue(UIDevice::currentDevice()->systemVersion()) >= 7) {
        tableView_->setSeparatorInset(UIEdgeInsetsZero);
    }
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setDataSource(weakSelf);
    tableView_->setDelegate(weakSelf);
    // A tap on the status bar works for one scroll view at a time, so this list leaves it to the
    // screen beneath.
    tableView_->setScrollsToTop(false);
    containerView_->addSubview(tableView_);

    const CGRect table = tableView_->frame();
    // Both hairlines lie inside the table's edges, at y 40 and at y 259.5. They are added after
    // the table so that they draw over its rows.
    for (auto* line : {&topLine_, &bottomLine_}) {
        const CGFloat y = line == &topLine_ ? CGRectGetMinY(table) : CGRectGetMaxY(table) - kHairline;
        *line = make<UIView>(&UIView::initWithFrame, CGRectMake(table.origin.x, y, table.size.width, kHairline));
        (*line)->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
        (*line)->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        containerView_->addSubview(*line);
    }

    // Two buttons share the width with three equal gaps. For a 310 point card each is (310 - 21) /
    // 2 = 144.5 wide: the left one runs from 7 to 151.5, the right one from 158.5 to 303, which
    // leaves 7 at the end.
    const CGRect stepButton = CGRectMake(kButtonGap, CGRectGetMaxY(table) + kButtonTopGap, (P - 3 * kButtonGap) / 2,
                                         kButtonHeight);
    previousButton_ = Addition::buttonWithTitle(NSLocalizedString("PreviousStep"), StyleGuide_iPhone::normalFontStyle(),
                                                weakSelf, action(&AreaPickerView_iPhone::previousButtonAction));
    previousButton_->setFrame(stepButton);
    previousButton_->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    previousButton_->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
    previousButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_default"), UIControlStateNormal);
    previousButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_pressed"), UIControlStateHighlighted);
    // There is no level before the provinces, so the button starts hidden and appears on the first
    // advance.
    previousButton_->setHidden(true);
    containerView_->addSubview(previousButton_);

    nextButton_ = Addition::buttonWithTitle(NSLocalizedString("NextStep"), StyleGuide_iPhone::normalFontStyle(), weakSelf,
                                            action(&AreaPickerView_iPhone::nextButtonAction));
    nextButton_->setFrame(CGRectMake(right(*previousButton_) + kButtonGap, top(*previousButton_), stepButton.size.width,
                                     stepButton.size.height));
    nextButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_red_default"), UIControlStateNormal);
    nextButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_red_pressed"), UIControlStateHighlighted);
    // While it is the sole visible button it sits in the middle; advanceToStep moves it to its
    // place on the right.
    nextButton_->setCenter(CGPointMake(P / 2, nextButton_->center().y));
    containerView_->addSubview(nextButton_);

    // The scale comes last, after all layout at full size. Together with the zero alpha it puts
    // the view in the state from which the presenter's opening animation starts.
    containerView_->setTransform(CGAffineTransformMakeScale(kSmallCardScale, kSmallCardScale));
    setAlpha(0);
}

// Showing and dismissing

void AreaPickerView_iPhone::show() {
    // Tests for a missing tree only: a value of another kind still opens the card, with an empty
    // list. The step and the choices are not reset here, so a picker shown again opens at the
    // level where it was left.
    if (dataSource_.isNil()) return;
    const auto app = AppDelegate::sharedAppDelegate();
    presenter_->show(sharedAs<UIView>(), containerView_, app ? app->window() : nullptr);
}

void AreaPickerView_iPhone::dismiss() { presenter_->dismiss(sharedAs<UIView>(), containerView_); }

// Actions

void AreaPickerView_iPhone::closeButtonAction(UIControl& /*sender*/) {
    // The delegate is told before the dismissal, while the picker is still in the window. It is
    // held weakly, so it may be gone, and then the picker just closes.
    if (const auto listener = delegate()) listener->areaPickerViewDidCancel(*this);
    dismiss();
}

void AreaPickerView_iPhone::previousButtonAction(UIControl& /*sender*/) {
    // Clears the choice of the level being left and of those below it. From the areas (2 to 1)
    // only the area goes; from the cities (1 to 0) the city goes too. Without this, an old index
    // would point into the children of a different parent.
    currentStep_ = std::max<NSInteger>(currentStep_ - 1, 0);
    if (currentStep_ == 0) {
        cityIndex_ = -1;
        areaIndex_ = -1;
        previousButton_->setHidden(true);
        nextButton_->setCenter(CGPointMake(containerView_->bounds().size.width / 2, nextButton_->center().y));
    } else {
        areaIndex_ = -1;
    }
    turnList(kCATransitionFromLeft);
}

// Reached from the button and from didSelectRowAtIndexPath. With no usable record at the current
// level it returns silently and the list stays as it is.
void AreaPickerView_iPhone::nextButtonAction(UIControl& /*sender*/) {
    switch (currentStep_) {
        case 0:
            // A province without cities still advances, to an empty list, from which the user can
            // go back or close.
            if (recordAt(provinces(), provinceIndex_).isNil()) return;
            advanceToStep(1);
            return;
        case 1: {
            const Value city = recordAt(citiesOfChosenProvince(), cityIndex_);
            if (city.isNil()) return;
            // Decides whether a third level exists. Missing, malformed or empty children all count
            // as none, and the pick ends here.
            if (arrayOrNil(city["children"]).count() > 0) {
                advanceToStep(2);
                return;
            }
            const Value province = recordAt(provinces(), provinceIndex_);
            // With two levels the keys move up by one: the province goes under "city", the city
            // under "area", and "province" is left out. A receiver can tell the two forms apart by
            // that key.
            finishWithResult(Value::dictionary({{"city", province}, {"area", city}}));
            return;
        }
        case 2: {
            const Value area = recordAt(areasOfChosenCity(), areaIndex_);
            if (area.isNil()) return;
            // The province and the city were checked on the way to this step, so only the area
            // needed a test above.
            finishWithResult(Value::dictionary({{"province", recordAt(provinces(), provinceIndex_)},
                                                {"city", recordAt(citiesOfChosenProvince(), cityIndex_)},
                                                {"area", area}}));
            return;
        }
        default: return;
    }
}

// The caller must already have checked the record chosen at the level above, because the new
// level's list is read through it.
void AreaPickerView_iPhone::advanceToStep(NSInteger step) {
    currentStep_ = step;
    previousButton_->setHidden(false);
    setLeft(*nextButton_, right(*previousButton_) + kButtonGap);
    turnList(kCATransitionFromRight);
}

// One table serves all levels, so the step must be set before this call: the reload reads it.
// Lists push in from the right when going deeper and from the left when going back.
void AreaPickerView_iPhone::turnList(const std::string& fromSide) {
    // The scroll position belongs to the previous level; kept, it could open a shorter list past
    // its end.
    tableView_->setContentOffset(CGPointZero);
    auto transition = CATransition::animation();
    transition->setType(kCATransitionPush);
    transition->setSubtype(fromSide);
    transition->setDuration(kTurnDuration);
    transition->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut));
    tableView_->layer()->addAnimation(transition, "");
    tableView_->reloadData();
}

// Common end of both kinds of pick. The result goes out before the dismissal, as with a cancel.
void AreaPickerView_iPhone::finishWithResult(const Value& result) {
    if (const auto listener = delegate()) listener->didPickItemsWithResult(*this, result);
    dismiss();
}

// The levels of the tree

Value AreaPickerView_iPhone::provinces() const { return arrayOrNil(dataSource_); }

// Each level is found through the one above. An unchosen or malformed parent gives nil, whose
// "children" is no array either, so a break anywhere in the chain ends in an empty list.
Value AreaPickerView_iPhone::citiesOfChosenProvince() const {
    return arrayOrNil(recordAt(provinces(), provinceIndex_)["children"]);
}

Value AreaPickerView_iPhone::areasOfChosenCity() const {
    return arrayOrNil(recordAt(citiesOfChosenProvince(), cityIndex_)["children"]);
}

// The row count and the row text both come from here, which keeps them in agreement for any step.
Value AreaPickerView_iPhone::itemsOfCurrentStep() const {
    switch (currentStep_) {
        case 0: return provinces();
        case 1: return citiesOfChosenProvince();
        case 2: return areasOfChosenCity();
        default: return Value();
    }
}

// The list

NSInteger AreaPickerView_iPhone::numberOfSectionsInTableView(UITableView& /*tableView*/) { return 1; }

std::optional<CGFloat> AreaPickerView_iPhone::heightForHeaderInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    return kNoSectionGap;
}

std::shared_ptr<UIView> AreaPickerView_iPhone::viewForHeaderInSection(UITableView& tableView, NSInteger /*section*/) {
    return clearSpacer(tableView);
}

std::optional<CGFloat> AreaPickerView_iPhone::heightForFooterInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    return kNoSectionGap;
}

std::shared_ptr<UIView> AreaPickerView_iPhone::viewForFooterInSection(UITableView& tableView, NSInteger /*section*/) {
    return clearSpacer(tableView);
}

NSInteger AreaPickerView_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    return static_cast<NSInteger>(itemsOfCurrentStep().count());
}

std::optional<CGFloat> AreaPickerView_iPhone::heightForRowAtIndexPath(UITableView& /*tableView*/,
                                                                      const NSIndexPath& /*indexPath*/) {
    return kRowHeight;
}

// Fonts, colours and backgrounds are set once, when a cell is made. The radio image and the text
// are set on every call, since a reused cell still carries those of another row.
std::shared_ptr<UITableViewCell> AreaPickerView_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                              const NSIndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) {
        cell = make<BaseTableViewCell_iPhone>(&BaseTableViewCell_iPhone::initWithStyle, UITableViewCellStyle::Default,
                                              std::string(kCellIdentifier));
        auto background = make<UIView>(&UIView::initWithFrame, cell->bounds());
        background->setBackgroundColor(UIColor::whiteColor());
        cell->setBackgroundView(background);
        auto selectedBackground = make<UIView>(&UIView::initWithFrame, cell->bounds());
        selectedBackground->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
        cell->setSelectedBackgroundView(selectedBackground);
        cell->textLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
        cell->textLabel()->setTextColor(StyleGuide_iPhone::darkTextColor());
        cell->textLabel()->setHighlightedTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
        cell->setSelectionStyle(UITableViewCellSelectionStyle::Gray);
    }
    // The index for the level on screen. While nothing is chosen it is -1, which matches no row,
    // so all radio images stay in their default form.
    const NSInteger chosen = currentStep_ == 0 ? provinceIndex_ : currentStep_ == 1 ? cityIndex_ : areaIndex_;
    cell->imageView()->setImage(UIImage::imageNamed(indexPath.row() == chosen ? "radiobox_selected" : "radiobox_default"));
    // A stray entry that is not a record still takes up a row, so row numbers and positions in the
    // array stay the same.
    cell->textLabel()->setText(recordAt(itemsOfCurrentStep(), indexPath.row())["name"].stringValue());
    return cell;
}

// Stores the choice first, as both calls below depend on it. The reload moves the radio mark, and
// this matters when no level follows: the card then shows the final choice while it closes.
void AreaPickerView_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    switch (currentStep_) {
        case 0: provinceIndex_ = indexPath.row(); break;
        case 1: cityIndex_ = indexPath.row(); break;
        case 2: areaIndex_ = indexPath.row(); break;
        default: break;
    }
    tableView.reloadData();
    nextButtonAction(*nextButton_);
}
