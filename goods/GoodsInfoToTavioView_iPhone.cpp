/*
 * Extends the base name row with a favourite button and an add-to-cart button. The views are built
 * once in initWithFrame; setGoodsInfo then fills in the name, lets the base lay out the rest and
 * moves the cart button to the price line. A touch on either button becomes a selector string,
 * which delegateWithSelector turns into a call on the first adopter up the responder chain. The
 * view does not change its own favourite or enabled state on a touch: the refresh methods do that
 * when called.
 */
#include "goods/GoodsInfoToTavioView_iPhone.h"

#include "KZLibraries/KZLabel.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIButton+Addition.h"
#include "common/UIImage+Addition.h"
#include "goods/GoodsInfoToTavioView_iPhoneDelegate.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"

namespace {

// Added to the base's height in cellHeightWithGoodsInfo; the frames below do not follow it, so a
// change here moves no button.
constexpr double kButtonsRow = 46;

}  // namespace

// The base must run first, because it creates the name label whose frame the separator and the
// favourite button are placed from.
void GoodsInfoToTavioView_iPhone::initWithFrame(CGRect frame) {
    GoodsInfoModuleView_iPhone::initWithFrame(frame);
    const double width = screenWidth();
    const auto self = sharedAs<GoodsInfoToTavioView_iPhone>();
    const std::weak_ptr<GoodsInfoToTavioView_iPhone> weakSelf = self;

    CGRect name = goodsNameLabel()->frame();
    // Leaves 65 points of the screen's width for what stands right of the name: on a 320-point
    // screen the name is 255 wide, the separator begins at its right edge and the favourite button
    // 10.5 points further on.
    name.size.width = width - 65;
    goodsNameLabel()->setFrame(name);

    separatorLine_ = make<UIView>(&UIView::initWithFrame, CGRectMake(CGRectGetMaxX(name), name.origin.y + 6, 0.5, 30));
    separatorLine_->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    addSubview(separatorLine_);

    collectionButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    collectionButton_->setFrame(CGRectMake(CGRectGetMaxX(separatorLine_->frame()) + 10, name.origin.y, 30, 44));
    collectionButton_->setImage(UIImage::imageNamed("icon_collection"), UIControlStateNormal);
    collectionButton_->setImage(UIImage::imageNamed("icon_collection_selected"), UIControlStateSelected);
    // The negative top inset moves the image up to make room for the caption, while the button
    // keeps its 44-point touch height.
    collectionButton_->setImageEdgeInsets(UIEdgeInsetsMake(-20, 0, 0, 0));
    collectionButton_->setExclusiveTouch(true);
    collectionButton_->addTarget(
        weakSelf,
        [weakSelf](UIControl& sender) {
            // The button belongs to this view, so its action holds the view weakly; a strong
            // capture would keep both alive for good.
            if (auto view = weakSelf.lock()) view->collectionButtonAction(sender);
        },
        UIControlEventTouchUpInside);
    addSubview(collectionButton_);

    // Shares the button's left edge and width so that the caption stays centred under the image;
    // its y of 35 is fixed in this view and does not follow the name's.
    collectionLabel_ =
        make<UILabel>(&UILabel::initWithFrame, CGRectMake(collectionButton_->frame().origin.x, 35, 30, 20));
    collectionLabel_->setBackgroundColor(UIColor::clearColor());
    collectionLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    collectionLabel_->setFont(StyleGuide_iPhone::smallFontStyle());
    collectionLabel_->setTextAlignment(NSTextAlignment::Center);
    collectionLabel_->setClipsToBounds(false);
    // 30 points under the heart: a longer word ("Favorites") is drawn smaller, whole, rather than cut.
    collectionLabel_->setAdjustsFontSizeToFitWidth(true);
    // The text shrinks to 70 percent of its font size at the least; a word too long even then is
    // cut.
    collectionLabel_->setMinimumScaleFactor(0.7);
    collectionLabel_->setText(NSLocalizedString("Favorites"));
    addSubview(collectionLabel_);

    addToCartButton_ = Addition::buttonWithTitle(NSLocalizedString("AddToShoppingCart"), StyleGuide_iPhone::summaryFontStyle(),
                                                 weakSelf, [weakSelf](UIControl& sender) {
                                                     if (auto view = weakSelf.lock())
                                                         view->addToCartButtonHandler(sender);
                                                 });
    // Only x and the size are final here: on a 320-point screen the button runs from 225 to 305,
    // 15 points short of the edge. Its y is provisional until setGoodsInfo places it.
    addToCartButton_->setFrame(CGRectMake(width - 95, addToCartButton_->frame().origin.y, 80, 30));
    addToCartButton_->titleLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
    // The same outline serves the normal and the pressed state; only the disabled state changes
    // the background and the title colour.
    const auto outlined = Addition::resizeableImageNamed("bt_colorcode_selected");
    addToCartButton_->setBackgroundImage(outlined, UIControlStateNormal);
    addToCartButton_->setBackgroundImage(outlined, UIControlStateHighlighted);
    addToCartButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_default"), UIControlStateDisabled);
    addToCartButton_->setTitleColor(StyleGuide_iPhone::redTextColor(), UIControlStateNormal);
    addToCartButton_->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateDisabled);
    addSubview(addToCartButton_);
}

// The order matters: the base stores the row that is read back here, the name must be set before
// setupGoodsInfoContent lays out the rest under it, and the price label has its final position
// only after that.
void GoodsInfoToTavioView_iPhone::setGoodsInfo(const Value& goodsInfo) {
    GoodsInfoModuleView_iPhone::setGoodsInfo(goodsInfo);
    const Value& row = this->goodsInfo();
    const std::string name = row["goods_name"].stringValue();
    const NSInteger limit = row["limit_buy_min_number"].integerValue();
    // A limit of 0 or 1 adds nothing to the name; from 2 on, the limit's text and three spaces go
    // before it.
    goodsNameLabel()->setText(limit < 2 ? name : NSString::stringWithFormat("%@   %@", limitText(limit), name));
    setupGoodsInfoContent();

    // Follows the price line, which moves with the content above it: a price label at y 80 puts
    // the 30-point button at 74 to 104.
    CGRect button = addToCartButton_->frame();
    button.origin.y = goodsPriceLabel()->frame().origin.y - 6;
    addToCartButton_->setFrame(button);
}

// Swaps the image of the normal state and leaves the button's selected flag alone. The caption
// names what the next touch does, so a favourite reads "Cancel".
void GoodsInfoToTavioView_iPhone::refreshCollectionStatus(bool isFavourite) {
    if (isFavourite) {
        collectionButton_->setImage(UIImage::imageNamed("icon_collection_selected"), UIControlStateNormal);
        collectionLabel_->setText(NSLocalizedString("Cancel"));
    } else {
        collectionLabel_->setText(NSLocalizedString("Favorites"));
        collectionButton_->setImage(UIImage::imageNamed("icon_collection"), UIControlStateNormal);
    }
}

void GoodsInfoToTavioView_iPhone::refreshAddToCarButtonEnabled(bool enabled) { addToCartButton_->setEnabled(enabled); }

void GoodsInfoToTavioView_iPhone::collectionButtonAction(UIControl&) {
    delegateWithSelector("collectionGoodsWithView:", sharedAs<UIResponder>());
}

void GoodsInfoToTavioView_iPhone::addToCartButtonHandler(UIControl&) {
    delegateWithSelector("addToShopCart:", sharedAs<UIResponder>());
}

// Selectors outside the protocol's list are dropped, and so is a known one when no responder
// adopts the protocol. The sender is ignored, since the delegate always receives this view.
void GoodsInfoToTavioView_iPhone::delegateWithSelector(std::string_view selector, const Sender&) {
    using Protocol = GoodsInfoToTavioView_iPhoneDelegate;
    if (!isSelectorOf<Protocol>(selector)) return;
    const auto delegate = firstAdopterOf<Protocol>();
    if (!delegate) return;
    if (selector == "timeLimitShopping:") {
        delegate->timeLimitShopping(*this);
    } else if (selector == "collectionGoodsWithView:") {
        delegate->collectionGoodsWithView(*this);
    } else {
        // The check at the top leaves only "addToShopCart:" for this branch; a selector newly
        // added to the protocol's list would also end up here unless it gets a branch of its own.
        delegate->addToShopCart(*this);
    }
}

// Static, so it hides the base's version instead of overriding it: the caller must name this class
// to have the buttons' row counted.
double GoodsInfoToTavioView_iPhone::cellHeightWithGoodsInfo(const Value& goodsInfo, const std::string& type) {
    return GoodsInfoModuleView_iPhone::cellHeightWithGoodsInfo(goodsInfo, type) + kButtonsRow;
}
