#include "platform/uikit/WebPageView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/SliceClock.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/WebPageLayout.h"
#include "platform/uikit/WebViewBudget.h"

namespace {

// Whole tiles held at most, and tiles of the page as it was: those nearest what shows stay.
constexpr size_t kMostTiles = 8;
// Tiles under way this far from what shows go on being drawn; farther ones are dropped.
constexpr long kTilesAhead = 2;
// A length in points that a product of zooms makes a hair off the whole number it is.
constexpr CGFloat kHair = 1e-6;

long distance(long index, long first, long last) { return index < first ? first - index : index > last ? index - last : 0; }

// The pixels a length of points takes at a scale.
size_t pixels(CGFloat points, CGFloat scale) { return static_cast<size_t>(std::max<CGFloat>(0, std::ceil(points * scale - kHair))); }

}  // namespace

long WebPageView::TileRange::distance(TileIndex index) const {
    return ::distance(index.row, first.row, last.row) + ::distance(index.column, first.column, last.column);
}

// Tiles drawn on between frames are work the app has not finished: whoever waits for the app to be
// quiet (a tour's step, the end of the app) waits for them too.
class WebPageView::OutsideWork {
public:
    OutsideWork() { DispatchQueue::beginOutsideWork(); }
    ~OutsideWork() { DispatchQueue::endOutsideWork(); }
    OutsideWork(const OutsideWork&) = delete;
    OutsideWork& operator=(const OutsideWork&) = delete;
};

WebPageView::Share& WebPageView::Share::operator=(Share&& other) noexcept {
    if (this != &other) {
        if (id_) WebViewBudget::shared().release(id_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

WebPageView::Share::~Share() {
    if (id_) WebViewBudget::shared().release(id_);
}

WebPageView::WebPageView() = default;

WebPageView::~WebPageView() {
    tiles_.clear();
    shownBefore_.clear();
    underWay_.clear();
    WebViewBudget::shared().removePage(budgetPage_);
}

void WebPageView::initWithFrame(CGRect frame) {
    UIView::initWithFrame(frame);
    budgetPage_ = WebViewBudget::shared().addPage();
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
    // What the old page showed stays until the new page's tiles are whole.
    TileKey none = tileKey_;
    none.drawing = ~uint64_t{0};
    useKey(none);
    if (layout_) {
        layout_->setChanged([weak = std::weak_ptr<WebPageView>(sharedAs<WebPageView>()), changed = std::move(changed)] {
            if (auto self = weak.lock()) self->setNeedsDisplay();
            if (changed) changed();
        });
    }
    setNeedsDisplay();
}

void WebPageView::layOutPage(CGSize viewport) {
    viewportWidth_ = viewport.width;
    if (layout_) layout_->layOut(viewport);
}

CGSize WebPageView::pageSize() const { return layout_ ? layout_->size() : CGSizeZero; }

CGFloat WebPageView::zoom() const {
    const CGFloat zoom = transform().a;
    return std::isfinite(zoom) && zoom > 0 ? zoom : 1;
}

CGFloat WebPageView::viewportWidth() const {
    return viewportWidth_ > 0 && std::isfinite(viewportWidth_) ? viewportWidth_ : bounds().size.width * zoom();
}

bool WebPageView::isPinched() const {
    const auto scrollView = std::dynamic_pointer_cast<UIScrollView>(superview());
    return scrollView && scrollView->isZooming();
}

void WebPageView::setTileSlice(TileSlice slice) {
    tileSlice_ = std::move(slice);
    tiles_.clear();
    shownBefore_.clear();
    underWay_.clear();
    setNeedsDisplay();
}

void WebPageView::didMoveToWindow() {
    UIView::didMoveToWindow();
    if (window()) return;
    if (layout_) layout_->setShown(std::nullopt);
    WebViewBudget::shared().setShown(budgetPage_, std::nullopt);
    if (wait_) WebViewBudget::shared().stopWaiting(std::exchange(wait_, 0));
    granted_.reset();
    tiles_.clear();
    shownBefore_.clear();
    underWay_.clear();
}

WebPagePainter::Slice WebPageView::sliceOf(double seconds) const {
    WebPagePainter::Slice slice;
    slice.seconds = seconds;
    slice.clock = tileSlice_.clock;
    if (!slice.clock) slice.clock = SliceClock::now;
    return slice;
}

void WebPageView::useKey(const TileKey& key) {
    if (key == tileKey_) return;
    // The page's tiles as they were drawn stay shown where they were until the new ones are whole.
    for (auto& [index, tile] : tiles_) shownBefore_.push_back(std::move(tile));
    tiles_.clear();
    underWay_.clear();
    granted_.reset();
    tileKey_ = key;
}

WebPageView::TileKey WebPageView::keyFor(const CGContext& context) const {
    return {layout_ ? layout_->drawingSerial() : 0, viewportWidth(), context.scale(), zoom(), bounds().size.width};
}

CGRect WebPageView::drawnRect(TileIndex index) const {
    const CGFloat x = index.column * tileKey_.width;
    // Where the drawn page ends, to the point where a zoom leaves it a hair off.
    CGFloat end = tileKey_.pageWidth * tileKey_.zoom;
    if (std::abs(end - std::round(end)) < kHair) end = std::round(end);
    return CGRectMake(x, index.row * kTileHeight, std::clamp<CGFloat>(end - x, 0, tileKey_.width), kTileHeight);
}

CGRect WebPageView::pageRect(TileIndex index) const {
    const CGRect drawn = drawnRect(index);
    const CGFloat z = tileKey_.zoom;
    return CGRectMake(drawn.origin.x / z, drawn.origin.y / z, drawn.size.width / z, drawn.size.height / z);
}

WebPageView::TileRange WebPageView::tilesOver(CGRect visible) const {
    const CGFloat z = tileKey_.zoom, width = tileKey_.width;
    const auto index = [](CGFloat at, CGFloat length) { return static_cast<long>(std::floor(std::max<CGFloat>(0, at) / length)); };
    const long lastColumn = std::max<long>(0, static_cast<long>(std::ceil(tileKey_.pageWidth * z / width - kHair)) - 1);
    return {{index(CGRectGetMinY(visible) * z, kTileHeight), std::min(lastColumn, index(CGRectGetMinX(visible) * z, width))},
            {index(CGRectGetMaxY(visible) * z - kHair, kTileHeight), std::min(lastColumn, index(CGRectGetMaxX(visible) * z - kHair, width))}};
}

size_t WebPageView::tileBytes(TileIndex index) const {
    const CGRect drawn = drawnRect(index);
    return pixels(drawn.size.width, tileKey_.scale) * pixels(drawn.size.height, tileKey_.scale) * 4;
}

void WebPageView::waitForRoom(TileIndex index) {
    auto& budget = WebViewBudget::shared();
    if (wait_) budget.stopWaiting(wait_);
    const CGRect band = pageRect(index);
    wait_ = budget.waitForRoom({budgetPage_, WebViewBudget::Use::Tile, tileBytes(index), band},
                               [weak = std::weak_ptr<WebPageView>(sharedAs<WebPageView>()), index](uint64_t share) {
                                   auto self = weak.lock();
                                   if (!self) return WebViewBudget::shared().release(share);
                                   self->wait_ = 0;
                                   self->granted_.emplace(index, Share(share));
                                   self->setNeedsDisplay();
                               });
}

std::shared_ptr<UIImage> WebPageView::drawTile(TileIndex index, double seconds) {
    const CGRect band = pageRect(index);
    auto& budget = WebViewBudget::shared();
    TileUnderWay& tile = underWay_[index];
    std::shared_ptr<CGContext> context = tile.context.lock();
    if (!context) {
        // Not started, or let go between its slices: its pixels are taken only once the budget has
        // room for them.
        Share share;
        if (granted_ && granted_->first == index) share = std::move(std::exchange(granted_, std::nullopt)->second);
        else share = Share(budget.take({budgetPage_, WebViewBudget::Use::Tile, tileBytes(index), band}));
        if (!share.id()) {
            underWay_.erase(index);
            waitForRoom(index);
            return nullptr;
        }
        // The tile's pixels are those it is drawn at: the page is drawn into them at the zoom.
        context = std::make_shared<CGContext>(drawnRect(index).size, false, tileKey_.scale);
        context->scaleCTM(tileKey_.zoom, tileKey_.zoom);
        context->translateCTM(-band.origin.x, -band.origin.y);
        budget.hold(share.id(), context, WebViewBudget::Use::Tile);
        tile = TileUnderWay{context, {}, std::move(share)};
    }
    // Drawing it may take room for its pictures: the tile itself stays meanwhile.
    budget.read(tile.share.id());
    const bool whole = layout_->draw(*context, band, tile.progress, sliceOf(seconds));
    budget.unread(tile.share.id());
    ++slicesDrawn_;
    if (!whole) return nullptr;
    auto image = context->takeImage();
    Share share = std::move(tile.share);
    underWay_.erase(index);
    // What showed here from before is covered for good.
    std::erase_if(shownBefore_, [&](const Tile& before) { return CGRectContainsRect(band, before.rect); });
    budget.hold(share.id(), image, WebViewBudget::Use::Tile);
    tiles_[index] = Tile{image, std::move(share), band};
    ++tilesDrawn_;
    return image;
}

void WebPageView::drawShownBefore(CGContext& context, CGRect rect) {
    bool clipped = false;
    for (const Tile& before : shownBefore_) {
        if (!CGRectIntersectsRect(before.rect, rect)) continue;
        const auto image = before.image.lock();
        if (!image) continue;
        if (!clipped && !CGRectEqualToRect(before.rect, rect)) {
            context.saveGState();
            context.clipToRect(rect);
            clipped = true;
        }
        context.drawImage(*image, before.rect);
    }
    if (clipped) context.restoreGState();
}

void WebPageView::goOnLater() {
    if (goingOn_) return;
    goingOn_ = std::make_unique<OutsideWork>();
    NSRunLoop::mainRunLoop().enqueue([weak = std::weak_ptr<WebPageView>(sharedAs<WebPageView>())] {
        if (auto self = weak.lock()) self->goOn();
    });
}

void WebPageView::goOn() {
    goingOn_.reset();
    // A page drawn at another width or zoom since: the next frame starts its tiles.
    if (!layout_ || underWay_.empty() || bounds().size.width != tileKey_.pageWidth || zoom() != tileKey_.zoom ||
        viewportWidth() != tileKey_.width || isPinched()) {
        underWay_.clear();
        return;
    }
    // A page that changed since stops what was under way: the next frame starts the new tiles.
    if (layout_->drawingSerial() != tileKey_.drawing) {
        underWay_.clear();
        setNeedsDisplay();
        return;
    }
    // One slice of the thread's time a turn, for the tiles under way nearest what shows first.
    std::vector<TileIndex> order;
    for (const auto& [index, tile] : underWay_) order.push_back(index);
    std::stable_sort(order.begin(), order.end(),
                     [&](TileIndex a, TileIndex b) { return shown_.distance(a) < shown_.distance(b); });
    const auto slice = sliceOf(tileSlice_.seconds);
    const double started = slice.clock();
    bool finished = false;
    for (const TileIndex index : order) {
        const double left = tileSlice_.seconds - (slice.clock() - started);
        if (left <= 0 && index != order.front()) break;
        finished = drawTile(index, std::max(left, 0.0)) != nullptr || finished;
    }
    if (finished) setNeedsDisplay();
    if (!underWay_.empty()) goOnLater();
}

void WebPageView::trim(const TileRange& shown, CGRect visible) {
    while (tiles_.size() > kMostTiles) {
        const auto farthest = std::max_element(tiles_.begin(), tiles_.end(), [&](const auto& a, const auto& b) {
            return shown.distance(a.first) < shown.distance(b.first);
        });
        tiles_.erase(farthest);
    }
    std::erase_if(shownBefore_, [](const Tile& before) { return before.image.expired(); });
    if (shownBefore_.size() > kMostTiles) {
        std::stable_sort(shownBefore_.begin(), shownBefore_.end(), [&](const Tile& a, const Tile& b) {
            return WebViewBudget::distance(visible, a.rect) < WebViewBudget::distance(visible, b.rect);
        });
        shownBefore_.resize(kMostTiles);
    }
    std::erase_if(underWay_, [&](const auto& tile) { return shown.distance(tile.first) > kTilesAhead; });
    if (granted_ && shown.distance(granted_->first) > kTilesAhead) granted_.reset();
}

void WebPageView::drawRect(CGContext& context, CGRect) {
    // The page is laid down at whole pixels of what shows it, the nearest to where it stands (a finger
    // or a zoom leaves it at a fraction of one): each tile then lies on the pixels it was drawn at, a
    // copy of them, and tiles meet without a seam. The page moves by less than half a pixel.
    const CGAffineTransform toPixels = context.getCTM();
    if (toPixels.b == 0 && toPixels.c == 0 && toPixels.a != 0 && toPixels.d != 0 && std::isfinite(toPixels.tx) &&
        std::isfinite(toPixels.ty)) {
        context.translateCTM((std::round(toPixels.tx) - toPixels.tx) / toPixels.a,
                             (std::round(toPixels.ty) - toPixels.ty) / toPixels.d);
    }
    const CGRect visible = CGRectIntersection(bounds(), context.clipBoundingBox());
    if (CGRectIsEmpty(visible)) return;
    const auto owner = canvasOwner_.lock();
    if (!owner || owner->isOpaque()) {
        context.setFillColor(UIColor::whiteColor());
        context.fillRect(visible);
    }
    if (!layout_ || bounds().size.width <= 0 || !std::isfinite(visible.origin.y) || !std::isfinite(visible.origin.x)) return;
    const TileKey key = keyFor(context);
    if (key != tileKey_ && isPinched()) {
        // Under the fingers the tiles there are show scaled; the page is drawn at its zoom once they lift.
        drawShownBefore(context, visible);
        for (const auto& [index, tile] : tiles_) {
            if (!CGRectIntersectsRect(tile.rect, visible)) continue;
            if (const auto image = tile.image.lock()) context.drawImage(*image, tile.rect);
        }
        return;
    }
    useKey(key);
    const TileRange shown = tilesOver(visible);
    shown_ = shown;
    layout_->setShown(visible);
    WebViewBudget::shared().setShown(budgetPage_, visible);
    // The frame draws its new tiles for one slice between them (at least one operation); what is not
    // whole by then goes on at the next turns, its place showing what it showed before.
    const auto slice = sliceOf(tileSlice_.seconds);
    const double started = slice.clock();
    bool sliced = false;
    for (long row = shown.first.row; row <= shown.last.row; ++row) {
        for (long column = shown.first.column; column <= shown.last.column; ++column) {
            const TileIndex index{row, column};
            const CGRect rect = pageRect(index);
            std::shared_ptr<UIImage> image;
            if (const auto found = tiles_.find(index); found != tiles_.end()) {
                image = found->second.image.lock();
                // Let go by the budget: drawn again.
                if (!image) tiles_.erase(found);
                else WebViewBudget::shared().drawn(found->second.share.id(), rect);
            }
            if (!image) {
                const double left = tileSlice_.seconds - (slice.clock() - started);
                if (left > 0 || !sliced) image = drawTile(index, std::max(left, 0.0));
                else underWay_[index];   // started at the next turn
                sliced = true;
            }
            // At its own pixels, whatever fraction of one the page's edge leaves in its last.
            if (image) context.drawImage(*image, CGRectMake(rect.origin.x, rect.origin.y, image->size().width / tileKey_.zoom,
                                                            image->size().height / tileKey_.zoom));
            else drawShownBefore(context, rect);
        }
    }
    trim(shown, visible);
    if (!underWay_.empty()) goOnLater();
}

bool WebPageView::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    // Asked as the hit view of every recognizer a touch reaches (the scroll view's pan among them) and
    // as the delegate of its own tap: only the tap needs a link under the finger.
    if (&recognizer != linkTap_.lock().get()) return true;
    return layout_ && layout_->linkAtPoint(recognizer.locationInView(sharedAs<WebPageView>()));
}
