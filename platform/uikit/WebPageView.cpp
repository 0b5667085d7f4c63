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
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/WebPageLayout.h"
#include "platform/uikit/WebViewBudget.h"

namespace {

// Whole tiles held at most, and tiles of the page as it was: those nearest what shows stay.
constexpr size_t kMostTiles = 8;
// Tiles under way this far from what shows go on being drawn; farther ones are dropped.
constexpr long kTilesAhead = 2;

long distance(long index, long first, long last) { return index < first ? first - index : index > last ? index - last : 0; }

template <class Map>
void keepNearest(Map& map, size_t most, long first, long last) {
    while (map.size() > most) {
        const auto front = map.begin(), back = std::prev(map.end());
        map.erase(distance(front->first, first, last) >= distance(back->first, first, last) ? front : back);
    }
}

}  // namespace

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
    useKey({~uint64_t{0}, tileKey_.width, tileKey_.scale});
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
    // The page's bands as they were drawn stay shown until the new ones are whole, where they still
    // fit: at the same width and scale.
    if (key.width == tileKey_.width && key.scale == tileKey_.scale) {
        for (auto& [index, tile] : tiles_) shownBefore_[index] = std::move(tile);
    } else {
        shownBefore_.clear();
    }
    tiles_.clear();
    underWay_.clear();
    granted_.reset();
    tileKey_ = key;
}

size_t WebPageView::tileBytes() const {
    return static_cast<size_t>(std::ceil(tileKey_.width * tileKey_.scale)) * static_cast<size_t>(std::ceil(kTileHeight * tileKey_.scale)) * 4;
}

void WebPageView::waitForRoom(long index) {
    auto& budget = WebViewBudget::shared();
    if (wait_) budget.stopWaiting(wait_);
    const CGRect band = CGRectMake(0, index * kTileHeight, tileKey_.width, kTileHeight);
    wait_ = budget.waitForRoom({budgetPage_, WebViewBudget::Use::Tile, tileBytes(), band},
                               [weak = std::weak_ptr<WebPageView>(sharedAs<WebPageView>()), index](uint64_t share) {
                                   auto self = weak.lock();
                                   if (!self) return WebViewBudget::shared().release(share);
                                   self->wait_ = 0;
                                   self->granted_.emplace(index, Share(share));
                                   self->setNeedsDisplay();
                               });
}

std::shared_ptr<UIImage> WebPageView::drawTile(long index, double seconds) {
    const CGFloat top = index * kTileHeight;
    const CGRect band = CGRectMake(0, top, tileKey_.width, kTileHeight);
    auto& budget = WebViewBudget::shared();
    TileUnderWay& tile = underWay_[index];
    std::shared_ptr<CGContext> context = tile.context.lock();
    if (!context) {
        // Not started, or let go between its slices: its pixels are taken only once the budget has
        // room for them.
        Share share;
        if (granted_ && granted_->first == index) share = std::move(std::exchange(granted_, std::nullopt)->second);
        else share = Share(budget.take({budgetPage_, WebViewBudget::Use::Tile, tileBytes(), band}));
        if (!share.id()) {
            underWay_.erase(index);
            waitForRoom(index);
            return nullptr;
        }
        context = std::make_shared<CGContext>(band.size, false, tileKey_.scale);
        context->translateCTM(0, -top);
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
    shownBefore_.erase(index);
    budget.hold(share.id(), image, WebViewBudget::Use::Tile);
    tiles_[index] = Tile{image, std::move(share)};
    ++tilesDrawn_;
    return image;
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
    if (!layout_ || underWay_.empty() || bounds().size.width != tileKey_.width) {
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
    std::vector<long> order;
    for (const auto& [index, tile] : underWay_) order.push_back(index);
    std::stable_sort(order.begin(), order.end(), [&](long a, long b) {
        return distance(a, shownFirst_, shownLast_) < distance(b, shownFirst_, shownLast_);
    });
    const auto slice = sliceOf(tileSlice_.seconds);
    const double started = slice.clock();
    bool finished = false;
    for (const long index : order) {
        const double left = tileSlice_.seconds - (slice.clock() - started);
        if (left <= 0 && index != order.front()) break;
        finished = drawTile(index, std::max(left, 0.0)) != nullptr || finished;
    }
    if (finished) setNeedsDisplay();
    if (!underWay_.empty()) goOnLater();
}

void WebPageView::trim(long first, long last) {
    keepNearest(tiles_, kMostTiles, first, last);
    keepNearest(shownBefore_, kMostTiles, first, last);
    std::erase_if(underWay_, [&](const auto& tile) { return distance(tile.first, first, last) > kTilesAhead; });
    if (granted_ && distance(granted_->first, first, last) > kTilesAhead) granted_.reset();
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
    useKey({layout_->drawingSerial(), bounds().size.width, context.scale()});
    const long first = static_cast<long>(std::floor(std::max<CGFloat>(0, CGRectGetMinY(visible)) / kTileHeight));
    const long last = static_cast<long>(std::floor(std::max<CGFloat>(0, CGRectGetMaxY(visible) - 1e-6) / kTileHeight));
    shownFirst_ = first;
    shownLast_ = last;
    layout_->setShown(visible);
    WebViewBudget::shared().setShown(budgetPage_, visible);
    // The frame draws its new tiles for one slice between them (at least one operation); what is not
    // whole by then goes on at the next turns, its band showing what it showed before.
    const auto slice = sliceOf(tileSlice_.seconds);
    const double started = slice.clock();
    bool sliced = false;
    for (long index = first; index <= last; ++index) {
        std::shared_ptr<UIImage> image;
        if (const auto found = tiles_.find(index); found != tiles_.end()) {
            image = found->second.image.lock();
            // Let go by the budget: drawn again.
            if (!image) tiles_.erase(found);
            else WebViewBudget::shared().drawn(found->second.share.id(), CGRectMake(0, index * kTileHeight, tileKey_.width, kTileHeight));
        }
        if (!image) {
            const double left = tileSlice_.seconds - (slice.clock() - started);
            if (left > 0 || !sliced) image = drawTile(index, std::max(left, 0.0));
            else underWay_[index];   // started at the next turn
            sliced = true;
        }
        if (!image) {
            if (const auto before = shownBefore_.find(index); before != shownBefore_.end()) image = before->second.image.lock();
        }
        if (image) context.drawImage(*image, CGRectMake(0, index * kTileHeight, bounds().size.width, kTileHeight));
    }
    trim(first, last);
    if (!underWay_.empty()) goOnLater();
}

bool WebPageView::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    // Asked as the hit view of every recognizer a touch reaches (the scroll view's pan among them) and
    // as the delegate of its own tap: only the tap needs a link under the finger.
    if (&recognizer != linkTap_.lock().get()) return true;
    return layout_ && layout_->linkAtPoint(recognizer.locationInView(sharedAs<WebPageView>()));
}
