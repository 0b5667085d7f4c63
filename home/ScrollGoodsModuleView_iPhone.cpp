/*
 * Builds a strip of goods cards in a scroll view and keeps goods only in the cards that touch the
 * visible part. Setting a record replaces the list and rebuilds the cards, while layout only gives
 * existing cards their frames again. Scrolling walks the cards and fills or empties them, using
 * each card's tag as its index into the goods list. The static height method also fixes the card
 * width, so building, layout and the row's height share one formula.
 */
#include "home/ScrollGoodsModuleView_iPhone.h"

#include <cmath>

#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "home/GoodsMiniInfoView_iPhone.h"
#include "home/ModuleViewClass.h"
#include "platform/foundation/Make.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"

namespace {

// Evaluated for its side effect: it hands the class to ModuleViewClass under this name. Nothing
// reads the flag.
[[maybe_unused]] const bool registered =
    ModuleViewClass::registerClass<ScrollGoodsModuleView_iPhone>("ScrollGoodsModuleView_iPhone");

constexpr CGFloat kGap = 8;
// The card's name and prices under its square picture.
constexpr CGFloat kTextBlockHeight = 50;

CGFloat screenWidth() { return UIScreen::mainScreen()->bounds().size.width; }

// Anything but an array becomes a null Value, so callers need to test only for null before
// counting.
Value goodsList(const Value& moduleInfo) {
    const Value goods = moduleInfo["data"]["goods"];
    return goods.isArray() ? goods : Value();
}

}  // namespace

// The scroll view is shared and may outlive this view, so its delegate is cleared here. It is null
// if initWithFrame never ran.
ScrollGoodsModuleView_iPhone::~ScrollGoodsModuleView_iPhone() {
    if (scrollView_) scrollView_->setDelegate(std::weak_ptr<UIScrollViewDelegate>());
}

void ScrollGoodsModuleView_iPhone::initWithFrame(CGRect frame) {
    GoodsModuleView_iPhone::initWithFrame(frame);
    setBackgroundColor(UIColor::whiteColor());
    scrollView_ = make<UIScrollView>(&UIScrollView::initWithFrame, bounds());
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setScrollsToTop(false);
    // The delegate is weak, so the scroll view does not keep its owner alive. sharedAs needs this
    // object to be held by a shared_ptr already.
    scrollView_->setDelegate(std::weak_ptr<UIScrollViewDelegate>(sharedAs<ScrollGoodsModuleView_iPhone>()));
    addSubview(scrollView_);
}

void ScrollGoodsModuleView_iPhone::layoutSubviews() {
    GoodsModuleView_iPhone::layoutSubviews();
    if (goodsCount() == 0) return;
    const CGFloat height = static_cast<CGFloat>(moduleHeightForData(moduleInfo(), rowIndex()));
    const CGFloat card = height - kTextBlockHeight;
    const auto& cards = itemList();
    for (size_t i = 0; i < cards.size(); ++i)
        cards[i]->setFrame(CGRectMake(kGap + (card + kGap) * static_cast<CGFloat>(i), 0, card, height));
    // The zero content height leaves nothing to scroll vertically. On a screen 375 wide a card is
    // 108, so four goods need (108 + 8) * 4 + 8 = 472.
    scrollView_->setContentSize(CGSizeMake((card + kGap) * static_cast<CGFloat>(goodsCount()) + kGap, 0));
}

void ScrollGoodsModuleView_iPhone::scrollViewDidScroll(UIScrollView& scrollView) {
    // A scroll view's bounds start at its content offset, so this is the visible window in the
    // same coordinates as the card frames.
    const CGRect visible = scrollView.bounds();
    for (const auto& subview : scrollView.subviews()) {
        // Hairlines are subviews too; the cast skips them.
        auto card = std::dynamic_pointer_cast<GoodsMiniInfoView_iPhone>(subview);
        if (!card) continue;
        // A card that leaves the window is given a null Value. The lower limit of 0 keeps a
        // negative tag from turning into a huge unsigned index.
        card->setGoodsData(CGRectIntersectsRect(card->frame(), visible)
                               ? goodsInfoFromWithIndex(static_cast<NSUInteger>(std::max<NSInteger>(card->tag(), 0)))
                               : Value());
    }
}

void ScrollGoodsModuleView_iPhone::setModuleInfo(const Value& moduleInfo) {
    GoodsModuleView_iPhone::setModuleInfo(moduleInfo);
    takeGoodsList(goodsList(this->moduleInfo()));
    setItemList({});
    // A copy, because removing subviews while walking the live list would change it underfoot.
    const auto subviews = scrollView_->subviews();
    for (const auto& subview : subviews) subview->removeFromSuperview();

    const NSUInteger count = goodsCount();
    const CGFloat height = static_cast<CGFloat>(moduleHeightForData(this->moduleInfo(), rowIndex()));
    const CGFloat card = height - kTextBlockHeight;
    const CGRect visible = scrollView_->bounds();
    // This view owns the scroll view, which owns the cards and their buttons. A strong capture in
    // the button's handler would close that ring and leak it.
    const std::weak_ptr<ScrollGoodsModuleView_iPhone> weakSelf = sharedAs<ScrollGoodsModuleView_iPhone>();
    std::vector<std::shared_ptr<UIView>> cards;
    for (NSUInteger i = 0; i < count; ++i) {
        const CGRect frame = CGRectMake(kGap + (card + kGap) * static_cast<CGFloat>(i), 0, card, height);
        auto view = make<GoodsMiniInfoView_iPhone>(&GoodsMiniInfoView_iPhone::initWithFrame, frame);
        view->setTag(static_cast<NSInteger>(i));
        view->goodsButton()->addTarget(
            weakSelf,
            [weakSelf](UIControl& sender) {
                if (auto self = weakSelf.lock()) self->goodsButtonAction(sender);
            },
            UIControlEventTouchUpInside);
        // The flag is copied into each card here. Changing it later does not reach cards already
        // built, so it must be set before the record.
        view->setIsTimesOver(isTimesOver_);
        // Only cards in view hold goods, and so load pictures.
        view->setGoodsData(CGRectIntersectsRect(frame, visible) ? goodsInfoFromWithIndex(i) : Value());
        scrollView_->addSubview(view);
        cards.push_back(view);
        // Lines stand only between cards, so the first card has none before it.
        if (i > 0) {
            const CGSize size = CGSizeMake(0.5, bounds().size.height);
            auto line = make<UIImageView>(&UIImageView::initWithImage,
                                          KZLibraries::imageWithSolidColor(UIColor::colorWithWhite(0.95, 1), size, 1));
            // Centres the line in the gap. With cards 108 wide, the first ends at 116, the second
            // starts at 124 and the line is at 116 + 4 = 120.
            line->setFrame(CGRectMake((card + kGap) * static_cast<CGFloat>(i) + 4, 0, size.width, size.height));
            line->setContentMode(UIViewContentMode::Left);
            scrollView_->addSubview(line);
        }
    }
    setItemList(std::move(cards));
    scrollView_->setContentSize(CGSizeMake((card + kGap) * static_cast<CGFloat>(count) + kGap, 0));
}

// All goods share one row, however many there are; an empty or missing list takes no row.
NSUInteger ScrollGoodsModuleView_iPhone::moduleRowCountForData(const Value& moduleInfo) {
    const Value goods = goodsList(moduleInfo);
    return goods && goods.count() > 0 ? 1 : 0;
}

double ScrollGoodsModuleView_iPhone::moduleHeightForData(const Value&, NSUInteger) {
    // For a width of 375, 343 / 3.2 = 107.19 rounds up to 108, and the text block makes 158.
    // Narrowing to float first drops tiny double errors that ceil could turn into an extra point.
    return std::ceil(static_cast<float>((screenWidth() - 32) / 3.2)) + kTextBlockHeight;
}
