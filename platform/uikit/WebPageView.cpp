#include "platform/uikit/WebPageView.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/foundation/Clock.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/WebPageLayout.h"

namespace {

// Tiles held at most: those nearest what shows stay.
constexpr size_t kMostTiles = 8;

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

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

void WebPageView::showPage(std::unique_ptr<WebPageLayout> layout, std::function<void()> changed) {
    layout_ = std::move(layout);   // the old page's loads stop as it goes
    tiles_.clear();
    if (layout_) {
        layout_->setChanged([weak = std::weak_ptr<WebPageView>(sharedAs<WebPageView>()), changed = std::move(changed)] {
            if (auto self = weak.lock()) self->setNeedsDisplay();
            if (changed) changed();
        });
    }
    setNeedsDisplay();
}

void WebPageView::layOutPage(CGSize viewport) {
    if (layout_) layout_->layOut(viewport);
}

CGFloat WebPageView::pageHeight() const { return layout_ ? layout_->size().height : 0; }

void WebPageView::setTileBudget(TileBudget budget) {
    tileBudget_ = std::move(budget);
    tiles_.clear();
    setNeedsDisplay();
}

void WebPageView::didMoveToWindow() {
    UIView::didMoveToWindow();
    if (!window()) tiles_.clear();
}

std::shared_ptr<UIImage> WebPageView::tile(long index, CGFloat scale) {
    const TileKey key{layout_->drawingSerial(), bounds().size.width, scale};
    if (!(key == tileKey_)) {
        tiles_.clear();
        tileKey_ = key;
    }
    if (const auto found = tiles_.find(index); found != tiles_.end()) return found->second;

    const CGFloat top = index * kTileHeight;
    const CGRect band = CGRectMake(0, top, key.width, kTileHeight);
    CGContext context(band.size, false, scale);
    context.translateCTM(0, -top);
    WebPagePainter::Budget budget;
    budget.decorations = tileBudget_.decorations;
    budget.everything = tileBudget_.everything;
    budget.clock = tileBudget_.clock;
    if (!budget.clock) {
        if (Clock::current()->isManual()) budget.clock = [] { return Clock::current()->now(); };
        else budget.clock = threadSeconds;
    }
    lastTilePainted_ = layout_->draw(context, band, budget);
    ++tilesDrawn_;
    if (lastTilePainted_.decorationsLeftOut > 0 || lastTilePainted_.operationsLeftOut > 0) ++tilesCut_;
    auto image = context.takeImage();
    tiles_[index] = image;
    return image;
}

void WebPageView::drawRect(CGContext& context, CGRect) {
    const CGRect visible = CGRectIntersection(bounds(), context.clipBoundingBox());
    if (CGRectIsEmpty(visible)) return;
    const auto owner = canvasOwner_.lock();
    if (!owner || owner->isOpaque()) {
        context.setFillColor(UIColor::whiteColor());
        context.fillRect(visible);
    }
    if (!layout_ || bounds().size.width <= 0 || !std::isfinite(visible.origin.y)) return;
    const CGFloat scale = context.scale();
    const long first = static_cast<long>(std::floor(std::max<CGFloat>(0, CGRectGetMinY(visible)) / kTileHeight));
    const long last = static_cast<long>(std::floor(std::max<CGFloat>(0, CGRectGetMaxY(visible) - 1e-6) / kTileHeight));
    for (long index = first; index <= last; ++index) {
        const auto image = tile(index, scale);
        context.drawImage(*image, CGRectMake(0, index * kTileHeight, bounds().size.width, kTileHeight));
    }
    // The tiles that show stay, and those nearest them.
    while (tiles_.size() > kMostTiles) {
        const auto farthest = std::abs(tiles_.begin()->first - first) > std::abs(std::prev(tiles_.end())->first - last)
                                  ? tiles_.begin()
                                  : std::prev(tiles_.end());
        tiles_.erase(farthest);
    }
}

bool WebPageView::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    // Asked as the hit view of every recognizer a touch reaches (the scroll view's pan among them) and
    // as the delegate of its own tap: only the tap needs a link under the finger.
    if (&recognizer != linkTap_.lock().get()) return true;
    return layout_ && layout_->linkAtPoint(recognizer.locationInView(sharedAs<WebPageView>()));
}
