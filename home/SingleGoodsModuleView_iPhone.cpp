/*
 * Shows one good per row as a card across the screen. The row index picks the good, so it must be
 * set before the record arrives. Each record clears all subviews and builds a new card, while
 * layout only sizes the existing one. An optional separator at the row's bottom edge is kept apart
 * from the card and survives rebuilding.
 */
#include "home/SingleGoodsModuleView_iPhone.h"

#include <cmath>

#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "home/GoodsInfoView_iPhone.h"
#include "home/ModuleViewClass.h"
#include "platform/foundation/Make.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScreen.h"

namespace {

// Only the registering call matters; the flag is there to run it.
[[maybe_unused]] const bool registered =
    ModuleViewClass::registerClass<SingleGoodsModuleView_iPhone>("SingleGoodsModuleView_iPhone");

// Below each card, before the next row.
constexpr CGFloat kBottomGap = 8;

CGFloat screenWidth() { return UIScreen::mainScreen()->bounds().size.width; }

// A missing or mistyped list becomes null, which moduleRowCountForData counts as no rows.
Value goodsList(const Value& moduleInfo) {
    const Value goods = moduleInfo["data"]["goods"];
    return goods.isArray() ? goods : Value();
}

}  // namespace

void SingleGoodsModuleView_iPhone::initWithFrame(CGRect frame) {
    GoodsModuleView_iPhone::initWithFrame(frame);
    setBackgroundColor(UIColor::whiteColor());
}

void SingleGoodsModuleView_iPhone::layoutSubviews() {
    GoodsModuleView_iPhone::layoutSubviews();
    // The list is also empty when the row index lies past the last good, as setModuleInfo then
    // builds no card.
    if (goodsCount() == 0 || itemList().empty()) return;
    const CGFloat height = static_cast<CGFloat>(moduleHeightForData(moduleInfo(), rowIndex()));
    for (const auto& card : itemList()) card->setFrame(CGRectMake(0, 0, screenWidth(), height - kBottomGap));
}

void SingleGoodsModuleView_iPhone::setModuleInfo(const Value& moduleInfo) {
    GoodsModuleView_iPhone::setModuleInfo(moduleInfo);
    takeGoodsList(goodsList(this->moduleInfo()));
    setItemList({});
    // Copied first, as each removal alters the view's own list of subviews.
    const auto subviews = this->subviews();
    for (const auto& subview : subviews) subview->removeFromSuperview();
    // The row's separator is the cell's to ask for; a rebuilt row keeps it.
    if (horizontalSeparatorView_) addSubview(horizontalSeparatorView_);
    // A row beyond the list stays blank apart from its separator. The old card is already gone, so
    // a reused row does not show a stale good.
    if (rowIndex() >= goodsCount()) return;

    const CGFloat height = static_cast<CGFloat>(moduleHeightForData(this->moduleInfo(), rowIndex()));
    auto card = make<GoodsInfoView_iPhone>(&GoodsInfoView_iPhone::initWithFrame,
                                           CGRectMake(0, 0, screenWidth(), height - kBottomGap));
    // With one good to a row, the row index is also the good's index in the list.
    card->setTag(static_cast<NSInteger>(rowIndex()));
    // The card's button belongs to this view, so its handler holds the view weakly to avoid a
    // cycle of owners.
    const std::weak_ptr<SingleGoodsModuleView_iPhone> weakSelf = sharedAs<SingleGoodsModuleView_iPhone>();
    card->goodsButton()->addTarget(
        weakSelf,
        [weakSelf](UIControl& sender) {
            if (auto self = weakSelf.lock()) self->goodsButtonAction(sender);
        },
        UIControlEventTouchUpInside);
    card->setGoodsInfo(goodsInfoFromWithIndex(rowIndex()));
    addSubview(card);
    setItemList({card});
}

void SingleGoodsModuleView_iPhone::setIsShowHorizontalSeparator(bool show) {
    // A repeated request changes nothing, so a second separator is never stacked on the first.
    if (show == isShowHorizontalSeparator_) return;
    isShowHorizontalSeparator_ = show;
    if (!show) {
        if (horizontalSeparatorView_) horizontalSeparatorView_->removeFromSuperview();
        // Dropping the pointer matters as well as removing the view: setModuleInfo would add a
        // separator that is still held back to the row.
        horizontalSeparatorView_.reset();
        return;
    }
    const CGSize size = CGSizeMake(screenWidth(), 0.5);
    horizontalSeparatorView_ = make<UIImageView>(
        &UIImageView::initWithImage, KZLibraries::imageWithSolidColor(UIColor::colorWithWhite(0.95, 1), size, 1));
    // Keeps the line at the bottom edge and at full width when the row is resized after this call.
    horizontalSeparatorView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    horizontalSeparatorView_->setFrame(CGRectMake(0, bounds().size.height - 0.5, size.width, size.height));
    addSubview(horizontalSeparatorView_);
}

NSUInteger SingleGoodsModuleView_iPhone::moduleRowCountForData(const Value& moduleInfo) {
    const Value goods = goodsList(moduleInfo);
    return goods ? goods.count() : 0;
}

double SingleGoodsModuleView_iPhone::moduleHeightForData(const Value&, NSUInteger) {
    // At a width of 375, 359 * 0.4 = 143.6 rounds up to 144, making a row of 160. The card takes
    // 152 of it, and the separator at 159.5 falls in the 8 points below. The float step removes
    // double noise before rounding up.
    return std::ceil(static_cast<float>((screenWidth() - 16) * 0.4)) + 16;
}
