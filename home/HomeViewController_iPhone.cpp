#include "home/HomeViewController_iPhone.h"

#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "KZLibraries/KZBannerView.h"
#include "KZLibraries/KZRequestOperation.h"
#include "app/AppDelegate.h"
#include "common/PullDownRefreshView_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/SystemVersion.h"
#include "common/TipsHUD_iPhone.h"
#include "goods/SearchPromptView_iPhone.h"
#include "home/BannerImageTextModuleView_iPhone.h"
#include "home/HomeApi.h"
#include "home/ModuleTableViewCell_iPhone.h"
#include "home/ModuleView_iPhone.h"
#include "home/TabModuleView_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITextField.h"

namespace {

[[maybe_unused]] const bool registered = Class::registerClass<HomeViewController_iPhone>("HomeViewController_iPhone");

const std::string kUserMessagesDidChangeNotificationName = "userMessagesDidChangeNotificationName";

constexpr NSInteger kMallMode = 1;
constexpr CGFloat kHairline = 0.5;
// Footers lower than this carry no lines.
constexpr CGFloat kLinedFooterHeight = 1;

std::shared_ptr<UIImageView> footerLine(CGFloat width) {
    auto line = make<UIImageView>(&UIImageView::initWithImage,
                                  KZLibraries::imageWithSolidColor(UIColor::colorWithWhite(0.95, 1), CGSizeMake(width, kHairline), 1));
    line->setFrame(CGRectMake(0, 0, width, kHairline));
    return line;
}

}  // namespace

HomeViewController_iPhone::~HomeViewController_iPhone() {
    if (observing_) NSNotificationCenter::defaultCenter().removeObserver(static_cast<UIResponder*>(this));
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
    if (searchTextField_) searchTextField_->setDelegate({});
    if (searchPromptView_) searchPromptView_->setDelegate({});
}

void HomeViewController_iPhone::init() {
    BaseViewController_iPhone::init();
    needRefreshMessages_ = true;
}

CGFloat HomeViewController_iPhone::barHeight() const { return isSystem7OrLater() ? kBarHeight : kBarHeightBefore7; }

void HomeViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    const CGRect b = view()->bounds();

    navigationBar_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, b.size.width, barHeight()));
    navigationBar_->setBackgroundColor(StyleGuide_iPhone::redTextColor());
    view()->addSubview(navigationBar_);

    makeSearchItems();

    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle, b, UITableViewStyle::Grouped);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    tableView_->setBackgroundColor(UIColor::clearColor());
    const auto self = sharedAs<HomeViewController_iPhone>();
    tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    tableView_->setAllowsSelection(false);
    tableView_->setHidden(true);
    KZLibraries::setRefreshClass(*tableView_, PullDownRefreshView_iPhone::kClassName);
    KZLibraries::setNetworkRequiredToRefresh(*tableView_, true);
    KZLibraries::setPullDownRefreshEnabled(*tableView_, true);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view()->addSubview(tableView_);

    view()->bringSubviewToFront(navigationBar_);
}

void HomeViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    loadNavigationItems();
    setKeyboardEventListenersEnabled(true);
    setViewForScrollingToTop(tableView_);

    auto& center = NSNotificationCenter::defaultCenter();
    center.addObserver(shared_from_this(), applicationLoginStateDidChangeNotificationName, nullptr,
                       [this](const NSNotification& notification) { applicationLoginStateDidChange(notification); });
    center.addObserver(shared_from_this(), kUserMessagesDidChangeNotificationName, nullptr,
                       [this](const NSNotification& notification) { messageStatusHasChanged(notification); });
    observing_ = true;
}

void HomeViewController_iPhone::viewWillAppear(bool animated) {
    BaseViewController_iPhone::viewWillAppear(animated);
    if (const auto delegate = AppDelegate::sharedAppDelegate()) delegate->setGoodsSourceType(kMallMode);
    if (!load_.isRunning()) {
        if (!hotSearchDataInfo_ || hotSearchDataInfo_.count() == 0) refreshHotSearchData();
        if (!load_.isRunning() && (!dataSource_ || dataSource_.count() == 0)) {
            showLoading();
            refreshData();
        }
    }
    reloadNavigationBarAlphas();
    if (needRefreshMessages_) unreadMessageQuantity();
}

void HomeViewController_iPhone::viewDidAppear(bool animated) {
    BaseViewController_iPhone::viewDidAppear(animated);
    if (!currentControllerSnapshot()) takeSnapshot();
}

void HomeViewController_iPhone::viewWillDisappear(bool animated) {
    BaseViewController_iPhone::viewWillDisappear(animated);
    if (searchTextField_->isFirstResponder()) searchTextField_->resignFirstResponder();
}

void HomeViewController_iPhone::takeSnapshot() {
    const auto tabs = tabBarController();
    if (!tabs) return;
    setCurrentControllerImageDue(tabs->view());
}

void HomeViewController_iPhone::settleAfterDelay() {
    settleTouchBlock_.begin();
    const std::weak_ptr<HomeViewController_iPhone> weakSelf = sharedAs<HomeViewController_iPhone>();
    DispatchQueue::main()->after(kSettleDelay, [weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        self->takeSnapshot();
        self->settleTouchBlock_.end();
    });
}

// The module page.

void HomeViewController_iPhone::refreshData() {
    if (!load_.begin()) return;
    const std::weak_ptr<HomeViewController_iPhone> weakSelf = sharedAs<HomeViewController_iPhone>();
    // Whatever the outcome: a pull-down ends, so the user can pull again, and the table shows. A load
    // that no pull started has no header to put back, and keeps the touches the kit would refuse
    // meanwhile.
    auto finish = [weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        if (self->refreshTouchBlock_.isHeld()) KZLibraries::refreshCompleted(*self->tableView_);
        self->refreshTouchBlock_.endAll();
        self->tableView_->setHidden(false);
        // A page asked for a member who has left since comes to nothing (or, asked for nobody, is
        // not the signed-in member's): the page is asked for again.
        if (self->load_.end()) self->refreshData();
    };
    auto api = std::make_shared<HomeApi>();
    api->homeModuleData(
        [weakSelf, finish](const Value& reply) {
            auto self = weakSelf.lock();
            if (!self) return;
            self->hideLoading();
            if (!self->load_.isForSignedInMember()) {
                finish();
                return;
            }
            if (reply["code"].integerValue() == 200) {
                if (!self->dataSource_) self->dataSource_ = Value::mutableArray();
                if (!self->selectedTabIndexList_) self->selectedTabIndexList_ = Value::mutableArray();
                self->dataSource_.removeAllObjects();
                self->selectedTabIndexList_.removeAllObjects();
                const Value pageInfo = reply["pageinfo"];
                const Value modules = pageInfo.isDictionary() ? pageInfo["modules"] : Value();
                if (modules.isArray()) {
                    for (const Value& module : modules.allValues()) {
                        // A module is a record; anything else in the list takes no section.
                        if (module.isDictionary()) self->dataSource_.addObject(module);
                    }
                }
                for (NSUInteger i = 0; i < self->dataSource_.count(); ++i) self->selectedTabIndexList_.addObject(Value(0));
                self->tableView_->reloadData();
            } else {
                TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
            }
            finish();
        },
        [weakSelf, finish](const NSError&) {
            if (auto self = weakSelf.lock()) self->hideLoading();
            finish();
        });
    loadSearchPhaceholder();
}

// The table.

Value HomeViewController_iPhone::moduleAt(NSInteger section) const {
    if (section < 0 || !dataSource_) return Value();
    return dataSource_[static_cast<NSUInteger>(section)];
}

NSInteger HomeViewController_iPhone::selectedTabAt(NSInteger section) const {
    if (section < 0 || !selectedTabIndexList_) return 0;
    return selectedTabIndexList_[static_cast<NSUInteger>(section)].integerValue();
}

NSInteger HomeViewController_iPhone::numberOfSectionsInTableView(UITableView& /*tableView*/) {
    return dataSource_ ? static_cast<NSInteger>(dataSource_.count()) : 0;
}

NSInteger HomeViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger section) {
    return static_cast<NSInteger>(ModuleTableViewCell_iPhone::cellCountForModuleData(moduleAt(section), selectedTabAt(section)));
}

std::optional<CGFloat> HomeViewController_iPhone::heightForHeaderInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    return kNothing;
}

std::shared_ptr<UIView> HomeViewController_iPhone::viewForHeaderInSection(UITableView& tableView, NSInteger /*section*/) {
    auto header = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, tableView.bounds().size.width, kNothing));
    header->setBackgroundColor(UIColor::clearColor());
    header->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    return header;
}

std::optional<CGFloat> HomeViewController_iPhone::heightForFooterInSection(UITableView& /*tableView*/, NSInteger section) {
    const NSInteger count = dataSource_ ? static_cast<NSInteger>(dataSource_.count()) : 0;
    if (section + 1 >= count) return kNothing;
    return ModuleTableViewCell_iPhone::sectionSpaceBetweenModule(moduleAt(section), moduleAt(section + 1));
}

std::shared_ptr<UIView> HomeViewController_iPhone::viewForFooterInSection(UITableView& tableView, NSInteger section) {
    const CGFloat height = heightForFooterInSection(tableView, section).value_or(kNothing);
    const CGFloat width = tableView.bounds().size.width;
    auto footer = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, height));
    footer->setBackgroundColor(UIColor::clearColor());
    footer->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    if (height > kLinedFooterHeight) {
        auto top = footerLine(width);
        top->setContentMode(UIViewContentMode::Top);
        footer->addSubview(top);
        auto bottom = footerLine(width);
        KZLibraries::setTop(*bottom, height - kHairline);
        bottom->setContentMode(UIViewContentMode::Bottom);
        bottom->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin);
        footer->addSubview(bottom);
    }
    return footer;
}

std::optional<CGFloat> HomeViewController_iPhone::heightForRowAtIndexPath(UITableView& /*tableView*/, const NSIndexPath& indexPath) {
    return ModuleTableViewCell_iPhone::cellHeightForModuleData(moduleAt(indexPath.section()),
                                                               static_cast<NSUInteger>(indexPath.row()),
                                                               selectedTabAt(indexPath.section()));
}

std::shared_ptr<UITableViewCell> HomeViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                 const NSIndexPath& indexPath) {
    const Value module = moduleAt(indexPath.section());
    const auto row = static_cast<NSUInteger>(indexPath.row());
    const std::string identifier = ModuleTableViewCell_iPhone::reuseIdentifierForModuleData(module, row);
    auto cell = std::dynamic_pointer_cast<ModuleTableViewCell_iPhone>(tableView.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = make<ModuleTableViewCell_iPhone>(&ModuleTableViewCell_iPhone::initWithStyle, UITableViewCellStyle::Default,
                                                identifier);
    }
    cell->setRowIndex(row);
    cell->setSelectedTabIndex(selectedTabAt(indexPath.section()));
    cell->setModuleData(module);
    letBannerTurn(*cell);
    return cell;
}

void HomeViewController_iPhone::letBannerTurn(const UITableViewCell& cell) const {
    const auto* row = dynamic_cast<const ModuleTableViewCell_iPhone*>(&cell);
    const auto banner = row ? std::dynamic_pointer_cast<BannerImageTextModuleView_iPhone>(row->moduleView()) : nullptr;
    // Under the prompt its turning would show nobody anything, yet redraw the screen every turn.
    if (banner) banner->bannerView()->setAutoScroll(!searchPromptView_->superview());
}

void HomeViewController_iPhone::letBannersTurn() const {
    for (const auto& cell : tableView_->visibleCells()) letBannerTurn(*cell);
}

// Scrolling.

void HomeViewController_iPhone::scrollViewDidScroll(UIScrollView& scrollView) {
    KZLibraries::detectScrolling(scrollView);
    if (isSystem7OrLater() && !searchTextField_->isFirstResponder()) reloadNavigationBarAlphas();
}

std::optional<bool> HomeViewController_iPhone::scrollViewIsLoading(UIScrollView& /*scrollView*/) { return load_.isRunning(); }

void HomeViewController_iPhone::scrollViewDidRefresh(UIScrollView& /*scrollView*/) {
    // Lifted when the page's reply or failure has been handled.
    if (!refreshTouchBlock_.isHeld()) refreshTouchBlock_.begin();
    refreshData();
}

void HomeViewController_iPhone::scrollViewDidEndDecelerating(UIScrollView& /*scrollView*/) { takeSnapshot(); }

void HomeViewController_iPhone::scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) {
    KZLibraries::detectDragging(scrollView);
    if (!willDecelerate) takeSnapshot();
}

void HomeViewController_iPhone::scrollViewDidEndScrollingAnimation(UIScrollView& /*scrollView*/) { settleAfterDelay(); }

// Tabs.

void HomeViewController_iPhone::didSelectTabWithIndex(TabModuleView_iPhone& tabModuleView, NSInteger index) {
    settleAfterDelay();
    const CGRect bounds = tabModuleView.bounds();
    const CGPoint centre = tabModuleView.convertPointToView(CGPointMake(CGRectGetMidX(bounds), CGRectGetMidY(bounds)), tableView_);
    const auto indexPath = tableView_->indexPathForRowAtPoint(centre);
    if (!indexPath || !dataSource_) return;
    const NSInteger section = indexPath->section();
    if (section < 0 || static_cast<NSUInteger>(section) >= dataSource_.count() ||
        static_cast<NSUInteger>(section) >= selectedTabIndexList_.count() || selectedTabAt(section) == index)
        return;
    selectedTabIndexList_.replaceObjectAtIndex(static_cast<NSUInteger>(section), Value(index));
    if (!tableView_->indexPathForRowAtPoint(centre)) return;
    UIView::setAnimationsEnabled(false);
    tableView_->beginUpdates();
    tableView_->reloadSections({section}, UITableViewRowAnimation::None);
    tableView_->endUpdates();
    UIView::setAnimationsEnabled(true);
}

// Notifications.

void HomeViewController_iPhone::applicationLoginStateDidChange(const NSNotification& /*notification*/) {
    needRefreshMessages_ = true;
    // The unread count was the member's who has left: it goes now, not when the next member's count
    // comes (never, without a network).
    messageCountContainer_->setHidden(true);
    messageCountLabel_->setText("");
}

void HomeViewController_iPhone::messageStatusHasChanged(const NSNotification& /*notification*/) {
    needRefreshMessages_ = true;
}
