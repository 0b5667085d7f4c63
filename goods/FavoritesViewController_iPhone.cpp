/*
 * Shows the member's favourite goods as a paged two-column table and lets them be removed one at a
 * time. refreshData and the show-more callback go through paging_, which is given loadData as its
 * page loader in loadView; the answer ends in handleReply or handleFailure, and both unhide the
 * table and end the loading state. A removal runs from a tile's button through an alert and the
 * service call to handleRemoval, carrying the goods id along. Rows, button tags and the empty
 * state are all worked out from goodsList_, so a change to it must be followed by a table reload.
 */
#include "goods/FavoritesViewController_iPhone.h"

#include <algorithm>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "account/SessionRecord.h"
#include "app/AppDelegate.h"
#include "app/LinkedGoodsScreen.h"
#include "app/UITabbarController_iPhone.h"
#include "common/AlertView_iPhone.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/PullDownRefreshView_iPhone.h"
#include "common/ScreenMaker.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "common/UIImage+Addition.h"
#include "goods/GoodsApi.h"
#include "goods/GoodsBlockInfoView_iPhone.h"
#include "goods/GoodsInfoTableViewCell_iPhone.h"
#include "common/ListStateView.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"

namespace {

// Registers the class under its name during static initialization, so a screen can be made from
// the string alone. The constant itself is never read.
[[maybe_unused]] const bool registered = Class::registerClass<FavoritesViewController_iPhone>("FavoritesViewController_iPhone");

const std::string kCellIdentifier = "favoritesCellIdentifier";
const std::string kFavoritesDidChangeNotificationName = "userFavoritesDidChangeNotificationName";
constexpr NSInteger kLastTabIndex = 4;

// A clear spacer. The width of 1 is a mere placeholder, as a table stretches its header and footer
// views to its own width.
std::shared_ptr<UIView> emptyView(CGFloat height) {
    auto view = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 1, height));
    view->setBackgroundColor(UIColor::clearColor());
    return view;
}

}  // namespace

FavoritesViewController_iPhone::~FavoritesViewController_iPhone() {
    // observing_ is set in viewDidLoad, so a screen whose view was never loaded has nothing to
    // unregister.
    if (observing_) NSNotificationCenter::defaultCenter().removeObserver(this);
    // A removal still under way must not leave the wait box blocking the app.
    dismissProgress();
    // Null when loadView never ran. Otherwise the table may still be held elsewhere for a moment,
    // so it is cut off from the screen before the members go.
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
}

void FavoritesViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    const auto self = sharedAs<FavoritesViewController_iPhone>();
    tableView_ = GoodsListPaging::makeTableView(view()->bounds(), std::weak_ptr<UITableViewDataSource>(self), std::weak_ptr<UITableViewDelegate>(self));
    // Stays hidden behind the loading view until the first answer; handleReply and handleFailure
    // show it.
    tableView_->setHidden(true);
    // Must come before the first row is asked for: cellForRowAtIndexPath makes no cell itself and
    // relies on dequeuing one under this identifier.
    tableView_->registerClass<GoodsInfoTableViewCell_iPhone>(kCellIdentifier);
    view()->addSubview(tableView_);
    const std::weak_ptr<FavoritesViewController_iPhone> weakSelf = self;
    // The screen owns paging_, and paging_ keeps this callback. A shared pointer in it would make
    // the screen own itself and never be destroyed.
    paging_.setLoadPage([weakSelf] {
        if (const auto screen = weakSelf.lock()) screen->loadData();
    });
}

void FavoritesViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    const auto self = sharedAs<FavoritesViewController_iPhone>();
    const std::weak_ptr<FavoritesViewController_iPhone> weakSelf = self;
    const auto item = navigationItem();
    item->setTitle(NSLocalizedString("Favorites"));
    auto back = Addition::backButtonWithTarget(weakSelf, [weakSelf](UIControl& sender) {
        // The screen has no back way of its own: the back item goes back a screen.
        const auto screen = weakSelf.lock();
        // backButtonAction has the first say: when it returns true the tap is dealt with and the
        // pop is skipped.
        if (!screen || screen->backButtonAction(&sender)) return;
        if (const auto navigation = screen->navigationController()) navigation->popViewControllerAnimated(true);
    });
    item->setLeftBarButtonItems(back ? std::vector<std::shared_ptr<UIBarButtonItem>>{back}
                                     : std::vector<std::shared_ptr<UIBarButtonItem>>{});
    // The observer block holds the screen weakly, so being registered does not keep the screen
    // alive and the destructor can run and unregister it.
    NSNotificationCenter::defaultCenter().addObserver(self, kFavoritesDidChangeNotificationName, nullptr,
                                                      [weakSelf](const NSNotification& notification) {
                                                          if (const auto screen = weakSelf.lock())
                                                              screen->favoritesDidChangedNotification(notification);
                                                      });
    observing_ = true;
    setViewForScrollingToTop(tableView_);
    showLoading();
    refreshData();
}

void FavoritesViewController_iPhone::viewDidAppear(bool animated) {
    BaseViewController_iPhone::viewDidAppear(animated);
    // The flag is false at the first appearance, so the load begun in viewDidLoad is not asked for
    // twice.
    if (!needsRefresh_) return;
    refreshData();
    needsRefresh_ = false;
}

void FavoritesViewController_iPhone::favoritesDidChangedNotification(const NSNotification& /*notification*/) {
    // Just marks the list as stale. However many changes are announced while the screen is
    // covered, its next appearance asks for one reload.
    needsRefresh_ = true;
}

// The list.

void FavoritesViewController_iPhone::refreshData() {
    // Shared by the first load, the return to the screen, the pull-down and the offline retry, so
    // the check here keeps these from starting a second request beside a running one.
    if (paging_.isLoading()) return;
    paging_.refresh();
}

void FavoritesViewController_iPhone::loadData() {
    // The page number goes into both callbacks, so the handlers know which page was answered
    // without asking paging_ again.
    const NSInteger page = paging_.beginLoading();
    const std::weak_ptr<FavoritesViewController_iPhone> weakSelf = sharedAs<FavoritesViewController_iPhone>();
    auto api = std::make_shared<GoodsApi>();
    // The callbacks capture api to keep the service object alive as long as they are held. The
    // screen is captured weakly, so an answer that comes after it has gone is dropped.
    api->collectionGoodsList(
        SessionRecord::userId(), SessionRecord::accessToken(), page, kPageSize,
        [weakSelf, api, page](const Value& reply) {
            if (const auto screen = weakSelf.lock()) screen->handleReply(page, reply);
        },
        [weakSelf, api, page](const NSError&) {
            if (const auto screen = weakSelf.lock()) screen->handleFailure(page);
        });
}

void FavoritesViewController_iPhone::handleReply(NSInteger page, const Value& reply) {
    hideLoading();
    if (reply["code"].integerValue() == 200) {
        // The old goods are cleared when the first page has arrived, not when it is asked for, so
        // a refresh that fails leaves the former list in place. Later pages are appended.
        if (page == 0) goodsList_.removeAllObjects();
        const Value goods = reply["goodses"];
        if (goods.isArray()) {
            // Only records can be shown and removed.
            for (const Value& record : goods.allValues()) {
                if (record.isDictionary()) goodsList_.addObject(record);
            }
        }
        tableView_->reloadData();
        GoodsListPaging::completeLoading(*tableView_, page);
        const Value pagination = reply["pagination"];
        paging_.takePageIndex(pagination);
        // A missing pagination record counts as no further page.
        const bool hasNext = pagination.isDictionary() && pagination["has_next"].integerValue() != 0;
        GoodsListPaging::setHasNextPage(*tableView_, hasNext);
        // With no goods at all the section footer shows the empty state instead, so the no-more
        // view is left out.
        if (!hasNext && goodsList_.count() > 0) tableView_->setTableFooterView(noMoreView());
    } else {
        const Value message = reply["message"];
        TipsHUD_iPhone::showWithTips(message.isString() ? message.stringValue() : std::string(), TipsHUD_iPhone::kTipsTypeError);
        tableView_->reloadData();
        GoodsListPaging::completeLoading(*tableView_, page);
        // The page asked for did not arrive, so the step made for it is taken back and the goods
        // already listed stay.
        paging_.stepBackPage();
    }
    tableView_->setHidden(false);
    // Comes last, after the table has been reloaded and shown, so a refresh asked for in between
    // still meets the check in refreshData.
    paging_.endLoading();
}

// Ends a request that got no usable answer. The steps match the refused reply in handleReply, but
// no tip is shown, as there is no server message to show.
void FavoritesViewController_iPhone::handleFailure(NSInteger page) {
    hideLoading();
    tableView_->reloadData();
    GoodsListPaging::completeLoading(*tableView_, page);
    paging_.stepBackPage();
    tableView_->setHidden(false);
    paging_.endLoading();
}

// Removing.

void FavoritesViewController_iPhone::deleteButtonAction(UIControl& sender) {
    const NSInteger position = sender.tag();
    // The tag is the position in goodsList_ that cellForRowAtIndexPath gave the button. The list
    // may have become shorter since, so the position is checked before it is used.
    if (position < 0 || static_cast<NSUInteger>(position) >= goodsList_.count()) return;
    auto alert = AlertView_iPhone::alertView();
    alert->setMessage(NSLocalizedString("ConfirmToCancelFavorites"));
    alert->addButtonWithTitle(NSLocalizedString("Cancel"));
    alert->addButtonWithTitle(NSLocalizedString("Confirm"));
    alert->setCancelButtonIndex(0);
    alert->setTag(kRemoveAlertTag);
    // The alert carries the goods id, not the position: a reload while it is open may move the
    // goods, and the id still names the one that was tapped.
    alert->setUserInfo(Value(goodsList_[static_cast<NSUInteger>(position)]["goods_id"].longLongValue()));
    alert->setDelegate(std::weak_ptr<AlertView_iPhoneDelegate>(sharedAs<FavoritesViewController_iPhone>()));
    alert->show();
}

void FavoritesViewController_iPhone::didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) {
    // The base class may have alerts of its own, and those are handed on. This tag marks the
    // removal question.
    if (alertView.tag() != kRemoveAlertTag) {
        BaseViewController_iPhone::didDismissWithButtonIndex(alertView, buttonIndex);
        return;
    }
    if (buttonIndex == alertView.cancelButtonIndex()) return;
    removeFavorite(alertView.userInfo().longLongValue());
}

void FavoritesViewController_iPhone::removeFavorite(int64_t goodsId) {
    // The wait box is remembered by its content view, which lets dismissProgress tell this showing
    // from a later one.
    progressBox_ = ProgressHUD_iPhone::showWithTips(NSLocalizedString("OperatingPleaseWait"))->contentView();
    const std::weak_ptr<FavoritesViewController_iPhone> weakSelf = sharedAs<FavoritesViewController_iPhone>();
    auto api = std::make_shared<GoodsApi>();
    api->collectGoods(
        SessionRecord::userId(), SessionRecord::accessToken(), goodsId, -1,
        [weakSelf, api, goodsId](const Value& reply) {
            if (const auto screen = weakSelf.lock()) screen->handleRemoval(goodsId, reply);
        },
        [weakSelf, api](const NSError&) {
            if (const auto screen = weakSelf.lock()) screen->dismissProgress();
        });
}

void FavoritesViewController_iPhone::handleRemoval(int64_t goodsId, const Value& reply) {
    // Done before the code is looked at, so the wait box goes away for a refusal as well as for a
    // success.
    dismissProgress();
    const Value message = reply["message"];
    const std::string text = message.isString() ? message.stringValue() : std::string();
    if (reply["code"].integerValue() != 200) {
        TipsHUD_iPhone::showWithTips(text, TipsHUD_iPhone::kTipsTypeError);
        return;
    }
    // Looks the goods up by id, since positions may have changed during the request. If a reload
    // has already dropped them, nothing matches and the list stays as it is.
    for (NSUInteger i = 0; i < goodsList_.count(); ++i) {
        if (goodsList_[i]["goods_id"].longLongValue() == goodsId) {
            goodsList_.removeObjectAtIndex(i);
            break;
        }
    }
    // Also renews the button tags: after goods 1 is removed, the former goods 2 sits at position 1
    // and its button must say so.
    tableView_->reloadData();
    // The no-more footer belongs under goods only.
    if (goodsList_.count() == 0) tableView_->setTableFooterView(emptyView(0.01));
    TipsHUD_iPhone::showWithTips(text, TipsHUD_iPhone::kTipsTypeSuccess);
}

// Only the box this screen showed; a later one of another screen stays.
void FavoritesViewController_iPhone::dismissProgress() {
    // With no removal under way the box is null and nothing is dismissed, so the destructor can
    // call this at any time.
    const auto box = progressBox_.lock();
    progressBox_.reset();
    // A box of a later showing is another screen's wait.
    const auto hud = ProgressHUD_iPhone::sharedHUD();
    if (box && hud->superview() && hud->contentView() == box) hud->dismiss();
}

// Goods and the empty state.

void FavoritesViewController_iPhone::didSelectGoodsWithData(GoodsInfoTableViewCell_iPhone& /*cell*/, const Value& goodsData) {
    // A record that is not a dictionary gives id 0, and the detail screen is still opened.
    const int64_t goodsId = goodsData.isDictionary() ? goodsData["goods_id"].longLongValue() : 0;
    const auto navigation = navigationController();
    const auto detail = makeScreenNamed("GoodsDetailViewController_iPhone");
    if (!navigation || !detail) return;
    // The screen was made by name, so its type is not known here. The id is passed if the screen
    // implements LinkedGoodsScreen.
    if (auto* goods = dynamic_cast<LinkedGoodsScreen*>(detail.get())) goods->setGoodsId(goodsId);
    detail->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(detail, true);
}

void FavoritesViewController_iPhone::lookAroundButtonAction(UIControl& /*sender*/) {
    const auto navigation = navigationController();
    const auto shell = std::dynamic_pointer_cast<UITabbarController_iPhone>(tabBarController());
    // Without the tab bar shell, or with a home index outside 0 to 4, there is no home tab to
    // switch to, so this just goes back to the root of the current stack.
    if (!shell || shell->tabbarIndexHome() > kLastTabIndex || shell->tabbarIndexHome() < 0) {
        if (navigation) navigation->popToRootViewControllerAnimated(true);
        return;
    }
    // Popping takes this screen off its stack. navigation and shell were fetched beforehand for
    // that reason, and no member is used from here on. It is not animated because the tab may
    // change right after it.
    if (navigation) navigation->popToRootViewControllerAnimated(false);
    const auto home = static_cast<NSUInteger>(shell->tabbarIndexHome());
    if (shell->selectedIndex() != home) shell->setSelectedIndex(home);
    if (const auto selected = std::dynamic_pointer_cast<UINavigationController>(shell->selectedViewController())) {
        selected->popToRootViewControllerAnimated(true);
    }
}

bool FavoritesViewController_iPhone::isReachable() const {
    const auto delegate = AppDelegate::sharedAppDelegate();
    // Status 0 counts as offline, and so does a missing app delegate.
    return delegate && delegate->networkStatus() != 0;
}

std::shared_ptr<UIView> FavoritesViewController_iPhone::emptyStateView(bool reachable) {
    const CGSize size = view()->bounds().size;
    const std::weak_ptr<FavoritesViewController_iPhone> weakSelf = sharedAs<FavoritesViewController_iPhone>();
    if (!reachable) {
        // The retry goes through refreshData, so tapping again during a load does nothing.
        return ListStateView::noNetworkView(size, weakSelf, [weakSelf](UIControl&) {
            if (const auto screen = weakSelf.lock()) screen->refreshData();
        });
    }
    ListStateView state(size, "icon_favorites_default", 60);
    const auto& label = state.addText("NoFavoritesYet", size.width - 60);
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    button->setFrame(CGRectMake(0, 0, 100, 30));
    // The button is 30 high and centred 25 below the text, which leaves a gap of 10 between them.
    button->setCenter(CGPointMake(size.width / 2, CGRectGetMaxY(label->frame()) + 25));
    button->setTitle(NSLocalizedString("LookAround"), UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->setBackgroundImage(Addition::resizeableImageNamed("bt_red_default"), UIControlStateNormal);
    button->setBackgroundImage(Addition::resizeableImageNamed("bt_red_pressed"), UIControlStateHighlighted);
    button->addTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (const auto screen = weakSelf.lock()) screen->lookAroundButtonAction(sender);
    }, UIControlEventTouchUpInside);
    state.view()->addSubview(button);
    return state.view();
}

// Table.

NSInteger FavoritesViewController_iPhone::numberOfRowsInSection(UITableView&, NSInteger) {
    // Rounds up so that an odd last item gets a row: 5 goods make 3 rows, 0 goods make none.
    return static_cast<NSInteger>((goodsList_.count() + 1) / 2);
}

std::shared_ptr<UITableViewCell> FavoritesViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<GoodsInfoTableViewCell_iPhone>(tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) return cell;
    const auto self = sharedAs<FavoritesViewController_iPhone>();
    const std::weak_ptr<FavoritesViewController_iPhone> weakSelf = self;
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    cell->setDelegate(std::weak_ptr<GoodsInfoTableViewCell_iPhoneDelegate>(self));
    // Row 2 holds goods 4 and 5. A negative row is taken as row 0, which keeps the cast to an
    // unsigned number from giving a huge index.
    const NSUInteger first = static_cast<NSUInteger>(std::max<NSInteger>(indexPath.row(), 0)) * 2;
    const std::shared_ptr<GoodsBlockInfoView_iPhone> tiles[] = {cell->leftGoodsView(), cell->rightGoodsView()};
    for (NSUInteger i = 0; i < 2; ++i) {
        const auto& tile = tiles[i];
        if (!tile) continue;
        const auto& remove = tile->operationButton();
        // Set up once per tile: the cart button becomes the remove button.
        if (remove && remove->allTargets().empty()) {
            tile->setShowNoStockTip(false);
            remove->setTitle(std::nullopt, UIControlStateNormal);
            remove->setBackgroundImage(nullptr, UIControlStateNormal);
            remove->addTarget(weakSelf, [weakSelf](UIControl& sender) {
                if (const auto screen = weakSelf.lock()) screen->deleteButtonAction(sender);
            }, UIControlEventTouchUpInside);
        }
        // With 5 goods the right tile of row 2 asks for position 5, one past the end. The code
        // counts on nil there and hides the tile; a reused tile is shown again by the same line.
        const Value goods = goodsList_[first + i];
        tile->setHidden(goods.isNil());
        if (goods.isNil()) continue;
        tile->setGoodsData(goods);
        if (remove) {
            // Set at each use of the cell, unlike the target above, because a reused cell stands
            // for other goods. deleteButtonAction reads it back as the position.
            remove->setTag(static_cast<NSInteger>(first + i));
            remove->setImage(UIImage::imageNamed("icon_shopping_delete"), UIControlStateNormal);
        }
    }
    return cell;
}

std::optional<CGFloat> FavoritesViewController_iPhone::heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath&) {
    // Two square-width columns share what 24 points of spacing leave, plus 85 and 8 of fixed
    // height: a 320-wide table gives 148 + 85 + 8 = 241.
    return (tableView.bounds().size.width - 24) / 2 + 85 + 8;
}

// Practically no header. The value is not 0 because a grouped UITableView may take 0 as a request
// for its default height.
std::optional<CGFloat> FavoritesViewController_iPhone::heightForHeaderInSection(UITableView&, NSInteger) { return 0.01; }

std::shared_ptr<UIView> FavoritesViewController_iPhone::viewForHeaderInSection(UITableView&, NSInteger) { return emptyView(0.01); }

std::optional<CGFloat> FavoritesViewController_iPhone::heightForFooterInSection(UITableView&, NSInteger) {
    // Without goods the footer is as tall as the whole view, which is also the size emptyStateView
    // lays itself out for. Both footer methods must test the same condition.
    return goodsList_.count() > 0 ? 8 : view()->bounds().size.height;
}

std::shared_ptr<UIView> FavoritesViewController_iPhone::viewForFooterInSection(UITableView&, NSInteger) {
    if (goodsList_.count() > 0) return emptyView(8);
    return emptyStateView(isReachable());
}

// Scrolling.

void FavoritesViewController_iPhone::scrollViewDidScroll(UIScrollView& scrollView) { paging_.scrollViewDidScroll(scrollView); }

void FavoritesViewController_iPhone::scrollViewDidEndDragging(UIScrollView& scrollView, bool) { KZLibraries::detectDragging(scrollView); }

void FavoritesViewController_iPhone::scrollViewDidRefresh(UIScrollView&) { refreshData(); }

void FavoritesViewController_iPhone::scrollViewDidShowMore(UIScrollView&) { paging_.showMore(); }
