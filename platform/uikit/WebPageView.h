#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/uikit/UIGestureRecognizerDelegate.h"
#include "platform/uikit/UIView.h"
#include "platform/webpage/WebPagePainter.h"

class CGContext;
class UIGestureRecognizer;
class UIImage;
class WebPageLayout;

// What a web view shows of its page: the content of its scroll view, as large as the page (never
// smaller than the view), drawing the laid-out page on white, or on nothing where the web view is not
// opaque (what lies behind shows where the page has no background of its own). A tap on a link hands
// the link's href to the web view; a tap anywhere else is left to others.
//
// The page is drawn into tiles, bands of the page as wide as the view, kept until the page, its width
// or a picture of it changes: a frame, or a scroll step, copies the tiles that show, and draws only
// a tile that shows for the first time. A tile is drawn in slices of the main thread's time: one
// within the frame that first shows it, the rest on the next turns of the run loop, each going on
// where the last stopped, until the tile is whole; only a whole tile is kept, and it is the same, pixel
// for pixel, as one drawn in one go. Until then its band shows what it showed before, or the page's
// background. Nothing is ever left out for time. Under a manual clock (tests) a slice's time is the
// clock's, which stands still while a tile is drawn. Every tile, whole, shown from before or under
// way, takes its share of the web views' budget (WebViewBudget) before its pixels are made, and the
// budget holds them (the view keeps them weakly: a tile the budget let go is drawn again when it
// shows); one that finds no room waits for it, its band showing what it showed before.
class WebPageView : public UIView, public UIGestureRecognizerDelegate {
public:
    WebPageView();
    ~WebPageView() override;
    void initWithFrame(CGRect frame) override;

    // Replaces the page (laid out, or shown empty).
    void showPage(std::unique_ptr<WebPageLayout> layout, std::function<void()> changed);
    // Asks for the page at the viewport's width, unless it is laid out at it already.
    void layOutPage(CGSize viewport);
    // The page's height as laid out; 0 before a page.
    CGFloat pageHeight() const;
    const WebPageLayout* layout() const { return layout_.get(); }

    void setLinkTapped(std::function<void(const std::string& href)> linkTapped) { linkTapped_ = std::move(linkTapped); }
    // The view whose opaqueness decides whether the page is drawn on white (not owned).
    void setCanvasOwner(const std::weak_ptr<UIView>& owner) { canvasOwner_ = owner; }

    // A tile's slice: seconds of the clock; none for the thread's own time (the manual clock's under
    // a manual clock).
    struct TileSlice {
        double seconds = 0.004;
        std::function<double()> clock;
    };
    void setTileSlice(TileSlice slice);
    // Tiles drawn whole since the view was made, the slices they took, those held now, those under
    // way, and whether one waits for room in the budget.
    uint64_t tilesDrawn() const { return tilesDrawn_; }
    uint64_t slicesDrawn() const { return slicesDrawn_; }
    size_t tilesHeld() const { return tiles_.size(); }
    size_t tilesUnderWay() const { return underWay_.size(); }
    bool waitsForRoom() const { return wait_ != 0; }
    // The points from the top of the page each tile covers.
    static constexpr CGFloat kTileHeight = 256;

    void drawRect(CGContext& context, CGRect rect) override;
    // Out of every window (a screen pushed over its screen), the page lets its tiles go.
    void didMoveToWindow() override;
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;

private:
    // What tiles are drawn of: the page's drawing, the view's width and the context's scale.
    struct TileKey {
        uint64_t drawing = 0;
        CGFloat width = 0;
        CGFloat scale = 0;
        bool operator==(const TileKey&) const = default;
    };
    // A tile's share of the budget, given back as the tile goes.
    class Share {
    public:
        Share() = default;
        explicit Share(uint64_t id) : id_(id) {}
        Share(Share&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
        Share& operator=(Share&& other) noexcept;
        ~Share();
        uint64_t id() const { return id_; }

    private:
        uint64_t id_ = 0;
    };
    struct Tile {
        std::weak_ptr<UIImage> image;   // the budget holds it
        Share share;
    };
    // A tile being drawn, between its slices.
    struct TileUnderWay {
        std::weak_ptr<CGContext> context;   // the budget holds it
        WebPagePainter::Progress progress;
        Share share;
    };
    class OutsideWork;

    // Keeps the tiles for the key, or lets them go for another: the whole ones stay shown meanwhile.
    void useKey(const TileKey& key);
    // Draws the tile on for a slice of `seconds` (starting it if need be); its image once whole.
    std::shared_ptr<UIImage> drawTile(long index, double seconds);
    // Draws the tiles under way on, on the next turn of the run loop.
    void goOnLater();
    void goOn();
    WebPagePainter::Slice sliceOf(double seconds) const;
    void trim(long first, long last);
    size_t tileBytes() const;
    void waitForRoom(long index);

    std::unique_ptr<WebPageLayout> layout_;
    std::function<void(const std::string& href)> linkTapped_;
    std::weak_ptr<UIView> canvasOwner_;
    std::weak_ptr<UIGestureRecognizer> linkTap_;
    TileSlice tileSlice_;
    TileKey tileKey_;
    uint64_t budgetPage_ = 0;
    uint64_t wait_ = 0;
    std::optional<std::pair<long, Share>> granted_;   // the room a wait was granted, for its tile
    std::map<long, Tile> tiles_;          // whole, by index from the page's top
    std::map<long, Tile> shownBefore_;    // of the page as it was, shown until a new one is whole
    std::map<long, TileUnderWay> underWay_;
    long shownFirst_ = 0;   // the tiles the last frame showed
    long shownLast_ = -1;
    std::unique_ptr<OutsideWork> goingOn_;   // while tiles are drawn on between frames
    uint64_t tilesDrawn_ = 0;
    uint64_t slicesDrawn_ = 0;
};
