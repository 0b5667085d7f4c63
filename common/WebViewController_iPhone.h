#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/BaseViewController_iPhone.h"
#include "common/ShareContentView_iPhoneDelegate.h"
#include "common/WebViewController_iPhoneDelegate.h"
#include "goods/SearchPromptView_iPhoneDelegate.h"
#include "platform/clients/TencentSessionDelegate.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITextFieldDelegate.h"
#include "platform/uikit/UIWebViewDelegate.h"

struct NSNotification;
class APIResponse;
class SearchPromptView_iPhone;
class TencentOAuth;
class UIControl;
class UIImage;
class UITextField;
class UIView;
class UIWebView;

// The application's in-app browser: one web view under the navigation bar, whose page decides the
// bar's buttons through its script variables "cartPos", "sharePos", "searchPos", "scanPos" and
// "homePos" (0 none, 1 a row of the "more" menu, 2 a button of its own). Special links on the page
// open native screens instead of loading; the screen offers sharing of the page, a goods search with
// the search prompt, the mall cart with its badge and, in the quick-delivery mode, the floating cart
// bar.
//
// Pages of the service's own hosts get the common headers and the app's registered agent, which
// carry the session; pages anywhere else get neither: no headers and the web view's plain agent.
//
// Made with make() (init), given linkUrl or loadHTMLContent, then pushed or presented. Main thread only.
class WebViewController_iPhone : public BaseViewController_iPhone,
                                 public UIWebViewDelegate,
                                 public UITextFieldDelegate,
                                 public SearchPromptView_iPhoneDelegate,
                                 public ShareContentView_iPhoneDelegate,
                                 public TencentSessionDelegate {
public:
    static constexpr double kRequestTimeout = 45;
    static constexpr CGFloat kSearchContainerHeight = 30;
    static constexpr CGFloat kSearchFieldInset = 10;
    static constexpr double kSearchPromptFadeDuration = 0.2;
    // How much wider than its image a bar button's view is made.
    static constexpr CGFloat kBarButtonWidening = 6;
    static constexpr CGFloat kCloseButtonWidening = 20;
    static constexpr CGFloat kCartBarHeight = 50;
    // The QQ answer of a repeated share.
    static constexpr NSInteger kRepeatShareSequence = 1003;

    ~WebViewController_iPhone() override;
    // Swipe back allowed.
    void init() override;
    void loadView() override;
    // Starts loading the page (or the HTML) and listens to the keyboard, Weibo and the cart.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void didReceiveMemoryWarning() override;

    // The navigation buttons. Back goes back a page first when it can (not on a presented screen).
    bool backButtonAction(UIControl* sender) override;
    void closeButtonAction(UIControl* sender);
    void cancelButtonAction(UIControl& sender);
    void cartButtonAction(UIControl& sender);
    void shareButtonAction(UIControl* sender);
    void searchButtonAction(UIControl* sender);

    void sinaRequestDidFinish(const NSNotification& notification);
    void shoppingCartDidChange(const NSNotification& notification);

    // The web view's delegate.
    std::optional<bool> shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request,
                                                   UIWebViewNavigationType navigationType) override;
    void webViewDidStartLoad(UIWebView& webView) override;
    void webViewDidFinishLoad(UIWebView& webView) override;
    void didFailLoadWithError(UIWebView& webView, const NSError& error) override;

    // The swipe back may not start while the search field is edited or when canSwipeToBack is NO.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;

    // The "more" menu: the rows the page asked for, 40 high each.
    NSInteger numberOfRowsInPopoverView(PopoverView& popoverView) override;
    CGFloat heightForRowAtIndex(PopoverView& popoverView, NSInteger row) override;
    std::shared_ptr<UIView> viewForRowAtIndex(PopoverView& popoverView, NSInteger row) override;
    void popoverViewDidDismiss(PopoverView& popoverView) override;
    void didSelectRowAtIndex(PopoverView& popoverView, NSInteger row) override;

    // The search field and the prompt.
    bool textFieldShouldBeginEditing(UITextField& textField) override;
    void searchTextDidChanged(UIControl& sender);
    bool textFieldShouldClear(UITextField& textField) override;
    bool textFieldShouldReturn(UITextField& textField) override;
    void textFieldDidEndEditing(UITextField& textField) override;
    void searchPromptViewDidSelect(SearchPromptView_iPhone& searchPromptView) override;

    // The share panel's choice.
    void didSelectItemWithIndex(ShareContentView_iPhone& shareContentView, NSInteger index) override;

    // QQ's session and its answer to a share.
    void tencentDidLogin() override;
    void didResponse(NSInteger requestSequence, const APIResponse& response);

    // Rebuilds the bar from the page's variables.
    void loadNavigationItems();
    // The bar as a search field with a cancel button.
    void loadSearchItems();
    // Records the keyword in the search history and opens the goods list for it.
    void searchWithKeyword(const std::string& keyword);
    // The mall cart count of the application delegate on the bar's badge button.
    void updateShoppingCartQuantity();

    // The special-link gateway of the whole application: a special link is routed to its screen and
    // answers NO (do not load it); anything else answers YES.
    static bool shouldStartLoadWithRequest(const NSURLRequest& request);

    // Shares the page to the target chosen in the share panel.
    void share();
    void shareToSinaFromWBAPI();

    // The search prompt follows the keyboard.
    void keyboardWillShowFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve) override;
    void keyboardWillHideFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve) override;

    // A fixed title; the page's own title after each load when empty.
    const std::string& titleString() const { return titleString_; }
    void setTitleString(const std::string& titleString);
    const std::string& linkUrl() const { return linkUrl_; }
    void setLinkUrl(const std::string& linkUrl) { linkUrl_ = linkUrl; }
    // Shown when there is no address, without a base address.
    const std::string& loadHTMLContent() const { return loadHTMLContent_; }
    void setLoadHTMLContent(const std::string& html) { loadHTMLContent_ = html; }
    const std::shared_ptr<UIWebView>& webView() const { return webView_; }
    void setWebView(std::shared_ptr<UIWebView> webView) { webView_ = std::move(webView); }
    bool zoomingEnabled() const { return zoomingEnabled_; }
    void setZoomingEnabled(bool enabled) { zoomingEnabled_ = enabled; }
    bool canSwipeToBack() const { return canSwipeToBack_; }
    void setCanSwipeToBack(bool can) { canSwipeToBack_ = can; }
    // Film-ticket pages always show the share button.
    bool isFilmPages() const { return isFilmPages_; }
    void setIsFilmPages(bool isFilmPages) { isFilmPages_ = isFilmPages; }
    std::shared_ptr<WebViewController_iPhoneDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<WebViewController_iPhoneDelegate>& delegate) { delegate_ = delegate; }

    // The parts, for subclasses and for whoever arranges around them.
    const std::shared_ptr<UIView>& searchContainer() const { return searchContainer_; }
    const std::shared_ptr<UITextField>& searchTextField() const { return searchTextField_; }
    const std::shared_ptr<SearchPromptView_iPhone>& searchPromptView() const { return searchPromptView_; }
    // The page's wishes as last read.
    NSInteger cartPos() const { return cartPos_; }
    NSInteger sharePos() const { return sharePos_; }
    NSInteger searchPos() const { return searchPos_; }
    NSInteger scanPos() const { return scanPos_; }
    NSInteger homePos() const { return homePos_; }
    // The page's share picture address and text, read after each load.
    const std::string& shareImageUrl() const { return shareImageUrl_; }
    const std::string& shareDescription() const { return shareDescription_; }
    NSInteger shareIndex() const { return shareIndex_; }
    bool isSharing() const { return isSharing_; }

private:
    // The request for linkUrl: with the common headers on the service's own hosts; elsewhere with
    // none and the web view's plain agent.
    NSURLRequest pageRequest(const std::string& url) const;
    void readPagePositions();
    // Closes the screen: dismissed when presented, else popped when not the root.
    void closeScreen(bool animated);
    bool isPresented() const;
    bool isRootOfStack() const;
    void showCartBar();
    // The base screen's action for one of its menu rows.
    void runBaseMenuRow(NSInteger row);
    void hideCartBar();
    // The more-menu rows in order, as base rows (cart 0, share 1, search 2, scan 3, home 4).
    std::vector<NSInteger> menuRows() const;
    std::string trimmedSearchText() const;
    void removeSearchPrompt();
    std::shared_ptr<UIImage> sharePicture() const;
    void makeTencentAuthIfNeeded();

    std::string titleString_;
    std::string linkUrl_;
    std::string loadHTMLContent_;
    std::shared_ptr<UIWebView> webView_;
    bool zoomingEnabled_ = false;
    bool canSwipeToBack_ = false;
    bool isFilmPages_ = false;
    std::weak_ptr<WebViewController_iPhoneDelegate> delegate_;

    std::shared_ptr<UIView> searchContainer_;
    std::shared_ptr<UITextField> searchTextField_;
    std::shared_ptr<SearchPromptView_iPhone> searchPromptView_;

    NSInteger cartPos_ = 0;
    NSInteger sharePos_ = 0;
    NSInteger searchPos_ = 0;
    NSInteger scanPos_ = 0;
    NSInteger homePos_ = 0;

    bool isSharing_ = false;
    std::shared_ptr<TencentOAuth> tencentAuth_;
    NSInteger shareIndex_ = 0;
    Value sinaShareInfo_;
    std::string shareImageUrl_;
    std::string shareDescription_;
    bool observing_ = false;
};
