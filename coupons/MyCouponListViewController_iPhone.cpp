/*
 * Shows the member's coupons in three tabs that share one table, each tab keeping its own filter,
 * rows, paging loader and count of coupons about to run out. init() builds the loaders, loadView()
 * the views, and viewDidLoad() opens a tab, which asks for its first page. A loader sends its
 * requests through sendPage() and gets the outcome back in handleReply() or pageFailed(), which
 * update that tab's state and the table. The table's callbacks read only the tab named by
 * listType_, so a change of tab or rows has to be followed by a reload.
 */
#include "coupons/MyCouponListViewController_iPhone.h"

#include <string>

#include "KZLibraries/Additions/UIColor+KZLibraries.h"
#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "account/SessionRecord.h"
#include "app/MerchantHomeScreen.h"
#include "app/PageManager.h"
#include "common/PullDownRefreshView_iPhone.h"
#include "common/ScreenMaker.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "common/UnderLineButton.h"
#include "coupons/CouponApi.h"
#include "coupons/CouponListTableViewCell_iPhone.h"
#include "coupons/CouponNotificationNames.h"
#include "coupons/CouponRecord.h"
#include "coupons/CouponScreens.h"
#include "coupons/SearchCouponViewController_iPhone.h"
#include "coupons/WillInvalidCouponListViewController_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/foundation/NSBundle.h"

namespace {

// Nothing reads this constant: its initialiser runs as the program starts and enters the class
// under its name, so that the page can be made from a string.
[[maybe_unused]] const bool registered =
    Class::registerClass<MyCouponListViewController_iPhone>("MyCouponListViewController_iPhone");

const std::string kCellIdentifier = "myCouponListIdentifier";
constexpr CGSize kTitleViewSize{180, 44};
constexpr CGSize kTabButtonSize{60, 30};
constexpr CGFloat kTabUnderlineInset = 12;
constexpr CGFloat kSeparatorInset = 8;
constexpr CGSize kWillInvalidButtonSize{200, 30};
// A tab's number is at once its index in tabs_ and tabButtons_, the tag of its button and the
// value of listType_, so these must be changed together. The middle tab, 1, has no constant and is
// written as a literal.
constexpr NSInteger kOnlineTab = 2;
constexpr NSInteger kStoreTab = 0;

}  // namespace

// The table is null when loadView() never ran, hence the test. Clearing both links leaves a table
// that something else still holds without a screen to ask.
MyCouponListViewController_iPhone::~MyCouponListViewController_iPhone() {
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
}

// Builds one loader for each tab before any view exists. The screen owns the loaders, so their
// callbacks hold it weakly; a strong pointer would form a cycle and the screen would never be
// destroyed. Each callback also carries its tab number, because an answer can arrive after the
// member has moved to another tab.
void MyCouponListViewController_iPhone::init() {
    BaseViewController_iPhone::init();
    const std::weak_ptr<MyCouponListViewController_iPhone> weakSelf = sharedAs<MyCouponListViewController_iPhone>();
    for (NSInteger tab = 0; tab < 3; ++tab) {
        tabs_[static_cast<size_t>(tab)].loader = std::make_shared<CouponPageLoader>(
            [weakSelf, tab](NSInteger page, CouponPageLoader::ResponseBlock response, CouponPageLoader::FailureBlock failure) {
                const auto self = weakSelf.lock();
                // With the screen gone the answer is false, as no request was sent.
                return self && self->sendPage(tab, page, std::move(response), std::move(failure));
            },
            [weakSelf, tab](const CouponPageLoader::Ticket& ticket, const Value& reply) {
                if (const auto self = weakSelf.lock()) self->handleReply(tab, ticket, reply);
            },
            [weakSelf, tab](const CouponPageLoader::Ticket& /*ticket*/) {
                if (const auto self = weakSelf.lock()) self->pageFailed(tab);
            });
        // A loaded page belongs to the filter it was asked for, so the filter's index as text is
        // the key: "0" for the first filter, "1" for the second. The other callback empties this
        // tab's rows through dropList(), so that rows of two filters are not mixed.
        tabs_[static_cast<size_t>(tab)].loader->setKeyOfPages(
            [weakSelf, tab] {
                const auto self = weakSelf.lock();
                return self ? std::to_string(self->tabs_[static_cast<size_t>(tab)].categoryIndex) : std::string();
            },
            [weakSelf, tab] {
                if (const auto self = weakSelf.lock()) self->dropList(tab);
            });
    }
}

// Any number other than 0 or 1 gives "online". sendPage() asks only for the first two tabs, since
// the online tab goes through a service call that takes no source.
std::string MyCouponListViewController_iPhone::couponSource(NSInteger tab) {
    return tab == 0 ? "offline" : tab == 1 ? "shanghu" : "online";
}

// Turns a tab and the position of its filter button into the word the service expects. The two
// store-like tabs share one table, but only tab 0 reaches its fourth entry: (0, 3) gives "refund"
// and (1, 3) gives an empty string. The same position can differ between tabs: (1, 2) is
// "timeout", (2, 2) is "expired". An index out of range, negative included, gives an empty string
// instead of reading past the table.
std::string MyCouponListViewController_iPhone::filterValue(NSInteger tab, int64_t categoryIndex) {
    static const char* const kStoreValues[] = {"all", "used", "timeout", "refund"};
    static const char* const kOnlineValues[] = {"valid", "used", "expired"};
    if (tab == kOnlineTab) return categoryIndex >= 0 && categoryIndex < 3 ? kOnlineValues[categoryIndex] : "";
    if (tab == kStoreTab) return categoryIndex >= 0 && categoryIndex < 4 ? kStoreValues[categoryIndex] : "";
    return categoryIndex >= 0 && categoryIndex < 3 ? kStoreValues[categoryIndex] : "";
}

void MyCouponListViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    const CGRect b = view()->bounds();
    const std::weak_ptr<MyCouponListViewController_iPhone> weakSelf = sharedAs<MyCouponListViewController_iPhone>();

    titleView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, kTitleViewSize.width, kTitleViewSize.height));
    titleView_->setBackgroundColor(UIColor::clearColor());
    static const char* const kTabTitles[] = {"Store", "Nearby", "Online"};
    for (NSInteger tab = 0; tab < 3; ++tab) {
        // Three buttons of 60 fill the 180 wide title view exactly, at x 0, 60 and 120, and (44 -
        // 30) / 2 puts them 7 points from the top. Another tab needs a wider title view too.
        auto button = CouponScreens::tabButton(kTabTitles[tab], tab,
                                               CGRectMake(kTabButtonSize.width * tab, (kTitleViewSize.height - kTabButtonSize.height) / 2,
                                                          kTabButtonSize.width, kTabButtonSize.height),
                                               kTabUnderlineInset);
        button->addTarget(weakSelf, [weakSelf](UIControl& sender) {
            if (const auto self = weakSelf.lock()) self->couponButtonAction(sender);
        }, UIControlEventTouchUpInside);
        titleView_->addSubview(button);
        tabButtons_[static_cast<size_t>(tab)] = button;
    }

    filterBar_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, b.size.width, kFilterBarHeight));
    filterBar_->setBackgroundColor(UIColor::whiteColor());
    filterBar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    static const char* const kFilterTitles[] = {"Unused", "HadUsed", "HadTimeOut", "HadRefundMoney"};
    // All tabs share these four buttons. They get no frame here: layoutFilterButtons() sizes them,
    // hides the fourth where it does not apply and marks the chosen one whenever a tab is
    // selected. The tag carries the filter's index, which categoryButtonAction() gets back by
    // subtracting kFilterTagBase.
    for (NSInteger index = 0; index < 4; ++index) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setTag(kFilterTagBase + index);
        button->setTitle(NSLocalizedString(kFilterTitles[index]), UIControlStateNormal);
        button->titleLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
        button->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
        button->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
        button->setTitleColor(StyleGuide_iPhone::redTextColor(), UIControlStateSelected);
        // Keeps two filters from being pressed at the same moment, which would start two changes
        // of the same list.
        button->setExclusiveTouch(true);
        auto separator = make<UIView>(&UIView::initWithFrame, CGRectZero);
        // viewWithTag() tests the button itself before its subviews, so this tag must differ from
        // kFilterTagBase up to kFilterTagBase + 3; otherwise layoutFilterButtons() would shrink
        // the button to the size of its separator.
        separator->setTag(kFilterSeparatorTag);
        separator->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
        // Lets a touch that lands on the line go to the button beneath it.
        separator->setUserInteractionEnabled(false);
        button->addSubview(separator);
        button->addTarget(weakSelf, [weakSelf](UIControl& sender) {
            if (const auto self = weakSelf.lock()) self->categoryButtonAction(sender);
        }, UIControlEventTouchUpInside);
        filterBar_->addSubview(button);
        filterButtons_[static_cast<size_t>(index)] = button;
    }
    view()->addSubview(filterBar_);

    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle,
                                   CGRectMake(0, kFilterBarHeight, b.size.width, b.size.height - kFilterBarHeight),
                                   UITableViewStyle::Grouped);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    tableView_->setBackgroundColor(UIColor::clearColor());
    // Stays hidden until the first answer, good or bad, so that the empty-list message does not
    // show while the first page is still on its way. handleReply() and pageFailed() reveal it.
    tableView_->setHidden(true);
    const auto self = sharedAs<MyCouponListViewController_iPhone>();
    tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    KZLibraries::setRefreshClass(*tableView_, PullDownRefreshView_iPhone::kClassName);
    KZLibraries::setNetworkRequiredToRefresh(*tableView_, true);
    KZLibraries::setPullDownRefreshEnabled(*tableView_, true);
    view()->addSubview(tableView_);
}

void MyCouponListViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    const auto self = sharedAs<MyCouponListViewController_iPhone>();
    navigationItem()->setLeftBarButtonItem(CouponScreens::backItem(self));
    navigationItem()->setTitleView(titleView_);
    changeRightNavigationItems();
    const std::weak_ptr<MyCouponListViewController_iPhone> weakSelf = self;
    // The observer is held weakly in the block as well, so a notification that arrives while the
    // screen is going away does nothing.
    NSNotificationCenter::defaultCenter().addObserver(self, kUserCouponsDidChangeNotificationName, nullptr,
                                                      [weakSelf](const NSNotification&) {
                                                          if (const auto screen = weakSelf.lock()) screen->couponDidChanged();
                                                      });
    observing_ = true;
    // Comes last because it lays out the filter buttons, touches the table and may send the first
    // request, for whichever tab listType_ holds.
    selectTab(listType_);
}

void MyCouponListViewController_iPhone::viewWillAppear(bool animated) {
    BaseViewController_iPhone::viewWillAppear(animated);
    // The screen that was shown before may have hidden the bar, and this page needs it for its
    // tabs and buttons.
    if (const auto navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
}

// Tabs and filters.

void MyCouponListViewController_iPhone::couponButtonAction(UIControl& sender) { selectTab(sender.tag()); }

// Makes a tab the shown one. A tab that has had a good answer, even one without rows, is shown
// from memory with no request. A tab whose first load failed still has no dataSource, so choosing
// it again tries once more.
void MyCouponListViewController_iPhone::selectTab(NSInteger tab) {
    for (const auto& button : tabButtons_) CouponScreens::selectTabButton(button, button->tag() == tab);
    // Must be set before the calls below: the filter buttons, the right-hand items and shownTab()
    // all go by listType_.
    listType_ = static_cast<int32_t>(tab);
    layoutFilterButtons();
    changeRightNavigationItems();
    TabState* state = shownTab();
    if (!state) return;
    applyTabPaging();
    if (state->dataSource) {
        tableView_->reloadData();
    } else {
        refreshData();
    }
}

void MyCouponListViewController_iPhone::layoutFilterButtons() {
    const CGFloat barWidth = filterBar_->bounds().size.width;
    const bool store = listType_ == kStoreTab;
    // Tab 0 has four filters and the others three, so on a bar of 320 a button is 80 or about
    // 106.7 wide.
    const CGFloat width = barWidth / (store ? 4 : 3);
    const TabState* state = shownTab();
    for (const auto& button : filterButtons_) {
        const NSInteger index = button->tag() - kFilterTagBase;
        button->setFrame(CGRectMake(width * index, 0, width, kFilterBarHeight));
        // With three columns the fourth button would start right at the bar's end, so it is hidden
        // rather than moved.
        button->setHidden(index == 3 && !store);
        // Each tab remembers its own filter, so the marked button can change with the tab although
        // no filter was tapped.
        button->setSelected(state && state->categoryIndex == index);
        // The line is half a point wide, starts one point inside the button's right edge and stops
        // 8 points short of the bar's top and bottom.
        if (const auto separator = button->viewWithTag(kFilterSeparatorTag))
            separator->setFrame(CGRectMake(width - 1, kSeparatorInset, 0.5, kFilterBarHeight - 2 * kSeparatorInset));
    }
}

void MyCouponListViewController_iPhone::categoryButtonAction(UIControl& sender) {
    TabState* state = shownTab();
    if (!state) return;
    const int64_t index = sender.tag() - kFilterTagBase;
    // A tap on the filter already chosen sends nothing; pulling the table down is the way to
    // reload it.
    if (index == state->categoryIndex) return;
    for (const auto& button : filterButtons_) button->setSelected(button.get() == &sender);
    // Stored before the refresh, because both the loader's key and the filter word in sendPage()
    // are read from it. The other way round, the old filter would be asked for again.
    state->categoryIndex = index;
    refreshData();
}

// Rebuilds the items on each change of tab, since the search item is left out on the online tab.
// The first item in the list sits nearest the screen's edge, so search stands to the left of add.
void MyCouponListViewController_iPhone::changeRightNavigationItems() {
    const std::weak_ptr<MyCouponListViewController_iPhone> weakSelf = sharedAs<MyCouponListViewController_iPhone>();
    std::vector<std::shared_ptr<UIBarButtonItem>> items;
    items.push_back(Addition::barButtonItemWithImageNamed("icon_add", weakSelf, [weakSelf](UIControl& sender) {
        if (const auto self = weakSelf.lock()) self->addButtonAction(sender);
    }));
    if (listType_ != kOnlineTab) {
        auto search = Addition::barButtonItemWithImageNamed("icon_search", weakSelf, [weakSelf](UIControl& sender) {
            if (const auto self = weakSelf.lock()) self->searchButtonAction(sender);
        });
        if (search && search->customView()) {
            CGRect frame = search->customView()->frame();
            frame.size.width += 6;
            search->customView()->setFrame(frame);
        }
        items.push_back(search);
    }
    // An item that could not be made is taken out instead of being passed to the bar as null.
    items.erase(std::remove(items.begin(), items.end(), nullptr), items.end());
    navigationItem()->setRightBarButtonItems(std::move(items));
}

void MyCouponListViewController_iPhone::addButtonAction(UIControl& /*sender*/) {
    PageManager::sharedManager()->processSpecialLinkWithInfo(Value::dictionary({{"type", Value("coupon_list")}}));
}

void MyCouponListViewController_iPhone::searchButtonAction(UIControl& /*sender*/) {
    auto search = make<SearchCouponViewController_iPhone>();
    search->setSearchCouponType(0);
    CouponScreens::push(*this, search);
}

void MyCouponListViewController_iPhone::willInvalidButtonAction(UIControl& /*sender*/) {
    auto list = make<WillInvalidCouponListViewController_iPhone>();
    // Here listType_ is 0 or 1: the button that leads here sits in a header shown only for a count
    // above zero, and handleReply() sets that count to zero for the online tab.
    list->setListType(listType_);
    CouponScreens::push(*this, list);
}

// Loading.

void MyCouponListViewController_iPhone::couponDidChanged() { refreshData(); }

// Reloads the shown tab alone. The change notification, a new filter, a pull and the retry of the
// empty list all end up here.
void MyCouponListViewController_iPhone::refreshData() {
    if (TabState* state = shownTab()) state->loader->refresh();
}

// Empties a tab's rows but keeps its dataSource, so the tab still counts as loaded. State is
// cleared for whichever tab is meant, while the table is touched only if that tab is shown and the
// view exists; before loadView() there is no table to reload.
void MyCouponListViewController_iPhone::dropList(NSInteger tab) {
    TabState& state = tabs_[static_cast<size_t>(tab)];
    if (state.dataSource) state.dataSource.removeAllObjects();
    state.showsNoMore = false;
    if (tab != listType_ || !isViewLoaded()) return;
    tableView_->reloadData();
    applyTabPaging();
}

void MyCouponListViewController_iPhone::loadData() {
    if (TabState* state = shownTab()) state->loader->again();
}

// The one table serves three tabs, so its pull-up switch and its footer must be set again whenever
// the shown tab or its paging changes.
void MyCouponListViewController_iPhone::applyTabPaging() {
    const TabState* state = shownTab();
    if (!state) return;
    KZLibraries::setPullUpShowMoreEnabled(*tableView_, state->loader->pullUpEnabled());
    controls_.showFooterState(*tableView_);
    // The closing line needs a last page and at least one row, and the online tab never gets it. A
    // store tab with 12 rows and no next page shows it; with 0 rows the empty-list view speaks
    // instead.
    const bool noMore = state->showsNoMore && listType_ != kOnlineTab && state->dataSource && state->dataSource.count() > 0;
    tableView_->setTableFooterView(noMore ? noMoreView() : CouponScreens::emptyView(0.01));
}

// Sends one page request for a tab, with the filter as it stands at this moment. Each
// showLoading() here is answered by the hideLoading() in handleReply() or pageFailed(), so both
// outcomes must reach one of them.
bool MyCouponListViewController_iPhone::sendPage(NSInteger tab, NSInteger page, CouponPageLoader::ResponseBlock response,
                                                 CouponPageLoader::FailureBlock failure) {
    const TabState& state = tabs_[static_cast<size_t>(tab)];
    const std::string listType = filterValue(tab, state.categoryIndex);
    showLoading();
    // The service object lives until its reply.
    auto api = std::make_shared<CouponApi>();
    // The capture moves the loader's callback out before the assignment puts the wrapper in its
    // place, so the wrapper calls the loader's callback and not itself.
    response = [api, response = std::move(response)](const Value& reply) { response(reply); };
    failure = [api, failure = std::move(failure)](const NSError& error) { failure(error); };
    if (tab == kOnlineTab) {
        api->myOnlineCouponList(SessionRecord::userId(), SessionRecord::accessToken(), listType, page, response, failure);
    } else {
        api->myCouponList(SessionRecord::userId(), SessionRecord::accessToken(), listType, couponSource(tab), "", page,
                          response, failure);
    }
    return true;
}

// Takes the answer for the tab that asked, which need not be the one on screen. Its state is
// updated either way, but the rows are redrawn only when it is shown; otherwise selectTab() draws
// them later.
void MyCouponListViewController_iPhone::handleReply(NSInteger tab, CouponPageLoader::Ticket ticket, const Value& reply) {
    TabState& state = tabs_[static_cast<size_t>(tab)];
    const bool shown = listType_ == tab;
    hideLoading();
    if (reply["code"].integerValue() == 200) {
        if (!state.dataSource) state.dataSource = Value::mutableArray();
        state.timeoutingCount = tab == kOnlineTab ? 0 : reply["timeouting"].longLongValue();
        // Page 0 replaces the rows and later pages add to them: 20 rows from page 0 and 5 from
        // page 1 make 25. The clearing stands outside the test of the list, so a first page
        // without coupons empties the table.
        if (ticket.page == 0) state.dataSource.removeAllObjects();
        const Value list = reply["couponlist"];
        if (list.isArray() && list.count() > 0) state.dataSource.addObjectsFromArray(list);
        const bool hasNext = reply["has_next"].integerValue() != 0;
        // Both paging values must be set before applyTabPaging(), which reads them to choose the
        // pull-up switch and the footer.
        state.loader->setPullUpEnabled(hasNext);
        state.showsNoMore = !hasNext;
        if (shown) {
            tableView_->reloadData();
            applyTabPaging();
        }
    } else {
        // A refused request leaves the rows, the count and the paging as they were; the member
        // sees only the service's message.
        TipsHUD_iPhone::showWithTips(CouponRecord::textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeError);
        if (shown) tableView_->reloadData();
    }
    tableView_->setHidden(false);
    controls_.loadEnded(tab, *tableView_);
}

void MyCouponListViewController_iPhone::pageFailed(NSInteger tab) {
    hideLoading();
    tableView_->setHidden(false);
    // The reload also rebuilds the footer, which asks afresh whether the network can be reached,
    // so the empty-list view matches the situation after the failure.
    tableView_->reloadData();
    controls_.loadEnded(tab, *tableView_);
}

// Table.

NSUInteger MyCouponListViewController_iPhone::shownCount() const {
    // Zero covers a tab that has no answer yet as well as one whose list is empty; the header and
    // footer methods treat both alike.
    const TabState* state = shownTab();
    return state && state->dataSource ? state->dataSource.count() : 0;
}

NSInteger MyCouponListViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    return static_cast<NSInteger>(shownCount());
}

std::shared_ptr<UITableViewCell> MyCouponListViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                         const NSIndexPath& indexPath) {
    // The cast gives null when no cell is waiting for reuse, and a new one is made.
    auto cell = std::dynamic_pointer_cast<CouponListTableViewCell_iPhone>(tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        cell = make<CouponListTableViewCell_iPhone>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default, kCellIdentifier);
        cell->setBackgroundColor(UIColor::clearColor());
    }
    cell->setCellType(2);
    // Set each time, not just on creation, because a reused cell may have last shown a coupon of
    // another tab.
    cell->setIsOnlineCouponCell(listType_ == kOnlineTab);
    // Rows exist only while shownCount() is above zero, so the tab and its dataSource are there.
    // This holds as long as the table is reloaded whenever the shown rows shrink.
    cell->setCouponInfo(shownTab()->dataSource[static_cast<NSUInteger>(indexPath.row())]);
    return cell;
}

std::optional<CGFloat> MyCouponListViewController_iPhone::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) {
    return kRowHeight;
}

// The notice about coupons running out needs both rows and a count above zero. In UIKit a grouped
// table takes a height of 0 as a request for its default, so 0.01 stands for no header.
std::optional<CGFloat> MyCouponListViewController_iPhone::heightForHeaderInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    const TabState* state = shownTab();
    return state && shownCount() > 0 && state->timeoutingCount > 0 ? kWillInvalidHeaderHeight : 0.01;
}

std::shared_ptr<UIView> MyCouponListViewController_iPhone::viewForHeaderInSection(UITableView& tableView, NSInteger section) {
    const CGFloat height = heightForHeaderInSection(tableView, section).value_or(0.01);
    auto header = CouponScreens::emptyView(height);
    // The height method alone decides whether the notice appears; this only follows its answer, so
    // the two cannot disagree.
    if (height < kWillInvalidHeaderHeight) return header;
    const CGFloat width = tableView.bounds().size.width;
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake((width - kWillInvalidButtonSize.width) / 2, 8, kWillInvalidButtonSize.width,
                                kWillInvalidButtonSize.height));
    button->setBackgroundColor(KZLibraries::colorWithHex(0xDADADA));
    button->layer()->setCornerRadius(4);
    button->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    button->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    button->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
    const std::string title = NSString::stringWithFormat(NSLocalizedString("WillInvalidCoupon"), static_cast<long>(shownTab()->timeoutingCount));
    button->setTitle(title, UIControlStateNormal);
    const auto arrow = UIImage::imageNamed("icon_extension_grey");
    button->setImage(arrow, UIControlStateNormal);
    const CGFloat arrowWidth = arrow ? arrow->size().width : 0;
    const CGFloat titleWidth = sizeWithFont(title, StyleGuide_iPhone::normalFontStyle()).width;
    // A button draws its image before its title, and these insets swap them: the title slides
    // left, the arrow right by the title's width and a gap of 5. With an arrow of 8 and a title of
    // 120, the title gets -13 and 8, the arrow 125 and -125. A missing image counts as width 0.
    button->setTitleEdgeInsets(UIEdgeInsets{0, -arrowWidth - 5, 0, arrowWidth});
    button->setImageEdgeInsets(UIEdgeInsets{0, titleWidth + 5, 0, -titleWidth - 5});
    const std::weak_ptr<MyCouponListViewController_iPhone> weakSelf = sharedAs<MyCouponListViewController_iPhone>();
    button->addTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (const auto self = weakSelf.lock()) self->willInvalidButtonAction(sender);
    }, UIControlEventTouchUpInside);
    header->addSubview(button);
    return header;
}

// An empty list gets a footer as tall as the space below the filter bar, which makes room for the
// message; with rows it shrinks to almost nothing.
std::optional<CGFloat> MyCouponListViewController_iPhone::heightForFooterInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    // Emptied for another filter, the list waits for that page before saying it has nothing.
    if (shownCount() > 0 || (shownTab() && shownTab()->loader->isChangingKey())) return 0.01;
    // With a view 500 high and a bar that ends at 40, the footer is 460 high, or 416 on the online
    // tab.
    return view()->bounds().size.height - CGRectGetMaxY(filterBar_->frame()) - (listType_ == kOnlineTab ? 44 : 0);
}

std::shared_ptr<UIView> MyCouponListViewController_iPhone::viewForFooterInSection(UITableView& tableView, NSInteger section) {
    const CGFloat height = heightForFooterInSection(tableView, section).value_or(0.01);
    // Must be the same test as in heightForFooterInSection(); if they differed, the message would
    // be squeezed into 0.01 points or a blank view would fill the page.
    if (shownCount() > 0 || (shownTab() && shownTab()->loader->isChangingKey())) return CouponScreens::emptyView(height);
    const std::weak_ptr<MyCouponListViewController_iPhone> weakSelf = sharedAs<MyCouponListViewController_iPhone>();
    return CouponScreens::emptyListView(CGRectMake(0, 0, tableView.bounds().size.width, height), CouponScreens::isNetworkReachable(),
                                        {"icon_coupon_default", "NoCoupons", 80, 27}, [weakSelf] {
                                            if (const auto self = weakSelf.lock()) self->refreshData();
                                        });
}

void MyCouponListViewController_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    const TabState* state = shownTab();
    if (!state || !state->dataSource) return;
    const Value record = state->dataSource[static_cast<NSUInteger>(indexPath.row())];
    if (!record.isDictionary()) return;
    // An online coupon opens its merchant's home page instead of a detail page, and a tap does
    // nothing when the record names no such page.
    if (listType_ == kOnlineTab) {
        const CouponRecord coupon = CouponRecord::listRecord(record);
        if (!coupon.hasMerchantHome()) return;
        const auto home = makeScreenNamed("MerchantHomeViewController_iPhone");
        // The screen is made by name and known only by its base type, so the cast finds the
        // interface that takes the merchant; if the cast gives null, the id is simply not set.
        if (auto* screen = dynamic_cast<MerchantHomeScreen*>(home.get())) screen->setMerchantId(coupon.merchantId());
        CouponScreens::push(*this, home);
        return;
    }
    CouponScreens::pushCouponDetail(*this, listType_ == 1, std::to_string(record["cp_id"].longLongValue()),
                                    CouponRecord::identifierTextOf(record["cp_code"]),
                                    CouponRecord::identifierTextOf(record["order_id"]));
}

// Scrolling.

void MyCouponListViewController_iPhone::scrollViewDidScroll(UIScrollView& scrollView) {
    KZLibraries::detectScrolling(scrollView);
    TabState* state = shownTab();
    const CGFloat height = scrollView.bounds().size.height;
    // Asks for the next page early, once no more than two and a half screens remain below the
    // visible part. With a height of 400 and content of 3000 that is from offset 1600, where 1000
    // points are still unseen. Scrolling calls this many times, and the isLoading() test keeps one
    // approach from sending a row of requests.
    if (state && !isLoading() && state->loader->pullUpEnabled() &&
        scrollView.contentOffset().y >= scrollView.contentSize().height - height - 2.5 * height)
        state->loader->next();
}

void MyCouponListViewController_iPhone::scrollViewDidEndDragging(UIScrollView& scrollView, bool /*willDecelerate*/) {
    KZLibraries::detectDragging(scrollView);
}

void MyCouponListViewController_iPhone::scrollViewDidRefresh(UIScrollView& /*scrollView*/) {
    // The tab is noted once so that the pull and its end are reported for the same one.
    const NSInteger tab = listType_;
    controls_.pulled(tab);
    refreshData();
    // Nothing went out: the header goes back at once.
    if (!isLoading()) controls_.loadEnded(tab, *tableView_);
}

// Works like the pull-down but asks for the following page and keeps the rows. If the loader sends
// nothing, no reply will come to end the pull, so it is ended here.
void MyCouponListViewController_iPhone::scrollViewDidShowMore(UIScrollView& /*scrollView*/) {
    const NSInteger tab = listType_;
    controls_.showedMore(tab);
    if (TabState* state = shownTab()) state->loader->next();
    if (!isLoading()) controls_.loadEnded(tab, *tableView_);
}
