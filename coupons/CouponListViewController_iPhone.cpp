/*
 * Shows coupons in three tabs that share one table, header bar and banner view, while each tab
 * keeps its own list, sort, filter choice, banners and page loader. A refresh or a scroll goes to
 * the tab's loader, which calls back into sendPage and then into handleReply or pageFailed, both
 * ending in finishLoad. These callbacks carry the tab's index, because a reply may come after the
 * user has moved to another tab. The chosen store is kept in user defaults, and no page is sent
 * without its mall id. Taking a coupon posts a notification this screen observes too, so its list
 * reloads.
 */
#include "coupons/CouponListViewController_iPhone.h"

#include <cmath>
#include <string>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/KZBannerInfo.h"
#include "KZLibraries/KZBannerView.h"
#include "account/SessionRecord.h"
#include "app/AppDelegate.h"
#include "app/MerchantHomeScreen.h"
#include "app/PageManager.h"
#include "common/CountSum.h"
#include "common/CouponPurchaseScreen.h"
#include "common/PullDownRefreshView_iPhone.h"
#include "common/ScreenMaker.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIButton+Addition.h"
#include "common/UnderLineButton.h"
#include "coupons/CouponApi.h"
#include "coupons/CouponListReply.h"
#include "coupons/CouponListTableViewCell_iPhone.h"
#include "coupons/CouponNotificationNames.h"
#include "coupons/CouponRecord.h"
#include "coupons/CouponScreens.h"
#include "coupons/MyCouponListViewController_iPhone.h"
#include "coupons/OverLayerAddEffectView.h"
#include "coupons/SearchCouponViewController_iPhone.h"
#include "goods/FilterView_iPhone.h"
#include "platform/clients/AnalyticsClient.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/CAMediaTimingFunction.h"
#include "platform/uikit/CATransition.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"
#include "service/BaseModel.h"
#include "stores/StoreListViewController_iPhone.h"
#include "platform/foundation/NSBundle.h"

namespace {

// Nothing reads the variable. Its initialiser is what matters: it runs the registration during
// static initialisation, under the name given here.
[[maybe_unused]] const bool registered =
    Class::registerClass<CouponListViewController_iPhone>("CouponListViewController_iPhone");

const std::string kCellIdentifier = "couponListIdentifier";
// Written when another store is picked and read back in init(), so the next start opens with the
// same store.
const std::string kLastStoreKey = "lastChooseStoreForCoupon";
// Three states: absent means not known for this member, so updateMyCouponButton asks the server;
// "0" and "1" are answers already had. Removing the key is how a change of member forces a new
// question.
const std::string kHasCouponKey = "has_coupon_in_my_coupons";
constexpr CGSize kTitleViewSize{180, 44};
constexpr CGFloat kTabButtonHeight = 30;
constexpr CGFloat kArrowGap = 4;
constexpr double kChooserCloseButtonDelay = 0.1;
constexpr double kRowTapDelay = 0.01;

// The selected colour is how the bar marks what is in force: the sort in use, or a filter that
// narrows the list. Exclusive touch keeps two of these buttons from being pressed at once.
std::shared_ptr<UIButton> headerButton(const std::string& title) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setTitle(title, UIControlStateNormal);
    button->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    button->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    button->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
    button->setTitleColor(StyleGuide_iPhone::redTextColor(), UIControlStateSelected);
    button->setExclusiveTouch(true);
    return button;
}

// The title and the picture after it: the picture follows the text, and stays at the right edge
// when the text is wider than the button.
void placeArrowAfterTitle(UIButton& button) {
    const auto image = button.imageForState(UIControlStateNormal);
    const CGFloat imageWidth = image ? image->size().width : 0;
    const CGFloat width = button.bounds().size.width;
    // A title wider than the room left counts as that room, so the picture stays inside the
    // button. With a width of 120 and a picture of 10, at most 106 points count as title.
    const CGFloat titleWidth = std::min<CGFloat>(sizeWithFont(button.titleForState(UIControlStateNormal).value_or(std::string()),
                                                              button.titleLabel()->font()).width,
                                                 width - imageWidth - kArrowGap);
    // UIButton draws the picture before the title, so the two are moved past each other. Left and
    // right insets are opposite, which shifts a part without resizing it: with a picture of 10 and
    // a title of 60, the title goes 14 to the left and the picture 64 to the right. Both shifts
    // include the gap, so these numbers depend on the title, font and width and must be set again
    // when one of them changes.
    button.setTitleEdgeInsets(UIEdgeInsets{0, -imageWidth - kArrowGap, 0, imageWidth + kArrowGap});
    button.setImageEdgeInsets(UIEdgeInsets{0, titleWidth + kArrowGap, 0, -titleWidth - kArrowGap});
}

}  // namespace

// The table, banner and filter views are told to forget this screen before its members go, and the
// banner's turning is stopped.
CouponListViewController_iPhone::~CouponListViewController_iPhone() {
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
    if (bannerView_) {
        bannerView_->setAutoScroll(false);
        bannerView_->setDelegate({});
    }
    if (filterView_) {
        filterView_->setDelegate({});
        // The panel is a subview of the window, not of this screen's view, so it would stay there
        // after the screen is gone.
        filterView_->removeFromSuperview();
    }
}

// The source word fetchCoupon is given in take(). sendPage passes the same words for the first two
// tabs, and the coupon counts are read under these three names as well. A tab other than the first
// two gives "online".
std::string CouponListViewController_iPhone::couponSource(NSInteger tab) {
    return tab == kStoreTab ? "offline" : tab == kNearbyTab ? "shanghu" : "online";
}

// The position carries meaning that updateSortArrows reads back: 0 and 1 are the hot sorts, 2 and
// 3 the time sorts, and the odd ones ascend. State 3 gives "sort_time_asc"; a state outside 0 to 3
// falls back to "sort_desc".
std::string CouponListViewController_iPhone::sortText(NSInteger sortState) {
    static const char* const kSorts[] = {"sort_desc", "sort_asc", "sort_time_desc", "sort_time_asc"};
    return sortState >= 0 && sortState < 4 ? kSorts[sortState] : kSorts[0];
}

// Prepares the tabs' loaders and the remembered store; no view exists yet and nothing is requested
// here.
void CouponListViewController_iPhone::init() {
    BaseViewController_iPhone::init();
    // The online tab hides the hot button, so it starts on a time sort, newest first, which its
    // remaining sort button can show and flip.
    tabs_[kOnlineTab].sortState = 2;
    // The screen owns the loaders and the loaders own these blocks, so a strong reference here
    // would keep the screen alive for good.
    const std::weak_ptr<CouponListViewController_iPhone> weakSelf = sharedAs<CouponListViewController_iPhone>();
    for (NSInteger index = kStoreTab; index <= kOnlineTab; ++index) {
        // The index is fixed when the loader is made, not read from currentTab_ at reply time. A
        // page asked for by the first tab therefore lands in the first tab's state even if the
        // user has gone to another one.
        tabs_[static_cast<size_t>(index)].loader = std::make_shared<CouponPageLoader>(
            [weakSelf, index](NSInteger page, CouponPageLoader::ResponseBlock response, CouponPageLoader::FailureBlock failure) {
                const auto screen = weakSelf.lock();
                return screen && screen->sendPage(index, page, std::move(response), std::move(failure));
            },
            [weakSelf, index](const CouponPageLoader::Ticket& ticket, const Value& reply) {
                if (const auto screen = weakSelf.lock()) screen->handleReply(index, ticket, reply);
            },
            [weakSelf, index](const CouponPageLoader::Ticket& /*ticket*/) {
                if (const auto screen = weakSelf.lock()) screen->pageFailed(index);
            });
        // The key names the choices a page belongs to, so that pages of different choices are not
        // mixed in one list. Sort 2, category 0 and filter 0 give "2\n0\n0", and the separator
        // keeps 1 and 12 apart from 11 and 2. The store is not in the key: didSelectStoreWithInfo
        // empties the lists itself through startListsOver.
        tabs_[static_cast<size_t>(index)].loader->setKeyOfPages(
            [weakSelf, index] {
                const auto screen = weakSelf.lock();
                if (!screen) return std::string();
                const TabState& state = screen->tabs_[static_cast<size_t>(index)];
                return std::to_string(state.sortState) + "\n" + std::to_string(state.categoryIndex) + "\n" +
                       std::to_string(state.filterIndex);
            },
            [weakSelf, index] {
                if (const auto screen = weakSelf.lock()) screen->dropList(index);
            });
    }
    // The store the user picked wins over the nearest one. With neither, mallId() is empty and
    // viewDidLoad leads to the chooser.
    const auto defaults = NSUserDefaults::standardUserDefaults();
    const Value last = defaults->objectForKey(kLastStoreKey);
    if (last.isDictionary()) {
        storeInfo_ = last;
    } else if (const Value nearest = defaults->persistentDomainForName("nearest_store"); nearest.isDictionary()) {
        storeInfo_ = nearest;
    }
}

// An empty result means no store is chosen. Loading, searching and the first appearance test for
// that before going on.
std::string CouponListViewController_iPhone::mallId() const { return CouponRecord::textOf(storeInfo_["mall_id"]); }

// Falls back to the key window when the delegate has none. The result may still be null, and both
// callers check it.
std::shared_ptr<UIWindow> CouponListViewController_iPhone::applicationWindow() const {
    if (const auto delegate = AppDelegate::sharedAppDelegate(); delegate && delegate->window()) return delegate->window();
    return UIApplication::sharedApplication()->keyWindow();
}

// Builds the views but asks for no data. The four calls at the end need the buttons, separators,
// table and banner view, so they stay last.
void CouponListViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    const CGRect b = view()->bounds();
    const auto self = sharedAs<CouponListViewController_iPhone>();
    const std::weak_ptr<CouponListViewController_iPhone> weakSelf = self;

    titleView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, kTitleViewSize.width, kTitleViewSize.height));
    titleView_->setBackgroundColor(UIColor::clearColor());
    static const char* const kTabTitles[] = {"Store", "Nearby", "Online"};
    const CGFloat third = kTitleViewSize.width / 3;
    // The titles stand in tab order and the loop index goes with the button as its tab number,
    // which tabButtonAction reads back. With a title view of 180 by 44, the buttons are 60 wide,
    // begin at 0, 60 and 120, and sit 7 points from the top.
    for (NSInteger index = 0; index < 3; ++index) {
        auto button = CouponScreens::tabButton(kTabTitles[index], index,
                                               CGRectMake(third * index, (kTitleViewSize.height - kTabButtonHeight) / 2, third,
                                                          kTabButtonHeight),
                                               12);
        button->addTarget(weakSelf, [weakSelf](UIControl& sender) {
            if (const auto screen = weakSelf.lock()) screen->tabButtonAction(sender);
        }, UIControlEventTouchUpInside);
        titleView_->addSubview(button);
        tabButtons_[static_cast<size_t>(index)] = button;
    }
    CouponScreens::selectTabButton(tabButtons_[0], true);

    myCouponButton_ = Addition::buttonWithImageNamed("icon_mycoupon_default", weakSelf, [weakSelf](UIControl& sender) {
        if (const auto screen = weakSelf.lock()) screen->myCouponButtonAction(sender);
    });

    headerBar_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, b.size.width, kHeaderBarHeight));
    headerBar_->setBackgroundColor(UIColor::whiteColor());
    headerBar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    storeButton_ = headerButton(NSLocalizedString("SelectStore"));
    storeButton_->setImage(UIImage::imageNamed("icon_arrow_down_default"), UIControlStateNormal);
    storeButton_->addTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (const auto screen = weakSelf.lock()) screen->storeButtonAction(sender);
    }, UIControlEventTouchUpInside);
    hotButton_ = headerButton(NSLocalizedString("Hot"));
    hotButton_->setTag(kHotButtonTag);
    timeButton_ = headerButton(NSLocalizedString("Time"));
    timeButton_->setTag(kTimeButtonTag);
    // One separator is made per sort button, in this order, so sortSeparators_[0] belongs to the
    // hot button and [1] to the time button. layoutHeaderBar relies on these two positions.
    for (const auto& sort : {hotButton_, timeButton_}) {
        sort->addTarget(weakSelf, [weakSelf](UIControl& sender) {
            if (const auto screen = weakSelf.lock()) screen->sortButtonAction(sender);
        }, UIControlEventTouchUpInside);
        auto separator = make<UIView>(&UIView::initWithFrame, CGRectZero);
        separator->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
        separator->setUserInteractionEnabled(false);
        sortSeparators_.push_back(separator);
    }
    filterButton_ = headerButton(NSLocalizedString("Filter"));
    filterButton_->setImage(UIImage::imageNamed("icon_arrow_down_default"), UIControlStateNormal);
    filterButton_->addTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (const auto screen = weakSelf.lock()) screen->filterButtonAction(sender);
    }, UIControlEventTouchUpInside);
    for (const auto& part : {storeButton_, hotButton_, timeButton_, filterButton_}) headerBar_->addSubview(part);
    // Added after the buttons, so the thin lines lie above them where the frames overlap. They
    // take no touches, which leaves the full button area usable.
    for (const auto& separator : sortSeparators_) headerBar_->addSubview(separator);
    auto bottomLine = make<UIView>(&UIView::initWithFrame, CGRectMake(0, kHeaderBarHeight - 0.5, b.size.width, 0.5));
    bottomLine->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    bottomLine->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    headerBar_->addSubview(bottomLine);
    view()->addSubview(headerBar_);

    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle,
                                   CGRectMake(0, kHeaderBarHeight, b.size.width, b.size.height - kHeaderBarHeight),
                                   UITableViewStyle::Plain);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    tableView_->setBackgroundColor(UIColor::clearColor());
    // Hidden until finishLoad shows it, so neither a blank list nor its empty picture is seen
    // before the first answer.
    tableView_->setHidden(true);
    tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    KZLibraries::setRefreshClass(*tableView_, PullDownRefreshView_iPhone::kClassName);
    KZLibraries::setNetworkRequiredToRefresh(*tableView_, true);
    KZLibraries::setPullDownRefreshEnabled(*tableView_, true);
    // A header 0.01 high stands for "no banners" throughout this screen.
    tableView_->setTableHeaderView(CouponScreens::emptyView(0.01));
    view()->addSubview(tableView_);

    // Not added to the view here: it comes on screen as the table's header when the shown tab has
    // banners. Its height is a quarter of the width, so 320 gives 80.
    bannerView_ = make<KZBannerView>(&UIView::initWithFrame, CGRectMake(0, 0, b.size.width, b.size.width / 4));
    bannerView_->setDelegate(std::weak_ptr<KZBannerViewDelegate>(self));

    layoutHeaderBar();
    updateStoreButton();
    updateSortArrows();
    updateFilterButton(false);
}

// Puts the title tabs in the bar, starts observing, then either loads the first list or leads to
// the store chooser.
void CouponListViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    navigationItem()->setTitleView(titleView_);
    changeRightItems();
    const auto self = sharedAs<CouponListViewController_iPhone>();
    const std::weak_ptr<CouponListViewController_iPhone> weakSelf = self;
    // The news also comes from this screen's own didTake, so a coupon taken here reloads the list
    // by the same path as one taken elsewhere.
    NSNotificationCenter::defaultCenter().addObserver(self, kUserCouponsDidChangeNotificationName, nullptr,
                                                      [weakSelf](const NSNotification&) {
                                                          if (const auto screen = weakSelf.lock()) screen->couponDidChanged();
                                                      });
    NSNotificationCenter::defaultCenter().addObserver(self, applicationLoginStateDidChangeNotificationName, nullptr,
                                                      [weakSelf](const NSNotification&) {
                                                          if (const auto screen = weakSelf.lock()) screen->memberDidChange();
                                                      });
    observing_ = true;
    setKeyboardEventListenersEnabled(true);
    if (!mallId().empty()) {
        refreshData();
        return;
    }
    // No store yet: a moment for the tab to settle, then the chooser.
    chooserBlock_.begin();
    // Begun just above and ended in the block, whether or not the screen still has a navigation
    // controller. openStoreChooser then begins a hold of its own, so the two pairs stay balanced.
    DispatchQueue::main()->after(kChooserWait, [weakSelf] {
        const auto screen = weakSelf.lock();
        if (!screen) return;
        screen->chooserBlock_.end();
        if (screen->navigationController()) screen->openStoreChooser();
    });
}

// The back button depends on where the screen stands in the stack, and that can differ from one
// appearance to the next. The my-coupons mark is looked at again too, as it may have been cleared
// while the screen was out of sight.
void CouponListViewController_iPhone::viewWillAppear(bool animated) {
    BaseViewController_iPhone::viewWillAppear(animated);
    const auto navigation = navigationController();
    if (navigation) navigation->setNavigationBarHidden(false, animated);
    // The root of a stack, or a screen without a navigation controller, has nothing to go back to
    // and gets no back button. The empty test must come before front().
    const bool first = !navigation || navigation->viewControllers().empty() ||
                       navigation->viewControllers().front().get() == static_cast<UIViewController*>(this);
    navigationItem()->setLeftBarButtonItem(first ? nullptr : CouponScreens::backItem(sharedAs<CouponListViewController_iPhone>()));
    updateMyCouponButton();
}

void CouponListViewController_iPhone::viewWillDisappear(bool animated) {
    BaseViewController_iPhone::viewWillDisappear(animated);
    // The panel lies on the window, so it would otherwise stay above the next screen.
    if (filterView_ && !filterView_->isHidden()) filterView_->dismiss();
}

void CouponListViewController_iPhone::viewDidDisappear(bool animated) {
    BaseViewController_iPhone::viewDidDisappear(animated);
    // A reply may still be on its way, but the next screen must not be left without touches.
    // chooserBlock_ is not ended here: opening the chooser is itself what hides this screen, and
    // that hold runs until its timer ends.
    takeBlock_.endAll();
    refreshBlock_.endAll();
}

// The bars.

void CouponListViewController_iPhone::changeRightItems() {
    // UIKit places the first item at the far right, so search stands to the left of my coupons.
    // The same myCouponButton_ is used again, which keeps the picture it shows.
    std::vector<std::shared_ptr<UIBarButtonItem>> items;
    items.push_back(std::make_shared<UIBarButtonItem>(myCouponButton_));
    // Search is made for a store code, and the online tab's list is not asked for by store, so
    // that tab goes without it.
    if (currentTab_ != kOnlineTab) {
        const std::weak_ptr<CouponListViewController_iPhone> weakSelf = sharedAs<CouponListViewController_iPhone>();
        auto search = Addition::buttonWithImageNamed("icon_search", weakSelf, [weakSelf](UIControl& sender) {
            if (const auto screen = weakSelf.lock()) screen->searchButtonAction(sender);
        });
        if (search) {
            CGRect frame = search->frame();
            // Six more points of width give the picture some room beside its neighbour.
            frame.size.width += 6;
            search->setFrame(frame);
            items.push_back(std::make_shared<UIBarButtonItem>(search));
        }
    }
    navigationItem()->setRightBarButtonItems(std::move(items));
}

// Shares the bar out for the shown tab. At a width of 360, the store button gets 120, each sort 80
// and the filter the remaining 80; online, time and filter get 180 each. The last button takes
// what is left instead of a computed share, so rounding leaves no gap at the edge.
void CouponListViewController_iPhone::layoutHeaderBar() {
    const CGFloat width = headerBar_->bounds().size.width;
    const CGFloat h = kHeaderBarHeight;
    const bool online = currentTab_ == kOnlineTab;
    storeButton_->setHidden(online);
    hotButton_->setHidden(online);
    if (online) {
        timeButton_->setFrame(CGRectMake(0, 0, width / 2, h));
        filterButton_->setFrame(CGRectMake(width / 2, 0, width - width / 2, h));
    } else {
        const CGFloat third = width / 3;
        const CGFloat sort = width * 2 / 9;
        storeButton_->setFrame(CGRectMake(0, 0, third, h));
        hotButton_->setFrame(CGRectMake(third, 0, sort, h));
        timeButton_->setFrame(CGRectMake(third + sort, 0, sort, h));
        filterButton_->setFrame(CGRectMake(third + 2 * sort, 0, width - third - 2 * sort, h));
    }
    sortSeparators_[0]->setHidden(online);
    // Online, the hot button keeps its former frame, so this line would stand in the wrong place;
    // it is hidden then.
    sortSeparators_[0]->setFrame(CGRectMake(CGRectGetMaxX(hotButton_->frame()) - 0.5, 10, 0.5, h - 20));
    sortSeparators_[1]->setFrame(CGRectMake(CGRectGetMaxX(timeButton_->frame()) - 0.5, 10, 0.5, h - 20));
    // The insets are worked out from the button's width, so this must follow the frames.
    placeArrowAfterTitle(*storeButton_);
    placeArrowAfterTitle(*filterButton_);
    placeArrowAfterTitle(*hotButton_);
    placeArrowAfterTitle(*timeButton_);
}

// A store without a name shows the same prompt as no store. The arrow is placed again because the
// new title has another width.
void CouponListViewController_iPhone::updateStoreButton() {
    const std::string name = CouponRecord::textOf(storeInfo_["name"]);
    storeButton_->setTitle(name.empty() ? NSLocalizedString("SelectStore") : name, UIControlStateNormal);
    placeArrowAfterTitle(*storeButton_);
}

// Sort 3 selects the time button with the upward triangle and gives the hot button the idle one.
// The state is the shown tab's own, so this must run again after a change of tab.
void CouponListViewController_iPhone::updateSortArrows() {
    const NSInteger state = tab().sortState;
    const bool hot = state == 0 || state == 1;
    const bool up = state == 1 || state == 3;
    hotButton_->setSelected(hot);
    timeButton_->setSelected(!hot);
    const auto arrow = UIImage::imageNamed(up ? "icon_triangle_selected_up" : "icon_triangle_selected_down");
    const auto idle = UIImage::imageNamed("icon_triangle_default");
    hotButton_->setImage(hot ? arrow : idle, UIControlStateNormal);
    timeButton_->setImage(hot ? idle : arrow, UIControlStateNormal);
    placeArrowAfterTitle(*hotButton_);
    placeArrowAfterTitle(*timeButton_);
}

// Index 0 counts as no choice, so the button is marked from 1 up. The second index counts in the
// store tab alone, the one tab that fills and sends kinds. The argument sets the arrow and says
// nothing about a choice.
void CouponListViewController_iPhone::updateFilterButton(bool open) {
    const TabState& state = tab();
    filterButton_->setSelected(state.categoryIndex != 0 || (currentTab_ == kStoreTab && state.filterIndex != 0));
    filterButton_->setImage(UIImage::imageNamed(open ? "icon_arrow_up_default" : "icon_arrow_down_default"), UIControlStateNormal);
    placeArrowAfterTitle(*filterButton_);
}

// Must run before updateTableFooter, which measures the header to see how much height is left.
void CouponListViewController_iPhone::applyBanners() {
    bannerView_->setDataSource(tab().bannerList);
    tableView_->setTableHeaderView(tab().bannerList.empty() ? CouponScreens::emptyView(0.01)
                                                            : std::static_pointer_cast<UIView>(bannerView_));
}

// Decides what stands below the rows: the end-of-list view or a blank after a filled list, a blank
// while another choice is loading, and otherwise the empty picture. It reads the shown tab, the
// table's height and its header, so it comes after those are up to date.
void CouponListViewController_iPhone::updateTableFooter() {
    const TabState& state = tab();
    const NSUInteger count = state.couponList ? state.couponList.count() : 0;
    if (count > 0) {
        tableView_->setTableFooterView(state.showsNoMore ? noMoreView() : CouponScreens::emptyView(0.01));
        return;
    }
    // Emptied for another sort or category: the list waits for that page before saying anything.
    if (state.loader->isChangingKey()) {
        tableView_->setTableFooterView(CouponScreens::emptyView(0.01));
        return;
    }
    // The empty list's picture fills what the table shows below its header.
    const CGFloat headerHeight = tableView_->tableHeaderView() ? tableView_->tableHeaderView()->frame().size.height : 0;
    // A table 500 high under an 80 point banner leaves 420 for the picture. The floor of 120 keeps
    // it readable when the header takes nearly everything.
    const CGFloat height = std::max<CGFloat>(tableView_->bounds().size.height - headerHeight, 120);
    const std::weak_ptr<CouponListViewController_iPhone> weakSelf = sharedAs<CouponListViewController_iPhone>();
    // The view is built afresh on each call, so it reflects whether the network can be reached
    // now. Its block loads the list again.
    tableView_->setTableFooterView(CouponScreens::emptyListView(
        CGRectMake(0, 0, tableView_->bounds().size.width, height), CouponScreens::isNetworkReachable(),
        {"image_coupon_default", currentTab_ == kOnlineTab ? "HaveNoCoupons" : "CurrentStoreHasNoCoupons", 40, 50}, [weakSelf] {
            if (const auto screen = weakSelf.lock()) screen->refreshData();
        }));
}

// The keyboard.

void CouponListViewController_iPhone::keyboardWillShowFromRect(CGRect /*fromRect*/, CGRect toRect, double duration,
                                                               NSInteger curve) {
    CouponScreens::fitTableAboveKeyboard(*view(), tableView_, toRect, duration, curve);
}

void CouponListViewController_iPhone::keyboardWillHideFromRect(CGRect /*fromRect*/, CGRect /*toRect*/, double duration,
                                                               NSInteger curve) {
    CouponScreens::fitTableToView(*view(), tableView_, duration, curve);
}

// Tabs, sorts and the filter.

void CouponListViewController_iPhone::tabButtonAction(UIControl& sender) {
    // The tag is the tab's index and is later used as an array position, hence the range check
    // first.
    const NSInteger index = sender.tag();
    if (index < kStoreTab || index > kOnlineTab) return;
    for (const auto& button : tabButtons_) CouponScreens::selectTabButton(button, button->tag() == index);
    bannerView_->setDataSource(tabs_[static_cast<size_t>(index)].bannerList);
    const TabState& target = tabs_[static_cast<size_t>(index)];
    filterButton_->setSelected(target.categoryIndex != 0 || (index == kStoreTab && target.filterIndex != 0));
    tableView_->setTableHeaderView(target.bannerList.empty() ? CouponScreens::emptyView(0.01)
                                                             : std::static_pointer_cast<UIView>(bannerView_));
    // Tapping the shown tab has refreshed the title, banners and filter mark by now and goes no
    // further: it does not reload.
    if (index == currentTab_) return;
    // Must change before the calls below, since they read the current tab for their items, frames,
    // arrows and rows.
    currentTab_ = index;
    changeRightItems();
    layoutHeaderBar();
    updateSortArrows();
    updateFilterButton(false);
    // The table is shared, so its pull-up switch and footer still show the last tab's state until
    // they are set from this tab's loader.
    KZLibraries::setPullUpShowMoreEnabled(*tableView_, tab().loader->pullUpEnabled());
    controls_.showFooterState(*tableView_);
    tableView_->reloadData();
    updateTableFooter();
    // A tab that already has coupons shows them as they were. A list that is missing or came back
    // empty is asked for again on the way in.
    if (!tab().couponList || tab().couponList.count() == 0) refreshData();
}

// Tapping the sort in use flips its direction, and tapping the other one starts it descending:
// from 2, time gives 3 and then 2 again, while hot gives 0. The new state changes the loader's
// page key, so the refresh starts another list instead of adding to this one.
void CouponListViewController_iPhone::sortButtonAction(UIControl& sender) {
    TabState& state = tab();
    if (sender.tag() == kHotButtonTag) {
        if (currentTab_ != kOnlineTab) state.sortState = state.sortState == 0 ? 1 : 0;
    } else {
        state.sortState = state.sortState == 2 ? 3 : 2;
    }
    updateSortArrows();
    refreshData();
}

void CouponListViewController_iPhone::filterButtonAction(UIControl& sender) {
    const auto window = applicationWindow();
    if (!window) return;
    // Made once, on the first tap, and used for all three tabs after that; its lists and selection
    // are filled in before it is shown.
    if (!filterView_) {
        filterView_ = make<FilterView_iPhone>(&FilterView_iPhone::initWithFrame, window->bounds());
        filterView_->setCellHeight(44);
        filterView_->setDelegate(std::weak_ptr<FilterViewDelegate_iPhone>(sharedAs<CouponListViewController_iPhone>()));
        filterView_->setHidden(true);
        window->addSubview(filterView_);
    }
    const CGRect bounds = sender.bounds();
    // The panel covers the window, so the button's bottom edge is given in window coordinates. It
    // is measured on each tap, as the bar may have moved, and rounded to a whole point.
    filterView_->setTouchPointY(std::round(sender.convertPointToView(CGPointMake(0, CGRectGetMaxY(bounds)), window).y));
    // A second tap on the button closes the open panel without changing the choice.
    if (!filterView_->isHidden()) {
        filterView_->dismiss();
        updateFilterButton(false);
        return;
    }
    const TabState& state = tab();
    std::vector<std::string> categories;
    std::vector<std::string> filters;
    const char* const nameKey = currentTab_ == kStoreTab ? "catename" : currentTab_ == kNearbyTab ? "val" : "name";
    // The name stands under another key in each tab. Names are added without skipping blank ones,
    // because the panel's index is later used as a position in categoryList itself: dropping one
    // would make sendPage ask for the wrong category.
    for (const Value& category : state.categoryList.allValues()) categories.push_back(CouponRecord::textOf(category[nameKey]));
    if (currentTab_ == kStoreTab) {
        for (const Value& filter : state.filterList.allValues()) filters.push_back(CouponRecord::textOf(filter["val"]));
    }
    // The choices come with a tab's reply. Until then there is nothing to pick from, so no panel
    // opens.
    if (categories.empty() && filters.empty()) return;
    filterView_->setCategoryList(categories);
    filterView_->setFilterList(filters);
    filterView_->setSelectedCategoryIndex(state.categoryIndex);
    filterView_->setSelectedFilterIndex(currentTab_ == kStoreTab ? state.filterIndex : 0);
    filterView_->show();
    // Under the panel's dim its turning would show nobody anything, yet redraw the screen every turn.
    bannerView_->setAutoScroll(false);
    updateFilterButton(true);
}

// Stores the choice as indexes into the tab's own lists; sendPage turns them into ids or keys when
// it builds the request. The banner, stopped while the panel was open, turns again.
void CouponListViewController_iPhone::didSelectWithCategoryIndex(FilterView_iPhone& /*filterView*/, NSInteger categoryIndex,
                                                                 NSInteger filterIndex) {
    TabState& state = tab();
    state.categoryIndex = categoryIndex;
    if (currentTab_ == kStoreTab) state.filterIndex = filterIndex;
    bannerView_->setAutoScroll(true);
    updateFilterButton(false);
    refreshData();
}

// Closing without a choice puts the banner and the arrow back but loads nothing.
void CouponListViewController_iPhone::filterViewDidDismiss(FilterView_iPhone& /*filterView*/) {
    bannerView_->setAutoScroll(true);
    updateFilterButton(false);
}

void CouponListViewController_iPhone::didSelectBannerAtIndex(KZBannerView& bannerView, NSInteger index) {
    const auto& banners = bannerView.dataSource();
    // The index is checked against the banners the view holds now, and an empty entry is passed
    // over.
    if (index < 0 || static_cast<size_t>(index) >= banners.size() || !banners[static_cast<size_t>(index)]) return;
    // A copy, because the ids added below must not end up in the banner's own record.
    Value link = banners[static_cast<size_t>(index)]->userInfo().mutableCopy();
    if (!link.isDictionary()) return;
    const std::string type = CouponRecord::textOf(link["type"]);
    // For these two types the id stands in "content" and is handed on under a name of its own:
    // type "theme" with content "12" gains theme_id 12. Other types go on unchanged.
    if (type == "theme") link.setObject(Value(link["content"].longLongValue()), "theme_id");
    if (type == "category") link.setObject(Value(link["content"].longLongValue()), "category_id");
    PageManager::sharedManager()->processSpecialLinkWithInfo(link);
}

// The store.

void CouponListViewController_iPhone::storeButtonAction(UIControl& /*sender*/) { openStoreChooser(); }

// Opens the chooser over this screen and holds touches while it slides in. Without a navigation
// controller, or if no such screen can be made, it returns before the hold begins, so nothing is
// left held.
void CouponListViewController_iPhone::openStoreChooser() {
    const auto navigation = navigationController();
    const auto chooser = makeScreenNamed("StoreListViewController_iPhone");
    if (!navigation || !chooser) return;
    if (auto* stores = dynamic_cast<StoreListViewController_iPhone*>(chooser.get()))
        stores->setDelegate(std::weak_ptr<StoreListViewController_iPhoneDelegate>(sharedAs<CouponListViewController_iPhone>()));
    chooserBlock_.begin();
    auto transition = CATransition::animation();
    transition->setType(kCATransitionMoveIn);
    transition->setSubtype(kCATransitionFromTop);
    transition->setDuration(kTransitionDuration);
    transition->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut));
    // The movement comes from this layer transition, which is why the push itself is not animated;
    // with both, two movements would run together.
    navigation->view()->layer()->addAnimation(transition, "");
    chooser->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(chooser, false);
    storeChooser_ = chooser;

    const std::weak_ptr<CouponListViewController_iPhone> weakSelf = sharedAs<CouponListViewController_iPhone>();
    const std::weak_ptr<UIViewController> weakChooser = chooser;
    // The chooser may be gone again by the time this runs, so both screens are held weakly and
    // checked. The close button then takes the place of whatever left item stands there.
    DispatchQueue::main()->after(kChooserCloseButtonDelay, [weakSelf, weakChooser] {
        const auto screen = weakSelf.lock();
        const auto chooser = weakChooser.lock();
        if (!screen || !chooser) return;
        auto close = Addition::buttonWithImageNamed("icon_searchbar_clean_red", weakSelf, [weakSelf](UIControl&) {
            if (const auto screen = weakSelf.lock()) screen->storeChooserCloseAction();
        });
        if (close) chooser->navigationItem()->setLeftBarButtonItem(std::make_shared<UIBarButtonItem>(close));
    });
    DispatchQueue::main()->after(kChooserWait, [weakSelf] {
        if (const auto screen = weakSelf.lock()) screen->chooserBlock_.end();
    });
}

// Serves the close button and a completed choice alike. The transition is the reverse of the
// opening one, and again the stack changes without an animation of its own.
void CouponListViewController_iPhone::storeChooserCloseAction() {
    const auto navigation = navigationController();
    if (!navigation) return;
    chooserBlock_.begin();
    auto transition = CATransition::animation();
    transition->setType(kCATransitionReveal);
    transition->setSubtype(kCATransitionFromBottom);
    transition->setDuration(kTransitionDuration);
    transition->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut));
    navigation->view()->layer()->addAnimation(transition, "");
    auto stack = navigation->viewControllers();
    // Cuts the stack just above this screen, however many screens lie there: with three screens
    // and this one second, two remain. If this screen is not in the stack, it is left as it is.
    for (size_t i = 0; i < stack.size(); ++i) {
        if (stack[i].get() == static_cast<UIViewController*>(this)) {
            stack.resize(i + 1);
            navigation->setViewControllers(stack, false);
            break;
        }
    }
    const std::weak_ptr<CouponListViewController_iPhone> weakSelf = sharedAs<CouponListViewController_iPhone>();
    DispatchQueue::main()->after(kChooserWait, [weakSelf] {
        if (const auto screen = weakSelf.lock()) screen->chooserBlock_.end();
    });
}

void CouponListViewController_iPhone::didSelectStoreWithInfo(StoreListViewController_iPhone& /*controller*/, const Value& storeInfo) {
    // The chooser closes whatever was picked. A record without an id, or the store already shown,
    // ends there, and the lists stay as they are.
    storeChooserCloseAction();
    if (!storeInfo.isDictionary()) return;
    const std::string chosen = CouponRecord::textOf(storeInfo["mall_id"]);
    if (chosen.empty() || chosen == mallId()) return;
    // The new store must be in place before startListsOver, whose requests read mallId().
    storeInfo_ = storeInfo.copy();
    updateStoreButton();
    // The categories and kinds were the last store's: this one's come with its first page, and until
    // then nothing is chosen. The online shops' categories belong to no store.
    for (const NSInteger index : {kStoreTab, kNearbyTab}) {
        TabState& state = tabs_[static_cast<size_t>(index)];
        state.categoryList.removeAllObjects();
        state.filterList.removeAllObjects();
        state.categoryIndex = 0;
        state.filterIndex = 0;
    }
    // The filter button is made in loadView, so it can be updated once the view exists.
    if (isViewLoaded()) updateFilterButton(false);
    startListsOver();
    const auto defaults = NSUserDefaults::standardUserDefaults();
    // Saved after the switch, for init() to find at the next start.
    defaults->setObject(storeInfo_, kLastStoreKey);
    defaults->synchronize();
}

// Loading.

void CouponListViewController_iPhone::couponDidChanged() { refreshData(); }

// Forgets what belonged to the last member: the lists first, then the stored mark and its picture.
void CouponListViewController_iPhone::memberDidChange() {
    // What the lists say of each coupon (taken, bought) and the my-coupons mark were the member's who
    // has left: nothing of his is left to the next person.
    startListsOver();
    // With the key gone, updateMyCouponButton can no longer answer from user defaults and asks the
    // server for the new member.
    NSUserDefaults::standardUserDefaults()->removeObjectForKey(kHasCouponKey);
    myCouponButton_->setImage(UIImage::imageNamed("icon_mycoupon_default"), UIControlStateNormal);
    // On screen the mark is asked for now; off screen (under the login that signed the member in) when
    // the tab is about to show again.
    if (isViewLoaded() && view()->window()) updateMyCouponButton();
}

void CouponListViewController_iPhone::startListsOver() {
    // The lists go at once, so that a reload that fails (no network) shows nothing of what they were.
    // The shown tab, and every tab with a page on its way, ask again: a tab's refresh overtakes its
    // load under way, whose page then reaches nothing. The other tabs load afresh when shown.
    for (NSInteger index = kStoreTab; index <= kOnlineTab; ++index) {
        TabState& state = tabs_[static_cast<size_t>(index)];
        // A hidden tab with no list and no page on its way has nothing to forget. One that is
        // loading is not skipped, as its page would still be for the old store or member.
        if (!state.couponList && !state.loader->isLoading() && index != currentTab_) continue;
        // The list becomes missing, not merely empty. For a hidden tab, tabButtonAction then loads
        // it on the next visit.
        state.couponList = Value();
        state.showsNoMore = false;
        state.loader->listEmptied();
    }
    if (isViewLoaded()) {
        KZLibraries::setPullUpShowMoreEnabled(*tableView_, false);
        tableView_->reloadData();
        updateTableFooter();
    }
    // A second pass, so that the tabs are cleared and the table redrawn before a request starts.
    // Requests go to each tab's own loader, not through refreshData, which knows the shown tab
    // alone.
    for (NSInteger index = kStoreTab; index <= kOnlineTab; ++index) {
        const TabState& state = tabs_[static_cast<size_t>(index)];
        if (index == currentTab_ || state.loader->isLoading()) state.loader->refresh();
    }
}

// The block given to setKeyOfPages, run when the tab's sort or filter choice changes. Categories,
// kinds and banners stay: the new choice is an index into those same lists. The table is touched
// for the shown tab alone.
void CouponListViewController_iPhone::dropList(NSInteger index) {
    TabState& state = tabs_[static_cast<size_t>(index)];
    if (state.couponList) state.couponList.removeAllObjects();
    state.showsNoMore = false;
    if (index != currentTab_ || !isViewLoaded()) return;
    KZLibraries::setPullUpShowMoreEnabled(*tableView_, false);
    tableView_->reloadData();
    updateTableFooter();
}

void CouponListViewController_iPhone::refreshData() { tab().loader->refresh(); }

void CouponListViewController_iPhone::loadData() { tab().loader->again(); }

// Sends one page for the given tab and returns whether a request went out. False means no store is
// chosen; no reply will follow then, so the touch hold of a pull is ended here. The loading sign
// begun here is taken down in handleReply or pageFailed.
bool CouponListViewController_iPhone::sendPage(NSInteger index, NSInteger page, CouponPageLoader::ResponseBlock response,
                                               CouponPageLoader::FailureBlock failure) {
    const std::string store = mallId();
    if (store.empty()) {
        refreshBlock_.endAll();
        return false;
    }
    showLoading();
    const TabState& state = tabs_[static_cast<size_t>(index)];
    // The service object lives until its reply.
    auto api = std::make_shared<CouponApi>();
    // The wrapped blocks go to the request, so api is held for as long as the request holds them.
    response = [api, response = std::move(response)](const Value& reply) { response(reply); };
    failure = [api, failure = std::move(failure)](const NSError& error) { failure(error); };
    // A negative index gives an empty Value; cast to unsigned it would turn into a huge position.
    const auto at = [](const Value& list, NSInteger i) { return i >= 0 ? list[static_cast<NSUInteger>(i)] : Value(); };
    switch (index) {
    case kStoreTab:
        // The category goes as a number and the kind as its key, both looked up from the indexes
        // the panel stored.
        requests_.add(api->couponList(store, "offline", sortText(state.sortState),
                                      at(state.categoryList, state.categoryIndex)["cate_id"].integerValue(),
                                      CouponRecord::textOf(at(state.filterList, state.filterIndex)["key"]), "", page,
                                      response, failure));
        break;
    case kNearbyTab:
        // This tab has one list of choices, and its key goes where the store tab sends the kind.
        // The category is therefore fixed at 0.
        requests_.add(api->couponList(store, "shanghu", sortText(state.sortState), 0,
                                      CouponRecord::textOf(at(state.categoryList, state.categoryIndex)["key"]), "", page,
                                      response, failure));
        break;
    default:
        // No store goes into this request, although the check at the top still demands one before
        // an online page is sent.
        requests_.add(api->onlineCouponList(CouponRecord::textOf(at(state.categoryList, state.categoryIndex)["index"]),
                                            sortText(state.sortState), page, response, failure));
        break;
    }
    return true;
}

// Rows already loaded stay. The header goes but bannerList is kept, so the banners come back when
// the tab is entered again.
void CouponListViewController_iPhone::pageFailed(NSInteger index) {
    hideLoading();
    tableView_->reloadData();
    // Another tab's failure leaves the shown tab's banners.
    if (index == currentTab_) tableView_->setTableHeaderView(CouponScreens::emptyView(0.01));
    finishLoad(index);
}

// Files the reply under the tab that asked, then updates the shared views if that tab is the one
// on screen. A hidden tab's banners, pull-up state and rows wait in its state until
// tabButtonAction puts them up.
void CouponListViewController_iPhone::handleReply(NSInteger index, CouponPageLoader::Ticket ticket, const Value& reply) {
    TabState& state = tabs_[static_cast<size_t>(index)];
    const bool shown = index == currentTab_;
    hideLoading();
    const CouponListReply list(reply);
    // A reply with another code is treated like a failure, except that the server's message is
    // shown. The list keeps what it had.
    if (list.code() != 200) {
        TipsHUD_iPhone::showWithTips(list.message(), TipsHUD_iPhone::kTipsTypeError);
        tableView_->reloadData();
        if (shown) tableView_->setTableHeaderView(CouponScreens::emptyView(0.01));
        finishLoad(index);
        return;
    }
    // The target is emptied even when the reply brings nothing, so choices of an earlier reply do
    // not linger. The selected indexes are not touched, which keeps the user's filter in force
    // across pages.
    const auto replace = [](Value& target, const Value& source) {
        target.removeAllObjects();
        if (source.isArray() && source.count() > 0) target.addObjectsFromArray(source);
    };
    switch (index) {
    case kStoreTab:
        replace(state.categoryList, reply["catelist"]);
        replace(state.filterList, reply["types"]);
        break;
    case kNearbyTab: replace(state.categoryList, reply["types"]); break;
    default: replace(state.categoryList, reply["coupon_type"]); break;
    }
    // Page 0 replaces the list and later pages are added to it: 20 coupons and then 20 more make
    // 40. The array is made even for a reply without coupons.
    if (!state.couponList) state.couponList = Value::mutableArray();
    if (ticket.page == 0) state.couponList.removeAllObjects();
    const Value coupons = reply["couponlist"];
    if (coupons.isArray() && coupons.count() > 0) state.couponList.addObjectsFromArray(coupons);

    // The banners are those of the latest reply, whichever page it was for.
    state.bannerList.clear();
    for (const CouponListReply::Banner& banner : list.banners()) {
        auto info = std::make_shared<KZBannerInfo>();
        // Title and picture are set when the link carries those fields; otherwise the banner keeps
        // its own defaults.
        if (banner.link["title"]) info->setTitleString(banner.title);
        if (banner.link["cover_url"]) info->setImageUrl(banner.coverUrl);
        info->setIdString(std::to_string(banner.bannerId));
        info->setUserInfo(banner.link);
        state.bannerList.push_back(std::move(info));
    }
    // One answer drives three things that must agree: whether the loader may ask for more, whether
    // the end-of-list view is shown, and whether the table can be pulled up.
    const bool hasNext = list.hasNext();
    state.loader->setPullUpEnabled(hasNext);
    state.showsNoMore = !hasNext;
    if (shown) {
        // Header, then rows, then pull-up state; finishLoad follows with the footer, which depends
        // on the header's height.
        applyBanners();
        tableView_->reloadData();
        KZLibraries::setPullUpShowMoreEnabled(*tableView_, hasNext);
        controls_.showFooterState(*tableView_);
    }
    finishLoad(index);
}

// The last step of a load, whether it succeeded, was refused or failed. The footer is worked out
// for the shown tab, while the pull controls are told which tab's load has ended.
void CouponListViewController_iPhone::finishLoad(NSInteger index) {
    tableView_->setHidden(false);
    updateTableFooter();
    // The pull-down's touch block ends with its header: a pulled tab that was left ends them over the
    // tab shown now, and a page of a tab that pulled nothing leaves the shown tab's pull running.
    if (controls_.loadEnded(index, *tableView_).refresh) refreshBlock_.endAll();
}

// Taking and buying.

void CouponListViewController_iPhone::operateButtonAction(UIControl& sender) { take(sender.tag() - kOperateButtonTagBase); }

// Takes the coupon in the given row, or opens the order screen if it must be bought. A member who
// is not signed in gets the login instead, and the coupon is not taken by itself afterwards.
void CouponListViewController_iPhone::take(NSInteger row) {
    const auto delegate = AppDelegate::sharedAppDelegate();
    if (!delegate || !delegate->checkIsLoginAndShowLogin(true)) return;
    const TabState& state = tab();
    // The row comes from a button's tag and the list may have changed since it was set, so it is
    // checked against the list as it is now.
    if (!state.couponList || row < 0 || static_cast<NSUInteger>(row) >= state.couponList.count()) return;
    const Value item = state.couponList[static_cast<NSUInteger>(row)];
    const CouponRecord record = CouponRecord::listRecord(item);
    // A cash coupon that has to be bought goes to the order screen. Both conditions must hold;
    // otherwise the coupon is taken directly.
    if (item["is_need_buy"].integerValue() != 0 && CouponRecord::textOf(item["type"]) == "cash") {
        const auto confirm = makeScreenNamed("OrderConfirmViewController_iPhone");
        if (auto* screen = dynamic_cast<CouponPurchaseScreen*>(confirm.get())) screen->setCouponInfo(record.purchaseInfo());
        CouponScreens::push(*this, confirm);
        return;
    }
    // Begun after the early returns, since from here on it is the two blocks below that end it, or
    // viewDidDisappear if the user leaves first.
    takeBlock_.begin();
    showLoading();
    const std::weak_ptr<CouponListViewController_iPhone> weakSelf = sharedAs<CouponListViewController_iPhone>();
    auto api = std::make_shared<CouponApi>();
    const auto response = [weakSelf, api](const Value& reply) {
        const auto screen = weakSelf.lock();
        if (!screen) return;
        screen->takeBlock_.end();
        screen->hideLoading();
        // A refusal shows the server's message and leaves the list alone; the notification and the
        // flight belong to success.
        if (reply["code"].integerValue() != 200) {
            TipsHUD_iPhone::showWithTips(CouponRecord::textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeError);
            return;
        }
        screen->didTake();
    };
    const auto failure = [weakSelf, api](const NSError&) {
        const auto screen = weakSelf.lock();
        if (!screen) return;
        screen->takeBlock_.end();
        screen->hideLoading();
    };
    // An online coupon is named by its merchant and template, the others by coupon id and source.
    // The tab decides which pair is sent.
    if (currentTab_ == kOnlineTab) {
        api->fetchOnlineCoupon(SessionRecord::userId(), SessionRecord::accessToken(), record.merchantId(), record.templateId(),
                               response, failure);
    } else {
        api->fetchCoupon(SessionRecord::userId(), SessionRecord::accessToken(), record.couponId(), couponSource(currentTab_),
                         response, failure);
    }
}

void CouponListViewController_iPhone::didTake() {
    // Delivered at once, so this screen's own refresh has started before the lines below run.
    NSNotificationCenter::defaultCenter().postNotificationName(kUserCouponsDidChangeNotificationName);
    if (const auto window = applicationWindow()) {
        // The picture flies from the middle of the window to the my-coupons button. It is added to
        // the window, so the button's centre has to be converted from the button's coordinates.
        auto flight = make<OverLayerAddEffectView>(&UIView::initWithFrame, CGRectMake(0, 0, 50, 50));
        flight->setAnimateImageName("icon_float_coupon_default");
        const CGRect bounds = window->bounds();
        flight->setStartCenterPoint(CGPointMake(CGRectGetMidX(bounds), CGRectGetMidY(bounds)));
        const CGRect button = myCouponButton_->bounds();
        flight->setEndCenterPoint(myCouponButton_->convertPointToView(CGPointMake(CGRectGetMidX(button), CGRectGetMidY(button)), window));
        window->addSubview(flight);
        flight->startAnimation();
    }
    AnalyticsClient::event("EVENT_GET_COUPONS");
    tableView_->reloadData();
    const auto defaults = NSUserDefaults::standardUserDefaults();
    // A missing value also reads as 0, so a first coupon is recorded whether the mark was "0" or
    // not known. A mark already set needs no second write.
    if (defaults->objectForKey(kHasCouponKey).integerValue() == 0) {
        defaults->setObject(Value("1"), kHasCouponKey);
        defaults->synchronize();
        const std::weak_ptr<CouponListViewController_iPhone> weakSelf = sharedAs<CouponListViewController_iPhone>();
        // The stored mark changes at once and the picture a moment later, after the flight has
        // started. An appearance in between reads the stored mark and shows the selected picture
        // straight away.
        DispatchQueue::main()->after(kCouponButtonImageDelay, [weakSelf] {
            if (const auto screen = weakSelf.lock())
                screen->myCouponButton_->setImage(UIImage::imageNamed("icon_mycoupon_selected"), UIControlStateNormal);
        });
    }
}

// The other buttons.

void CouponListViewController_iPhone::searchButtonAction(UIControl& /*sender*/) {
    const std::string store = mallId();
    if (store.empty()) return;
    auto search = make<SearchCouponViewController_iPhone>();
    search->setSearchCouponType(1);
    search->setStoreCode(store);
    CouponScreens::push(*this, search);
}

void CouponListViewController_iPhone::myCouponButtonAction(UIControl& /*sender*/) {
    const auto delegate = AppDelegate::sharedAppDelegate();
    if (!delegate || !delegate->checkIsLoginAndShowLogin(true)) return;
    const auto navigation = navigationController();
    if (!navigation) return;
    auto stack = navigation->viewControllers();
    // If the member came here from his own coupons, that screen is returned to instead of a second
    // one being put on top. The search runs from the bottom of the stack and stops at the first
    // match.
    for (size_t i = 0; i < stack.size(); ++i) {
        if (stack[i]->isKindOfClass("MyCouponListViewController_iPhone")) {
            stack.resize(i + 1);
            navigation->setViewControllers(stack, true);
            return;
        }
    }
    CouponScreens::push(*this, make<MyCouponListViewController_iPhone>());
}

// Shows the stored mark when there is one. Otherwise it asks for the counts, and that for a
// signed-in member only; the false passed below keeps the login from popping up on a mere
// appearance.
void CouponListViewController_iPhone::updateMyCouponButton() {
    const auto defaults = NSUserDefaults::standardUserDefaults();
    const Value stored = defaults->objectForKey(kHasCouponKey);
    if (stored) {
        myCouponButton_->setImage(UIImage::imageNamed(stored.integerValue() >= 1 ? "icon_mycoupon_selected" : "icon_mycoupon_default"),
                                  UIControlStateNormal);
        return;
    }
    const auto delegate = AppDelegate::sharedAppDelegate();
    if (!delegate || !delegate->checkIsLoginAndShowLogin(false)) return;
    // One count at a time for a member: the news of his sign-in, come while the tab's appearance has
    // his count on its way, asks no second one.
    const int64_t member = BaseModel::signedInMember();
    if (countsAskedFor_ == member) return;
    countsAskedFor_ = member;
    const std::weak_ptr<CouponListViewController_iPhone> weakSelf = sharedAs<CouponListViewController_iPhone>();
    // Clears the note only if it still names this member. A late answer for someone who has left
    // must not clear the note of the request under way for the next one.
    const auto answered = [weakSelf, member] {
        const auto screen = weakSelf.lock();
        if (screen && screen->countsAskedFor_ == member) screen->countsAskedFor_.reset();
    };
    auto api = std::make_shared<CouponApi>();
    api->myCouponCounts(
        SessionRecord::userId(), SessionRecord::accessToken(),
        [weakSelf, api, answered](const Value& reply) {
            answered();
            if (reply["code"].integerValue() != 200) return;
            long long sum = 0;
            // A negative count is taken as 0, so it cannot cancel another source's coupons: 2, -5
            // and 0 make 2.
            for (const char* source : {"offline", "shanghu", "online"}) sum = CountSum::add(sum, std::max(0LL, reply[source].longLongValue()));
            const auto defaults = NSUserDefaults::standardUserDefaults();
            // Stored before the screen is looked for, so the answer is kept even if the screen has
            // closed. A sum of 0 is stored as well, which spares the next appearance another
            // request.
            defaults->setObject(Value(sum >= 1 ? "1" : "0"), kHasCouponKey);
            defaults->synchronize();
            const auto screen = weakSelf.lock();
            if (screen && sum >= 1) screen->myCouponButton_->setImage(UIImage::imageNamed("icon_mycoupon_selected"), UIControlStateNormal);
        },
        [api, answered](const NSError&) { answered(); });
}

// Table.

NSInteger CouponListViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    // A tab not loaded yet has no list at all, which must read as no rows.
    return tab().couponList ? static_cast<NSInteger>(tab().couponList.count()) : 0;
}

std::shared_ptr<UITableViewCell> CouponListViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                       const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<CouponListTableViewCell_iPhone>(tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
    // The target is added here and not on reuse: a reused cell still has it, and adding it again
    // would run the action more than once for a tap.
    if (!cell) {
        cell = make<CouponListTableViewCell_iPhone>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default, kCellIdentifier);
        cell->setBackgroundColor(UIColor::clearColor());
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        const std::weak_ptr<CouponListViewController_iPhone> weakSelf = sharedAs<CouponListViewController_iPhone>();
        cell->operateButton()->addTarget(weakSelf, [weakSelf](UIControl& sender) {
            if (const auto screen = weakSelf.lock()) screen->operateButtonAction(sender);
        }, UIControlEventTouchUpInside);
    }
    // Cells are shared by the three tabs, so what differs by tab or row is set anew each time. The
    // record goes last, when the type and online flag its layout depends on are in place.
    cell->setCellType(0);
    cell->setIsOnlineCouponCell(currentTab_ == kOnlineTab);
    // operateButtonAction takes the base off again to find the row, so a cell reused for row 3
    // must carry base + 3.
    cell->operateButton()->setTag(kOperateButtonTagBase + indexPath.row());
    cell->setCouponInfo(tab().couponList[static_cast<NSUInteger>(indexPath.row())]);
    return cell;
}

std::optional<CGFloat> CouponListViewController_iPhone::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) { return kRowHeight; }

// Agrees with the height of the view that viewForHeaderInSection hands out.
std::optional<CGFloat> CouponListViewController_iPhone::heightForHeaderInSection(UITableView&, NSInteger) { return 0.01; }

std::shared_ptr<UIView> CouponListViewController_iPhone::viewForHeaderInSection(UITableView&, NSInteger) {
    return CouponScreens::emptyView(0.01);
}

void CouponListViewController_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    const Value record = tab().couponList ? tab().couponList[static_cast<NSUInteger>(indexPath.row())] : Value();
    if (!record.isDictionary()) return;
    // Record and tab are taken now, not when the block runs: in between, the list may be reloaded
    // or another tab chosen, and the row would then mean another coupon.
    const NSInteger index = currentTab_;
    const std::weak_ptr<CouponListViewController_iPhone> weakSelf = sharedAs<CouponListViewController_iPhone>();
    DispatchQueue::main()->after(kRowTapDelay, [weakSelf, record, index] {
        const auto screen = weakSelf.lock();
        if (!screen) return;
        const CouponRecord coupon = CouponRecord::listRecord(record);
        if (index == kOnlineTab) {
            // An online coupon opens its merchant's page; one without such a page does nothing on
            // a tap.
            if (!coupon.hasMerchantHome()) return;
            const auto home = makeScreenNamed("MerchantHomeViewController_iPhone");
            if (auto* merchant = dynamic_cast<MerchantHomeScreen*>(home.get())) merchant->setMerchantId(coupon.merchantId());
            CouponScreens::push(*screen, home);
            return;
        }
        // The other two tabs open the coupon's detail, with the flag telling a nearby coupon from
        // a store's.
        CouponScreens::pushCouponDetail(*screen, index == kNearbyTab, std::to_string(coupon.couponId()), "", "");
    });
}

// Scrolling.

void CouponListViewController_iPhone::scrollViewDidScroll(UIScrollView& scrollView) {
    KZLibraries::detectScrolling(scrollView);
    const CGFloat height = scrollView.bounds().size.height;
    // Asks for the next page once no more than two and a half screens remain below the visible
    // part. With a height of 500 and content of 3000, that is from an offset of 1250. Content
    // shorter than this passes at once. This runs on each scroll event, so the loading test keeps
    // one approach to the end from asking again and again.
    if (!isLoading() && tab().loader->pullUpEnabled() &&
        scrollView.contentOffset().y >= scrollView.contentSize().height - height - 2.5 * height)
        tab().loader->next();
}

void CouponListViewController_iPhone::scrollViewDidEndDragging(UIScrollView& scrollView, bool /*willDecelerate*/) {
    KZLibraries::detectDragging(scrollView);
}

void CouponListViewController_iPhone::scrollViewDidRefresh(UIScrollView& /*scrollView*/) {
    // Lifted once the page's reply or failure has been handled.
    if (!refreshBlock_.isHeld()) refreshBlock_.begin();
    // The pull is noted under its tab before the refresh starts, so that the load's end, even an
    // immediate one, finds it.
    const NSInteger index = currentTab_;
    controls_.pulled(index);
    refreshData();
    // Nothing went out (no store yet): the pull ends at once.
    if (!isLoading() && controls_.loadEnded(index, *tableView_).refresh) refreshBlock_.endAll();
}

void CouponListViewController_iPhone::scrollViewDidShowMore(UIScrollView& /*scrollView*/) {
    // As with the pull-down: the tab is noted first, and if nothing went out, the footer's loading
    // state is ended here because no reply will do it.
    const NSInteger index = currentTab_;
    controls_.showedMore(index);
    tab().loader->next();
    if (!isLoading()) controls_.loadEnded(index, *tableView_);
}
