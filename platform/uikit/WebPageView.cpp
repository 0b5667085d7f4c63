#include "platform/uikit/WebPageView.h"

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/WebPageLayout.h"

WebPageView::WebPageView() = default;
WebPageView::~WebPageView() = default;

void WebPageView::initWithFrame(CGRect frame) {
    UIView::initWithFrame(frame);
    const std::weak_ptr<WebPageView> weak = sharedAs<WebPageView>();
    auto tap = std::make_shared<UITapGestureRecognizer>(weak, [weak](UIGestureRecognizer& recognizer) {
        const auto self = weak.lock();
        if (!self || !self->layout_) return;
        const auto href = self->layout_->linkAtPoint(recognizer.locationInView(self));
        if (href && self->linkTapped_) self->linkTapped_(*href);
    });
    tap->setDelegate(std::weak_ptr<UIGestureRecognizerDelegate>(sharedAs<WebPageView>()));
    linkTap_ = tap;
    addGestureRecognizer(tap);
}

void WebPageView::showPage(const WebDocument& document, const std::string& userAgent, std::function<void()> changed) {
    layout_.reset();   // the old page's loads stop before the new page's start
    layout_ = std::make_unique<WebPageLayout>(
        document, userAgent, [weak = std::weak_ptr<WebPageView>(sharedAs<WebPageView>()), changed = std::move(changed)] {
            if (auto self = weak.lock()) self->setNeedsDisplay();
            if (changed) changed();
        });
    setNeedsDisplay();
}

void WebPageView::layOutPage(CGSize viewport) {
    if (layout_) layout_->layOut(viewport);
}

CGFloat WebPageView::pageHeight() const { return layout_ ? layout_->size().height : 0; }

void WebPageView::didMoveToWindow() {
    UIView::didMoveToWindow();
    if (!window() && layout_) layout_->letDecodedPicturesGo();
}

void WebPageView::drawRect(CGContext& context, CGRect) {
    const CGRect visible = CGRectIntersection(bounds(), context.clipBoundingBox());
    if (CGRectIsEmpty(visible)) return;
    const auto owner = canvasOwner_.lock();
    if (!owner || owner->isOpaque()) {
        context.setFillColor(UIColor::whiteColor());
        context.fillRect(visible);
    }
    if (layout_) layout_->draw(context, visible);
}

bool WebPageView::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    // Asked as the hit view of every recognizer a touch reaches (the scroll view's pan among them) and
    // as the delegate of its own tap: only the tap needs a link under the finger.
    if (&recognizer != linkTap_.lock().get()) return true;
    return layout_ && layout_->linkAtPoint(recognizer.locationInView(sharedAs<WebPageView>()));
}
