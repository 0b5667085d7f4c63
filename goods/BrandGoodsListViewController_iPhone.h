#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "KZLibraries/KZScrollViewDelegate.h"
#include "app/BrandGoodsScreen.h"
#include "common/BaseViewController_iPhone.h"
#include "goods/GoodsInfoTableViewCell_iPhoneDelegate.h"
#include "goods/GoodsListPaging.h"
#include "goods/GoodsSortBar.h"
#include "goods/SearchPromptView_iPhoneDelegate.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UITextFieldDelegate.h"
#include "platform/uikit/UIWebViewDelegate.h"

class KZImageView;
class SearchPromptView_iPhone;
class UIButton;
class UILabel;
class UITableView;
class UITextField;
class UIWebView;

// The page of one brand: a header with the brand's picture, round logo and name over the brand
// store's introduction page (whose height the header follows), then the brand's goods two to a row
// under a pinned sort bar (sales, newest, price), paged, with pull-down refresh. Offers goods detail,
// the SKU chooser for the cart, a goods search with the search prompt, the cart button (mall mode) and
// the "more" menu. Opened by name ("BrandGoodsListViewController_iPhone") from the brand street and
// for links of type "brand". Made with make(); main thread only; one list request at a time.
class BrandGoodsListViewController_iPhone : public BaseViewController_iPhone,
                                            public BrandGoodsScreen,
                                            public UITableViewDataSource,
                                            public UITableViewDelegate,
                                            public GoodsInfoTableViewCell_iPhoneDelegate,
                                            public KZScrollViewDelegate,
                                            public SearchPromptView_iPhoneDelegate,
                                            public UITextFieldDelegate,
                                            public UIWebViewDelegate {
public:
    static constexpr NSInteger kNewestButtonTag = GoodsSortBar::kNewestButtonTag;
    static constexpr NSInteger kSalesButtonTag = GoodsSortBar::kSalesButtonTag;
    static constexpr NSInteger kPriceButtonTag = GoodsSortBar::kPriceButtonTag;
    static constexpr CGFloat kSortBarHeight = GoodsSortBar::kHeight;
    static constexpr CGFloat kPictureHeight = 100;
    static constexpr double kRequestTimeout = 45;
    // Paging starts this many table heights before the end of the list.
    static constexpr CGFloat kPagingDistance = 3.5;

    ~BrandGoodsListViewController_iPhone() override;
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void setBrandId(int64_t brandId) override { brandId_ = brandId; }
    int64_t brandId() const { return brandId_; }
    void setStoreId(int64_t storeId) override { storeId_ = storeId; }
    int64_t storeId() const { return storeId_; }

    // From the first page, the introduction too; not held back by a load under way.
    void refreshData();
    // Drops a running list request and asks for the current page.
    void loadData();
    // Stops a load under way and loads the brand store's introduction page.
    void loadWebView();

    void sortButtonAction(UIControl& sender);
    void changePriceSortButtonStatus();
    void addToCartButtonAction(UIControl& sender);
    void cartButtonAction(UIControl& sender);
    void searchButtonAction(UIControl* sender);
    void cancelButtonAction(UIControl& sender);
    void searchWithKeyword(const std::string& keyword);
    void updateShoppingCartQuantity();
    void loadNavigationItems();
    void loadSearchItems();

    void didSelectGoodsWithData(GoodsInfoTableViewCell_iPhone& cell, const Value& goodsData) override;

    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;

    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;
    void scrollViewDidRefresh(UIScrollView& scrollView) override;
    void scrollViewDidShowMore(UIScrollView& scrollView) override;
    std::optional<bool> scrollViewIsLoading(UIScrollView& /*scrollView*/) override { return paging_.isLoading(); }

    // The search field and the prompt.
    bool textFieldShouldBeginEditing(UITextField& textField) override;
    void searchTextDidChanged(UIControl& sender);
    bool textFieldShouldClear(UITextField& textField) override;
    bool textFieldShouldReturn(UITextField& textField) override;
    void textFieldDidEndEditing(UITextField& textField) override;
    void searchPromptViewDidSelect(SearchPromptView_iPhone& searchPromptView) override;
    void keyboardWillShowFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve) override;
    void keyboardWillHideFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve) override;

    // The introduction page.
    std::optional<bool> shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request,
                                                   UIWebViewNavigationType navigationType) override;
    void webViewDidFinishLoad(UIWebView& webView) override;

    // The "more" menu: search, scan and home.
    NSInteger numberOfRowsInPopoverView(PopoverView& popoverView) override;
    std::shared_ptr<UIView> viewForRowAtIndex(PopoverView& popoverView, NSInteger row) override;
    void didSelectRowAtIndex(PopoverView& popoverView, NSInteger row) override;

    // The swipe back may not start while the search field is edited.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;

    const Value& goodsList() const { return goodsList_; }
    NSInteger pageIndex() const { return paging_.pageIndex(); }
    NSInteger sortStatus() const { return sortBar_ ? sortBar_->sortStatus() : GoodsSortBar::kSortTotalSalesDesc; }
    NSInteger priceSortStatus() const { return sortBar_ ? sortBar_->priceSortStatus() : 0; }
    bool isLoading() const { return paging_.isLoading(); }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UIView>& headerView() const { return headerView_; }
    const std::shared_ptr<KZImageView>& logoImageView() const { return logoImageView_; }
    const std::shared_ptr<UILabel>& brandNameLabel() const { return brandNameLabel_; }
    const std::shared_ptr<UIWebView>& webView() const { return webView_; }
    std::shared_ptr<UIView> sortBar() const { return sortBar_ ? sortBar_->view() : nullptr; }
    std::shared_ptr<UIButton> salesButton() const { return sortBar_ ? sortBar_->salesButton() : nullptr; }
    std::shared_ptr<UIButton> newestButton() const { return sortBar_ ? sortBar_->newestButton() : nullptr; }
    std::shared_ptr<UIButton> priceButton() const { return sortBar_ ? sortBar_->priceButton() : nullptr; }
    const std::shared_ptr<UITextField>& searchTextField() const { return searchTextField_; }
    const std::shared_ptr<SearchPromptView_iPhone>& searchPromptView() const { return searchPromptView_; }

private:
    void handleReply(NSInteger page, const Value& reply);
    void handleFailure(NSInteger page);
    // The header ends 8 below a page that has a height, else 1 below the picture's edge.
    void fitHeaderToPage(CGFloat pageHeight, bool hasHeight);
    void contentSizeDidChange();
    std::shared_ptr<UIView> noNetworkView();
    std::string trimmedSearchText() const;
    void removeSearchPrompt();
    void resizeSearchPrompt(CGRect keyboardFrame, double duration, NSInteger curve);
    bool hasGoods() const { return goodsList_.count() > 0; }
    bool isOffline() const;
    bool showsNoNetwork() const { return isOffline() && !hasGoods() && !paging_.isChangingKey(); }

    int64_t brandId_ = 0;
    int64_t storeId_ = 0;
    Value goodsList_ = Value::mutableArray();
    GoodsListPaging paging_{kPagingDistance};
    bool observing_ = false;

    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<UIView> headerView_;
    std::shared_ptr<KZImageView> logoImageView_;
    std::shared_ptr<UILabel> brandNameLabel_;
    std::shared_ptr<UIWebView> webView_;
    std::shared_ptr<GoodsSortBar> sortBar_;
    std::shared_ptr<UIView> searchContainer_;
    std::shared_ptr<UITextField> searchTextField_;
    std::shared_ptr<SearchPromptView_iPhone> searchPromptView_;
};
