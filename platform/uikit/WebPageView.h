#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/uikit/UIGestureRecognizerDelegate.h"
#include "platform/uikit/UIView.h"
#include "platform/webpage/WebPagePainter.h"

class CGContext;
class UIGestureRecognizer;
class UIImage;
class WebPageLayout;

// What a web view shows of its page: the content of its scroll view, as large as the page (never
// smaller than the view), drawing the laid-out page on white, or on nothing where the web view is not
// opaque (what lies behind shows where the page has no background of its own). Its own coordinates are
// the page's; the scroll view zooms it by its transform (a page scaled to fit, or pinched). A tap on a
// link hands the link's href to the web view; a tap anywhere else is left to others.
//
// The page is drawn into tiles of the drawn page, as wide as the view shows and kTileHeight points of
// it high, whatever the zoom, at the pixels they are drawn at: a page drawn smaller holds no bigger
// bitmaps than a page drawn as laid out, its pictures among them (they are drawn at the size they
// show). Tiles are kept until the page, its width, the zoom or a picture of it changes: a frame, or a
// scroll step, copies the tiles that show, and draws only a tile that shows for the first time. A
// tile is drawn in slices of the main thread's time: one within the frame that first shows it, the
// rest on the next turns of the run loop, each going on where the last stopped, until the tile is
// whole; only a whole tile is kept, and it is the same, pixel for pixel, as one drawn in one go. Tiles
// are laid down at whole pixels, the nearest to where the page stands: they meet without a seam, and
// the page shows as the page drawn in one go there. Until
// then its place shows what it showed before (the tiles of the page before, or of the zoom before,
// scaled), or the page's background. While fingers pinch the page, no tile is drawn: those there are
// show scaled, and the page is drawn at its new zoom once they lift. Nothing is ever left out for
// time. Under a manual clock (tests) a slice's time is the clock's, which stands still while a tile is
// drawn. Every tile, whole, shown from before or under way, takes its share of the web views' budget
// (WebViewBudget) before its pixels are made, and the budget holds them (the view keeps them weakly: a
// tile the budget let go is drawn again when it shows); one that finds no room waits for it, its place
// showing what it showed before.
class WebPageView : public UIView, public UIGestureRecognizerDelegate {
public:
    WebPageView();
    ~WebPageView() override;
    void initWithFrame(CGRect frame) override;

    // Replaces the page (laid out, or shown empty).
    void showPage(std::unique_ptr<WebPageLayout> layout, std::function<void()> changed);
    // Asks for the page at the viewport's width, unless it is laid out at it already. The viewport is
    // what the web view shows, whatever the zoom: a tile is as wide.
    void layOutPage(CGSize viewport);
    // The page's size as laid out (as wide as the viewport, or as its content reaches past that);
    // none before a page.
    CGSize pageSize() const;
    CGFloat pageHeight() const { return pageSize().height; }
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
    // The points of the drawn page a tile covers from top to bottom (at a zoom of 1, of the page).
    static constexpr CGFloat kTileHeight = 256;

    void drawRect(CGContext& context, CGRect rect) override;
    // Out of every window (a screen pushed over its screen), the page lets its tiles go.
    void didMoveToWindow() override;
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;

private:
    // What tiles are drawn of: the page's drawing, the width a tile shows (the viewport's), the
    // context's scale, the zoom and the page's width.
    struct TileKey {
        uint64_t drawing = 0;
        CGFloat width = 0;
        CGFloat scale = 0;
        CGFloat zoom = 1;
        CGFloat pageWidth = 0;
        bool operator==(const TileKey&) const = default;
    };
    // A tile's place: its row from the page's top, its column from its left.
    struct TileIndex {
        long row = 0;
        long column = 0;
        auto operator<=>(const TileIndex&) const = default;
    };
    // The tiles a frame shows, first to last row and column.
    struct TileRange {
        TileIndex first;
        TileIndex last{-1, -1};
        long distance(TileIndex index) const;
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
        CGRect rect;                    // what it covers of the page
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
    TileKey keyFor(const CGContext& context) const;
    CGFloat zoom() const;
    CGFloat viewportWidth() const;
    // Whether fingers are pinching the page: its tiles are drawn once they lift.
    bool isPinched() const;
    // Where the tile lies in the drawn page (what the scroll view scrolls), and in the page.
    CGRect drawnRect(TileIndex index) const;
    CGRect pageRect(TileIndex index) const;
    // The tiles that hold what shows of the page (in its coordinates).
    TileRange tilesOver(CGRect visible) const;
    // Draws the tile on for a slice of `seconds` (starting it if need be); its image once whole.
    std::shared_ptr<UIImage> drawTile(TileIndex index, double seconds);
    // Draws what tiles from before lie in the rectangle, scaled to where they were, within it.
    void drawShownBefore(CGContext& context, CGRect rect);
    // Draws the tiles under way on, on the next turn of the run loop.
    void goOnLater();
    void goOn();
    WebPagePainter::Slice sliceOf(double seconds) const;
    void trim(const TileRange& shown, CGRect visible);
    size_t tileBytes(TileIndex index) const;
    void waitForRoom(TileIndex index);

    std::unique_ptr<WebPageLayout> layout_;
    CGFloat viewportWidth_ = 0;
    std::function<void(const std::string& href)> linkTapped_;
    std::weak_ptr<UIView> canvasOwner_;
    std::weak_ptr<UIGestureRecognizer> linkTap_;
    TileSlice tileSlice_;
    TileKey tileKey_;
    uint64_t budgetPage_ = 0;
    uint64_t wait_ = 0;
    std::optional<std::pair<TileIndex, Share>> granted_;   // the room a wait was granted, for its tile
    std::map<TileIndex, Tile> tiles_;   // whole
    std::vector<Tile> shownBefore_;     // of the page as it was (or at the zoom before), shown until new ones are whole
    std::map<TileIndex, TileUnderWay> underWay_;
    TileRange shown_;                   // the tiles the last frame showed
    std::unique_ptr<OutsideWork> goingOn_;   // while tiles are drawn on between frames
    uint64_t tilesDrawn_ = 0;
    uint64_t slicesDrawn_ = 0;
};
