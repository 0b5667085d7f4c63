#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "KZLibraries/KZBannerViewDelegate.h"
#include "KZLibraries/KZScrollViewDelegate.h"
#include "common/BaseViewController_iPhone.h"
#include "goods/GoodsListPaging.h"
#include "goods/GoodsSortBar.h"
#include "goods/GoodsTileRow.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "service/BaseModel.h"

class HomeApi;
class KZBannerInfo;
class KZBannerView;
class KZRequestOperation;
class UIButton;

// What the category and theme lists share: the goods of a reply in two-tile rows under its banners,
// with a sort bar (sales, newest, price), pull-down refresh, endless paging, the mall's cart button or
// the quick-delivery cart bar, and the offline footer of an empty list. Each list asks its own pages,
// makes its own rows and places its banners and sort bar. Made with make() as one of them; main
// thread only; one request at a time.
class GoodsTileListViewController_iPhone : public BaseViewController_iPhone,
                                           public UITableViewDataSource,
                                           public UITableViewDelegate,
                                           public KZScrollViewDelegate,
                                           public KZBannerViewDelegate {
public:
    static constexpr NSInteger kNewestButtonTag = GoodsSortBar::kNewestButtonTag;
    static constexpr NSInteger kSalesButtonTag = GoodsSortBar::kSalesButtonTag;
    static constexpr NSInteger kPriceButtonTag = GoodsSortBar::kPriceButtonTag;
    static constexpr CGFloat kSortBarHeight = GoodsSortBar::kHeight;

    ~GoodsTileListViewController_iPhone() override;
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void refreshData();
    void loadData();
    void sortButtonAction(UIControl& sender);
    void addToCartButtonAction(UIControl& sender);
    void cartButtonAction(UIControl& sender);

    void didSelectBannerAtIndex(KZBannerView& bannerView, NSInteger index) override;

    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;
    void scrollViewDidRefresh(UIScrollView& scrollView) override;
    void scrollViewDidShowMore(UIScrollView& scrollView) override;
    std::optional<bool> scrollViewIsLoading(UIScrollView& /*scrollView*/) override { return paging_.isLoading(); }

    NSInteger pageIndex() const { return paging_.pageIndex(); }
    bool isLoading() const { return paging_.isLoading(); }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<KZBannerView>& bannerView() const { return bannerView_; }
    std::shared_ptr<UIView> sortBar() const { return sortBar_ ? sortBar_->view() : nullptr; }
    std::shared_ptr<UIButton> salesButton() const { return sortBar_ ? sortBar_->salesButton() : nullptr; }
    std::shared_ptr<UIButton> newestButton() const { return sortBar_ ? sortBar_->newestButton() : nullptr; }
    std::shared_ptr<UIButton> priceButton() const { return sortBar_ ? sortBar_->priceButton() : nullptr; }

protected:
    // A dequeued row of the list, its delegate set, with the two tiles it shows.
    struct RowCell {
        std::shared_ptr<UITableViewCell> cell;
        GoodsTileRow::Tiles tiles;
    };

    // No cell when the table gives none of the list's kind (the list registers its kind as its view
    // loads).
    virtual RowCell dequeueRowCell(UITableView& tableView) = 0;
    // Asks `page` of the list sorted by `sort` through `api`.
    virtual std::shared_ptr<KZRequestOperation> requestPage(HomeApi& api, NSInteger page, const std::optional<std::string>& sort,
                                                            BaseModel::ResponseBlock response, BaseModel::FailureBlock failure) = 0;
    // What the list takes of an answered page besides its banners and goods, once the banners are in.
    virtual void takeReply(const Value& /*reply*/) {}
    // A page was refused or not answered: the next try asks it again, and an empty list offline offers
    // to load again.
    virtual void pageDidFail();
    // Closes what the list opens over itself, as the sort bar is touched or the list leaves.
    virtual void dismissOverlays() {}
    // What the member chose to list by: the sort, and whatever else the list narrows its pages by.
    virtual std::string keyOfPages() const;

    // The table's reusable `Cell` under `identifier`, its delegate set: a two-tile row of a list.
    template <class Cell, class Delegate>
    static RowCell dequeueTileCell(UITableView& tableView, const std::string& identifier, const std::shared_ptr<Delegate>& delegate) {
        auto cell = std::dynamic_pointer_cast<Cell>(tableView.dequeueReusableCellWithIdentifier(identifier));
        if (!cell) return {};
        cell->setDelegate(std::weak_ptr<Delegate>(delegate));
        return {cell, {cell->leftGoodsView(), cell->rightGoodsView()}};
    }
    // A clear spacer `height` points high, where a table wants a view but the list has none to show.
    static std::shared_ptr<UIView> emptyView(CGFloat height);

    const Value& goodsList() const { return goodsList_; }
    bool hasGoods() const { return goodsList_ && goodsList_.count() > 0; }
    // The rows of the last key went and the chosen key's first page is on its way.
    bool isChangingKey() const { return paging_.isChangingKey(); }
    bool isKeyChosenWithoutRows() const { return paging_.isKeyChosenWithoutRows(); }
    const std::vector<std::shared_ptr<KZBannerInfo>>& bannerList() const { return bannerList_; }
    const std::shared_ptr<GoodsSortBar>& sortBarControl() const { return sortBar_; }

    // The next page is asked `prefetchDistance` table heights before the end; the navigation bar shows
    // the text of `titleKey` when the link names no title.
    GoodsTileListViewController_iPhone(CGFloat prefetchDistance, std::string titleKey)
        : titleKey_(std::move(titleKey)), paging_(prefetchDistance) {}

private:
    void handleReply(NSInteger page, const Value& reply);
    void handleFailure(NSInteger page);
    void updateCartBadge();
    void updateFooter();

    std::string titleKey_;
    Value goodsList_;
    std::vector<std::shared_ptr<KZBannerInfo>> bannerList_;
    GoodsListPaging paging_;
    bool observing_ = false;

    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<KZBannerView> bannerView_;
    std::shared_ptr<GoodsSortBar> sortBar_;
};
