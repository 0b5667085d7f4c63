/*
 * Lists a member's orders of one state, one table section per order, and carries out what the
 * rows' buttons ask for. refreshData and the scroll callbacks set pageIndex_ and call loadData,
 * whose reply fills dataSource_, from which the table methods build the sections. Ticked orders
 * are kept in selectedOrdersList_, which also decides whether the bottom bar is in view. Payments,
 * single or batched, go through verifyAndPay before a cashier opens; cancelling, confirming and
 * deleting go through an alert and then reload the list. Replies hold the screen weakly, since it
 * may be gone when they arrive.
 */
#include "orders/OrdersViewController_iPhone.h"

#include <algorithm>
#include <vector>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "app/AppDelegate.h"
#include "app/AppDelegate_iPhone.h"
#include "app/OrderDetailScreen.h"
#include "app/UITabbarController_iPhone.h"
#include "common/AlertView_iPhone.h"
#include "common/BaseTableViewCell_iPhone.h"
#include "common/CashierScreen.h"
#include "common/ListStateView.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/PullDownRefreshView_iPhone.h"
#include "common/ScreenMaker.h"
#include "common/SplitCashierScreen.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "common/UIImage+Addition.h"
#include "common/WebViewController_iPhone.h"
#include "coupons/CouponNotificationNames.h"
#include "orders/ClientPaidOrders.h"
#include "orders/OrderApi.h"
#include "orders/OrderGoodsCollectionTableViewCell_iPhone.h"
#include "orders/OrderGoodsTableViewCell_iPhone.h"
#include "orders/OrderRecord.h"
#include "orders/OrderSummaryTableViewCell_iPhone.h"
#include "orders/OverLayerView.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

[[maybe_unused]] const bool registered =
    Class::registerClass<OrdersViewController_iPhone>("OrdersViewController_iPhone");

const char* const kHeaderCellIdentifier = "nameAndStateCellIdentifier";
const char* const kGoodsCellIdentifier = "orderGoodsCellIdentifier";
const char* const kCollectionCellIdentifier = "orderGoodsCollectionCellIdentifier";
const char* const kSummaryCellIdentifier = "orderSummaryCellIdentifier";
const char* const kOrdersDidChange = "userOrdersDidChangeNotificationName";

// The most rows an order gives to its goods. With more goods than this, the last of these rows
// becomes a collection row that stands for the fourth article onwards.
constexpr NSInteger kMostGoodsRows = 4;
constexpr CGFloat kBarLine = 0.5;
constexpr CGFloat kBatchedPayWidth = 80;
constexpr CGFloat kBatchedPayHeight = 30;
constexpr CGFloat kShopIconLeft = 15;
constexpr CGFloat kShopIconWidth = 20;
constexpr CGFloat kTickLeft = 10;
constexpr CGFloat kStateWidth = 70;
constexpr CGFloat kStateRight = 15;
constexpr CGFloat kNameRoom = 75;

// A state outside 1 to 4, such as 0, takes the title of the list of all orders.
std::string titleKeyOfState(NSInteger state) {
    switch (state) {
    case 1: return "WaitingForPayment";
    case 2: return "WaitingForDelivery";
    case 3: return "WaitingForReceiving";
    case 4: return "RefundingAndAfterSalesService";
    default: return "AllOrders";
    }
}

// Goods that are missing or not an array count as none, so callers can test for an empty vector
// and need no check of their own.
std::vector<Value> goodsOf(const Value& order) {
    const Value goods = order["goods"];
    return goods.isArray() ? goods.allValues() : std::vector<Value>();
}

std::shared_ptr<UIButton> redButton(const std::string& title) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(StyleGuide_iPhone::lightTextColor(), UIControlStateNormal);
    button->setTitleColor(StyleGuide_iPhone::highlightedLightTextColor(), UIControlStateHighlighted);
    button->setBackgroundImage(Addition::resizeableImageNamed("bt_red_default"), UIControlStateNormal);
    button->setBackgroundImage(Addition::resizeableImageNamed("bt_red_pressed"), UIControlStateHighlighted);
    return button;
}

}  // namespace

// The observer is removed only if viewDidLoad got as far as adding it. Its closure holds a bare
// this, so it must not outlive the screen. The table may be held elsewhere for a while longer, so
// its two links to the screen are cut as well.
OrdersViewController_iPhone::~OrdersViewController_iPhone() {
    if (observing_) NSNotificationCenter::defaultCenter().removeObserver(static_cast<UIResponder*>(this));
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
}

void OrdersViewController_iPhone::setState(NSInteger state) {
    state_ = state;
    setTitle(NSLocalizedString(titleKeyOfState(state)));
}

// May be called before the view is loaded: the buttons are still null then, the value is kept, and
// viewDidLoad calls this again with it once they exist.
void OrdersViewController_iPhone::setSourceOrder(NSInteger sourceOrder) {
    sourceOrder_ = sourceOrder;
    if (theOnlineOrderButton_) theOnlineOrderButton_->setSelected(sourceOrder == 0);
    if (storesTheOrderButton_) storesTheOrderButton_->setSelected(sourceOrder == 1);
}

// Building

void OrdersViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    const CGRect b = view()->bounds();
    const auto self = sharedAs<OrdersViewController_iPhone>();

    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle, b, UITableViewStyle::Grouped);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    tableView_->setSeparatorColor(StyleGuide_iPhone::highlightedLightTextColor());
    tableView_->setSeparatorInset(UIEdgeInsetsZero);
    tableView_->setBackgroundColor(UIColor::clearColor());
    // Weak on both links, as the screen owns the table and strong ones would form a cycle.
    tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    KZLibraries::setRefreshClass(*tableView_, PullDownRefreshView_iPhone::kClassName);
    KZLibraries::setNetworkRequiredToRefresh(*tableView_, true);
    KZLibraries::setPullDownRefreshEnabled(*tableView_, true);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // Hidden until the first reply, good or bad, so that the empty state does not show while the
    // loading view is up. Both the success path and finishPage reveal it.
    tableView_->setHidden(true);
    view()->addSubview(tableView_);

    // Below the view until an order is ticked.
    operationContainer_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, CGRectGetMaxY(tableView_->frame()),
                                                                          b.size.width, kBarHeight));
    operationContainer_->setBackgroundColor(UIColor::whiteColor());
    operationContainer_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    auto line = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, b.size.width, kBarLine));
    line->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    operationContainer_->addSubview(line);
    batchedPayButton_ = redButton(NSLocalizedString("BatchedPay"));
    // In a view 320 wide the button covers x from 320 - 80 - 10 = 230 to 310, and the flexible
    // left margin keeps those 10 points on the right when the width changes.
    batchedPayButton_->setFrame(CGRectMake(b.size.width - kBatchedPayWidth - 10, 9, kBatchedPayWidth, kBatchedPayHeight));
    batchedPayButton_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    const std::weak_ptr<OrdersViewController_iPhone> weakSelf = self;
    batchedPayButton_->addTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (const auto screen = weakSelf.lock()) screen->batchedPayButtonAction(sender);
    }, UIControlEventTouchUpInside);
    operationContainer_->addSubview(batchedPayButton_);
    view()->addSubview(operationContainer_);
}

void OrdersViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    const std::weak_ptr<OrdersViewController_iPhone> weakSelf = sharedAs<OrdersViewController_iPhone>();
    navigationItem()->setLeftBarButtonItem(Addition::backButtonWithTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (const auto self = weakSelf.lock()) self->backButtonAction(&sender);
    }));

    // The segment pair of online and store orders; the list shows all orders, so it is never placed.
    const CGFloat width = (UIScreen::mainScreen()->bounds().size.width - 32) / 3;
    const CGFloat left = (view()->bounds().size.width - 2 * width) / 2;
    NSInteger tag = 0;
    for (auto* button : {&theOnlineOrderButton_, &storesTheOrderButton_}) {
        const bool isLeft = tag == 0;
        *button = UIButton::buttonWithType(UIButtonType::Custom);
        (*button)->setFrame(CGRectMake(left + static_cast<CGFloat>(tag) * width, 10, width, 30));
        (*button)->setTag(tag);
        (*button)->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
        (*button)->setTitle(NSLocalizedString(isLeft ? "TheOnlineOrder" : "StoresTheOrder"), UIControlStateNormal);
        (*button)->setTitleColor(StyleGuide_iPhone::redTextColor(), UIControlStateNormal);
        (*button)->setTitleColor(StyleGuide_iPhone::lightTextColor(), UIControlStateSelected);
        (*button)->setBackgroundImage(UIImage::imageNamed(isLeft ? "tab_red_left_default" : "tab_red_right_default"),
                                      UIControlStateNormal);
        (*button)->setBackgroundImage(UIImage::imageNamed(isLeft ? "tab_red_left_selected" : "tab_red_right_selected"),
                                      UIControlStateSelected);
        (*button)->addTarget(weakSelf, [weakSelf](UIControl& sender) {
            if (const auto self = weakSelf.lock()) self->orderButtonAction(sender);
        }, UIControlEventTouchUpInside);
        ++tag;
    }
    setSourceOrder(sourceOrder_);

    showLoading();
    refreshData();
    // The closure captures this directly, unlike the button handlers around it, and depends on the
    // destructor to remove it. observing_ tells the destructor that there is something to remove.
    NSNotificationCenter::defaultCenter().addObserver(shared_from_this(), kOrdersDidChange, nullptr,
                                                      [this](const NSNotification& n) { ordersDidChange(n); });
    observing_ = true;
}

void OrdersViewController_iPhone::viewWillAppear(bool animated) {
    BaseViewController_iPhone::viewWillAppear(animated);
    // A change reported while another screen is on top waits for this moment, so several
    // notifications in the meantime cost one reload.
    if (isNeedRefresh_) {
        refreshData();
        isNeedRefresh_ = false;
    }
    if (const auto delegate = AppDelegate::sharedAppDelegate()) {
        if (const auto overlay = std::dynamic_pointer_cast<OverLayerView>(delegate->overLayerView())) overlay->hide();
    }
}

void OrdersViewController_iPhone::ordersDidChange(const NSNotification& /*notification*/) { isNeedRefresh_ = true; }

// The pop is animated only when a control sent the call; a call with a null sender leaves at once.
bool OrdersViewController_iPhone::backButtonAction(UIControl* sender) {
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(sender != nullptr);
    return true;
}

void OrdersViewController_iPhone::orderButtonAction(UIControl& sender) {
    const NSInteger tag = sender.tag();
    if (tag != sourceOrder_) setSourceOrder(tag);
}

// Pages

void OrdersViewController_iPhone::refreshData() {
    // A refresh during a request is dropped. The pending reply reads pageIndex_ when it arrives,
    // so resetting it here would make a reply for page 2 pass for a first page and empty the list.
    if (isLoading_) return;
    pageIndex_ = 0;
    loadData();
}

void OrdersViewController_iPhone::loadData() {
    // Set before the request goes out, so scroll events that arrive in the meantime do not ask
    // again. The flag falls at the end of the success path or in finishPage; a new way out of the
    // reply has to clear it too, or the list would never load again.
    isLoading_ = true;
    const std::weak_ptr<OrdersViewController_iPhone> weakSelf = sharedAs<OrdersViewController_iPhone>();
    auto api = std::make_shared<OrderApi>();
    api->orderList(
        OrderRecord::userId(), OrderRecord::accessToken(), state_, static_cast<NSInteger>(pageIndex_), kPageSize,
        [weakSelf](const Value& reply) {
            const auto self = weakSelf.lock();
            if (!self) return;
            self->hideLoading();
            // A refusal by the service shows its message, whereas the failure closure further down
            // shows none. Both end in finishPage.
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
                self->finishPage(false);
                return;
            }
            // Both lists are created together, so code that has found dataSource_ set may use
            // selectedOrdersList_ without a test. Later first pages empty both: a refresh
            // therefore also drops the ticks, as the ticked orders may have changed or gone.
            if (!self->dataSource_) {
                self->dataSource_ = Value::mutableArray();
                self->selectedOrdersList_ = Value::mutableArray();
            } else if (self->pageIndex_ == 0) {
                self->dataSource_.removeAllObjects();
                self->selectedOrdersList_.removeAllObjects();
            }
            const Value orders = reply["order"];
            if (orders.isArray()) {
                // Only records make orders; anything else in the list would be a section of nothing.
                for (const Value& order : orders.allValues()) {
                    if (!order.isDictionary()) continue;
                    self->dataSource_.addObject(order);
                    // Passes each fresh record to the set that isPaymentBeingConfirmed asks. This
                    // has to come before reloadData, so that the rows are built from the updated
                    // answer.
                    ClientPaidOrders::shared().orderWasRead(OrderRecord::idText(order["order_id"]), order);
                }
            }
            self->tableView_->reloadData();
            // A first page has just emptied the selection, so the bar has to slide away and give
            // the table its full height back.
            self->layoutOperationContainer();
            // Has to be decided before the reply's page_index is taken over below, because until
            // then pageIndex_ still tells which kind of request this was.
            if (self->pageIndex_ == 0) KZLibraries::refreshCompleted(*self->tableView_);
            else KZLibraries::showMoreCompleted(*self->tableView_);
            // Replaces the footer left by an earlier reply; otherwise a "no more" view would
            // remain although further pages have become available. It is put back below if this
            // page is the last.
            self->tableView_->setTableFooterView(
                make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, self->tableView_->bounds().size.width, kNothing)));

            // The page number in the reply replaces the counter, and the next show-more adds one
            // to it. A negative number is raised to 0 before the cast, since -1 would become a
            // huge unsigned page.
            const Value pagination = reply["pagination"];
            // Without a page number the page asked for stands, so the next one is not asked twice.
            if (pagination.isDictionary() && pagination.objectForKey("page_index"))
                self->pageIndex_ = static_cast<NSUInteger>(std::max<long long>(0, pagination["page_index"].longLongValue()));
            // On the last page the pull-up is switched off, which also stops scrollViewDidScroll
            // from asking for more. An empty list gets no "no more" view, because its section
            // footer already shows the empty state.
            if (pagination["has_next"].integerValue() != 0) {
                KZLibraries::setPullUpShowMoreEnabled(*self->tableView_, true);
            } else {
                KZLibraries::setPullUpShowMoreEnabled(*self->tableView_, false);
                if (self->dataSource_.count() > 0) self->tableView_->setTableFooterView(self->noMoreView());
            }
            self->tableView_->setHidden(false);
            self->isLoading_ = false;
        },
        [weakSelf](const NSError&) {
            const auto self = weakSelf.lock();
            if (!self) return;
            self->hideLoading();
            self->finishPage(false);
        });
}

// Ends a request that brought no page. If page 3 was asked for, the counter goes back to 2 and the
// next show-more asks for 3 again. The completion call comes before the decrement, because a
// failed page 1 would otherwise look like a refresh. The reload lets a list that is still empty
// show its empty state or the no-network view.
void OrdersViewController_iPhone::finishPage(bool /*succeeded*/) {
    tableView_->reloadData();
    if (pageIndex_ == 0) KZLibraries::refreshCompleted(*tableView_);
    else KZLibraries::showMoreCompleted(*tableView_);
    // The page that failed is asked for again by the next show-more.
    if (pageIndex_ > 0) --pageIndex_;
    tableView_->setHidden(false);
    isLoading_ = false;
}

void OrdersViewController_iPhone::scrollViewDidRefresh(UIScrollView& /*scrollView*/) { refreshData(); }

void OrdersViewController_iPhone::scrollViewDidShowMore(UIScrollView& /*scrollView*/) {
    ++pageIndex_;
    loadData();
}

std::optional<bool> OrdersViewController_iPhone::scrollViewIsLoading(UIScrollView& /*scrollView*/) { return isLoading_; }

// Asks for the next page before the end is reached. With content 2000 high in a view of 500, the
// end is at offset 1500, and the request goes out kShowMoreAhead view heights earlier. Scrolling
// calls this many times past that point; loadData raises isLoading_ at once, so the later calls
// return and pageIndex_ moves on by one only.
void OrdersViewController_iPhone::scrollViewDidScroll(UIScrollView& scrollView) {
    KZLibraries::detectScrolling(scrollView);
    if (isLoading_ || !KZLibraries::pullUpShowMoreEnabled(scrollView)) return;
    const CGFloat height = scrollView.bounds().size.height;
    if (scrollView.contentOffset().y >= scrollView.contentSize().height - height - kShowMoreAhead * height) {
        ++pageIndex_;
        loadData();
    }
}

void OrdersViewController_iPhone::scrollViewDidEndDragging(UIScrollView& scrollView, bool /*willDecelerate*/) {
    KZLibraries::detectDragging(scrollView);
}

// The table

Value OrdersViewController_iPhone::orderAt(NSInteger section) const {
    // Gives an empty Value before the first reply. Lookups on it are expected to read as missing,
    // so callers that act on an order test it first.
    if (section < 0 || !dataSource_) return Value();
    return dataSource_[static_cast<NSUInteger>(section)];
}

// over_delivery_time counts only while the order waits for payment. For other statuses the answer
// is 1, so their rows are drawn as ordinary ones whatever the field holds.
NSInteger OrdersViewController_iPhone::deliveryStatusOf(const Value& order) {
    return order["order_status"].integerValue() == OrderRecord::kWaitingForPayment
               ? order["over_delivery_time"].integerValue()
               : 1;
}

// Asked afresh at each use and not stored with the order, because a client may report a payment
// while the list is on show. The status test comes first: once the service reports a later status,
// the client's word no longer matters.
bool OrdersViewController_iPhone::isPaymentBeingConfirmed(const Value& order) {
    return order["order_status"].integerValue() == OrderRecord::kWaitingForPayment &&
           ClientPaidOrders::shared().holds(OrderRecord::idText(order["order_id"]));
}

// All three have to hold: the order can be paid as it stands, the screen is the
// waiting-for-payment list, and no payment of it is being confirmed. In the list of all orders the
// same order therefore has no tick.
bool OrdersViewController_iPhone::isTickable(const Value& order) const {
    return deliveryStatusOf(order) == 1 && state_ == OrderRecord::kWaitingForPayment && !isPaymentBeingConfirmed(order);
}

// Two rows are added for the header and the summary. 2 articles give 4 rows and 4 give 6; 7 also
// give 6, because the fourth goods row then stands for the rest.
NSInteger OrdersViewController_iPhone::rowCountForGoodsCount(NSInteger goodsCount) {
    return goodsCount <= kMostGoodsRows ? goodsCount + 2 : kMostGoodsRows + 2;
}

// At least one section, even with no orders: the empty state is drawn as that section's footer and
// would have nowhere to appear otherwise.
NSInteger OrdersViewController_iPhone::numberOfSectionsInTableView(UITableView& /*tableView*/) {
    return std::max<NSInteger>(1, dataSource_ ? static_cast<NSInteger>(dataSource_.count()) : 0);
}

// The single section of an empty list has no rows, just its footer. An order without goods still
// gets its header and summary.
NSInteger OrdersViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger section) {
    if (!dataSource_ || dataSource_.count() == 0) return 0;
    return rowCountForGoodsCount(static_cast<NSInteger>(goodsOf(orderAt(section)).size()));
}

// The first and last rows, header and summary, share one height. Its row count comes from the same
// function cellForRowAtIndexPath uses, so heights and cells agree on which row is last.
std::optional<CGFloat> OrdersViewController_iPhone::heightForRowAtIndexPath(UITableView& tableView,
                                                                            const NSIndexPath& indexPath) {
    const NSInteger rows = numberOfRowsInSection(tableView, indexPath.section());
    if (indexPath.row() == 0 || indexPath.row() == rows - 1) return kHeaderRowHeight;
    return kGoodsRowHeight;
}

std::optional<CGFloat> OrdersViewController_iPhone::heightForHeaderInSection(UITableView& /*tableView*/,
                                                                             NSInteger /*section*/) {
    return dataSource_ && dataSource_.count() > 0 ? kSectionGap : kNothing;
}

// The dereference is sound because heightForHeaderInSection returns a value on both of its paths;
// a change that lets it return nullopt has to change this too.
std::shared_ptr<UIView> OrdersViewController_iPhone::viewForHeaderInSection(UITableView& tableView, NSInteger section) {
    auto header = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, tableView.bounds().size.width,
                                                                  *heightForHeaderInSection(tableView, section)));
    header->setBackgroundColor(UIColor::clearColor());
    return header;
}

// With no orders the footer takes the view's whole height, which gives emptyStateView the room to
// centre its content.
std::optional<CGFloat> OrdersViewController_iPhone::heightForFooterInSection(UITableView& /*tableView*/,
                                                                             NSInteger /*section*/) {
    if (dataSource_ && dataSource_.count() > 0) return kSectionGap;
    return view()->bounds().size.height;
}

std::shared_ptr<UIView> OrdersViewController_iPhone::viewForFooterInSection(UITableView& tableView, NSInteger section) {
    const CGFloat height = *heightForFooterInSection(tableView, section);
    if (!dataSource_ || dataSource_.count() == 0) return emptyStateView(height);
    auto footer = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, tableView.bounds().size.width, height));
    footer->setBackgroundColor(UIColor::clearColor());
    return footer;
}

// Chooses between two views: with no app delegate or a network status of 0 it offers a retry that
// calls refreshData, otherwise it says there are no orders and offers the way to the home tab. The
// scale of 5/7 lets a 14-point text shrink to 10 points before it is cut off.
std::shared_ptr<UIView> OrdersViewController_iPhone::emptyStateView(CGFloat height) {
    const CGSize size = CGSizeMake(view()->bounds().size.width, height);
    const std::weak_ptr<OrdersViewController_iPhone> weakSelf = sharedAs<OrdersViewController_iPhone>();
    const auto delegate = AppDelegate::sharedAppDelegate();
    if (!delegate || delegate->networkStatus() == 0) {
        return ListStateView::noNetworkView(size, weakSelf, [weakSelf](UIControl&) {
            if (const auto self = weakSelf.lock()) self->refreshData();
        });
    }
    ListStateView state(size, "icon_order_default", 60);
    const auto& label = state.addText("NoOrders", UIScreen::mainScreen()->bounds().size.width - 30);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(5.0 / 7.0);
    auto lookAround = redButton(NSLocalizedString("LookAround"));
    lookAround->setFrame(CGRectMake(0, 0, 100, 30));
    lookAround->setCenter(CGPointMake(size.width / 2, CGRectGetMaxY(label->frame()) + 25));
    lookAround->addTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (const auto self = weakSelf.lock()) self->lookAroundButtonAction(sender);
    }, UIControlEventTouchUpInside);
    state.view()->addSubview(lookAround);
    return state.view();
}

// Works in two steps. A new cell gets its subviews, each with a tag; then every cell, new or
// reused, has its frames, texts and images set from the order. Whatever depends on the order
// belongs in the second step, or a reused cell would show the previous order's state.
std::shared_ptr<UITableViewCell> OrdersViewController_iPhone::headerCell(UITableView& tableView, const Value& order) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kHeaderCellIdentifier);
    const CGFloat rowHeight = kHeaderRowHeight;
    if (!cell) {
        cell = make<BaseTableViewCell_iPhone>(&BaseTableViewCell_iPhone::initWithStyle, UITableViewCellStyle::Default,
                                              std::string(kHeaderCellIdentifier));
        cell->setBackgroundColor(UIColor::whiteColor());
        auto background = make<UIView>(&UIView::initWithFrame, cell->bounds());
        background->setBackgroundColor(UIColor::whiteColor());
        cell->setBackgroundView(background);
        auto selected = make<UIView>(&UIView::initWithFrame, cell->bounds());
        selected->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
        cell->setSelectedBackgroundView(selected);
        const auto content = cell->contentView();

        auto tick = UIButton::buttonWithType(UIButtonType::Custom);
        tick->setImage(UIImage::imageNamed("radiobox_default"), UIControlStateNormal);
        tick->setFrame(CGRectMake(kTickLeft, 0, rowHeight, rowHeight));
        tick->setTag(kTickTag);
        tick->setHidden(true);
        const std::weak_ptr<OrdersViewController_iPhone> weakSelf = sharedAs<OrdersViewController_iPhone>();
        // The handler is bound to the screen and not to an order, since the cell will serve other
        // sections later. chooseButtonAction works out the order from the button's position.
        tick->addTarget(weakSelf, [weakSelf](UIControl& sender) {
            if (const auto self = weakSelf.lock()) self->chooseButtonAction(sender);
        }, UIControlEventTouchUpInside);
        content->addSubview(tick);

        auto icon = make<UIImageView>(&UIView::initWithFrame, CGRectMake(kShopIconLeft, 0, kShopIconWidth, rowHeight));
        icon->setContentMode(UIViewContentMode::Center);
        icon->setTag(kShopIconTag);
        content->addSubview(icon);

        auto name = make<UILabel>(&UILabel::initWithFrame, CGRectZero);
        name->setBackgroundColor(UIColor::clearColor());
        name->setFont(StyleGuide_iPhone::normalFontStyle());
        name->setTextColor(StyleGuide_iPhone::darkTextColor());
        name->setTag(kShopNameTag);
        content->addSubview(name);

        auto stateLabel = make<UILabel>(&UILabel::initWithFrame, CGRectZero);
        stateLabel->setBackgroundColor(UIColor::clearColor());
        stateLabel->setFont(StyleGuide_iPhone::normalFontStyle());
        stateLabel->setTextColor(StyleGuide_iPhone::redTextColor());
        stateLabel->setTextAlignment(NSTextAlignment::Right);
        stateLabel->setTag(kStateTag);
        content->addSubview(stateLabel);
    }
    const auto content = cell->contentView();
    const CGFloat width = tableView.bounds().size.width;
    // The cell is a plain base cell without fields for these views, so they are found again by
    // tag. The results are used without a test: tags and types have to match those given above.
    const auto tick = std::dynamic_pointer_cast<UIButton>(content->viewWithTag(kTickTag));
    const auto icon = std::dynamic_pointer_cast<UIImageView>(content->viewWithTag(kShopIconTag));
    const auto name = std::dynamic_pointer_cast<UILabel>(content->viewWithTag(kShopNameTag));
    const auto stateLabel = std::dynamic_pointer_cast<UILabel>(content->viewWithTag(kStateTag));

    CGRect iconFrame = icon->frame();
    // A shown tick starts at 10 and is as wide as the row is high, so the icon moves to 10 plus
    // the row height. Without it the icon goes back to 15, which matters for a cell that had a
    // tick before.
    if (isTickable(order)) {
        const bool ticked = selectedOrdersList_ && selectedOrdersList_.containsObject(order);
        tick->setImage(UIImage::imageNamed(ticked ? "radiobox_selected" : "radiobox_default"), UIControlStateNormal);
        tick->setHidden(false);
        iconFrame.origin.x = CGRectGetMaxX(tick->frame());
    } else {
        tick->setHidden(true);
        iconFrame.origin.x = kShopIconLeft;
    }
    icon->setFrame(iconFrame);
    const CGFloat iconRight = CGRectGetMaxX(iconFrame);
    name->setFrame(CGRectMake(iconRight + 5, 0, width - kNameRoom - iconRight, rowHeight));
    // Counted from the table's width on each use: for 320 it covers 320 - 15 - 70 = 235 to 305.
    stateLabel->setFrame(CGRectMake(width - kStateRight - kStateWidth, 0, kStateWidth, rowHeight));

    const std::vector<Value> goods = goodsOf(order);
    // The shop's icon and name come from the first article, which stands for the whole order.
    // Without goods all three are blanked, the state included, so nothing of a previous order
    // remains. A status without a text key also leaves the state empty.
    if (goods.empty()) {
        icon->setImage(nullptr);
        name->setText("");
        stateLabel->setText("");
    } else {
        icon->setImage(UIImage::imageNamed(OrderRecord::shopIconName(goods.front())));
        name->setText(goods.front()["merchant_name"].stringValue());
        const std::string key = OrderRecord::statusTextKey(order["order_status"].integerValue());
        stateLabel->setText(key.empty() ? std::string() : NSLocalizedString(key));
    }
    return cell;
}

// Picks the cell by position, and the order of the tests matters: header first, summary last, then
// the collection row, and whatever is left is a single article. The summary is tested before the
// goods rows because its index depends on how many of them there are.
std::shared_ptr<UITableViewCell> OrdersViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                   const NSIndexPath& indexPath) {
    const Value order = orderAt(indexPath.section());
    const std::vector<Value> goods = goodsOf(order);
    const NSInteger rows = rowCountForGoodsCount(static_cast<NSInteger>(goods.size()));
    const NSInteger row = indexPath.row();
    const NSInteger deliveryStatus = deliveryStatusOf(order);
    if (row == 0) return headerCell(tableView, order);

    if (row == rows - 1) {
        auto cell = std::dynamic_pointer_cast<OrderSummaryTableViewCell_iPhone>(
            tableView.dequeueReusableCellWithIdentifier(kSummaryCellIdentifier));
        if (!cell) {
            cell = make<OrderSummaryTableViewCell_iPhone>(&OrderSummaryTableViewCell_iPhone::initWithStyle,
                                                          UITableViewCellStyle::Default,
                                                          std::string(kSummaryCellIdentifier));
            cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        }
        // The order goes in first, because setPaymentBeingConfirmed looks at the status of the
        // order the cell holds. The last two calls are needed even when setOrderInfo finds an
        // equal record and returns early: a payment may have been reported since, with the record
        // unchanged.
        cell->setDelegate(sharedAs<OrdersViewController_iPhone>());
        cell->setOrderInfo(order);
        cell->setDeliveryStatus(deliveryStatus);
        cell->setPaymentBeingConfirmed(isPaymentBeingConfirmed(order));
        return cell;
    }

    // With 7 articles, rows 1 to 3 show articles 0 to 2 and row 4 becomes this one, which gets
    // articles 3, 4 and 5 and the total of 7. With 5 articles the third place gets an empty Value.
    // With exactly 4 the test fails and row 4 shows article 3 as usual.
    if (goods.size() > static_cast<size_t>(kMostGoodsRows) && row == kMostGoodsRows) {
        auto cell = std::dynamic_pointer_cast<OrderGoodsCollectionTableViewCell_iPhone>(
            tableView.dequeueReusableCellWithIdentifier(kCollectionCellIdentifier));
        if (!cell) {
            cell = make<OrderGoodsCollectionTableViewCell_iPhone>(&OrderGoodsCollectionTableViewCell_iPhone::initWithStyle,
                                                                  UITableViewCellStyle::Default,
                                                                  std::string(kCollectionCellIdentifier));
        }
        auto goodsAt = [&goods](size_t i) { return i < goods.size() ? goods[i] : Value(); };
        cell->setTotalGoodsCount(static_cast<NSInteger>(goods.size()));
        cell->setFirstItemsInfo(goodsAt(3));
        cell->setSecondItemsInfo(goodsAt(4));
        cell->setThirdItemsInfo(goodsAt(5));
        cell->setDeliveryStatus(deliveryStatus);
        return cell;
    }

    auto cell = std::dynamic_pointer_cast<OrderGoodsTableViewCell_iPhone>(
        tableView.dequeueReusableCellWithIdentifier(kGoodsCellIdentifier));
    if (!cell) {
        cell = make<OrderGoodsTableViewCell_iPhone>(&OrderGoodsTableViewCell_iPhone::initWithStyle,
                                                    UITableViewCellStyle::Default, std::string(kGoodsCellIdentifier));
    }
    // Row 1 shows article 0, as row 0 is the header. The bounds test gives an empty Value if the
    // row has no article.
    const size_t index = static_cast<size_t>(row - 1);
    cell->setGoodsInfo(index < goods.size() ? goods[index] : Value());
    cell->setDeliveryStatus(deliveryStatus);
    return cell;
}

// The header and goods rows open the order's detail. The summary row does not, so a tap that
// misses its buttons has no effect.
void OrdersViewController_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    if (!dataSource_ || dataSource_.count() == 0) return;
    const NSInteger rows = numberOfRowsInSection(tableView, indexPath.section());
    if (indexPath.row() == rows - 1) return;
    openOrderDetail(orderAt(indexPath.section()));
}

// Ticking orders and the bottom bar

void OrdersViewController_iPhone::chooseButtonAction(UIControl& sender) {
    // Finds the order from where the tick button is now: its centre is converted to table
    // coordinates and looked up there. This stays right after reuse or a reload, when a section
    // number stored in the button would be out of date. A position with no row or outside the list
    // is ignored.
    const CGRect bounds = sender.bounds();
    const CGPoint centre = sender.convertPointToView(CGPointMake(CGRectGetMidX(bounds), CGRectGetMidY(bounds)), tableView_);
    const auto indexPath = tableView_->indexPathForRowAtPoint(centre);
    if (!indexPath || !dataSource_ || indexPath->section() < 0 ||
        indexPath->section() >= static_cast<NSInteger>(dataSource_.count()))
        return;
    const Value order = orderAt(indexPath->section());
    auto* tick = dynamic_cast<UIButton*>(&sender);
    // The list holds the state and the image just follows it. The image is changed here directly
    // so that no reload is needed; headerCell draws the same state from the list when the row next
    // comes into view.
    if (selectedOrdersList_.containsObject(order)) {
        selectedOrdersList_.removeObject(order);
        if (tick) tick->setImage(UIImage::imageNamed("radiobox_default"), UIControlStateNormal);
    } else {
        selectedOrdersList_.addObject(order);
        if (tick) tick->setImage(UIImage::imageNamed("radiobox_selected"), UIControlStateNormal);
    }
    layoutOperationContainer();
}

// Brings the bar and the table in line with the selection, so it may be called after any change to
// it, even when nothing has to move. With ticked orders the table gives up 44 points at its bottom
// and the bar comes up from below the view; otherwise the table gets its full height and the bar
// goes to the view's bottom edge, out of sight.
void OrdersViewController_iPhone::layoutOperationContainer() {
    const bool shows = selectedOrdersList_ && selectedOrdersList_.count() > 0;
    const std::weak_ptr<OrdersViewController_iPhone> weakSelf = sharedAs<OrdersViewController_iPhone>();
    UIView::animateWithDuration(kBarAnimationDuration, [weakSelf, shows] {
        const auto self = weakSelf.lock();
        if (!self) return;
        const CGFloat height = self->view()->bounds().size.height;
        CGRect table = self->tableView_->frame();
        table.size.height = shows ? height - 44 : height;
        self->tableView_->setFrame(table);
        CGRect bar = self->operationContainer_->frame();
        bar.origin.y = shows ? height - kBarHeight : height;
        self->operationContainer_->setFrame(bar);
    });
}

// Opening other screens

void OrdersViewController_iPhone::pushScreen(const std::shared_ptr<UIViewController>& screen) {
    // A screen that could not be made, or a missing navigation controller, ends the call quietly,
    // so the callers pass on the result of makeScreenNamed untested. Hiding the tab bar has to be
    // set before the push to take effect.
    const auto navigation = navigationController();
    if (!screen || !navigation) return;
    screen->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(screen, true);
}

// The screen is made by name and reached through an interface, so this code does not depend on the
// concrete class. The id is set before the push, ahead of the screen's appearance.
void OrdersViewController_iPhone::openOrderDetail(const Value& order) {
    const auto screen = makeScreenNamed("OrderDetailViewController_iPhone");
    if (auto* detail = dynamic_cast<OrderDetailScreen*>(screen.get()))
        detail->setOrderId(OrderRecord::idText(order["order_id"]));
    pushScreen(screen);
}

void OrdersViewController_iPhone::openLogistics(const Value& order) {
    const auto screen = makeScreenNamed("WebViewController_iPhone");
    if (const auto page = std::dynamic_pointer_cast<WebViewController_iPhone>(screen)) {
        page->setLinkUrl(OrderRecord::logisticsAddress(OrderRecord::idText(order["order_id"])));
        page->setTitleString(NSLocalizedString("ViewLogistics"));
    }
    pushScreen(screen);
}

// All payment details are handed over before the push, so the cashier has them when it comes up.
// The amount is the one summed from the listed orders.
void OrdersViewController_iPhone::pushCashier(const Payment& payment) {
    const auto screen = makeScreenNamed("CashViewController_iPhone");
    if (auto* cashier = dynamic_cast<CashierScreen*>(screen.get())) {
        cashier->setIsBatch(payment.isBatch);
        cashier->setOrderId(payment.orderId);
        cashier->setIsOverSeasOrder(payment.isOverSeasOrder);
        cashier->setSubOrderId(payment.subOrderId);
        cashier->setTotalAmount(payment.totalAmount);
        cashier->setOrderIds(payment.orderIds);
    }
    pushScreen(screen);
}

void OrdersViewController_iPhone::presentSplitCashier(const Value& orders) {
    const auto screen = makeScreenNamed("CashOrdersViewController_iPhone");
    if (auto* cashier = dynamic_cast<SplitCashierScreen*>(screen.get())) cashier->setOrderList(orders);
    const auto navigation = navigationController();
    if (screen && navigation) navigation->presentViewController(screen, true);
}

// Goes back to a cart that is already in the navigation stack, so that a second one is not piled
// on top of it; a new cart is pushed only if none is found.
void OrdersViewController_iPhone::goToShoppingCart() {
    const auto navigation = navigationController();
    if (!navigation) return;
    for (const auto& screen : navigation->viewControllers()) {
        if (screen->isKindOfClass("ShoppingCartViewController_iPhone")) {
            navigation->popToViewController(screen, true);
            return;
        }
    }
    pushScreen(makeScreenNamed("ShoppingCartViewController_iPhone"));
}

// The summary row's buttons

Value OrdersViewController_iPhone::orderOfCell(OrderSummaryTableViewCell_iPhone& cell) {
    // The row is looked up at the moment of the press, as cells are reused and sections shift on
    // reload. A cell no longer in the table gives an empty Value, and the callers then do nothing.
    const auto indexPath = tableView_->indexPathForCell(cell.sharedAs<UITableViewCell>());
    if (!indexPath) return Value();
    return orderAt(indexPath->section());
}

// Compares ids as text, in the form idText gives, which is also the form the alert handler holds.
// Gives an empty Value if a reload has removed the order.
Value OrdersViewController_iPhone::orderWithId(const std::string& orderId) const {
    if (!dataSource_.isArray()) return Value();
    for (const Value& order : dataSource_.allValues()) {
        if (order.isDictionary() && OrderRecord::idText(order["order_id"]) == orderId) return order;
    }
    return Value();
}

// Decides again what the press means. A delivery status other than 1 means the button read
// "ModifyOrder", so the detail opens instead of the cashier. The payment check is repeated because
// a client may have reported the order paid after the row was drawn. Only then is a payment for
// this one order put together and verified.
void OrdersViewController_iPhone::orderSummaryTableViewCellDidPay(OrderSummaryTableViewCell_iPhone& cell) {
    const Value order = orderOfCell(cell);
    if (!order) return;
    if (cell.deliveryStatus() != 1) {
        openOrderDetail(order);
        return;
    }
    if (isPaymentBeingConfirmed(order)) {
        refuseRepeatedPayment();
        return;
    }
    Payment payment;
    payment.orderId = order["order_no"].stringValue();
    payment.subOrderId = order["sub_order_no"].stringValue();
    payment.isOverSeasOrder = OrderRecord::isOverseasOrder(order);
    payment.totalAmount = MoneyAmount::fromValue(order["total_pay_amount"]);
    payment.orderIds = {OrderRecord::idText(order["order_id"])};
    verifyAndPay(OrderRecord::idText(order["order_id"]), std::move(payment), Value());
}

void OrdersViewController_iPhone::batchedPayButtonAction(UIControl& /*sender*/) {
    if (!selectedOrdersList_ || selectedOrdersList_.count() == 0) return;
    // An order ticked before a client reported it paid leaves the selection; the rest wait for another tap.
    bool dropped = false;
    for (const Value& order : selectedOrdersList_.allValues()) {
        if (!isPaymentBeingConfirmed(order)) continue;
        selectedOrdersList_.removeObject(order);
        dropped = true;
    }
    if (dropped) {
        refuseRepeatedPayment();
        layoutOperationContainer();
        return;
    }
    const std::vector<Value> orders = selectedOrdersList_.allValues();
    Payment payment;
    // Gathers the batch in one pass: orders 12 and 15 give the ids "12_15", their amounts are
    // added up, and a single overseas order is enough to mark the whole payment as overseas.
    std::string ids;
    for (const Value& order : orders) {
        if (!ids.empty()) ids += "_";
        ids += OrderRecord::idText(order["order_id"]);
        payment.isOverSeasOrder = payment.isOverSeasOrder || OrderRecord::isOverseasOrder(order);
        payment.totalAmount += MoneyAmount::fromValue(order["total_pay_amount"]);
        payment.orderIds.push_back(OrderRecord::idText(order["order_id"]));
    }
    // One ticked order is paid like a press on its own pay button, with its order and sub-order
    // numbers and not as a batch.
    if (orders.size() == 1) {
        payment.orderId = orders.front()["order_no"].stringValue();
        payment.subOrderId = orders.front()["sub_order_no"].stringValue();
        verifyAndPay(ids, std::move(payment), Value());
        return;
    }
    // A batch has no order number of its own, so the joined ids take its place. If any order is
    // from overseas, a copy of the list goes along and leads to the split cashier; otherwise an
    // empty Value leads to the ordinary one.
    payment.isBatch = 1;
    payment.orderId = ids;
    // The split cashier gets a list of its own: the next first page empties this one.
    const Value splitOrders = payment.isOverSeasOrder ? selectedOrdersList_.mutableCopy() : Value();
    verifyAndPay(ids, std::move(payment), splitOrders);
}

// The reload redraws the rows from the current answer of isPaymentBeingConfirmed, so the order's
// tick and pay button disappear along with the notice.
void OrdersViewController_iPhone::refuseRepeatedPayment() {
    TipsHUD_iPhone::showWithTips(NSLocalizedString("OrderRepeatOperationTip"), TipsHUD_iPhone::kTipsTypeNotice);
    tableView_->reloadData();
}

// Has the service check the orders before a cashier opens. The closure copies payment and
// splitOrders, so neither a reload nor a new selection during the request changes what is paid.
// The progress display is taken down before the weak pointer is tested, because it is shared and
// would otherwise stay up after the screen has gone.
void OrdersViewController_iPhone::verifyAndPay(const std::string& ids, Payment payment, const Value& splitOrders) {
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("OperatingPleaseWait"));
    const std::weak_ptr<OrdersViewController_iPhone> weakSelf = sharedAs<OrdersViewController_iPhone>();
    auto api = std::make_shared<OrderApi>();
    api->verificationOrder(
        OrderRecord::userId(), OrderRecord::accessToken(), ids,
        [weakSelf, payment, splitOrders](const Value& reply) {
            ProgressHUD_iPhone::dismissSharedHUD();
            const auto self = weakSelf.lock();
            if (!self) return;
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            // A list that is set selects the split cashier, which is presented; an empty Value
            // selects the ordinary one, which is pushed. Callers must therefore pass an empty
            // Value for a normal payment.
            if (splitOrders) self->presentSplitCashier(splitOrders);
            else self->pushCashier(payment);
        },
        [](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); });
}

void OrdersViewController_iPhone::orderSummaryTableViewCellDidViewLogistics(OrderSummaryTableViewCell_iPhone& cell) {
    const Value order = orderOfCell(cell);
    if (order) openLogistics(order);
}

// Asks before anything is sent. The tag tells didDismissWithButtonIndex which action was meant,
// and userInfo carries the id and not a section number, as the list may be reloaded while the
// alert is up. Cancel is added first and so has index 0, the one set as the cancel button.
void OrdersViewController_iPhone::confirmAction(const Value& order, NSInteger tag, const std::string& messageKey) {
    if (!order) return;
    auto alert = AlertView_iPhone::alertView();
    alert->setMessage(NSLocalizedString(messageKey));
    alert->addButtonWithTitle(NSLocalizedString("Cancel"));
    alert->addButtonWithTitle(NSLocalizedString("Confirm"));
    alert->setCancelButtonIndex(0);
    alert->setUserInfo(order["order_id"]);
    alert->setTag(tag);
    alert->setDelegate(sharedAs<OrdersViewController_iPhone>());
    alert->show();
}

void OrdersViewController_iPhone::orderSummaryTableViewCellDidCancel(OrderSummaryTableViewCell_iPhone& cell) {
    confirmAction(orderOfCell(cell), kCancelAlertTag, "ConfirmToCancelOrder");
}

void OrdersViewController_iPhone::orderSummaryTableViewCellDidConfirm(OrderSummaryTableViewCell_iPhone& cell) {
    const Value order = orderOfCell(cell);
    confirmAction(order, kConfirmAlertTag,
                  order["delivery_way"].integerValue() != 0 ? "ConfirmToSelfDeliveryOrder" : "ConfirmToReceiveOrder");
}

void OrdersViewController_iPhone::orderSummaryTableViewCellDidDelete(OrderSummaryTableViewCell_iPhone& cell) {
    confirmAction(orderOfCell(cell), kDeleteAlertTag, "ConfirmToDeleteThisOrder");
}

// Handles the alerts made by confirmAction and leaves those with another tag to the base class. A
// new kind of alert needs its tag both in this test and in the choice of request at the end, where
// anything that is neither confirm nor cancel deletes the order.
void OrdersViewController_iPhone::didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) {
    const NSInteger tag = alertView.tag();
    if (tag != kConfirmAlertTag && tag != kCancelAlertTag && tag != kDeleteAlertTag) {
        BaseViewController_iPhone::didDismissWithButtonIndex(alertView, buttonIndex);
        return;
    }
    if (buttonIndex == alertView.cancelButtonIndex()) return;
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("OperatingPleaseWait"));
    const std::string orderId = OrderRecord::idText(alertView.userInfo());
    // A cancelled order gives back the coupon it used: the member's coupons (the account tab's counts
    // among them) follow. An order no longer listed tells nothing of its coupon.
    const bool givesCouponBack = tag == kCancelAlertTag && OrderRecord::mayHaveUsedCoupon(orderWithId(orderId));
    const std::weak_ptr<OrdersViewController_iPhone> weakSelf = sharedAs<OrdersViewController_iPhone>();
    // The order has been changed on the service whether or not this screen still exists, so the
    // message and the notifications do not depend on the weak pointer; only the refresh does. The
    // coupon question was settled before the request, while the order could still be found in the
    // list.
    auto response = [weakSelf, givesCouponBack](const Value& reply) {
        ProgressHUD_iPhone::dismissSharedHUD();
        if (reply["code"].integerValue() != 200) {
            TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
            return;
        }
        TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeSuccess);
        NSNotificationCenter::defaultCenter().postNotificationName(kOrdersDidChange);
        if (givesCouponBack) NSNotificationCenter::defaultCenter().postNotificationName(kUserCouponsDidChangeNotificationName);
        if (const auto self = weakSelf.lock()) self->refreshData();
    };
    auto failure = [](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); };
    auto api = std::make_shared<OrderApi>();
    const int64_t userId = OrderRecord::userId();
    const std::string token = OrderRecord::accessToken();
    if (tag == kConfirmAlertTag) api->confirmReceivingOrder(userId, token, orderId, response, failure);
    else if (tag == kCancelAlertTag) api->cancelOrder(userId, token, orderId, response, failure);
    else api->deleteOrder(userId, token, orderId, response, failure);
}

// Puts the order's goods back into the cart and opens the cart only after the service has accepted
// them. On a refusal its message is shown and the screen stays.
void OrdersViewController_iPhone::orderSummaryTableViewCellDidRepurchase(OrderSummaryTableViewCell_iPhone& cell) {
    const Value order = orderOfCell(cell);
    if (!order) return;
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("OperatingPleaseWait"));
    const std::weak_ptr<OrdersViewController_iPhone> weakSelf = sharedAs<OrdersViewController_iPhone>();
    auto api = std::make_shared<OrderApi>();
    api->addShoppingCarts(
        OrderRecord::userId(), OrderRecord::accessToken(), OrderRecord::repurchaseIds(order),
        [weakSelf](const Value& reply) {
            ProgressHUD_iPhone::dismissSharedHUD();
            // Like every other reply of the screen, only 200 is a success.
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            if (const auto self = weakSelf.lock()) self->goToShoppingCart();
        },
        [](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); });
}

// Leads to the home tab. With no tab bar controller, or a home index above 4, there is no tab to
// switch to, and this tab's own stack goes back to its root instead.
void OrdersViewController_iPhone::lookAroundButtonAction(UIControl& /*sender*/) {
    const auto navigation = navigationController();
    const auto delegate = AppDelegate_iPhone::sharedAppDelegate();
    const auto shell = delegate ? delegate->tabBarController() : nullptr;
    const NSInteger home = shell ? shell->tabbarIndexHome() : UITabbarController_iPhone::kNoTab;
    if (home > 4 || !shell) {
        if (navigation) navigation->popToRootViewControllerAnimated(true);
        return;
    }
    // Not animated, since the tab changes right after. The home tab's own stack is then taken to
    // its root too, so that the member does not land on a screen left open there earlier.
    if (navigation) navigation->popToRootViewControllerAnimated(false);
    if (shell->selectedIndex() != static_cast<NSUInteger>(home)) shell->setSelectedIndex(static_cast<NSUInteger>(home));
    if (const auto selected = std::dynamic_pointer_cast<UINavigationController>(shell->selectedViewController()))
        selected->popToRootViewControllerAnimated(true);
}
