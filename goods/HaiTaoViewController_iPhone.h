#pragma once

#include <memory>
#include <optional>
#include <string>

#include "KZLibraries/KZScrollViewDelegate.h"
#include "app/OverseasGoodsPage.h"
#include "common/WebViewController_iPhone.h"
#include "common/WebViewController_iPhoneDelegate.h"

class UIScrollView;

// The overseas-goods channel: the chain's web page of linkString in the application's browser screen,
// reloaded (past any cached copy) by pulling it down while it is not loading. Opened by the router for
// a "link" whose "position" is "APP_HWG". Made with make(); main thread only.
class HaiTaoViewController_iPhone : public WebViewController_iPhone,
                                    public WebViewController_iPhoneDelegate,
                                    public OverseasGoodsPage,
                                    public KZScrollViewDelegate {
public:
    ~HaiTaoViewController_iPhone() override;
    // The pull-down refresh on the page's scroll view; "HaiTaoGoods" as the title when none was given.
    void viewDidLoad() override;

    const std::string& linkString() const { return linkString_; }
    void setLinkString(const std::string& linkString) override { linkString_ = linkString; }

    // Opens the keyword list for a keyword that is not empty.
    void showGoodsList(const std::string& keyword);
    // Loads linkString (nothing without one).
    void loadPage();

    // Its own web-screen delegate: loads and failures need nothing more.
    void webViewControllerDidLoadSuccess(WebViewController_iPhone& controller) override;
    void didFailLoadWithError(WebViewController_iPhone& controller, const NSError& error) override;

    // The page's scroll view.
    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;
    std::optional<bool> scrollViewIsLoading(UIScrollView& scrollView) override;
    void scrollViewDidRefresh(UIScrollView& scrollView) override;

private:
    std::string linkString_;
};
