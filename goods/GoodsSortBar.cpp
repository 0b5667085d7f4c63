/*
 * Lays out the sort buttons in a bar and keeps the chosen sort in two numbers: sortStatus_, the
 * index of the server's key, and priceSortStatus_, which is 0 when price is not the sort, 1 for
 * lowest first and 2 for highest first. A touch goes to the owner's action, which passes the
 * button to sortButtonTouched; that updates both numbers, the selection and the triangle, and
 * tells whether to load again. The button tags decide which sort a touch means. Adding or hiding
 * the Filter button spreads the sort buttons anew.
 */
#include "goods/GoodsSortBar.h"

#include <algorithm>
#include <cmath>

#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/Make.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"

namespace {

// The arrow right of the Filter title: 30 points in, as for the two-character title it was drawn
// for, or just clear of a longer title, which it would otherwise cover.
CGFloat filterArrowInset(const UIButton& button) {
    // The button must have its title, font and image before this is called, as all three are
    // measured.
    const auto image = button.imageForState(UIControlStateNormal);
    const CGFloat arrow = image ? image->size().width : 0;
    const CGFloat title = sizeWithFont(button.titleForState(UIControlStateNormal).value_or(""), button.titleLabel()->font()).width;
    // The image starts out left of the title, and the title is moved 5 to the left by its insets,
    // so moving the image by arrow + title - 5 brings it to the title's end; 1 more leaves a gap.
    // An arrow of 10 with a title of 24 gives 30, with a title of 40 it gives 46.
    return std::max<CGFloat>(30, std::ceil(arrow + title - 5 + 1));
}

}  // namespace

GoodsSortBar::GoodsSortBar(CGFloat width, const Style& style, const std::weak_ptr<void>& target,
                           const UIControl::Action& sortAction)
    : font_(style.font) {
    view_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, kHeight));
    view_->setBackgroundColor(style.backgroundColor);
    if (style.bordered) {
        view_->layer()->setBorderWidth(0.5);
        view_->layer()->setBorderColor(StyleGuide_iPhone::highlightBackgroundColor());
    }
    salesButton_ = makeButton("Sales", kSalesButtonTag);
    newestButton_ = makeButton("Newest", kNewestButtonTag);
    priceButton_ = makeButton("Price", kPriceButtonTag);
    for (const auto& button : {salesButton_, newestButton_, priceButton_}) {
        button->addTarget(target, sortAction, UIControlEventTouchUpInside);
        view_->addSubview(button);
    }
    priceButton_->setImage(UIImage::imageNamed("icon_triangle_default"), UIControlStateNormal);
    // An inset of n on one side and -n on the other moves the content without resizing it: the
    // title goes 10 left and the triangle 35 right, which puts the triangle after the title.
    priceButton_->setTitleEdgeInsets(UIEdgeInsets{0, -10, 0, 10});
    priceButton_->setImageEdgeInsets(UIEdgeInsets{0, 35, 0, -35});
    // Has to agree with the initial sortStatus_, which is the sales sort; otherwise the first list
    // would not match the marked button.
    salesButton_->setSelected(true);
    // Three buttons leave four equal gaps: at a width of 320 that is (320 - 180) / 4 = 35, so they
    // start at 35, 130 and 225.
    layoutSortButtons(std::ceil((width - 3 * kButtonWidth) / 4));
}

std::shared_ptr<UIButton> GoodsSortBar::makeButton(const std::string& titleKey, NSInteger tag) const {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setTag(tag);
    button->setTitle(NSLocalizedString(titleKey), UIControlStateNormal);
    button->titleLabel()->setFont(font_);
    button->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    button->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
    button->setTitleColor(StyleGuide_iPhone::redTextColor(), UIControlStateSelected);
    // Keeps two buttons of the bar from being pressed at the same time.
    button->setExclusiveTouch(true);
    return button;
}

void GoodsSortBar::layoutSortButtons(CGFloat gap) {
    CGFloat x = gap;
    for (const auto& button : {salesButton_, newestButton_, priceButton_}) {
        button->setFrame(CGRectMake(x, 0, kButtonWidth, kHeight));
        x += kButtonWidth + gap;
    }
}

// Call it once for a bar: a further call would lay a second Filter button over the first.
const std::shared_ptr<UIButton>& GoodsSortBar::addFilterButton(const std::weak_ptr<void>& target, const UIControl::Action& action) {
    const CGFloat width = view_->bounds().size.width;
    // Four buttons leave five gaps: at a width of 320 that is (320 - 240) / 5 = 16. The sort
    // buttons start at 16, 92 and 168 and Filter at 244, and it takes the remaining 76 rather than
    // 60.
    const CGFloat gap = std::ceil((width - 4 * kButtonWidth) / 5);
    layoutSortButtons(gap);
    const CGFloat x = gap + 3 * (kButtonWidth + gap);
    filterButton_ = makeButton("Filter", 0);
    filterButton_->setFrame(CGRectMake(x, 0, width - x, kHeight));
    filterButton_->setImage(UIImage::imageNamed("icon_arrow_down_default"), UIControlStateNormal);
    filterButton_->setTitleEdgeInsets(UIEdgeInsets{0, -5, 0, 5});
    const CGFloat arrowInset = filterArrowInset(*filterButton_);
    filterButton_->setImageEdgeInsets(UIEdgeInsets{0, arrowInset, 0, -arrowInset});
    filterButton_->addTarget(target, action, UIControlEventTouchUpInside);
    auto divider = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 5, 0.5, kHeight - 10));
    divider->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    // Touches on the thin line go through to the Filter button under it.
    divider->setUserInteractionEnabled(false);
    filterButton_->addSubview(divider);
    view_->addSubview(filterButton_);
    return filterButton_;
}

// The button is hidden, not removed, so filterButton() still returns it. Without a Filter button
// this just spreads the three.
void GoodsSortBar::hideFilterButton() {
    if (filterButton_) filterButton_->setHidden(true);
    layoutSortButtons(std::ceil((view_->bounds().size.width - 3 * kButtonWidth) / 4));
}

bool GoodsSortBar::sortButtonTouched(const UIControl& sender) {
    // The selection moves before the sort is looked at, so it also moves when false is returned.
    // Filter is in the list so that touching a sort unmarks it; it is null on bars that have none.
    for (const auto& button : {salesButton_, newestButton_, priceButton_, filterButton_}) {
        if (button) button->setSelected(button.get() == &sender);
    }
    switch (sender.tag()) {
    case kNewestButtonTag:
        if (sortStatus_ == kSortTimeDesc) return false;
        // Leaving price forgets its direction, so the next touch on price starts at lowest first
        // again.
        priceSortStatus_ = 0;
        sortStatus_ = kSortTimeDesc;
        break;
    case kSalesButtonTag:
        if (sortStatus_ == kSortTotalSalesDesc) return false;
        priceSortStatus_ = 0;
        sortStatus_ = kSortTotalSalesDesc;
        break;
    case kPriceButtonTag:
        // Lowest first at the first touch, then the other way round at each.
        priceSortStatus_ = priceSortStatus_ == 1 ? 2 : 1;
        // Successive touches take priceSortStatus_ from 0 to 1, 2, 1 and so on, and the key from
        // "sort_price_asc" to "sort_price_desc" and back. Each touch changes the order, so there
        // is no early return as for the other two.
        sortStatus_ = priceSortStatus_ == 1 ? kSortPriceAsc : kSortPriceDesc;
        break;
    // Filter has the tag 0 and ends here: it is marked, but the sort stays and nothing needs
    // loading.
    default: return false;
    }
    changePriceSortButtonStatus();
    return true;
}

void GoodsSortBar::changePriceSortButtonStatus() {
    static const char* const kTriangles[] = {"icon_triangle_default", "icon_triangle_selected_up", "icon_triangle_selected_down"};
    const NSInteger status = priceSortStatus_ >= 0 && priceSortStatus_ <= 2 ? priceSortStatus_ : 0;
    // Set for the normal state alone; a selected button without an image of its own falls back to
    // it, so the triangle stays beside the red title.
    priceButton_->setImage(UIImage::imageNamed(kTriangles[status]), UIControlStateNormal);
}

std::string GoodsSortBar::sortKey(NSInteger sortStatus) {
    // The order is fixed by the kSort constants, which are positions in this table: 4 gives
    // "sort_totalsales_desc". A status of -1 or 6 gives that key too.
    static const char* const kKeys[] = {"sort_time_desc", "sort_time_asc",        "sort_price_desc",
                                        "sort_price_asc", "sort_totalsales_desc", "sort_totalsales_asc"};
    return sortStatus >= 0 && sortStatus <= 5 ? kKeys[sortStatus] : kKeys[kSortTotalSalesDesc];
}
