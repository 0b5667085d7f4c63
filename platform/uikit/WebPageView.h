#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/UIGestureRecognizerDelegate.h"
#include "platform/uikit/UIView.h"

class UIGestureRecognizer;
class WebDocument;
class WebPageLayout;

// What a web view shows of its page: the content of its scroll view, as large as the page (never
// smaller than the view), drawing the laid-out page on white, or on nothing where the web view is not
// opaque (what lies behind shows where the page has no background of its own). A render draws only
// the part of the page that shows, which is what the context's clip leaves of it. A tap on a link
// hands the link's href to the web view; a tap anywhere else is left to others.
class WebPageView : public UIView, public UIGestureRecognizerDelegate {
public:
    WebPageView();
    ~WebPageView() override;
    void initWithFrame(CGRect frame) override;

    // Replaces the page; it is laid out at the next layOutPage. changed: something arrived later
    // that changed it (its height may be another).
    void showPage(const WebDocument& document, const std::string& userAgent, std::function<void()> changed);
    // Lays the page out for a viewport, again only at another width.
    void layOutPage(CGSize viewport);
    // The page's height as laid out; 0 before a page.
    CGFloat pageHeight() const;
    const WebPageLayout* layout() const { return layout_.get(); }

    void setLinkTapped(std::function<void(const std::string& href)> linkTapped) { linkTapped_ = std::move(linkTapped); }
    // The view whose opaqueness decides whether the page is drawn on white (not owned).
    void setCanvasOwner(const std::weak_ptr<UIView>& owner) { canvasOwner_ = owner; }

    void drawRect(CGContext& context, CGRect rect) override;
    // Out of every window (a screen pushed over its screen), the page keeps its pictures undecoded.
    void didMoveToWindow() override;
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;

private:
    std::unique_ptr<WebPageLayout> layout_;
    std::function<void(const std::string& href)> linkTapped_;
    std::weak_ptr<UIView> canvasOwner_;
    std::weak_ptr<UIGestureRecognizer> linkTap_;
};
