/*
 * Shows the mailing addresses as a grouped table fed from one array, dataSource_, in which an
 * index is also the table section. A load replaces that array, while a successful delete or
 * default change alters it, and the table is reloaded after each. The delete and the default
 * change send an address id and match the reply by id again, since a load may have swapped the
 * array meanwhile. isLoading_ lets one load run at a time, and isNeedRefresh_ carries a change
 * made in the editor over to the next appearance. Network replies hold the controller weakly, so
 * they cannot keep it alive.
 */
#include "account/AddressViewController_iPhone.h"

#include <algorithm>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "account/AddressTableViewCell_iPhone.h"
#include "account/ManageAddressViewController_iPhone.h"
#include "account/ProfileApi.h"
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
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"

namespace {

// Runs during static initialisation, so the class is registered under this name without a call
// from elsewhere. The variable exists to trigger that and is not read.
[[maybe_unused]] const bool registered = Class::registerClass<AddressViewController_iPhone>("AddressViewController_iPhone");

// Used where a header or footer should take no room. UIKit's grouped tables treat a height of 0 as
// a request for their default spacing, so a tiny positive height is given.
constexpr CGFloat kNothing = 0.01;
constexpr CGFloat kTipHeight = 34;
// Distance from the bottom edge of the empty-list title up to the middle of the view.
constexpr CGFloat kEmptyTitleAboveMiddle = 20;

// A reply field may be a string, a number, something else or missing. The first two become text
// and the rest an empty string, so callers need no check of their own.
std::string textOf(const Value& value) { return value.isString() || value.isNumber() ? value.stringValue() : std::string(); }

std::string messageOf(const Value& reply) { return textOf(reply["message"]); }

// In is_default a 2 marks the default address. Any other value, or a missing mark, counts as not
// default; setDefaultAddressAtIndex writes 1 for those.
bool isDefault(const Value& record) { return record["is_default"].integerValue() == 2; }

std::shared_ptr<UILabel> tipLabel(CGRect frame, const std::string& text, const std::shared_ptr<UIFont>& font,
                                  const std::shared_ptr<UIColor>& colour) {
    auto label = make<UILabel>(&UILabel::initWithFrame, frame);
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(font);
    label->setTextColor(colour);
    label->setTextAlignment(NSTextAlignment::Center);
    label->setText(text);
    return label;
}

}  // namespace

// The table is shared and may outlive the controller if something else still holds it, so both
// links back are cut first. tableView_ is null when loadView never ran.
AddressViewController_iPhone::~AddressViewController_iPhone() {
    if (tableView_) {
        tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>());
        tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>());
    }
}

void AddressViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    // The controller must already be owned by a shared_ptr here, because the table takes it as
    // both data source and delegate.
    const auto self = sharedAs<AddressViewController_iPhone>();
    tableView_ = PullDownRefreshTable::tableInView(*view(), UITableViewStyle::Grouped, self, self);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    tableView_->setSeparatorColor(StyleGuide_iPhone::highlightedLightTextColor());
    // Must come before the first reload: cellForRowAtIndexPath only dequeues under this identifier
    // and never makes a cell itself.
    tableView_->registerClass<AddressTableViewCell_iPhone>(AddressTableViewCell_iPhone::kReuseIdentifier);
    // Stays hidden until loadFinished, so the empty-list text does not flash up before the first
    // reply.
    tableView_->setHidden(true);
}

void AddressViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    setTitle(NSLocalizedString("ManageMailingAddress"));
    // The bar buttons belong to the controller's own navigation item, so a strong capture in their
    // handlers would form a cycle and the controller would never be released.
    const std::weak_ptr<AddressViewController_iPhone> weakSelf = sharedAs<AddressViewController_iPhone>();
    auto back = Addition::backButtonWithTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (auto self = weakSelf.lock()) self->backButtonAction(&sender);
    });
    // Without a back button the list is empty rather than holding one null item.
    navigationItem()->setLeftBarButtonItems(back ? std::vector<std::shared_ptr<UIBarButtonItem>>{back}
                                                 : std::vector<std::shared_ptr<UIBarButtonItem>>{});
    navigationItem()->setRightBarButtonItem(Addition::barButtonItemWithTitle(NSLocalizedString("Add"), weakSelf, [weakSelf](UIControl& sender) {
        if (auto self = weakSelf.lock()) self->addButtonAction(sender);
    }));
    // Shown for this first load only; either reply handler takes it down through hideLoading.
    showLoading();
    loadData();
}

void AddressViewController_iPhone::viewWillAppear(bool animated) {
    BaseViewController_iPhone::viewWillAppear(animated);
    // On the first appearance the flag is still false, so the load started in viewDidLoad is not
    // asked for twice. Later it is true only after the editor reported an added or changed
    // address.
    if (!isNeedRefresh_) return;
    isNeedRefresh_ = false;
    loadData();
}

// Loading.

void AddressViewController_iPhone::loadData() {
    // A pull, a retry, a return from the editor and a delete can all ask for a load. While one
    // runs the others are dropped, and both reply handlers end in loadFinished, which opens this
    // gate again.
    if (isLoading_) return;
    isLoading_ = true;
    const std::weak_ptr<AddressViewController_iPhone> weakSelf = sharedAs<AddressViewController_iPhone>();
    // The second argument follows the store code: 0 when it is empty, 2 when one is set.
    std::make_shared<ProfileApi>()->mailingAddressWithUserId(
        SessionRecord::userId(), storeCode_.empty() ? 0 : 2, storeCode_,
        [weakSelf](const Value& reply) {
            const auto self = weakSelf.lock();
            if (!self) return;
            self->hideLoading();
            if (reply["code"].integerValue() == 200) {
                // A fresh array replaces the old one only on code 200. If that reply carries no
                // address array, the list becomes empty and the empty state shows; with any other
                // code the earlier rows stay.
                self->dataSource_ = Value::mutableArray();
                const Value addresses = reply["address"];
                if (addresses.isArray()) {
                    for (NSUInteger i = 0; i < addresses.count(); ++i) {
                        // Rows are edited in place (the default mark), so each is a mutable copy.
                        if (addresses[i].isDictionary()) self->dataSource_.addObject(addresses[i].mutableCopy());
                    }
                }
            } else {
                TipsHUD_iPhone::showWithTips(messageOf(reply), TipsHUD_iPhone::kTipsTypeError);
            }
            self->loadFinished();
        },
        [weakSelf](const NSError&) {
            // A failed request leaves the rows as they were and shows no tip. It still has to
            // reach loadFinished, or isLoading_ would stay true and block later loads.
            const auto self = weakSelf.lock();
            if (!self) return;
            self->hideLoading();
            self->loadFinished();
        });
}

// Common end of a load, good or bad: the table redraws from dataSource_, the pull indicator is
// told to finish, the table hidden since loadView appears, and last the loading flag falls so a
// new load may start.
void AddressViewController_iPhone::loadFinished() {
    tableView_->reloadData();
    KZLibraries::refreshCompleted(*tableView_);
    tableView_->setHidden(false);
    isLoading_ = false;
}

Value AddressViewController_iPhone::defaultAddress() const {
    for (NSUInteger i = 0; i < dataSource_.count(); ++i) {
        if (isDefault(dataSource_[i])) return dataSource_[i];
    }
    return Value();
}

// Ids stay valid across reloads while indexes do not, so reply handlers search again here instead
// of keeping an index. NSNotFound means the address has left the list.
NSUInteger AddressViewController_iPhone::indexOfAddressId(int64_t addressId) const {
    for (NSUInteger i = 0; i < dataSource_.count(); ++i) {
        if (dataSource_[i]["member_address_id"].longLongValue() == addressId) return i;
    }
    return NSNotFound;
}

// The default address.

void AddressViewController_iPhone::setDefaultAddressAtIndex(NSUInteger index) {
    if (index >= dataSource_.count()) return;
    const int64_t addressId = dataSource_[index]["member_address_id"].longLongValue();
    // The server is given both ids, the new default and the one it replaces, so the old one is
    // read before anything is marked.
    const int64_t oldAddressId = defaultAddress()["member_address_id"].longLongValue();
    // Tapping the present default sends nothing and shows no HUD.
    if (isDefault(dataSource_[index])) return;
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("OperatingPleaseWait"));
    const std::weak_ptr<AddressViewController_iPhone> weakSelf = sharedAs<AddressViewController_iPhone>();
    std::make_shared<ProfileApi>()->defultMailingAddressWithUserId(
        SessionRecord::userId(), addressId, oldAddressId,
        [weakSelf, addressId](const Value& reply) {
            // The HUD is shared and not owned by this screen, so it is dismissed before the check
            // on self; otherwise it would stay up when the controller has gone.
            ProgressHUD_iPhone::dismissSharedHUD();
            const auto self = weakSelf.lock();
            if (!self) return;
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(messageOf(reply), TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            // Marked by id: the list may have been reloaded while the request ran.
            for (NSUInteger i = 0; i < self->dataSource_.count(); ++i) {
                Value record = self->dataSource_[i];
                // Each row is written, not just two, so one default remains at most. With ids 7, 8
                // and 9 and a tap on 8, the marks become 1, 2 and 1.
                record.setObject(Value(record["member_address_id"].longLongValue() == addressId ? 2 : 1), "is_default");
            }
            self->tableView_->reloadData();
        },
        [](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); });
}

// Deleting.

void AddressViewController_iPhone::deleteButtonAction(UIControl& sender) {
    // The tag was set when the cell was last filled, so it is checked against the list as it is
    // now.
    const NSInteger section = sender.tag();
    if (section < 0 || static_cast<NSUInteger>(section) >= dataSource_.count()) return;
    auto alert = AlertView_iPhone::alertView();
    alert->setMessage(NSLocalizedString("ConfirmToDelete"));
    alert->addButtonWithTitle(NSLocalizedString("Cancel"));
    alert->addButtonWithTitle(NSLocalizedString("Confirm"));
    // Buttons count from 0 in the order added, so 0 is Cancel and 1 is Confirm.
    // didDismissWithButtonIndex goes on for an index other than this one.
    alert->setCancelButtonIndex(0);
    alert->setTag(kDeleteAlertTag);
    // The address itself, not its place: a reload while the alert is up may move or remove it.
    alert->setUserInfo(Value::dictionary(
        {{"member_address_id", Value(dataSource_[static_cast<NSUInteger>(section)]["member_address_id"].longLongValue())}}));
    alert->setDelegate(std::weak_ptr<AlertView_iPhoneDelegate>(sharedAs<AddressViewController_iPhone>()));
    alert->show();
}

void AddressViewController_iPhone::didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) {
    // The base class may raise alerts of its own through the same delegate, so those with a
    // different tag are handed on.
    if (alertView.tag() != kDeleteAlertTag) {
        BaseViewController_iPhone::didDismissWithButtonIndex(alertView, buttonIndex);
        return;
    }
    if (buttonIndex == alertView.cancelButtonIndex()) return;
    const int64_t addressId = alertView.userInfo()["member_address_id"].longLongValue();
    // A reload while the alert was up may have dropped the address, in which case no request is
    // sent.
    if (indexOfAddressId(addressId) == NSNotFound) return;
    deleteAddress(addressId);
}

void AddressViewController_iPhone::deleteAddress(int64_t addressId) {
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("OperatingPleaseWait"));
    const std::weak_ptr<AddressViewController_iPhone> weakSelf = sharedAs<AddressViewController_iPhone>();
    std::make_shared<ProfileApi>()->deleteMailingAddressWithUserId(
        SessionRecord::userId(), addressId,
        [weakSelf, addressId](const Value& reply) {
            // Taken down before the check on self, for the same reason as in
            // setDefaultAddressAtIndex.
            ProgressHUD_iPhone::dismissSharedHUD();
            const auto self = weakSelf.lock();
            if (!self) return;
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(messageOf(reply), TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            // Looked up again because the list may have changed during the request. The row goes
            // at once, without waiting for the load that follows to fetch the server's list.
            const NSUInteger index = self->indexOfAddressId(addressId);
            if (index != NSNotFound) self->dataSource_.removeObjectAtIndex(index);
            self->tableView_->reloadData();
            self->loadData();
        },
        [](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); });
}

// The editor.

void AddressViewController_iPhone::editButtonAction(UIControl& sender) {
    const NSInteger section = sender.tag();
    if (section < 0 || static_cast<NSUInteger>(section) >= dataSource_.count()) return;
    const Value record = dataSource_[static_cast<NSUInteger>(section)];
    // The screen's own store code wins. Without one the editor gets the code stored in the record,
    // which is empty when the record has none.
    pushEditor(record, storeCode_.empty() ? textOf(record["store_code"]) : storeCode_);
}

// A nil record is what makes pushEditor open the editor for a new address.
void AddressViewController_iPhone::addButtonAction(UIControl& /*sender*/) { pushEditor(Value(), storeCode_); }

void AddressViewController_iPhone::pushEditor(const Value& addressInfo, const std::string& storeCode) {
    const auto navigation = navigationController();
    if (!navigation) return;
    auto editor = make<ManageAddressViewController_iPhone>();
    editor->setDelegate(std::weak_ptr<ManageAddressViewController_iPhoneDelegate>(sharedAs<AddressViewController_iPhone>()));
    // Only an existing record switches the editor to edit mode. All settings are made before the
    // push, so they are in place when the editor comes on screen.
    if (addressInfo) {
        editor->setAddressInfo(addressInfo);
        editor->setIsEditMode(true);
    }
    editor->setStoreCode(storeCode);
    editor->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(editor, true);
}

void AddressViewController_iPhone::manageAddressViewControllerDidAddAddress(AddressEditorScreen& /*editor*/) {
    // The load waits for viewWillAppear, as the editor still covers the list when this is called.
    isNeedRefresh_ = true;
}

void AddressViewController_iPhone::manageAddressViewControllerDidEditAddress(AddressEditorScreen& /*editor*/) {
    isNeedRefresh_ = true;
}

bool AddressViewController_iPhone::backButtonAction(UIControl* sender) {
    if (isSelectionMode_) {
        // Sent before the pop, while this controller is still on the navigation stack.
        if (const auto listener = delegate_.lock()) listener->didSelectAddressInfo(*this, defaultAddress());
    }
    // The bar button passes itself and gets an animated pop; a call with null pops without
    // animation.
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(sender != nullptr);
    return true;
}

// The table.

NSInteger AddressViewController_iPhone::numberOfSectionsInTableView(UITableView& /*tableView*/) {
    // An empty list still reports one section with no rows, because the empty state is drawn as
    // that section's footer.
    return std::max<NSInteger>(1, static_cast<NSInteger>(dataSource_.count()));
}

NSInteger AddressViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    return dataSource_.count() > 0 ? 1 : 0;
}

std::shared_ptr<UITableViewCell> AddressViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                    const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<AddressTableViewCell_iPhone>(
        tableView.dequeueReusableCellWithIdentifier(AddressTableViewCell_iPhone::kReuseIdentifier));
    if (!cell) return cell;
    // Cells are reused and keep their targets. Adding the handlers again on each pass would make
    // one tap fire several times, so they are added only to a cell that has none.
    if (cell->editButton()->allTargets().empty()) {
        const std::weak_ptr<AddressViewController_iPhone> weakSelf = sharedAs<AddressViewController_iPhone>();
        cell->editButton()->addTarget(
            weakSelf, [weakSelf](UIControl& sender) {
                if (auto self = weakSelf.lock()) self->editButtonAction(sender);
            },
            UIControlEventTouchUpInside);
        cell->deleteButton()->addTarget(
            weakSelf, [weakSelf](UIControl& sender) {
                if (auto self = weakSelf.lock()) self->deleteButtonAction(sender);
            },
            UIControlEventTouchUpInside);
    }
    const NSInteger section = indexPath.section();
    // Set on every pass, since a reused cell still carries the section of the address it showed
    // before.
    cell->editButton()->setTag(section);
    cell->deleteButton()->setTag(section);
    if (section >= 0 && static_cast<NSUInteger>(section) < dataSource_.count())
        cell->setAddressInfo(dataSource_[static_cast<NSUInteger>(section)]);
    return cell;
}

std::optional<CGFloat> AddressViewController_iPhone::heightForRowAtIndexPath(UITableView& /*tableView*/,
                                                                            const NSIndexPath& indexPath) {
    const NSInteger section = indexPath.section();
    if (section < 0 || static_cast<NSUInteger>(section) >= dataSource_.count()) return 0;
    return AddressTableViewCell_iPhone::cellHeightForData(dataSource_[static_cast<NSUInteger>(section)]);
}

std::optional<CGFloat> AddressViewController_iPhone::heightForHeaderInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    // With addresses, each section has a gap above it and only the last one below. Three addresses
    // give headers of 8, 8 and 8 and footers of 0.01, 0.01 and 8.
    return dataSource_.count() > 0 ? kSectionGap : kNothing;
}

std::optional<CGFloat> AddressViewController_iPhone::heightForFooterInSection(UITableView& /*tableView*/, NSInteger section) {
    // The footer fills the whole view, the same size that emptyStateView lays itself out for.
    if (dataSource_.count() == 0) return view()->bounds().size.height;
    return static_cast<NSUInteger>(section) + 1 == dataSource_.count() ? kSectionGap : kNothing;
}

std::shared_ptr<UIView> AddressViewController_iPhone::viewForHeaderInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    auto header = make<UIView>(&UIView::initWithFrame, CGRectZero);
    header->setBackgroundColor(UIColor::clearColor());
    return header;
}

std::shared_ptr<UIView> AddressViewController_iPhone::viewForFooterInSection(UITableView& tableView, NSInteger section) {
    if (dataSource_.count() == 0) return emptyStateView();
    return viewForHeaderInSection(tableView, section);
}

std::shared_ptr<UIView> AddressViewController_iPhone::emptyStateView() {
    const CGRect b = view()->bounds();
    const auto delegate = AppDelegate::sharedAppDelegate();
    // With no network the empty list says so and offers a retry through loadData, as an empty
    // array then does not show that the member has no addresses.
    if (delegate && delegate->networkStatus() == 0) {
        const std::weak_ptr<AddressViewController_iPhone> weakSelf = sharedAs<AddressViewController_iPhone>();
        return ListStateView::noNetworkView(b.size, weakSelf, [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) self->loadData();
        });
    }
    auto footer = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, b.size.width, b.size.height));
    footer->setBackgroundColor(UIColor::clearColor());
    // For a view 480 high the title starts at 480 / 2 - 20 - 34 = 186 and ends at 220, where the
    // description begins, ending at 254.
    auto title = tipLabel(CGRectMake(0, b.size.height / 2 - kEmptyTitleAboveMiddle - kTipHeight, b.size.width, kTipHeight),
                          NSLocalizedString("TitleForMaillingAddressIsEmpty"), StyleGuide_iPhone::titleFontStyle(),
                          StyleGuide_iPhone::darkTextColor());
    footer->addSubview(title);
    auto desc = tipLabel(CGRectMake(0, CGRectGetMaxY(title->frame()), b.size.width, kTipHeight),
                         NSLocalizedString("DescForMaillingAddressIsEmpty"), StyleGuide_iPhone::summaryFontStyle(),
                         StyleGuide_iPhone::highlightedDarkTextColor());
    footer->addSubview(desc);
    return footer;
}

void AddressViewController_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    // The negative check must precede the cast, which would turn -1 into a huge index.
    if (indexPath.section() >= 0) setDefaultAddressAtIndex(static_cast<NSUInteger>(indexPath.section()));
}

// Pulling.

void AddressViewController_iPhone::scrollViewDidRefresh(UIScrollView& /*scrollView*/) { loadData(); }

// The table reports scrolling to its delegate, this controller, so the pull-to-refresh helper sees
// movement and release only if both are passed on.
void AddressViewController_iPhone::scrollViewDidScroll(UIScrollView& scrollView) { KZLibraries::detectScrolling(scrollView); }

void AddressViewController_iPhone::scrollViewDidEndDragging(UIScrollView& scrollView, bool /*willDecelerate*/) {
    KZLibraries::detectDragging(scrollView);
}
