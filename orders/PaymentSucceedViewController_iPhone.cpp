/*
 * Builds the page shown after a payment: a table whose header carries the picture and two buttons,
 * and whose rows show suggested goods two by two. refreshData() fills dataSource_ and reloads the
 * table; the row count, the header's height and the tiles all follow from that list. The remaining
 * methods lead away from the page, to the orders, to shopping, to a product or to the sheet for
 * the cart. They work on the navigation stack and make other screens by class name.
 */
#include "orders/PaymentSucceedViewController_iPhone.h"

#include <cmath>

#include "account/SessionRecord.h"
#include "app/AppDelegate.h"
#include "app/LinkedGoodsScreen.h"
#include "app/PageManager.h"
#include "common/OrderListScreen.h"
#include "common/ScreenMaker.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIImage+Addition.h"
#include "goods/GoodsApi.h"
#include "goods/GoodsBlockInfoView_iPhone.h"
#include "goods/GoodsInfoTableViewCell_iPhone.h"
#include "orders/GoodsSKUView_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITableView.h"

namespace {

// Registration happens in the initialiser, during static initialisation; the flag itself is not
// read.
[[maybe_unused]] const bool registered =
    Class::registerClass<PaymentSucceedViewController_iPhone>("PaymentSucceedViewController_iPhone");

constexpr CGFloat kGap = 8;
constexpr CGFloat kTitleHeight = 20;
constexpr CGFloat kButtonWidth = 120;
constexpr CGFloat kButtonHeight = 30;
constexpr CGFloat kHairline = 0.5;
constexpr CGFloat kSuggestionLineTop = 308;
constexpr CGFloat kFooterHeight = 4;
// Added to the tile width to give the height of a row, see heightForRowAtIndexPath().
constexpr CGFloat kTileRowExtra = 85 + 8;
constexpr NSInteger kOrdersWaitingForDelivery = 2;
constexpr NSInteger kMallMode = 1;

Value homeLink() { return Value::dictionary({{"type", Value("home")}}); }

// Gives both header buttons the same look. The button comes back without a target or a parent
// view, which the caller has to add.
std::shared_ptr<UIButton> greyButton(const std::string& title, CGRect frame) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(frame);
    button->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    button->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
    button->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_default"), UIControlStateNormal);
    button->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_pressed"), UIControlStateHighlighted);
    return button;
}

}  // namespace

void PaymentSucceedViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    setTitle(NSLocalizedString("PaymentSucceed"));
    // No way back: the base put no back button, and none comes in its place.
    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle, view()->bounds(), UITableViewStyle::Grouped);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    const std::weak_ptr<PaymentSucceedViewController_iPhone> weakSelf = sharedAs<PaymentSucceedViewController_iPhone>();
    // The controller owns the table, so the table gets weak references back. sharedAs() needs the
    // controller itself to be held by a shared pointer.
    tableView_->setDataSource(weakSelf);
    tableView_->setDelegate(weakSelf);
    view()->addSubview(tableView_);
}

void PaymentSucceedViewController_iPhone::viewWillAppear(bool animated) {
    BaseViewController_iPhone::viewWillAppear(animated);
    const auto navigation = navigationController();
    // The screen before may have left the bar hidden, and this page shows its title there.
    if (navigation && navigation->isNavigationBarHidden()) navigation->setNavigationBarHidden(false, true);
}

bool PaymentSucceedViewController_iPhone::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    // Refuses pans, so a swipe handled through this delegate cannot leave the page. The cast also
    // matches classes derived from the pan recognizer; other gestures are left to the base class.
    if (dynamic_cast<UIPanGestureRecognizer*>(&recognizer)) return false;
    return BaseViewController_iPhone::gestureRecognizerShouldBegin(recognizer);
}

bool PaymentSucceedViewController_iPhone::backButtonAction(UIControl* sender) {
    // The sender doubles as the animation switch: a tap on a control pops with animation, a call
    // with null pops without.
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(sender != nullptr);
    return true;
}

// Suggestions

void PaymentSucceedViewController_iPhone::refreshData() {
    const std::weak_ptr<PaymentSucceedViewController_iPhone> weakSelf = sharedAs<PaymentSucceedViewController_iPhone>();
    auto api = std::make_shared<GoodsApi>();
    api->guessGoods(
        SessionRecord::userId(), SessionRecord::accessToken(),
        [weakSelf](const Value& reply) {
            const auto self = weakSelf.lock();
            // A refused reply leaves the present suggestions in place, as does a failed request,
            // whose handler is empty.
            if (!self || reply["code"].integerValue() != 200) return;
            // Starting from a new array keeps a second refresh from adding to the first. If the
            // reply carries no array of goods, the list ends up empty and the header shrinks with
            // it.
            self->dataSource_ = Value::mutableArray();
            const Value goods = reply["goodses"];
            if (goods.isArray()) {
                for (NSUInteger i = 0; i < goods.count(); ++i) self->dataSource_.addObject(goods[i]);
            }
            // Comes after the list is filled, because the table asks for rows and heights from it.
            // The table is made in viewDidLoad(), which must have run before a reply arrives.
            self->tableView_->reloadData();
        },
        [](const NSError&) {});
}

// The page

NSInteger PaymentSucceedViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    // Before the first good reply the source may not be an array yet, which counts as no goods.
    const NSInteger count = dataSource_.isArray() ? static_cast<NSInteger>(dataSource_.count()) : 0;
    // Rounds up, so that an odd last product gets a row: 5 goods make 3 rows, and none make 0.
    return (count + 1) / 2;
}

std::shared_ptr<UITableViewCell> PaymentSucceedViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                           const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<GoodsInfoTableViewCell_iPhone>(
        tableView.dequeueReusableCellWithIdentifier(kGoodsCellIdentifier));
    const std::weak_ptr<PaymentSucceedViewController_iPhone> weakSelf = sharedAs<PaymentSucceedViewController_iPhone>();
    // The delegate and the button targets are set only on a new cell. Adding the targets again on
    // reuse would make one tap run the action several times.
    if (!cell) {
        cell = make<GoodsInfoTableViewCell_iPhone>(&GoodsInfoTableViewCell_iPhone::initWithStyle,
                                                   UITableViewCellStyle::Default, std::string(kGoodsCellIdentifier));
        cell->setDelegate(weakSelf);
        for (const auto& tile : {cell->leftGoodsView(), cell->rightGoodsView()}) {
            tile->operationButton()->addTarget(
                weakSelf,
                [weakSelf](UIControl& sender) {
                    if (const auto self = weakSelf.lock()) self->addToCartButtonAction(sender);
                },
                UIControlEventTouchUpInside);
        }
    }
    // Row 2 shows the goods at 4 and 5. With 5 goods in the list, index 5 is past the end and the
    // right tile is hidden.
    const NSInteger left = indexPath.row() * 2;
    const NSInteger count = dataSource_.isArray() ? static_cast<NSInteger>(dataSource_.count()) : 0;
    const std::pair<std::shared_ptr<GoodsBlockInfoView_iPhone>, NSInteger> tiles[] = {
        {cell->leftGoodsView(), left}, {cell->rightGoodsView(), left + 1}};
    for (const auto& [tile, index] : tiles) {
        // The tag tells addToCartButtonAction() which product was tapped. It is renewed on every
        // pass because a reused cell still carries the index of its former row.
        tile->operationButton()->setTag(index);
        if (index < count) {
            // Needed for reused cells, whose tile may have been hidden as the empty half of a last
            // row.
            tile->setHidden(false);
            tile->setGoodsData(dataSource_[static_cast<NSUInteger>(index)]);
        } else {
            tile->setHidden(true);
        }
    }
    return cell;
}

std::optional<CGFloat> PaymentSucceedViewController_iPhone::heightForRowAtIndexPath(UITableView& tableView,
                                                                                    const NSIndexPath& /*indexPath*/) {
    // A table 320 wide gives (320 - 24) / 2 = 148 for the tile, and 93 more make a row of 241.
    return (tableView.bounds().size.width - 24) / 2 + kTileRowExtra;
}

std::optional<CGFloat> PaymentSucceedViewController_iPhone::heightForHeaderInSection(UITableView& /*tableView*/,
                                                                                    NSInteger /*section*/) {
    // The taller header has room for the suggestion line and its caption, which
    // viewForHeaderInSection() adds only at this height.
    return numberOfRowsInSection(*tableView_, 0) > 0 ? kHeaderHeightWithGoods : kHeaderHeight;
}

std::shared_ptr<UIView> PaymentSucceedViewController_iPhone::viewForHeaderInSection(UITableView& tableView,
                                                                                   NSInteger section) {
    const CGFloat width = tableView.bounds().size.width;
    // Safe to dereference, as the method returns a value on both of its paths. Taking the height
    // from there keeps the view and the table's layout in step.
    const CGFloat height = *heightForHeaderInSection(tableView, section);
    auto header = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, height));
    header->setBackgroundColor(UIColor::whiteColor());
    header->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);

    auto picture = make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("payment_succeed_pimbo"));
    CGRect frame = picture->frame();
    // Rounding down keeps the picture on a whole point: one 101 wide in 320 starts at 109, not
    // 109.5.
    frame.origin = CGPointMake(std::floor((width - frame.size.width) / 2), kGap);
    picture->setFrame(frame);
    picture->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
    header->addSubview(picture);

    // The header is laid out from top to bottom, each part from the bottom of the one above, so a
    // picture of another height moves the title and the buttons with it.
    auto title = make<UILabel>(&UILabel::initWithFrame,
                               CGRectMake(kGap, CGRectGetMaxY(frame) + kGap, width - 2 * kGap, kTitleHeight));
    title->setBackgroundColor(UIColor::clearColor());
    title->setFont(StyleGuide_iPhone::titleFontStyle());
    title->setTextColor(StyleGuide_iPhone::redTextColor());
    title->setTextAlignment(NSTextAlignment::Center);
    title->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    title->setText(NSLocalizedString("PaymentSucceed"));
    header->addSubview(title);

    // Shares the free width among left, middle and right. At 320 this is 80 / 3, rounded up to 27,
    // so the buttons start at 27 and 174 and the last space is 26.
    const CGFloat gap = std::ceil((width - 2 * kButtonWidth) / 3);
    const CGFloat buttonTop = CGRectGetMaxY(title->frame()) + kGap;
    const std::weak_ptr<PaymentSucceedViewController_iPhone> weakSelf = sharedAs<PaymentSucceedViewController_iPhone>();
    auto order = greyButton(NSLocalizedString("ViewOrder"), CGRectMake(gap, buttonTop, kButtonWidth, kButtonHeight));
    // The button sits in a view tree this controller owns, so its action locks a weak reference.
    // The lock also keeps the controller alive while the action pops it off the stack.
    order->addTarget(
        weakSelf,
        [weakSelf](UIControl& sender) {
            if (const auto self = weakSelf.lock()) self->orderButtonAction(sender);
        },
        UIControlEventTouchUpInside);
    header->addSubview(order);
    auto shopping = greyButton(NSLocalizedString("ContinueShopping"),
                               CGRectMake(gap + kButtonWidth + gap, buttonTop, kButtonWidth, kButtonHeight));
    shopping->addTarget(
        weakSelf,
        [weakSelf](UIControl& sender) {
            if (const auto self = weakSelf.lock()) self->shoppingButtonAction(sender);
        },
        UIControlEventTouchUpInside);
    header->addSubview(shopping);

    // Lies in the last half point of the header, and the flexible top margin keeps it at the
    // bottom if the height changes.
    auto bottomLine = make<UIView>(&UIView::initWithFrame, CGRectMake(0, height - kHairline, width, kHairline));
    bottomLine->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    bottomLine->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    header->addSubview(bottomLine);

    // An exact comparison works here because the height is one of two constants, passed on without
    // arithmetic.
    if (height == kHeaderHeightWithGoods) {
        auto line = make<UIView>(&UIView::initWithFrame, CGRectMake(kGap, kSuggestionLineTop, width - 2 * kGap, kHairline));
        line->setBackgroundColor(StyleGuide_iPhone::darkTextColor());
        line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        header->addSubview(line);
        auto caption = make<UILabel>(&UILabel::initWithFrame, CGRectZero);
        caption->setFont(StyleGuide_iPhone::normalFontStyle());
        caption->setTextColor(StyleGuide_iPhone::darkTextColor());
        caption->setTextAlignment(NSTextAlignment::Center);
        caption->setText(NSLocalizedString("MaybeYouLike"));
        // Must follow the font and the text, since the size is measured from them.
        caption->sizeToFit();
        // The caption sits on the line and hides it under its text.
        caption->setBackgroundColor(UIColor::whiteColor());
        CGRect captionFrame = caption->frame();
        // The measured width ends flush with the text. As the text is centred, the 10 points leave
        // 5 on either side where the line stays covered.
        captionFrame.size.width += 10;
        caption->setFrame(captionFrame);
        // Done after the widening, which moves the centre. The caption is added after the line and
        // so lies over it.
        caption->setCenter(line->center());
        caption->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
        header->addSubview(caption);
    }
    return header;
}

std::optional<CGFloat> PaymentSucceedViewController_iPhone::heightForFooterInSection(UITableView& /*tableView*/,
                                                                                    NSInteger /*section*/) {
    return kFooterHeight;
}

std::shared_ptr<UIView> PaymentSucceedViewController_iPhone::viewForFooterInSection(UITableView& tableView,
                                                                                   NSInteger /*section*/) {
    // The same constant gives the table its footer height, so the view fills its place exactly.
    auto footer = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, tableView.bounds().size.width, kFooterHeight));
    footer->setBackgroundColor(UIColor::clearColor());
    return footer;
}

// Leaving the page

void PaymentSucceedViewController_iPhone::pushOrderList(const std::shared_ptr<UINavigationController>& navigation) {
    const auto list = makeScreenNamed("OrdersViewController_iPhone");
    // If the class name yields no screen or there is no navigation, nothing happens and the user
    // stays where they are.
    if (!navigation || !list) return;
    // The state is set before the push brings the list on screen. A screen of that name without
    // this interface is still pushed, in its own initial state.
    if (const auto orders = std::dynamic_pointer_cast<OrderListScreen>(list)) orders->setState(kOrdersWaitingForDelivery);
    list->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(list, true);
}

void PaymentSucceedViewController_iPhone::orderButtonAction(UIControl& /*sender*/) {
    // Taken once at the start and passed on, because a controller that has been popped can no
    // longer be asked for its navigation.
    const auto navigation = navigationController();
    if (!navigation) return;
    const auto stack = navigation->viewControllers();
    // Walks up from the root and stops at the first order list or product page. With a product
    // page below an order list, the product page wins and a new list is pushed on it.
    for (const auto& screen : stack) {
        if (screen->isKindOfClass("OrdersViewController_iPhone")) {
            if (const auto orders = std::dynamic_pointer_cast<OrderListScreen>(screen)) {
                // The list is already in the stack and may show another state, so it is switched
                // first and then reloaded.
                orders->setState(kOrdersWaitingForDelivery);
                orders->refreshData();
            }
            navigation->popToViewController(screen, true);
            return;
        }
        if (screen->isKindOfClass("GoodsDetailViewController_iPhone")) {
            // Popped without animation, so the user sees one transition, the push of the list.
            // Going back from the list then leads to the product and not to this page.
            navigation->popToViewController(screen, false);
            pushOrderList(navigation);
            return;
        }
    }
    pushOrderList(navigation);
}

void PaymentSucceedViewController_iPhone::shoppingButtonAction(UIControl& /*sender*/) {
    const auto app = AppDelegate::sharedAppDelegate();
    // Outside mode 1 a matching screen already in the stack is reused. In mode 1, without a
    // delegate, or when no such screen is found, control falls through to the home link below.
    if (app && app->goodsSourceType() != kMallMode) {
        if (const auto navigation = navigationController()) {
            // Popping changes the stack under the walk: walk a copy.
            const auto stack = navigation->viewControllers();
            for (const auto& screen : stack) {
                if (screen->isKindOfClass("TavioViewController_iPhone")) {
                    navigation->popToViewController(screen, true);
                    return;
                }
            }
        }
    }
    PageManager::sharedManager()->processSpecialLinkWithInfo(homeLink());
}

void PaymentSucceedViewController_iPhone::addToCartButtonAction(UIControl& sender) {
    const NSInteger index = sender.tag();
    // The tag was set when the cell was filled, and the list may have changed since, so the index
    // is checked again.
    if (!dataSource_.isArray() || index < 0 || index >= static_cast<NSInteger>(dataSource_.count())) return;
    const auto navigation = navigationController();
    const auto shell = tabBarController();
    if (!navigation || !shell) return;
    auto sheet = make<GoodsSKUView_iPhone>(&GoodsSKUView_iPhone::initWithFrame, navigation->view()->bounds());
    sheet->setGoodsId(dataSource_[static_cast<NSUInteger>(index)]["goods_id"].integerValue());
    sheet->setIsAddToShoppingCart(true);
    // The sheet goes into the tab bar controller's view, which encloses the navigation, so it lies
    // over the tab bar too. Its product and mode are set before it is shown.
    shell->view()->addSubview(sheet);
    sheet->show();
}

// Reached through the delegate set on each new cell, with the data of the product that was tapped.
void PaymentSucceedViewController_iPhone::didSelectGoodsWithData(GoodsInfoTableViewCell_iPhone& /*cell*/,
                                                                 const Value& goodsData) {
    const auto navigation = navigationController();
    const auto screen = makeScreenNamed("GoodsDetailViewController_iPhone");
    if (!navigation || !screen) return;
    // The product is handed over through an interface, so this page needs no knowledge of the
    // concrete screen class; it must be set before the push.
    if (const auto goods = std::dynamic_pointer_cast<LinkedGoodsScreen>(screen)) {
        goods->setGoodsId(goodsData["goods_id"].integerValue());
    }
    screen->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(screen, true);
}
