#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KZLibraries/KZBannerViewDelegate.h"
#include "KZLibraries/KZScrollViewDelegate.h"
#include "app/LinkedGoodsScreen.h"
#include "common/AreaPickerView_iPhoneDelegate.h"
#include "common/BaseViewController_iPhone.h"
#include "common/MemberLoad.h"
#include "common/ScannedGoodsScreen.h"
#include "common/ShareContentView_iPhoneDelegate.h"
#include "goods/GoodsCouponInfoView_iPhoneDelegate.h"
#include "goods/GoodsDeliveryInfoView_iPhoneDelegate.h"
#include "goods/GoodsInfoToTavioView_iPhoneDelegate.h"
#include "goods/GoodsMerchantInfoView_iPhoneDelegate.h"
#include "goods/GoodsMerchantListView_iPhoneDelegate.h"
#include "goods/GoodsOtherInfolView_iPhoneDelegate.h"
#include "goods/PreviewImageViewDelegate.h"
#include "goods/SearchPromptView_iPhoneDelegate.h"
#include "platform/clients/TencentSessionDelegate.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UITextFieldDelegate.h"
#include "platform/uikit/UIWebViewDelegate.h"

class APIResponse;
class GoodsInfoModel;
class KZBannerView;
class KZRequestOperation;
class KZView;
class PreviewImageView_iPhone;
class SearchPromptView_iPhone;
class TakeCouponListView_iPhone;
class TencentOAuth;
class UIButton;
class UIControl;
class UIImage;
class UITableView;
class UITextField;
class UIWebView;
struct NSNotification;

// One goods, as a shopper sees it before buying: a banner of its pictures over a table of sections
// (name and price, coupons, promotions, delivery area and service, points, the merchant and its other
// goods), and below the table a second layer with the picture details (the goods' own HTML) and the
// product parameters (a web page), reached by pulling up past the table's end and left by pulling
// down. A bottom bar offers the shop, the favourite, the cart, add to cart and buy now; for goods of a
// store in the quick-delivery mode the name section carries those buttons and the shared cart bar
// takes the bar's place. The navigation bar shares the goods, searches and opens a menu.
//
// The goods comes by id or by its source triple (source id, source, merchant id) and is then asked
// of the service; a scan hands over the record itself, which is shown as it is and never asked for
// again. Every shown record asks for the area promotion of the delivery area: the one last picked on
// a goods screen, the quick-delivery address, or, the first time, the area the user picks when the
// picker opens by itself.
//
// Login, the cart, the merchant home, the keyword list and the scanner are opened by class name.
// Made with make() (init), given its goods through the setters, pushed with the tab bar hidden. Main
// thread only.
class GoodsDetailViewController_iPhone : public BaseViewController_iPhone,
                                         public LinkedGoodsScreen,
                                         public ScannedGoodsScreen,
                                         public KZBannerViewDelegate,
                                         public UIWebViewDelegate,
                                         public ShareContentView_iPhoneDelegate,
                                         public TencentSessionDelegate,
                                         public AreaPickerView_iPhoneDelegate,
                                         public KZScrollViewDelegate,
                                         public UITableViewDataSource,
                                         public UITableViewDelegate,
                                         public UITextFieldDelegate,
                                         public SearchPromptView_iPhoneDelegate,
                                         public GoodsInfoToTavioView_iPhoneDelegate,
                                         public GoodsOtherInfolView_iPhoneDelegate,
                                         public GoodsMerchantInfoView_iPhoneDelegate,
                                         public GoodsMerchantListView_iPhoneDelegate,
                                         public GoodsDeliveryInfoView_iPhoneDelegate,
                                         public GoodsCouponInfoView_iPhoneDelegate,
                                         public PreviewImageViewDelegate {
public:
    static constexpr CGFloat kBottomBarHeight = 49;
    static constexpr CGFloat kMenuBarHeight = 34;
    static constexpr NSInteger kGraphicsMenuTag = 500;
    static constexpr NSInteger kParametersMenuTag = 501;
    static constexpr NSInteger kNoNetworkViewTag = 9999;
    static constexpr NSInteger kShopItemTag = 9001;
    static constexpr NSInteger kFavoritesItemTag = 9002;
    static constexpr NSInteger kCartItemTag = 9003;
    static constexpr NSInteger kShopLabelTag = 8001;
    static constexpr NSInteger kFavoritesLabelTag = 8002;
    static constexpr NSInteger kCartLabelTag = 8003;
    // The alert that asks before calling the store.
    static constexpr NSInteger kCallAlertTag = 8100;
    static constexpr double kLayerAnimationDuration = 0.5;
    // How far past the table's end a pull must go before the details come up, and where the details
    // layer starts following the pull.
    static constexpr CGFloat kDetailsPullDistance = 130;
    static constexpr CGFloat kDetailsFollowDistance = 44;
    // A pull down in the details layer at least this far keeps further pulls out until the goods
    // layer is back.
    static constexpr CGFloat kBackPullDistance = 70;
    static constexpr std::size_t kMaximumBannerPictures = 5;
    static constexpr NSInteger kSearchMenuRow = 0;
    static constexpr NSInteger kScanMenuRow = 1;
    static constexpr NSInteger kServiceMenuRow = 2;
    static constexpr NSInteger kHomeMenuRow = 3;
    static constexpr NSInteger kMenuRowCount = 4;
    static constexpr NSInteger kRepeatShareSequence = 1003;

    ~GoodsDetailViewController_iPhone() override;
    void init() override;
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // What the opener sets. An id of 1 or more names the goods; without one, the whole source triple.
    int64_t goodsId() const { return goodsId_; }
    void setGoodsId(int64_t goodsId) override { goodsId_ = goodsId; }
    int64_t sourceId() const { return sourceId_; }
    void setSourceId(int64_t sourceId) override { sourceId_ = sourceId; }
    const std::string& source() const { return source_; }
    void setSource(const Value& source) override { source_ = source.stringValue(); }
    int64_t merchantId() const { return merchantId_; }
    void setMerchantId(int64_t merchantId) override { merchantId_ = merchantId; }
    // A record already loaded (a scan's): shown as it is, never asked for.
    const Value& goodsInfo() const { return goodsInfo_; }
    void setGoodsInfo(const Value& goodsInfo) override { goodsInfo_ = goodsInfo.isDictionary() ? goodsInfo.mutableCopy() : Value(); }
    const Value& storeInfo() const { return storeInfo_; }
    void setStoreInfo(const Value& storeInfo) override { storeInfo_ = storeInfo.isDictionary() ? storeInfo.mutableCopy() : Value(); }

    // Loading and showing.
    // Asks for the goods, or shows the given record again; nothing while a request runs (a login
    // meanwhile asks again once it has ended).
    void refreshData();
    void loadData();
    void refreshView();

    // The delivery area.
    void deliveryButtonAction(UIControl* sender);
    void goodsDeliveryContent(GoodsDeliveryInfoView_iPhone& view, UIButton& button) override;
    void fetchAreaData();
    void didPickItemsWithResult(AreaPickerView_iPhone& picker, const Value& result) override;
    void areaPickerViewDidCancel(AreaPickerView_iPhone& picker) override;
    // Resolves the area (the given one, else the remembered one) and asks for its promotion.
    void refreshButtonsStateForAreaInfo(const Value& areaInfo);
    void refreshDeliveryInfo();

    // The two layers.
    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;
    void scrollViewDidRefresh(UIScrollView& scrollView) override;
    std::optional<bool> scrollViewIsLoading(UIScrollView& scrollView) override;
    void menuButtonAction(UIControl& button);
    void scrollToTop() override;
    void scrollAnimation();
    void updateTableViewFootView();
    void updateContainerViewTop(CGFloat offset);
    std::optional<bool> shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request,
                                                   UIWebViewNavigationType navigationType) override;
    void webViewDidStartLoad(UIWebView& webView) override;
    void webViewDidFinishLoad(UIWebView& webView) override;
    void didFailLoadWithError(UIWebView& webView, const NSError& error) override;
    void didSelectBannerAtIndex(KZBannerView& bannerView, NSInteger index) override;
    std::optional<bool> previewImageViewIsLoading(PreviewImageView_iPhone& preview) override;
    void previewImageViewDidScroll(PreviewImageView_iPhone& preview) override;
    void previewImageViewDidDismiss(PreviewImageView_iPhone& preview) override;

    // The bottom bar and the actions.
    void loadBottomItemsWithType(NSInteger type);
    void refreshToolBarViewButtonEnabled(bool enabled);
    void refreshFavoritesButtonStatus(bool isFavorite);
    void updateShoppingCartQuantity();
    void shoppingCartDidChange(const NSNotification& notification);
    void toolBarItemAction(UIControl& button);
    void addToCarButtonAction(UIControl* sender);
    void purchaseButtonAction(UIControl* sender);
    // The sender is the quick-delivery name section when it asked, else the bar's button.
    void favoritesButtonAction(UIView* sender);
    void timeLimitShopping(GoodsInfoToTavioView_iPhone& view) override;
    void collectionGoodsWithView(GoodsInfoToTavioView_iPhone& view) override;
    void addToShopCart(GoodsInfoToTavioView_iPhone& view) override;
    void callTel(GoodsOtherInfoView_iPhone& view, const std::string& phoneNumber) override;
    void enterShopList(GoodsMerchantInfoView_iPhone& view) override;
    void contactCustomerService(GoodsMerchantInfoView_iPhone& view) override;
    void didSelectedItemAtIndex(GoodsMerchantListView_iPhone& view, NSInteger index) override;
    void didSelectedItemAtIndex(GoodsCouponInfoView_iPhone& view, NSInteger index) override;
    void contactCustomerServiceHandler();
    void pushShopHomeController();
    void didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) override;

    // Sharing.
    void shareButtonAction(UIControl* sender);
    void didSelectItemWithIndex(ShareContentView_iPhone& shareContentView, NSInteger index) override;
    void share();
    void shareToSinaFromWBAPI();
    void sinaRequestDidFinish(const NSNotification& notification);
    void tencentDidLogin() override;
    void tencentDidNotLogin(bool cancelled) override;
    void tencentDidNotNetWork() override;
    void didResponse(NSInteger requestSequence, const APIResponse& response);

    // The navigation bar, search and the menu.
    void loadNavigationItems();
    void loadSearchItems();
    bool backButtonAction(UIControl* sender) override;
    void cancelButtonAction(UIControl& sender);
    bool textFieldShouldBeginEditing(UITextField& textField) override;
    bool textFieldShouldClear(UITextField& textField) override;
    bool textFieldShouldReturn(UITextField& textField) override;
    void textFieldDidEndEditing(UITextField& textField) override;
    void searchTextDidChanged(UIControl& sender);
    void searchPromptViewDidSelect(SearchPromptView_iPhone& searchPromptView) override;
    void searchWithKeyword(const std::string& keyword);
    void keyboardWillShowFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve) override;
    void keyboardWillHideFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve) override;
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;
    NSInteger numberOfRowsInPopoverView(PopoverView& popoverView) override;
    std::shared_ptr<UIView> viewForRowAtIndex(PopoverView& popoverView, NSInteger row) override;
    void didSelectRowAtIndex(PopoverView& popoverView, NSInteger row) override;
    void popoverViewDidDismiss(PopoverView& popoverView) override;
    // The base screen's row a row of this menu stands for.
    static NSInteger popViewSuperIndex(NSInteger row);

    // State, for the parts of the app that arrange around the screen.
    const Value& goodsDict() const { return goodsDict_; }
    const Value& storeDict() const { return storeDict_; }
    NSInteger goodsSourceType() const { return goodsSourceType_; }
    int64_t stock() const { return stock_; }
    bool hasMerchant() const { return hasMerchant_; }
    bool isLoading() const { return load_.isRunning(); }
    bool isPullLocked() const { return isPullLocked_; }
    const std::vector<std::string>& bannerImageUrls() const { return bannerImageUrls_; }
    const std::string& deliveryText() const { return deliveryText_; }
    const Value& provinceList() const { return provinceList_; }
    NSInteger cartCount() const { return cartCount_; }
    bool addToCartEnabled() const { return addToCartEnabled_; }
    bool isSharing() const { return isSharing_; }
    NSInteger shareIndex() const { return shareIndex_; }
    const std::shared_ptr<GoodsInfoModel>& infoModel() const { return infoModel_; }
    const std::shared_ptr<KZRequestOperation>& areaOperation() const { return areaOperation_; }

    // The views.
    const std::shared_ptr<UITableView>& goodsTableView() const { return goodsTableView_; }
    const std::shared_ptr<KZBannerView>& bannerView() const { return bannerView_; }
    const std::shared_ptr<UIView>& containerView() const { return containerView_; }
    const std::shared_ptr<UIView>& menuBarView() const { return menuBarView_; }
    const std::shared_ptr<UITableView>& detailsTableView() const { return detailsTableView_; }
    const std::shared_ptr<UIWebView>& graphicsWebView() const { return graphicsWebView_; }
    const std::shared_ptr<UIWebView>& parametersWebView() const { return parametersWebView_; }
    const std::shared_ptr<KZView>& toolBarView() const { return toolBarView_; }
    const std::shared_ptr<UIButton>& addToCartButton() const { return addToCartButton_; }
    const std::shared_ptr<UIButton>& purchaseButton() const { return purchaseButton_; }
    const std::shared_ptr<UIView>& searchContainer() const { return searchContainer_; }
    const std::shared_ptr<UITextField>& searchTextField() const { return searchTextField_; }
    const std::shared_ptr<SearchPromptView_iPhone>& searchPromptView() const { return searchPromptView_; }
    const std::shared_ptr<PreviewImageView_iPhone>& previewImageView() const { return previewImageView_; }
    const std::shared_ptr<TakeCouponListView_iPhone>& takeCouponListView() const { return takeCouponListView_; }

private:
    // Loading.
    void showRecord(const Value& reply);
    // The load is over, whatever its end; an owed reload is made.
    void endLoading();
    void showNoNetworkView();
    void removeNoNetworkView();
    void showBannerPictures();
    // The signed-in member (0 and the empty token when nobody is).
    static std::pair<int64_t, std::string> member();

    // Area.
    Value resolvedAreaInfo();
    void handleAreaReply(const Value& reply, const std::string& areaText);
    void handleAreaFailure(const std::string& areaText);
    void cancelAreaRequest();
    bool isTopOfSelectedStack() const;

    // Layers.
    // The row model's row at the index; nil past its end.
    Value rowAt(NSInteger row) const;
    void buildGoodsLayer(CGRect bounds);
    void buildDetailsLayer(CGRect bounds);
    void enterDetailsLayer();
    void leaveDetailsLayer();
    void finishLeavingDetailsLayer();
    void resizeGraphicsHeader(CGFloat height);
    // The request of a page: the common headers on the service's own hosts, the plain agent elsewhere.
    static NSURLRequest pageRequest(const std::string& url);

    // Bar and actions.
    void openSKUSheet(bool purchase);
    void runBaseMenuRow(NSInteger row);
    void showProgress();
    void dismissProgress();

    // Sharing.
    void makeTencentAuthIfNeeded();
    // The first banner picture already in the image cache with its address; else the app's share
    // picture and the last banner address.
    std::pair<std::shared_ptr<UIImage>, std::string> sharePicture() const;

    // Search.
    std::string trimmedSearchText() const;
    void removeSearchPrompt();

    int64_t goodsId_ = 0;
    int64_t sourceId_ = 0;
    std::string source_;
    int64_t merchantId_ = 0;
    Value goodsInfo_;
    Value storeInfo_;

    Value goodsDict_;
    Value storeDict_;
    std::shared_ptr<GoodsInfoModel> infoModel_;
    NSInteger goodsSourceType_ = 0;
    int64_t stock_ = 0;
    bool hasMerchant_ = false;
    MemberLoad load_;
    std::vector<std::string> bannerImageUrls_;

    std::string deliveryText_;
    Value deliveryInfo_;
    Value provinceList_;
    std::shared_ptr<KZRequestOperation> areaOperation_;

    NSInteger cartCount_ = 0;
    bool addToCartEnabled_ = false;
    bool progressShown_ = false;

    NSInteger shareIndex_ = 0;
    bool isSharing_ = false;
    std::shared_ptr<TencentOAuth> tencentAuth_;
    Value sinaShareInfo_;

    bool isPullLocked_ = false;
    bool isChangingURL_ = false;
    bool isResizingGraphics_ = false;
    bool observing_ = false;

    std::shared_ptr<UITableView> goodsTableView_;
    std::shared_ptr<UIView> tableHeaderView_;
    std::shared_ptr<KZBannerView> bannerView_;
    std::shared_ptr<UIView> containerView_;
    std::shared_ptr<UIView> menuBarView_;
    std::shared_ptr<UIWebView> parametersWebView_;
    std::shared_ptr<UITableView> detailsTableView_;
    std::shared_ptr<UIView> graphicsHeaderView_;
    std::shared_ptr<UIWebView> graphicsWebView_;
    std::shared_ptr<KZView> toolBarView_;
    std::shared_ptr<UIButton> addToCartButton_;
    std::shared_ptr<UIButton> purchaseButton_;
    std::shared_ptr<UIView> searchContainer_;
    std::shared_ptr<UITextField> searchTextField_;
    std::shared_ptr<SearchPromptView_iPhone> searchPromptView_;
    std::shared_ptr<PreviewImageView_iPhone> previewImageView_;
    std::shared_ptr<TakeCouponListView_iPhone> takeCouponListView_;
};
