/*
 * Shows one table of queue tickets and lets a ticket be given back. First appearance, pull-down,
 * the update notification and the no-network view's button all lead into refreshData, which runs
 * one load at a time and replaces dataSource_ on success. The table callbacks take rows and
 * heights from dataSource_, and an empty list is drawn as a section footer as tall as the view.
 * Giving back runs from the cell's button through an alert that carries the record to
 * cancelQueueRequest; success posts the same notification, so the list changes by loading again,
 * not by removing a row.
 */
#include "stores/MyQueueViewController_iPhone.h"

#include <algorithm>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "account/SessionRecord.h"
#include "app/AppDelegate.h"
#include "common/AlertView_iPhone.h"
#include "common/ListStateView.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/PullDownRefreshTable.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "common/UIImage+Addition.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITableView.h"
#include "stores/OrderTableViewCell_iPhone.h"
#include "stores/QueueApi.h"
#include "stores/QueueNotificationNames.h"

namespace {

[[maybe_unused]] const bool registered = Class::registerClass<MyQueueViewController_iPhone>("MyQueueViewController_iPhone");

constexpr CGFloat kNothing = 0.01;
constexpr CGFloat kTextInset = 15;
constexpr CGFloat kTipHeight = 34;
constexpr CGFloat kTipBelowImage = 27;
constexpr CGFloat kEmptyImageAboveMiddle = 60;
constexpr CGSize kOfferButtonSize{100, 30};
constexpr CGFloat kOfferButtonBelowTip = 25;

std::string textOf(const Value& value) { return value.isString() || value.isNumber() ? value.stringValue() : std::string(); }

std::shared_ptr<UILabel> tipLabel(CGRect frame, const std::string& text) {
    auto label = make<UILabel>(&UILabel::initWithFrame, frame);
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(StyleGuide_iPhone::normalFontStyle());
    label->setTextColor(StyleGuide_iPhone::darkTextColor());
    label->setTextAlignment(NSTextAlignment::Center);
    label->setText(text);
    return label;
}

}  // namespace

MyQueueViewController_iPhone::~MyQueueViewController_iPhone() {
    // viewDidLoad may not have run, hence the flag. The registered block holds a bare this, so it
    // has to be gone before the object is.
    if (observing_) NSNotificationCenter::defaultCenter().removeObserver(static_cast<UIResponder*>(this));
    // loadView may not have run either. tableView() hands out the shared table, so it could
    // outlive the screen and must stop asking it for rows.
    if (tableView_) {
        tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>());
        tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>());
    }
}

void MyQueueViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    const auto self = sharedAs<MyQueueViewController_iPhone>();
    tableView_ = PullDownRefreshTable::tableInView(*view(), UITableViewStyle::Plain, self, self);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    tableView_->setAllowsSelection(false);
    tableView_->registerClass<OrderTableViewCell_iPhone>(OrderTableViewCell_iPhone::kReuseIdentifier);
}

void MyQueueViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    setTitle(NSLocalizedString("MyOrders"));
    const std::weak_ptr<MyQueueViewController_iPhone> weakSelf = sharedAs<MyQueueViewController_iPhone>();
    // The screen's navigation item keeps the button and the button keeps the handler, so a strong
    // capture would hold the screen alive in a circle.
    auto back = Addition::backButtonWithTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (auto self = weakSelf.lock()) self->backButtonAction(&sender);
    });
    navigationItem()->setLeftBarButtonItems(back ? std::vector<std::shared_ptr<UIBarButtonItem>>{back}
                                                 : std::vector<std::shared_ptr<UIBarButtonItem>>{});
    refreshData();
    observing_ = true;
    NSNotificationCenter::defaultCenter().addObserver(
        shared_from_this(), kQueueOrdersDidUpdateNotificationName, nullptr,
        [this](const NSNotification& notification) { queueOrdersDidChangeNotification(notification); });
}

// The screen sits in a tab bar controller that itself sits in a navigation controller, so the pop
// goes through the tab bar controller. A null sender pops without animation. The answer is true
// even when there was nothing to pop.
bool MyQueueViewController_iPhone::backButtonAction(UIControl* sender) {
    const auto section = tabBarController();
    const auto holder = section ? section->navigationController() : nullptr;
    if (holder) holder->popViewControllerAnimated(sender != nullptr);
    return true;
}

void MyQueueViewController_iPhone::takeNumberAction(UIControl& /*sender*/) {
    if (const auto section = tabBarController()) section->setSelectedIndex(0);
}

// Loading.

void MyQueueViewController_iPhone::queueOrdersDidChangeNotification(const NSNotification& /*notification*/) { refreshData(); }

// isLoading_ is the gate: a call made during a load is dropped, not queued. Both callbacks lower
// it again, since a path that left it up would block later loads.
void MyQueueViewController_iPhone::refreshData() {
    if (isLoading_) return;
    const auto delegate = AppDelegate::sharedAppDelegate();
    const bool signedIn = delegate && delegate->checkIsLoginAndShowLogin(false);
    const std::string phone = signedIn ? SessionRecord::phone() : std::string();
    if (phone.empty()) {
        // Nothing to ask for: a pull-down that came here still has to let its header go. Without one
        // nothing happens (no touch block, no refresh time stamped for a refresh that never ran).
        if (pulling_) KZLibraries::refreshCompleted(*tableView_);
        pulling_ = false;
        return;
    }
    // Raised before the request goes out, so that a callback arriving at once would still lower it
    // after it was raised.
    isLoading_ = true;
    const std::weak_ptr<MyQueueViewController_iPhone> weakSelf = sharedAs<MyQueueViewController_iPhone>();
    requests_.add(std::make_shared<QueueApi>()->userQueueInfoWithOrderId(
        std::string(), std::string(), phone,
        [weakSelf](const Value& reply) {
            const auto self = weakSelf.lock();
            if (!self) return;
            // Compared as text, so a numeric 0 and a "0" both count as success. Any other errno
            // keeps the old rows and only ends the load. A success without a queues array leaves
            // an empty list.
            if (reply["errno"].stringValue() == "0") {
                self->dataSource_ = Value::mutableArray();
                const Value queues = reply["result"]["queues"];
                if (queues.isArray()) {
                    for (NSUInteger i = 0; i < queues.count(); ++i) {
                        // Entries that are not dictionaries are left out here, not at drawing
                        // time, so row numbers and indexes into dataSource_ stay the same.
                        if (queues[i].isDictionary()) self->dataSource_.addObject(queues[i]);
                    }
                }
                self->tableView_->reloadData();
            }
            // scrollViewIsLoading answers from isLoading_, so the flag falls before the header is
            // told that the refresh is over.
            self->isLoading_ = false;
            self->pulling_ = false;
            KZLibraries::refreshCompleted(*self->tableView_);
        },
        [weakSelf](const NSError&) {
            const auto self = weakSelf.lock();
            if (!self) return;
            self->isLoading_ = false;
            self->pulling_ = false;
            KZLibraries::refreshCompleted(*self->tableView_);
            // The rows have not changed, but an empty list needs its footer built again:
            // emptyStateView looks at the network status only when it is called.
            self->tableView_->reloadData();
        }));
}

// Giving a number back.

void MyQueueViewController_iPhone::cancelButtonAction(UIControl& sender) {
    // The tag dates from when the cell was handed out, so it is checked against the list as it is
    // now. With 3 tickets, tags 0 to 2 pass and 3 or -1 is ignored.
    const NSInteger row = sender.tag();
    if (row < 0 || static_cast<NSUInteger>(row) >= dataSource_.count()) return;
    auto alert = AlertView_iPhone::alertView();
    alert->setAlertViewType(0);
    alert->setMessage(NSLocalizedString("ConfirmCancelQueue"));
    alert->addButtonWithTitle(NSLocalizedString("Cancel"));
    // Added second, so its index is 1, the number didDismissWithButtonIndex waits for; swapping
    // the two calls would turn the answers round.
    alert->addButtonWithTitle(NSLocalizedString("Confirm"));
    alert->setCancelButtonIndex(0);
    // The alert carries the record, not the row. A load that ends while the question is open may
    // replace the list, and the confirmed ticket is still the one that was tapped.
    alert->setUserInfo(dataSource_[static_cast<NSUInteger>(row)]);
    alert->setTag(kCancelAlertTag);
    alert->setDelegate(std::weak_ptr<AlertView_iPhoneDelegate>(sharedAs<MyQueueViewController_iPhone>()));
    alert->show();
}

void MyQueueViewController_iPhone::didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) {
    if (alertView.tag() != kCancelAlertTag) {
        BaseViewController_iPhone::didDismissWithButtonIndex(alertView, buttonIndex);
        return;
    }
    if (buttonIndex == 1) cancelQueueRequest(alertView.userInfo());
}

// Neither callback touches the screen and the request is not put in requests_, so the HUD can come
// down even if the screen has gone by the time the answer arrives.
void MyQueueViewController_iPhone::cancelQueueRequest(const Value& record) {
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("OperatingPleaseWait"));
    std::make_shared<QueueApi>()->cancelQueueWithOrderId(
        textOf(record["orderid"]), textOf(record["serialid"]),
        [](const Value& reply) {
            ProgressHUD_iPhone::dismissSharedHUD();
            if (reply["errno"].stringValue() == "0") {
                NSNotificationCenter::defaultCenter().postNotificationName(kQueueOrdersDidUpdateNotificationName);
            } else {
                TipsHUD_iPhone::showWithTips(textOf(reply["errmsg"]), TipsHUD_iPhone::kTipsTypeError);
            }
        },
        [](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); });
}

// The list.

NSInteger MyQueueViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    return static_cast<NSInteger>(dataSource_.count());
}

std::shared_ptr<UITableViewCell> MyQueueViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                    const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<OrderTableViewCell_iPhone>(
        tableView.dequeueReusableCellWithIdentifier(OrderTableViewCell_iPhone::kReuseIdentifier));
    if (!cell) return cell;
    // A reused cell still has its target. Adding one each time would make a single tap run
    // cancelButtonAction several times.
    if (cell->cancelButton()->allTargets().empty()) {
        const std::weak_ptr<MyQueueViewController_iPhone> weakSelf = sharedAs<MyQueueViewController_iPhone>();
        cell->cancelButton()->addTarget(
            weakSelf, [weakSelf](UIControl& sender) {
                if (auto self = weakSelf.lock()) self->cancelButtonAction(sender);
            },
            UIControlEventTouchUpInside);
    }
    // Set on each pass, because a cell reused from row 0 for row 6 must now report 6.
    cell->cancelButton()->setTag(indexPath.row());
    cell->setOrderInfo(dataSource_[static_cast<NSUInteger>(std::max<NSInteger>(indexPath.row(), 0))]);
    return cell;
}

std::optional<CGFloat> MyQueueViewController_iPhone::heightForRowAtIndexPath(UITableView& /*tableView*/,
                                                                            const NSIndexPath& indexPath) {
    return OrderTableViewCell_iPhone::cellHeightForOrderInfo(
        indexPath.row() >= 0 ? dataSource_[static_cast<NSUInteger>(indexPath.row())] : Value());
}

std::optional<CGFloat> MyQueueViewController_iPhone::heightForHeaderInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    // With tickets the header is 8 high and the footer 0.01; with none the header is 0.01 and the
    // footer takes the view's height.
    return dataSource_.count() > 0 ? kHeaderHeight : kNothing;
}

std::optional<CGFloat> MyQueueViewController_iPhone::heightForFooterInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    return dataSource_.count() > 0 ? kNothing : view()->bounds().size.height;
}

std::shared_ptr<UIView> MyQueueViewController_iPhone::viewForHeaderInSection(UITableView& tableView, NSInteger /*section*/) {
    auto header = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, tableView.bounds().size.width, kHeaderHeight));
    header->setBackgroundColor(UIColor::clearColor());
    return header;
}

std::shared_ptr<UIView> MyQueueViewController_iPhone::viewForFooterInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    // The same test as in heightForFooterInSection; the two must agree, or the empty state would
    // be squeezed into 0.01 points.
    if (dataSource_.count() > 0) return make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 0, kNothing));
    return emptyStateView();
}

std::shared_ptr<UIView> MyQueueViewController_iPhone::emptyStateView() {
    const CGRect b = view()->bounds();
    const std::weak_ptr<MyQueueViewController_iPhone> weakSelf = sharedAs<MyQueueViewController_iPhone>();
    const auto delegate = AppDelegate::sharedAppDelegate();
    // Status 0 is taken as no network. The button here calls refreshData without raising pulling_,
    // as no header is waiting.
    if (delegate && delegate->networkStatus() == 0) {
        return ListStateView::noNetworkView(b.size, weakSelf, [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) self->refreshData();
        });
    }
    auto footer = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, b.size.width, b.size.height));
    footer->setBackgroundColor(UIColor::clearColor());
    auto image = make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_order_default"));
    // Positions run downwards, each from the one before, so the order of these steps matters. In a
    // view 480 high with an image 100 high, the image is centred at 180 and ends at 230, the tip
    // is centred at 257 and the button at 257 + 17 + 25 = 299.
    image->setCenter(CGPointMake(b.size.width / 2, b.size.height / 2 - kEmptyImageAboveMiddle));
    footer->addSubview(image);
    auto tip = tipLabel(CGRectMake(kTextInset, 0, b.size.width - 2 * kTextInset, kTipHeight), NSLocalizedString("NoQueueOrdersTip"));
    tip->setAdjustsFontSizeToFitWidth(true);
    tip->setCenter(CGPointMake(b.size.width / 2, CGRectGetMaxY(image->frame()) + kTipBelowImage));
    footer->addSubview(tip);
    auto offer = UIButton::buttonWithType(UIButtonType::Custom);
    offer->setFrame(CGRectMake(0, 0, kOfferButtonSize.width, kOfferButtonSize.height));
    offer->setCenter(CGPointMake(b.size.width / 2, tip->center().y + kTipHeight / 2 + kOfferButtonBelowTip));
    offer->setBackgroundImage(Addition::resizeableImageNamed("bt_red_default"), UIControlStateNormal);
    offer->setBackgroundImage(Addition::resizeableImageNamed("bt_red_pressed"), UIControlStateHighlighted);
    offer->setTitle(NSLocalizedString("OfferNumber"), UIControlStateNormal);
    offer->setTitleColor(StyleGuide_iPhone::lightTextColor(), UIControlStateNormal);
    offer->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    offer->addTarget(
        weakSelf, [weakSelf](UIControl& sender) {
            if (auto self = weakSelf.lock()) self->takeNumberAction(sender);
        },
        UIControlEventTouchUpInside);
    footer->addSubview(offer);
    return footer;
}

// Pulling.

void MyQueueViewController_iPhone::scrollViewDidRefresh(UIScrollView& /*scrollView*/) {
    // Raised first, because refreshData reads it when there is no phone. If a load is already
    // running, the end of that load lets the header go.
    pulling_ = true;
    refreshData();
}

void MyQueueViewController_iPhone::scrollViewDidScroll(UIScrollView& scrollView) { KZLibraries::detectScrolling(scrollView); }

void MyQueueViewController_iPhone::scrollViewDidEndDragging(UIScrollView& scrollView, bool /*willDecelerate*/) {
    KZLibraries::detectDragging(scrollView);
}
