/*
 * Lists the member's messages page by page, one table section for each, and opens the coupon
 * screen a message points to. Each appearance either reloads from page 0 or, when signed out,
 * empties the list and offers the login. Pulls and scrolling set pageIndex_ and end in loadData,
 * whose reply fills dataSource_ and picks the footer and the clear button. isLoading_ spans a
 * request and holds off refreshes and the automatic next page. Reading, deleting and clearing
 * change the list at once, without waiting for the service.
 */
#include "account/MessageListViewController_iPhone.h"

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "account/LoginFormControls.h"
#include "account/MessageApi.h"
#include "account/MessageListTableViewCell_iPhone.h"
#include "account/SessionRecord.h"
#include "app/AppDelegate.h"
#include "app/CouponDetailScreen.h"
#include "app/CouponListTypeScreen.h"
#include "common/AlertView_iPhone.h"
#include "common/PullDownRefreshView_iPhone.h"
#include "common/ScreenMaker.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "common/UIImage+Addition.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"

namespace {

// Runs during static initialisation and enters the class under its name; the flag exists only to
// make that call happen.
[[maybe_unused]] const bool registered =
    Class::registerClass<MessageListViewController_iPhone>("MessageListViewController_iPhone");

// Null and containers give an empty text, so callers need no type check of their own.
std::string textOf(const Value& value) { return value.isString() || value.isNumber() ? value.stringValue() : std::string(); }

const std::string kCellIdentifier = "messageListIdentifier";
// Observers are matched by this exact text, so it has to stay the same wherever it is listened
// for.
const std::string kMessagesDidChange = "userMessagesDidChangeNotificationName";

std::shared_ptr<UIView> clearView(CGRect frame) {
    auto view = make<UIView>(&UIView::initWithFrame, frame);
    view->setBackgroundColor(UIColor::clearColor());
    return view;
}

// A missing app delegate counts as signed out.
bool signedIn() {
    const auto app = AppDelegate::sharedAppDelegate();
    return app && app->checkIsLoginAndShowLogin(false);
}

void postMessagesDidChange() { NSNotificationCenter::defaultCenter().postNotificationName(kMessagesDidChange); }

}  // namespace

MessageListViewController_iPhone::~MessageListViewController_iPhone() {
    // The table is null when the view was never loaded. Otherwise it may be held elsewhere a
    // little longer, and is detached so that it stops asking this screen for rows.
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
}

void MessageListViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    const auto self = sharedAs<MessageListViewController_iPhone>();
    setTitle(NSLocalizedString("Message"));
    navigationItem()->setLeftBarButtonItem(Addition::backButtonWithTarget(self, LoginFormControls::backAction(self)));

    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle, view()->bounds(), UITableViewStyle::Grouped);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    tableView_->setSeparatorColor(StyleGuide_iPhone::highlightBackgroundColor());
    tableView_->setSeparatorInset(UIEdgeInsets{});
    tableView_->setBackgroundColor(UIColor::clearColor());
    // Stays hidden until a page is answered, a load fails or the signed-out state is set up, so no
    // bare table shows during the first load.
    tableView_->setHidden(true);
    // Weak, because this screen owns the table and a strong reference back would keep both alive.
    tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    KZLibraries::setRefreshClass(*tableView_, PullDownRefreshView_iPhone::kClassName);
    KZLibraries::setNetworkRequiredToRefresh(*tableView_, true);
    KZLibraries::setPullDownRefreshEnabled(*tableView_, true);
    view()->addSubview(tableView_);
}

void MessageListViewController_iPhone::viewWillAppear(bool animated) {
    BaseViewController_iPhone::viewWillAppear(animated);
    if (const auto navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
    // Runs at each appearance, so coming back from a coupon or from the login starts again at page
    // 0.
    if (signedIn()) {
        // The signed-out branch below switches the pull off, so it has to be switched on again
        // after a login.
        KZLibraries::setPullDownRefreshEnabled(*tableView_, true);
        showLoading();
        refreshData();
        return;
    }
    // Drops the rows of whoever was signed in before. The section count comes from dataSource_, so
    // the reload must follow the removal.
    dataSource_.removeAllObjects();
    tableView_->reloadData();
    KZLibraries::setPullDownRefreshEnabled(*tableView_, false);
    KZLibraries::setPullUpShowMoreEnabled(*tableView_, false);
    tableView_->setHidden(false);
    // With no sections left, the footer is all the table shows, and it carries the login prompt.
    tableView_->setTableFooterView(noLoginView());
    showClearAllButton(false);
}

// Loading.

void MessageListViewController_iPhone::refreshData() {
    // Tested before pageIndex_ is reset, so a refresh during a running load leaves that load's
    // page number alone.
    if (isLoading_) return;
    pageIndex_ = 0;
    loadData();
}

void MessageListViewController_iPhone::loadData() {
    // Callers set pageIndex_ to the wanted page first. The flag comes down again in the success
    // path below or in pageFailed, so a new way out of the reply must clear it too.
    isLoading_ = true;
    // Kept by value, as the reply must be judged by the page it was asked for, even if pageIndex_
    // has moved since.
    const NSUInteger requested = pageIndex_;
    // The reply may arrive after the screen is gone; a weak reference lets it be dropped instead
    // of keeping the screen alive.
    const std::weak_ptr<MessageListViewController_iPhone> weakSelf = sharedAs<MessageListViewController_iPhone>();
    std::make_shared<MessageApi>()->messageList(
        SessionRecord::userId(), SessionRecord::accessToken(), static_cast<NSInteger>(requested), kPageSize,
        [weakSelf, requested](const Value& reply) {
            const auto self = weakSelf.lock();
            if (!self) return;
            self->hideLoading();
            // A delivered reply can still be a refusal: only code 200 carries a page, and anything
            // else shows the service's message and is handled as a failed load.
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeError);
                self->pageFailed(requested);
                return;
            }
            // Old rows go only once page 0 has been answered well, so a failed refresh leaves the
            // list as it was. Later pages are appended.
            if (requested == 0) self->dataSource_.removeAllObjects();
            const Value messages = reply["msg"];
            if (messages.isArray()) {
                // Entries that are no dictionary are skipped. The rest are kept mutable because
                // didSelectRowAtIndexPath writes "have_read" into them.
                for (NSUInteger i = 0; i < messages.count(); ++i)
                    if (messages[i].isDictionary()) self->dataSource_.addObject(messages[i].isMutable() ? messages[i] : messages[i].mutableCopy());
            }
            self->tableView_->reloadData();
            self->completeRefresh(requested);
            // The page the reply says it answered; a reply that does not say keeps the page asked for, so
            // that the next page is the one after it rather than the first again.
            const Value pagination = reply["pagination"];
            const Value answered = pagination.isDictionary() ? pagination["page_index"] : Value();
            // Negative numbers are raised to 0, since -1 turned into an unsigned index would
            // become a huge page number. With an answer of 2, the next load asks for 3.
            self->pageIndex_ = answered.isNumber() || answered.isString()
                                   ? static_cast<NSUInteger>(std::max<long long>(0, answered.longLongValue()))
                                   : requested;
            // A reply without pagination counts as the last page.
            const bool hasNext = pagination.isDictionary() && pagination["has_next"].integerValue() != 0;
            KZLibraries::setPullUpShowMoreEnabled(*self->tableView_, hasNext);
            if (hasNext) {
                // Replaces whatever footer an earlier state left, such as the login prompt, with
                // one too thin to see.
                self->tableView_->setTableFooterView(clearView(CGRectMake(0, 0, self->tableView_->bounds().size.width, 0.01)));
                self->showClearAllButton(true);
            } else if (self->dataSource_.count() > 0) {
                // The last page of a list that has messages; an empty list goes to the empty state
                // instead.
                self->tableView_->setTableFooterView(self->noMoreView());
                self->showClearAllButton(true);
            } else {
                self->showEmptyState();
            }
            self->tableView_->setHidden(false);
            // Cleared last: the reload and the footer changes above can move the scroll position,
            // and scrollViewDidScroll would start another page if the flag were already down.
            self->isLoading_ = false;
        },
        [weakSelf, requested](const NSError&) {
            const auto self = weakSelf.lock();
            if (!self) return;
            // A request that fails outright shows no tip; it only ends the loading state and steps
            // the page back.
            self->hideLoading();
            self->pageFailed(requested);
        });
}

void MessageListViewController_iPhone::completeRefresh(NSUInteger requested) {
    // Page 0 belongs to the pull-down refresh and later pages to the pull-up, so the matching
    // indicator is told to finish.
    if (requested != 0) {
        KZLibraries::showMoreCompleted(*tableView_);
    } else {
        KZLibraries::refreshCompleted(*tableView_);
    }
}

void MessageListViewController_iPhone::pageFailed(NSUInteger requested) {
    completeRefresh(requested);
    // Takes back the step made before the load: if page 3 fails, the index returns to 2 and the
    // next attempt asks for 3 again. Page 0 stays at 0, as the index is unsigned.
    if (pageIndex_ > 0) --pageIndex_;
    // Shown after a failure too, so that a failed first load leaves a table that can be pulled to
    // try again.
    tableView_->setHidden(false);
    isLoading_ = false;
}

void MessageListViewController_iPhone::showEmptyState() {
    tableView_->setTableFooterView(noMessageView());
    showClearAllButton(false);
}

void MessageListViewController_iPhone::readMessage(const Value& messageId) {
    // The blocks hold nothing of this screen, so the notification still goes out if the member has
    // left it by the time the reply comes.
    std::make_shared<MessageApi>()->readMessage(
        SessionRecord::userId(), SessionRecord::accessToken(), messageId, [](const Value&) { postMessagesDidChange(); },
        [](const NSError&) {});
}

// Only tells the service and posts the notification on its reply; taking the row out of the list
// is left to commitEditingStyle.
void MessageListViewController_iPhone::deleteMessage(const Value& messageId) {
    std::make_shared<MessageApi>()->deleteMessage(
        SessionRecord::userId(), SessionRecord::accessToken(), messageId, [](const Value&) { postMessagesDidChange(); },
        [](const NSError&) {});
}

void MessageListViewController_iPhone::deleteAllMessage() {
    std::make_shared<MessageApi>()->deleteAllMessage(SessionRecord::userId(), SessionRecord::accessToken(),
                                                     [](const Value&) {}, [](const NSError&) {});
}

// Bar and empty states.

void MessageListViewController_iPhone::showClearAllButton(bool show) {
    if (!show) {
        navigationItem()->setRightBarButtonItem(nullptr);
        return;
    }
    const auto self = sharedAs<MessageListViewController_iPhone>();
    navigationItem()->setRightBarButtonItem(Addition::barButtonItemWithTitle(
        NSLocalizedString("ClearAll"), self, LoginFormControls::action(self, &MessageListViewController_iPhone::clearButtonAction)));
}

void MessageListViewController_iPhone::clearButtonAction(UIControl& /*sender*/) {
    // With nothing listed there is nothing to confirm, so no question is asked.
    if (dataSource_.count() == 0) return;
    auto alert = AlertView_iPhone::alertView();
    // didDismissWithButtonIndex recognises this question by its tag and leaves other alerts to the
    // base class.
    alert->setTag(kClearAllAlertTag);
    alert->setMessage(NSLocalizedString("ConfirmToDeleteAllMessage"));
    alert->addButtonWithTitle(NSLocalizedString("Cancel"));
    alert->addButtonWithTitle(NSLocalizedString("Confirm"));
    // Index 0 is the Cancel button because it was added first; changing the order of the two
    // buttons means changing this index, or Cancel would clear the list.
    alert->setCancelButtonIndex(0);
    alert->setDelegate(std::weak_ptr<AlertView_iPhoneDelegate>(sharedAs<MessageListViewController_iPhone>()));
    alert->show();
}

void MessageListViewController_iPhone::didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) {
    if (alertView.tag() != kClearAllAlertTag) {
        BaseViewController_iPhone::didDismissWithButtonIndex(alertView, buttonIndex);
        return;
    }
    if (buttonIndex == alertView.cancelButtonIndex()) return;
    // The list is emptied before the reload so that the table counts no sections, and before the
    // service has answered.
    dataSource_.removeAllObjects();
    tableView_->reloadData();
    showEmptyState();
    deleteAllMessage();
}

bool MessageListViewController_iPhone::backButtonAction(UIControl* sender) {
    // The move is animated only when a control triggered it; a null sender goes back without
    // animation.
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(sender != nullptr);
    return true;
}

void MessageListViewController_iPhone::loginButtonAction(UIControl& /*sender*/) {
    // Loads nothing itself: viewWillAppear fetches the list when the screen next appears signed
    // in.
    if (const auto app = AppDelegate::sharedAppDelegate()) app->showLogin();
}

std::shared_ptr<UIView> MessageListViewController_iPhone::noMessageView() {
    auto empty = clearView(tableView_->bounds());
    // Centres a 150 by 44 label: in a table of 320 by 480 it starts at 85 across and 218 down. The
    // flexible margins set below keep it centred when the view is resized.
    auto label = make<UILabel>(&UIView::initWithFrame,
                               CGRectMake((empty->bounds().size.width - 150) / 2, (empty->bounds().size.height - 44) / 2, 150, 44));
    label->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                               UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(StyleGuide_iPhone::normalFontStyle());
    label->setTextColor(StyleGuide_iPhone::darkTextColor());
    label->setTextAlignment(NSTextAlignment::Center);
    label->setText(NSLocalizedString("NoMessage"));
    empty->addSubview(label);
    return empty;
}

std::shared_ptr<UIView> MessageListViewController_iPhone::noLoginView() {
    const CGFloat width = tableView_->bounds().size.width;
    auto empty = clearView(CGRectMake(0, 0, width, UIScreen::mainScreen()->bounds().size.height - 64 - 8));
    const auto logo = UIImage::imageNamed("icon_shopcar_logo");
    // Without the image the logo counts as 0 by 0, and the label and button are still laid out, 60
    // and 30 wide.
    const CGSize logoSize = logo ? logo->size() : CGSizeMake(0, 0);
    auto logoView = make<UIImageView>(&UIImageView::initWithImage, logo);
    // The logo's centre lies 40 above the middle of the view, whatever the image's height.
    logoView->setFrame(CGRectMake((width - logoSize.width) / 2, empty->bounds().size.height / 2 - 40 - logoSize.height / 2,
                                  logoSize.width, logoSize.height));
    empty->addSubview(logoView);

    const CGFloat labelWidth = logoSize.width + 60;
    // The label's centre is 27 below the logo. At 34 high, that puts its top 27 - 17 = 10 below
    // the logo's bottom edge.
    auto label = make<UILabel>(&UIView::initWithFrame, CGRectMake((width - labelWidth) / 2,
                                                                  CGRectGetMaxY(logoView->frame()) + 27 - 34.0 / 2, labelWidth, 34));
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(StyleGuide_iPhone::normalFontStyle());
    label->setTextColor(StyleGuide_iPhone::darkTextColor());
    label->setTextAlignment(NSTextAlignment::Center);
    label->setText(NSLocalizedString("YouWereNotLoginYet"));
    empty->addSubview(label);

    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    // Inset 15 on both sides of the label: a logo 100 wide gives a label of 160 and a button of
    // 130.
    button->setFrame(CGRectMake(CGRectGetMinX(label->frame()) + 15, CGRectGetMaxY(label->frame()) + 10, labelWidth - 30, 26));
    button->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    button->setTitle(NSLocalizedString("LoginNow"), UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->setBackgroundImage(Addition::resizeableImageNamed("bt_red_default"), UIControlStateNormal);
    button->setBackgroundImage(Addition::resizeableImageNamed("bt_red_pressed"), UIControlStateHighlighted);
    const auto self = sharedAs<MessageListViewController_iPhone>();
    button->addTarget(self, LoginFormControls::action(self, &MessageListViewController_iPhone::loginButtonAction),
                      UIControlEventTouchUpInside);
    empty->addSubview(button);
    return empty;
}

// Table.

NSInteger MessageListViewController_iPhone::numberOfSectionsInTableView(UITableView& /*tableView*/) {
    // One section for each message, so throughout the table methods the section number is the
    // index into dataSource_ and the row is 0.
    return static_cast<NSInteger>(dataSource_.count());
}

NSInteger MessageListViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger /*section*/) { return 1; }

std::shared_ptr<UITableViewCell> MessageListViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                        const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<MessageListTableViewCell_iPhone>(tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        cell = make<MessageListTableViewCell_iPhone>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default, kCellIdentifier);
        // Each message is its own section, so its line runs edge to edge whatever the table's default.
        cell->setSeparatorInset(UIEdgeInsets{});
    }
    // A reused cell may hold another message, so the record is set each time; the cell itself
    // skips the work when nothing differs.
    cell->setMessageInfo(dataSource_[static_cast<NSUInteger>(indexPath.section())]);
    return cell;
}

std::optional<bool> MessageListViewController_iPhone::canEditRowAtIndexPath(UITableView&, const NSIndexPath&) { return true; }

void MessageListViewController_iPhone::commitEditingStyle(UITableView& tableView, UITableViewCellEditingStyle style,
                                                          const NSIndexPath& indexPath) {
    if (style != UITableViewCellEditingStyle::Delete) return;
    const NSInteger section = indexPath.section();
    // An index path that no longer fits the list, for instance after it was emptied, is ignored.
    if (section < 0 || static_cast<NSUInteger>(section) >= dataSource_.count()) return;
    const Value record = dataSource_[static_cast<NSUInteger>(section)];
    deleteMessage(record["id"]);
    // The record must leave dataSource_ before the section leaves the table: UITableView compares
    // the section count after the deletion with the one before and raises an exception when they
    // disagree.
    dataSource_.removeObjectAtIndex(static_cast<NSUInteger>(section));
    // The whole section goes, not just its row, since the section count is what has shrunk.
    tableView.deleteSections({section}, UITableViewRowAnimation::None);
    if (dataSource_.count() == 0) showEmptyState();
}

std::optional<CGFloat> MessageListViewController_iPhone::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) { return kRowHeight; }
std::optional<CGFloat> MessageListViewController_iPhone::heightForHeaderInSection(UITableView&, NSInteger) { return 8; }
// Not 0, because a grouped table may take a zero height as a request for its default spacing.
std::optional<CGFloat> MessageListViewController_iPhone::heightForFooterInSection(UITableView&, NSInteger) { return 0.01; }
std::shared_ptr<UIView> MessageListViewController_iPhone::viewForHeaderInSection(UITableView&, NSInteger) {
    return clearView(CGRectZero);
}
std::shared_ptr<UIView> MessageListViewController_iPhone::viewForFooterInSection(UITableView&, NSInteger) {
    return clearView(CGRectZero);
}

void MessageListViewController_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    const NSInteger section = indexPath.section();
    if (section < 0 || static_cast<NSUInteger>(section) >= dataSource_.count()) return;
    Value record = dataSource_[static_cast<NSUInteger>(section)];
    // The source picks between two pairs of results below: which detail screen opens, or which
    // type the coupon list is given.
    const bool merchant = textOf(record["source"]) == "shanghu";
    const Value ext = record["ext"];
    // A message without "ext" opens no screen but is still marked as read below.
    if (ext) {
        const std::string codes = textOf(ext);
        std::shared_ptr<UIViewController> screen;
        // Exactly one code opens that coupon: "A1" goes to the detail screen. "A1,A2", an empty
        // text or a container, which textOf turns into an empty text, goes to the coupon list.
        if (!codes.empty() && codes.find(',') == std::string::npos) {
            screen = makeScreenNamed(merchant ? "NearbyCouponDetailViewController_iPhone" : "CouponDetailViewController_iPhone");
            // Screens are made by name and filled through an interface, so this file needs no
            // header of theirs. The cast gives null when no screen was made or it lacks the
            // interface, and the filling is then skipped.
            if (auto* detail = dynamic_cast<CouponDetailScreen*>(screen.get())) {
                detail->setCouponId(NSString::stringWithFormat("%ld", Value(record["cp_id"].integerValue())));
                detail->setOrderId(NSString::stringWithFormat("%lld", Value(record["order_id"].longLongValue())));
                detail->setCouponCode(codes);
            }
        } else {
            screen = makeScreenNamed("MyCouponListViewController_iPhone");
            if (auto* list = dynamic_cast<CouponListTypeScreen*>(screen.get())) list->setListType(merchant ? 1 : 0);
        }
        const auto navigation = navigationController();
        // Without a screen or a navigation controller nothing is pushed, and the message still
        // counts as read.
        if (screen && navigation) {
            screen->setHidesBottomBarWhenPushed(true);
            navigation->pushViewController(screen, true);
        }
    }
    readMessage(record["id"]);
    // The record shares its dictionary with the entry in dataSource_, so the mark shows up in the
    // list. The reload then hands the cell a record that differs from its own copy, and the red
    // dot goes.
    if (record.isMutable()) record.setObject(Value("1"), "have_read");
    tableView_->reloadData();
}

// Scrolling.

void MessageListViewController_iPhone::scrollViewDidScroll(UIScrollView& scrollView) {
    KZLibraries::detectScrolling(scrollView);
    const CGFloat height = scrollView.bounds().size.height;
    // Fetches ahead of the end: with a height of 500 and 3000 of content, the next page is asked
    // for from 3000 - 500 - 1250 = 1250 on. This runs many times during one scroll, and isLoading_
    // keeps it to one request at a time.
    if (!isLoading_ && KZLibraries::pullUpShowMoreEnabled(scrollView) &&
        scrollView.contentOffset().y >= scrollView.contentSize().height - height - 2.5 * height) {
        // Stepped before the load, because loadData asks for pageIndex_ as it stands; pageFailed
        // takes the step back.
        ++pageIndex_;
        loadData();
    }
}

void MessageListViewController_iPhone::scrollViewDidEndDragging(UIScrollView& scrollView, bool /*willDecelerate*/) {
    KZLibraries::detectDragging(scrollView);
}

// Goes through refreshData, so a pull during a running load starts no second one.
void MessageListViewController_iPhone::scrollViewDidRefresh(UIScrollView& /*scrollView*/) { refreshData(); }

void MessageListViewController_iPhone::scrollViewDidShowMore(UIScrollView& /*scrollView*/) {
    // The same step as in scrollViewDidScroll, here for a pull-up by hand.
    ++pageIndex_;
    loadData();
}

bool MessageListViewController_iPhone::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    // Other recognisers, and a pan before the table exists, are left to the base class.
    if (&recognizer != static_cast<UIGestureRecognizer*>(panGestureRecognizer().get()) || !tableView_) return BaseViewController_iPhone::gestureRecognizerShouldBegin(recognizer);
    const CGRect bounds = tableView_->bounds();
    const CGFloat quarter = bounds.size.width / 4;
    // For bounds 320 wide, the inset gives 80 to 240 and the shift 0 to 160, the left half. The
    // bounds' origin moves with the scrolling, as does the touch's location in the table, so the
    // test holds at any scroll position. A drag starting in the right half does not begin this pan
    // and stays free for the rows' swipe to delete.
    const CGRect leftHalf = CGRectOffset(CGRectInset(bounds, quarter, 0), -quarter, 0);
    return CGRectContainsPoint(leftHalf, recognizer.locationInView(tableView_));
}
