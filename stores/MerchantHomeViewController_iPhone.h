#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "KZLibraries/KZScrollViewDelegate.h"
#include "app/MerchantHomeScreen.h"
#include "common/BaseViewController_iPhone.h"
#include "common/PagedListKey.h"
#include "common/TouchBlock.h"
#include "goods/GoodsCouponInfoView_iPhoneDelegate.h"
#include "goods/GoodsInfoTableViewCell_iPhoneDelegate.h"
#include "goods/SearchPromptView_iPhoneDelegate.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UITextFieldDelegate.h"
#include "platform/uikit/UIWebViewDelegate.h"

struct NSNotification;
class BadgeButton;
class GoodsCouponInfoView_iPhone;
class KZImageView;
class KZRequestOperation;
class SearchContainerView;
class SearchPromptView_iPhone;
class UIButton;
class UIImageView;
class UILabel;
class UITableView;
class UITextField;
class UIWebView;

// The home of one online merchant: a header of the shop's logo and name, a strip of the merchant's
// coupons that are taken with one tap, and a page the merchant keeps on the web site; under it the
// merchant's goods two a row, with a bar to sort them by sales, newest or price (up, then down), a
// search within the shop, an add-to-cart button on every goods and, in the mall, a cart button with
// its badge.
//
// The merchant's page gets the service's headers and the member's web token only on the service's
// own hosts; anything it leads to elsewhere (a link, a redirect) is loaded without them. The header
// is worked out anew from its parts whenever one changes. Taking a coupon holds the application's
// touches until the answer. Made with make() and given setMerchantId before it is shown; main thread
// only.
class MerchantHomeViewController_iPhone : public BaseViewController_iPhone,
                                          public MerchantHomeScreen,
                                          public UITableViewDataSource,
                                          public UITableViewDelegate,
                                          public KZScrollViewDelegate,
                                          public UIWebViewDelegate,
                                          public UITextFieldDelegate,
                                          public SearchPromptView_iPhoneDelegate,
                                          public GoodsInfoTableViewCell_iPhoneDelegate,
                                          public GoodsCouponInfoView_iPhoneDelegate {
public:
    static constexpr const char* kCellIdentifier = "categoryCellIdentifier";
    static constexpr CGFloat kLogoBackgroundHeight = 110;
    static constexpr CGFloat kSortBarHeight = 34;
    static constexpr double kRequestTimeout = 45;
    static constexpr double kSearchPromptFadeDuration = 0.2;
    static constexpr NSInteger kSalesButtonTag = 501;
    static constexpr NSInteger kNewestButtonTag = 502;
    static constexpr NSInteger kPriceButtonTag = 503;
    // The sort sent before any choice, and by Sales.
    static constexpr NSInteger kSortBySales = 4;

    ~MerchantHomeViewController_iPhone() override;
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    int64_t merchantId() const { return merchantId_; }
    void setMerchantId(int64_t merchantId) override { merchantId_ = merchantId; }

    // The first page again, and the merchant's page unless a sort asked.
    void refreshData();
    // The page pageIndex with the sort and the keyword in force.
    void loadData();
    void loadWebView();
    // The sort the goods request sends for a sort status.
    static std::string sortText(NSInteger sortStatus);

    void sortButtonAction(UIControl& sender);
    void fetchOnlineCouponWithTemplateId(int64_t templateId, int64_t merchantId, NSInteger index);
    void addCartButtonAction(UIControl& sender);
    void cartButtonAction(UIControl& sender);
    void cancelButtonAction(UIControl& sender);
    void searchTextDidChanged(UIControl& sender);
    void searchWithKeyword(const std::string& keyword);
    void loadNavigationItems();
    void loadSearchItems();
    void updateShoppingCartQuantity();
    void shoppingCartDidChange(const NSNotification& notification);
    // A sign-in or a sign-out: the coupons' marks and the shop's page are asked again.
    void applicationLoginStateDidChange(const NSNotification& notification);

    // The coupon strip, the goods tiles and the search prompt.
    void didSelectedItemAtIndex(GoodsCouponInfoView_iPhone& view, NSInteger index) override;
    void didSelectGoodsWithData(GoodsInfoTableViewCell_iPhone& cell, const Value& goodsData) override;
    void searchPromptViewDidSelect(SearchPromptView_iPhone& searchPromptView) override;

    // The search field.
    bool textFieldShouldBeginEditing(UITextField& textField) override;
    bool textFieldShouldClear(UITextField& textField) override;
    bool textFieldShouldReturn(UITextField& textField) override;
    void textFieldDidEndEditing(UITextField& textField) override;
    void keyboardWillShowFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve) override;
    void keyboardWillHideFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve) override;

    // The merchant's page.
    std::optional<bool> shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request,
                                                   UIWebViewNavigationType navigationType) override;
    void webViewDidFinishLoad(UIWebView& webView) override;
    void didFailLoadWithError(UIWebView& webView, const NSError& error) override;

    // The "more" menu: search, scan, home.
    NSInteger numberOfRowsInPopoverView(PopoverView& popoverView) override;
    std::shared_ptr<UIView> viewForRowAtIndex(PopoverView& popoverView, NSInteger row) override;
    void didSelectRowAtIndex(PopoverView& popoverView, NSInteger row) override;

    bool backButtonAction(UIControl* sender) override;
    // No swipe back while the search field is edited.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;

    // The goods list.
    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;

    std::optional<bool> scrollViewIsLoading(UIScrollView& /*scrollView*/) override { return isLoading_; }
    void scrollViewDidRefresh(UIScrollView& scrollView) override;
    void scrollViewDidShowMore(UIScrollView& scrollView) override;
    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;

    const Value& goodsList() const { return goodsList_; }
    NSUInteger pageIndex() const { return pageIndex_; }
    NSInteger sortStatus() const { return sortStatus_; }
    NSInteger priceSortStatus() const { return priceSortStatus_; }
    const std::string& keyWord() const { return keyWord_; }
    const std::string& titleString() const { return titleString_; }
    bool isLoading() const { return isLoading_; }
    bool isFilter() const { return isFilter_; }
    bool isTakingCoupon() const { return touchBlock_.isHeld(); }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UIView>& tableHeadView() const { return tableHeadView_; }
    const std::shared_ptr<KZImageView>& logoImageView() const { return logoImageView_; }
    const std::shared_ptr<UILabel>& shopNameLabel() const { return shopNameLabel_; }
    const std::shared_ptr<GoodsCouponInfoView_iPhone>& goodsCouponView() const { return goodsCouponView_; }
    const std::shared_ptr<UIWebView>& webView() const { return webView_; }
    const std::shared_ptr<UIView>& headerContainer() const { return headerContainer_; }
    const std::shared_ptr<UIButton>& salesButton() const { return salesButton_; }
    const std::shared_ptr<UIButton>& newestButton() const { return newestButton_; }
    const std::shared_ptr<UIButton>& priceButton() const { return priceButton_; }
    const std::shared_ptr<UITextField>& searchTextField() const;
    const std::shared_ptr<SearchPromptView_iPhone>& searchPromptView() const { return searchPromptView_; }

private:
    void handleReply(const Value& reply);
    void handleFailure();
    void endPullAnimation();
    void stepPageBack();
    void dropRequest();
    // The header from its parts: the logo's 110 points, the strip, the page and the gap after it.
    void layoutHeaderView();
    // A page's height from a script's answer: what is not a finite number of at least 0 counts as 0.
    static CGFloat pageHeight(const std::string& answer);
    NSURLRequest merchantPageRequest(const std::string& address) const;
    std::shared_ptr<UIView> sortBar();
    std::shared_ptr<UIView> noNetworkView();
    bool showsNoNetwork() const;
    std::string trimmedSearchText() const;
    void removeSearchPrompt();

    int64_t merchantId_ = 0;
    Value goodsList_ = Value::mutableArray();
    NSUInteger pageIndex_ = 0;
    NSInteger sortStatus_ = kSortBySales;
    NSInteger priceSortStatus_ = 0;
    std::string keyWord_;
    std::string titleString_;
    bool isLoading_ = false;
    bool isFilter_ = false;
    bool isRefresh_ = false;
    // The sort and word of the goods listed.
    PagedListKey listKey_;
    std::shared_ptr<KZRequestOperation> requestOperation_;

    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<UIView> tableHeadView_;
    std::shared_ptr<UIImageView> logoBackgroundView_;
    std::shared_ptr<KZImageView> logoImageView_;
    std::shared_ptr<UILabel> shopNameLabel_;
    std::shared_ptr<GoodsCouponInfoView_iPhone> goodsCouponView_;
    std::shared_ptr<UIWebView> webView_;
    // The parts of the header's height below the logo.
    CGFloat couponStripHeight_ = 0;
    CGFloat webViewHeight_ = 1;
    CGFloat webViewGap_ = 0;
    std::shared_ptr<UIView> headerContainer_;
    std::shared_ptr<UIButton> salesButton_;
    std::shared_ptr<UIButton> newestButton_;
    std::shared_ptr<UIButton> priceButton_;
    std::shared_ptr<SearchContainerView> searchContainer_;
    std::shared_ptr<SearchPromptView_iPhone> searchPromptView_;
    bool observingCart_ = false;
    // Held while a coupon is being taken.
    TouchBlock touchBlock_;
};
