#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/uikit/UIGestureRecognizerDelegate.h"
#include "platform/uikit/UIView.h"
#include "platform/webpage/WebPagePainter.h"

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
// a tile that shows for the first time. Drawing a tile has a budget of the thread's time (see
// WebPagePainter): past it the tile is finished without its remaining decorations, and then without
// anything more, so that no page holds the main thread long whatever it is made of. Under a manual
// clock (tests) that time is the clock's, which stands still while a tile is drawn.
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

    // A tile's budget, in seconds of the thread's time: decorations past the first, anything past the
    // second.
    struct TileBudget {
        double decorations = 0.004;
        double everything = 0.008;
        // The clock; none for the thread's own time (the manual clock's under a manual clock).
        std::function<double()> clock;
    };
    void setTileBudget(TileBudget budget);
    // Tiles drawn since the view was made, those of them that left something out for their budget,
    // and those held now; what the last tile drawn left out.
    uint64_t tilesDrawn() const { return tilesDrawn_; }
    uint64_t tilesCut() const { return tilesCut_; }
    size_t tilesHeld() const { return tiles_.size(); }
    const WebPagePainter::Painted& lastTilePainted() const { return lastTilePainted_; }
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
    std::shared_ptr<UIImage> tile(long index, CGFloat scale);

    std::unique_ptr<WebPageLayout> layout_;
    std::function<void(const std::string& href)> linkTapped_;
    std::weak_ptr<UIView> canvasOwner_;
    std::weak_ptr<UIGestureRecognizer> linkTap_;
    TileBudget tileBudget_;
    TileKey tileKey_;
    std::map<long, std::shared_ptr<UIImage>> tiles_;   // by index from the page's top
    uint64_t tilesDrawn_ = 0;
    uint64_t tilesCut_ = 0;
    WebPagePainter::Painted lastTilePainted_;
};
