// The goods detail's two layers: the goods table and, under it, the picture details and the product
// parameters; moving between them, and the image preview.
#include <algorithm>
#include <cmath>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/KZBannerView.h"
#include "common/BaseTableViewCell_iPhone.h"
#include "common/WebViewController_iPhone.h"
#include "goods/GoodsDetailTableViewCell_iPhone.h"
#include "goods/GoodsDetailViewController_iPhone+Helpers.h"
#include "goods/GoodsDetailViewController_iPhone.h"
#include "goods/GoodsInfoModel.h"
#include "goods/PreviewImageView_iPhone.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWebView.h"
#include "service/BaseModel.h"
#include "platform/foundation/NSBundle.h"

using namespace GoodsDetailHelpers;

namespace {

// Shows the goods table and the details container under it, and moves the screen between the two.
// Pulling the goods table past its end slides the container up and ends in enterDetailsLayer;
// pulling the details back down, or scrollToTop, runs leaveDetailsLayer and then
// finishLeavingDetailsLayer, which restores the resting positions. Swiping on from the image
// preview enters the details layer too. isPullLocked_ is the shared lock reported as "loading"
// during such moves, while isChangingURL_ ties the loading sign to the web page being opened.
const std::string kGoodsCellIdentifier = "GoodsDetailCellIdentifier";
const std::string kGraphicsCellIdentifier = "GraphicsCellIndetifier";
constexpr double kPreviewDisplayDelay = 0.3;
constexpr double kRequestTimeout = 45;

// A page size as a script reports it; what is not a finite size of 0 or more counts as none.
CGFloat pageSize(const std::string& text) {
    const double value = NSString::doubleValue(text);
    return std::isfinite(value) && value > 0 ? value : 0;
}

// Schemes such as about or data are no web address, so a page loaded from a string is not sent out
// again by shouldStartLoadWithRequest.
bool isWebAddress(const std::optional<NSURL>& url) {
    if (!url) return false;
    const std::string scheme = NSString::lowercaseString(url->scheme());
    return scheme == "http" || scheme == "https";
}

// Changes only the vertical origin; called inside an animation block, the move is animated.
void setTop(UIView& view, CGFloat top) {
    CGRect frame = view.frame();
    frame.origin.y = top;
    view.setFrame(frame);
}

}  // namespace

// The tables.

Value GoodsDetailViewController_iPhone::rowAt(NSInteger row) const {
    // The negative check comes before the cast, which would turn -1 into a huge unsigned index.
    if (!infoModel_ || row < 0) return Value();
    return infoModel_->goodsDataSource()[static_cast<NSUInteger>(row)];
}

NSInteger GoodsDetailViewController_iPhone::numberOfRowsInSection(UITableView& tableView, NSInteger /*section*/) {
    // The details table shows its content in its header view, so its single row is a blank filler,
    // 0.1 high.
    if (&tableView == detailsTableView_.get()) return 1;
    return infoModel_ ? static_cast<NSInteger>(infoModel_->goodsDataSource().count()) : 0;
}

std::shared_ptr<UITableViewCell> GoodsDetailViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                       const NSIndexPath& indexPath) {
    if (&tableView == detailsTableView_.get()) {
        auto cell = tableView.dequeueReusableCellWithIdentifier(kGraphicsCellIdentifier);
        if (!cell) {
            cell = make<BaseTableViewCell_iPhone>(&BaseTableViewCell_iPhone::initWithStyle, UITableViewCellStyle::Default,
                                                  kGraphicsCellIdentifier);
        }
        cell->setBackgroundColor(UIColor::whiteColor());
        return cell;
    }

    auto cell = std::dynamic_pointer_cast<GoodsDetailTableViewCell_iPhone>(
        tableView.dequeueReusableCellWithIdentifier(kGoodsCellIdentifier));
    if (!cell) {
        cell = make<GoodsDetailTableViewCell_iPhone>(&GoodsDetailTableViewCell_iPhone::initWithStyle,
                                                     UITableViewCellStyle::Default, kGoodsCellIdentifier);
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    }
    const Value rows = infoModel_ ? infoModel_->goodsDataSource() : Value();
    const NSUInteger count = rows.count();
    const NSUInteger index = static_cast<NSUInteger>(std::max<NSInteger>(indexPath.row(), 0));
    // A row the model no longer has still gets a cell, left unfilled, because the table needs one
    // for each row it asks about.
    if (count == 0 || index >= count) return cell;

    const Value row = rows[index];
    cell->setGoodsSourceType(goodsSourceType_);
    cell->setGoodsInfo(row);
    const std::string type = row["type"].stringValue();
    // The delivery text comes from deliveryText_ rather than from the row, so a plain reload shows
    // the latest one.
    if (type == "address") cell->modifyAddress(deliveryText_);
    if (type == "goodsName" && goodsSourceType_ == kStoreGoods) {
        cell->refreshCollectionStatus(goodsDict_["is_favorited"].boolValue());
        cell->refreshAddToCarButtonEnabled(addToCartEnabled_);
    }

    // The merchant's rows at the end carry their own lines.
    bool draws = true;
    const std::string lastType = rows.lastObject()["type"].stringValue();
    const bool last = index + 1 == count;
    // With six rows ending in shop_goods, rows 5 and 3 draw no line; ending in shop_info, rows 5
    // and 4 draw none. The count test leaves short lists with just the last row excepted.
    if (lastType == "shop_goods") {
        if (last || (count > 2 && index + 3 == count)) draws = false;
    } else if (lastType == "shop_info") {
        if (last || (count > 2 && index + 2 == count)) draws = false;
    }
    cell->setIsDraw(draws);
    return cell;
}

std::optional<CGFloat> GoodsDetailViewController_iPhone::heightForRowAtIndexPath(UITableView& tableView,
                                                                               const NSIndexPath& indexPath) {
    if (&tableView == detailsTableView_.get()) return 0.1;
    const Value row = rowAt(indexPath.row());
    // An empty row gets a sliver of height instead of being measured by the cell class.
    if (row.count() == 0) return 0.1;
    return GoodsDetailTableViewCell_iPhone::cellHeightWithInfo(row);
}

void GoodsDetailViewController_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    if (&tableView != goodsTableView_.get() || !infoModel_) return;
    const Value row = rowAt(indexPath.row());
    if (row["type"].stringValue() == "shop_info") pushShopHomeController();
}

// Moving between the layers.

void GoodsDetailViewController_iPhone::scrollViewDidScroll(UIScrollView& scrollView) {
    if (&scrollView == goodsTableView_.get()) {
        if (!goodsDict_) return;
        if (containerView_->isHidden()) containerView_->setHidden(false);
        const CGFloat tableHeight = scrollView.bounds().size.height;
        // How far the table is pulled past its end: 500 high with 800 of content, an offset of 300
        // gives 0 and an offset of 360 gives 60. Negative means there is still content below.
        const CGFloat pulled = scrollView.contentOffset().y + tableHeight - scrollView.contentSize().height;
        if (pulled >= 0 && !KZLibraries::pullUpShowMoreEnabled(scrollView))
            KZLibraries::setPullUpShowMoreEnabled(scrollView, true);
        if (pulled > kDetailsPullDistance) {
            // Once under way the container is at the top already: one move, one change of layer.
            if (containerView_->frame().origin.y <= 0) return;
            const std::weak_ptr<GoodsDetailViewController_iPhone> weakSelf = sharedAs<GoodsDetailViewController_iPhone>();
            // The animation block holds the container itself, while the completion holds the
            // screen weakly and skips the layer change if it is gone.
            const auto container = containerView_;
            UIView::animateWithDuration(
                kLayerAnimationDuration, [container] { setTop(*container, 0); },
                [weakSelf](bool) {
                    if (const auto self = weakSelf.lock()) self->enterDetailsLayer();
                });
        } else if (pulled >= kDetailsFollowDistance && containerView_->frame().origin.y > 0) {
            // The container follows the finger one to one. At exactly kDetailsFollowDistance its
            // top is the table's height, just out of sight; 20 further on a 500 high table puts it
            // at 480. A container already at the top is left alone.
            setTop(*containerView_, tableHeight - pulled + kDetailsFollowDistance);
        }
        return;
    }
    // Both details views share the pull-back detection, which ends in scrollViewDidRefresh; other
    // scroll views are ignored.
    if (&scrollView == detailsTableView_.get() || &scrollView == parametersWebView_->scrollView().get())
        KZLibraries::detectScrolling(scrollView);
}

void GoodsDetailViewController_iPhone::scrollViewDidEndDragging(UIScrollView& scrollView, bool /*willDecelerate*/) {
    if (&scrollView == detailsTableView_.get() || &scrollView == parametersWebView_->scrollView().get())
        KZLibraries::detectDragging(scrollView);
}

// Runs once the container covers the screen. It moves the title and the scroll-to-top role to the
// details, then parks the goods table out of sight.
void GoodsDetailViewController_iPhone::enterDetailsLayer() {
    setViewForScrollingToTop(detailsTableView_);
    setTitle(NSLocalizedString("GraphicDetails"));
    goodsTableView_->setScrollsToTop(false);
    detailsTableView_->setScrollsToTop(true);
    goodsTableView_->setHidden(true);
    // Parked one full height above, say at -500, so that leaveDetailsLayer can slide it down to 0.
    setTop(*goodsTableView_, -goodsTableView_->frame().size.height);
    KZLibraries::setPullUpShowMoreEnabled(*goodsTableView_, false);
    // Drops the filler footer made by updateTableViewFootView and leaves one of almost no height.
    goodsTableView_->setTableFooterView(
        make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, view()->bounds().size.width, 0.01)));
}

// The lock is reported as loading for whichever scroll view asks, so one flag covers both details
// views.
std::optional<bool> GoodsDetailViewController_iPhone::scrollViewIsLoading(UIScrollView& /*scrollView*/) {
    return isPullLocked_;
}

// Only a pull of at least kBackPullDistance beyond the top sets the lock; the refresh is ended and
// the layer left in either case. finishLeavingDetailsLayer takes the lock off.
void GoodsDetailViewController_iPhone::scrollViewDidRefresh(UIScrollView& scrollView) {
    if (&scrollView != detailsTableView_.get() && &scrollView != parametersWebView_->scrollView().get()) return;
    if (scrollView.contentOffset().y <= -kBackPullDistance) isPullLocked_ = true;
    KZLibraries::refreshCompleted(scrollView);
    leaveDetailsLayer();
}

// The container is hidden and the goods table slides down from above. Resetting the container's
// position waits for the completion, as moving it earlier would disturb the slide.
void GoodsDetailViewController_iPhone::leaveDetailsLayer() {
    const auto table = goodsTableView_;
    const auto container = containerView_;
    const std::weak_ptr<GoodsDetailViewController_iPhone> weakSelf = sharedAs<GoodsDetailViewController_iPhone>();
    // Touches are the kit's to give back: its refresh header refuses them while it goes, and ends
    // only its own refusal.
    UIView::animateWithDuration(
        kLayerAnimationDuration,
        [table, container] {
            table->setHidden(false);
            container->setHidden(true);
            setTop(*table, 0);
        },
        [weakSelf](bool) {
            if (const auto self = weakSelf.lock()) self->finishLeavingDetailsLayer();
        });
}

void GoodsDetailViewController_iPhone::finishLeavingDetailsLayer() {
    setViewForScrollingToTop(nullptr);
    setTitle(NSLocalizedString("GoodsDetail"));
    // Back below the screen, one height down, and shown again at the end of this method, ready for
    // the next pull; scrollViewDidScroll takes a top above 0 as the sign that the goods layer is
    // showing.
    setTop(*containerView_, containerView_->frame().size.height);
    goodsTableView_->setScrollsToTop(true);
    detailsTableView_->setScrollsToTop(false);
    parametersWebView_->scrollView()->setScrollsToTop(false);
    containerView_->setHidden(false);
    isPullLocked_ = false;
}

void GoodsDetailViewController_iPhone::scrollToTop() {
    if (!detailsTableView_->isHidden()) {
        // The resting position lies above zero by the top inset: an inset of 64 means scrolling to
        // -64. Scrolling to 0 would leave the first 64 points under the inset.
        detailsTableView_->setContentOffset(CGPointMake(0, -detailsTableView_->contentInset().top), true);
    } else if (!parametersWebView_->isHidden()) {
        const auto& scroll = parametersWebView_->scrollView();
        scroll->setContentOffset(CGPointMake(0, -scroll->contentInset().top), true);
    }
    // The lock holds while the scroll runs. The layer is left only after kLayerAnimationDuration,
    // so the scroll to the top is seen first.
    isPullLocked_ = true;
    const std::weak_ptr<GoodsDetailViewController_iPhone> weakSelf = sharedAs<GoodsDetailViewController_iPhone>();
    NSRunLoop::mainRunLoop().performAfterDelay(this, kLayerAnimationDuration, [weakSelf] {
        if (const auto self = weakSelf.lock()) self->scrollAnimation();
    });
}

void GoodsDetailViewController_iPhone::scrollAnimation() { leaveDetailsLayer(); }

// Marks the pressed button alone as selected, then shows one of the two details views and hides
// the other.
void GoodsDetailViewController_iPhone::menuButtonAction(UIControl& button) {
    for (const auto& item : menuBarView_->subviews()) {
        if (const auto menu = std::dynamic_pointer_cast<UIButton>(item)) menu->setSelected(menu.get() == &button);
    }
    // The old page is stopped before isChangingURL_ goes up, so a failure reported from within the
    // stop cannot clear the flag meant for the new page.
    parametersWebView_->stopLoading();
    isChangingURL_ = true;
    showLoading();
    if (button.tag() == kParametersMenuTag) {
        parametersWebView_->setHidden(false);
        detailsTableView_->setHidden(true);
        const std::string address = goodsDict_["param_url"].stringValue();
        const auto current = parametersWebView_->request().URL();
        // When no load will start, no web view callback would come to take the loading sign down,
        // so it is done here.
        if ((current && current->absoluteString() == address) || address.empty()) {
            // Shown already, or nothing to show.
            isChangingURL_ = false;
            hideLoading();
        } else {
            parametersWebView_->loadRequest(pageRequest(address));
        }
    } else if (button.tag() == kGraphicsMenuTag) {
        const Value detail = goodsDict_["detail"];
        if (detail.isString()) graphicsWebView_->loadHTMLString(detail.stringValue(), std::nullopt);
        parametersWebView_->setHidden(true);
        detailsTableView_->setHidden(false);
        // The graphics view is shown at once; the sign does not wait for its page, whose size is
        // applied in webViewDidFinishLoad.
        hideLoading();
    }
}

void GoodsDetailViewController_iPhone::updateTableViewFootView() {
    KZLibraries::setPullUpShowMoreEnabled(*goodsTableView_, false);
    // The footer fills the space short content leaves: a table 600 high with 450 of content gets
    // 150, and one with 800 of content gets 0.
    const CGFloat room = goodsTableView_->bounds().size.height - goodsTableView_->contentSize().height;
    goodsTableView_->setTableFooterView(
        make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, view()->bounds().size.width, std::max<CGFloat>(room, 0))));
}

void GoodsDetailViewController_iPhone::updateContainerViewTop(CGFloat offset) {
    // Drops the delayed calls this screen scheduled on the main run loop, those of scrollToTop and
    // the image preview among them.
    NSRunLoop::mainRunLoop().cancelPreviousPerformRequestsWithTarget(this);
    // Moves the container only while it rests below: 500 high with an offset of -20 gives a top of
    // 480. At the top it is showing the details and must stay.
    if (containerView_->frame().origin.y > 0) setTop(*containerView_, containerView_->frame().size.height + offset);
}

// The web views.

NSURLRequest GoodsDetailViewController_iPhone::pageRequest(const std::string& url) {
    NSURLRequest request(NSURL::URLWithString(url), NSURLRequestUseProtocolCachePolicy, kRequestTimeout);
    // The common headers and the registered agent carry the session: they go to the service's own
    // pages only.
    if (BaseModel::isServiceURL(url)) {
        request.setAllHTTPHeaderFields(BaseModel::commonHeaderFields());
    } else {
        request.setValue(UIWebView::defaultUserAgent(), "User-Agent");
    }
    return request;
}

std::optional<bool> GoodsDetailViewController_iPhone::shouldStartLoadWithRequest(UIWebView& webView,
                                                                                const NSURLRequest& request,
                                                                                UIWebViewNavigationType /*navigationType*/) {
    // The shared rules for links come first and can refuse the request outright.
    if (!WebViewController_iPhone::shouldStartLoadWithRequest(request)) return false;
    // A page reached from a page would carry the registered agent, token and all: one off the
    // service's hosts goes out again with the plain agent instead.
    if (isWebAddress(request.URL()) && !request.valueForHTTPHeaderField("User-Agent") &&
        !BaseModel::isServiceURL(request.URL()->absoluteString())) {
        // The copy keeps the address and adds the agent. Its User-Agent header is also what stops
        // a loop: when the copy comes through here it no longer matches and is let through, while
        // the first request is refused.
        NSURLRequest plain = request;
        plain.setValue(UIWebView::defaultUserAgent(), "User-Agent");
        webView.loadRequest(plain);
        return false;
    }
    return true;
}

void GoodsDetailViewController_iPhone::webViewDidStartLoad(UIWebView& /*webView*/) {}

// Only the graphics page is measured and fitted, but a finished load of either web view ends a
// pending page change.
void GoodsDetailViewController_iPhone::webViewDidFinishLoad(UIWebView& webView) {
    if (&webView == graphicsWebView_.get()) {
        const CGFloat width = pageSize(webView.stringByEvaluatingJavaScriptFromString("document.body.scrollWidth "));
        const CGFloat height = pageSize(webView.stringByEvaluatingJavaScriptFromString("document.body.scrollHeight "));
        isResizingGraphics_ = true;
        webView.scrollView()->setContentSize(CGSizeMake(width, height));
        isResizingGraphics_ = false;
        resizeGraphicsHeader(height);
        webView.setHidden(false);
    }
    if (isChangingURL_) {
        isChangingURL_ = false;
        hideLoading();
    }
}

void GoodsDetailViewController_iPhone::didFailLoadWithError(UIWebView& /*webView*/, const NSError& /*error*/) {
    // The flag keeps a failure outside a page change from hiding a loading sign that some other
    // request put up.
    if (isChangingURL_) {
        isChangingURL_ = false;
        hideLoading();
    }
}

// Fits the web view to its page and the header to the web view, so the details table scrolls the
// page as a whole. isResizingGraphics_ is a plain flag, not a counter, and is down again on
// return.
void GoodsDetailViewController_iPhone::resizeGraphicsHeader(CGFloat height) {
    if (!std::isfinite(height) || height < 0) height = 0;
    isResizingGraphics_ = true;
    CGRect frame = graphicsWebView_->frame();
    frame.size.height = height;
    graphicsWebView_->setFrame(frame);
    CGRect header = graphicsHeaderView_->frame();
    // The header reaches down to the web view's bottom edge, including what lies above it: a top
    // of 40 and a height of 900 make 940.
    header.size.height = CGRectGetMaxY(frame);
    graphicsHeaderView_->setFrame(header);
    // Set again although it is the same view, because a table takes its header's height when the
    // header is assigned.
    detailsTableView_->setTableHeaderView(graphicsHeaderView_);
    isResizingGraphics_ = false;
}

// The image preview.

void GoodsDetailViewController_iPhone::didSelectBannerAtIndex(KZBannerView& /*bannerView*/, NSInteger index) {
    // The banner stands still while the preview is open; previewImageViewDidDismiss starts it
    // again.
    bannerView_->setAutoScroll(false);
    const auto host = shellView();
    if (!host) return;
    // Built on first use and kept, so later taps only update pictures, host and index.
    if (!previewImageView_) {
        previewImageView_ = make<PreviewImageView_iPhone>(&PreviewImageView_iPhone::initWithFrame, host->bounds());
        previewImageView_->setBackgroundColor(UIColor::blackColor());
        previewImageView_->setHidden(true);
        previewImageView_->setDelegate(std::weak_ptr<PreviewImageViewDelegate>(sharedAs<GoodsDetailViewController_iPhone>()));
        previewImageView_->setShowGraphics(true);
    }
    // A record shown again after a refresh may have other pictures.
    if (previewImageView_->imageURLData() != bannerImageUrls_) previewImageView_->setImageURLData(bannerImageUrls_);
    if (previewImageView_->superview() != host) host->addSubview(previewImageView_);
    // The index is set after the pictures, since it refers to the new list.
    previewImageView_->setIndex(index);
    const std::weak_ptr<PreviewImageView_iPhone> weakPreview = previewImageView_;
    NSRunLoop::mainRunLoop().performAfterDelay(this, kPreviewDisplayDelay, [weakPreview] {
        if (const auto preview = weakPreview.lock()) preview->display();
    });
}

std::optional<bool> GoodsDetailViewController_iPhone::previewImageViewIsLoading(PreviewImageView_iPhone& /*preview*/) {
    return isPullLocked_;
}

// Enters the details layer from the preview: the preview is hidden while the container slides to
// the top, and enterDetailsLayer then does the same switch as after a pull. The lock covers the
// whole move, and the preview is dismissed without animation because it is already hidden.
void GoodsDetailViewController_iPhone::previewImageViewDidScroll(PreviewImageView_iPhone& preview) {
    isPullLocked_ = true;
    const auto container = containerView_;
    const std::weak_ptr<PreviewImageView_iPhone> weakPreview = preview.sharedAs<PreviewImageView_iPhone>();
    const std::weak_ptr<GoodsDetailViewController_iPhone> weakSelf = sharedAs<GoodsDetailViewController_iPhone>();
    UIView::animateWithDuration(
        kLayerAnimationDuration,
        [weakPreview, container] {
            if (const auto shown = weakPreview.lock()) shown->setHidden(true);
            container->setHidden(false);
            setTop(*container, 0);
        },
        [weakSelf, weakPreview](bool) {
            const auto self = weakSelf.lock();
            if (!self) return;
            self->enterDetailsLayer();
            self->isPullLocked_ = false;
            if (const auto shown = weakPreview.lock()) shown->dismissAnimation(false);
        });
}

void GoodsDetailViewController_iPhone::previewImageViewDidDismiss(PreviewImageView_iPhone& /*preview*/) {
    bannerView_->setAutoScroll(true);
}
