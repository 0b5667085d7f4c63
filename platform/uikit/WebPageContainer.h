#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <litehtml/litehtml.h>

#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/WebPageLimits.h"
#include "platform/uikit/WebPageTime.h"

class CGContext;
class UIFont;
class UIImage;
class WebPageResources;

// What litehtml lays a page out and draws it with (internal to the web view's sources): the app's
// fonts (UIFont, so Chinese is drawn as in native text), text measured and drawn through Pango
// (TextLayout), and backgrounds, borders, list markers and pictures drawn with the drawing context;
// pictures and style sheets come from the page's resources. Coordinates are the page's, in points
// (one CSS pixel a point).
//
// Work is budgeted (see WebPageLimits): the elements it makes count every box layout (a table's with
// the cells of its grid, a float's with the floats before it), every piece of text a box places,
// every selector match and every sibling a pseudo-class walks through, the elements a ::before or
// ::after makes, and the fonts made, and once a budget is spent they do no more of that kind. Every
// callback that works reads the page's time (WebPageTime) now and then: where it runs out while the
// page is styled, the elements from the one it had reached on are left out; while it is laid out,
// the layout does no more. A page is cut before it is laid out to what its layout budget lays out
// (WebPageCutter), so a layout that spends it has counted more than that reckoning, or run out of
// time: its page is to be cut shorter and laid out again.
class WebPageContainer : public litehtml::document_container {
public:
    WebPageContainer(std::string baseURL, std::shared_ptr<WebPageResources> resources, const WebPageLimits& limits);
    ~WebPageContainer();

    // The view's size, for percentages, media queries and the root's box.
    void setViewport(CGSize size) { viewport_ = size; }

    // Fills the budgets of making a page (styles, fonts). readWork: what reading the page into the
    // layout costs (its elements and text: WebDocument::LayoutSource), to which making its tables'
    // boxes and its ::before and ::after adds, up to WebPageLimits::buildWork.
    void beginBuilding(long readWork);
    // What a layout of the page may cost (WebPageLimits::boxLayouts), however much reading it cost.
    double layoutBudget() const;
    // Fills the budget of laying the page out; `timed`: the layout ends too where the page's time does.
    void beginLayout(double budget, bool timed = true);
    void endLayout() { layingOut_ = false; }
    // Counts the layouts made: what a layout learns about an element holds until the next one.
    uint64_t layoutSerial() const { return layoutSerial_; }
    // A picture whose size the last layout asked for before it had arrived.
    bool layoutAwaits(const std::string& url) const { return awaitedPictures_.count(url) > 0; }

    // Painting goes to this context, cut to the visible rectangle, until endDrawing.
    void beginDrawing(CGContext& context, CGRect visible);
    void endDrawing();

    // For the elements made here. Layout work larger than what is left of the budget spends the rest;
    // so does any, once the page's time is spent.
    bool takeBoxLayouts(double work) {
        if (boxLayoutsSpent_) return false;
        if (boxLayoutsLeft_ < work || (timed_ && time_.spent())) {
            boxLayoutsSpent_ = true;
            timeRanOut_ = boxLayoutsLeft_ >= work;
            return false;
        }
        boxLayoutsLeft_ -= work;
        boxLayoutsTaken_ += work;
        return true;
    }
    bool takeSelectorMatches(long matches) {
        selectorMatchesLeft_ -= matches;
        return selectorMatchesLeft_ >= 0;
    }
    // The elements a selector's ::before or ::after makes, for an element `depth` deep: each word and
    // space of the style's `content` costs what reading a piece of text that deep does. False, and
    // nothing taken, past what reading the page may cost.
    bool takeGenerated(const std::string& style, int depth);
    // Whether the last layout ran out of its budget, or of the page's time, and left some of the page
    // without layout; how much it had laid out by then.
    bool boxLayoutsSpent() const { return boxLayoutsSpent_; }
    bool timeRanOut() const { return timeRanOut_; }
    double boxLayoutsTaken() const { return boxLayoutsTaken_; }

    // The time the page's reading, styling and layout take (WebPageLimits::seconds).
    WebPageTime& time() { return time_; }
    // Each element made here is given its place in the order they are made, the page's document order.
    uint64_t elementMade();
    // Whether the element made in that place is left out of the page for its time: the first one the
    // page's time ran out at, and every one after it.
    bool leavesOut(uint64_t serial);
    // Once the page is styled: the elements left out for its time taken out of it, with all that
    // follows them. Whether something seen was, or a ::before or ::after for reading's cost.
    void cutWhereTimeRanOut(const litehtml::element::ptr& root);
    bool timeLeftOut() const { return timeLeftOut_; }
    // How many inline elements, one inside the other, are placing their children.
    int inlineDepth() const { return inlineDepth_; }
    void enterInline() { ++inlineDepth_; }
    void leaveInline() { --inlineDepth_; }

    // Once litehtml has styled the page, before it makes the boxes its tables of a style's making lack:
    // what making them costs counted as reading the page, and where that passes the reading's limit
    // the page taken out from there (WebTableBoxes).
    void boundTableBoxes(const litehtml::element::ptr& root);
    // Whether some of the page was taken out for those boxes.
    bool tableBoxesLeftOut() const { return tableBoxesLeftOut_; }
    // Whether a ::before or ::after was left unmade for what reading the page may cost, or a font for
    // the fonts a page may make.
    bool generatedLeftOut() const { return generatedLeftOut_; }
    bool fontsLeftOut() const { return fontsLeftOut_; }
    // Once litehtml has made those boxes, before it builds any table's grid: rows past the limit of
    // table cells left out (WebTableGrids), and what the grids kept cost taken from every layout's
    // budget.
    void boundTableGrids(const litehtml::element::ptr& root);
    // Whether rows of the page's tables were left out for that limit.
    bool tableRowsLeftOut() const { return tableRowsLeftOut_; }

    // Whether the element is one made here (create_element): those count their work, and a table made
    // here has its cells made here measure their narrowest once a layout. litehtml makes some itself
    // (list items, anonymous table boxes, ::before and ::after).
    static bool madeHere(const litehtml::element& element);

    // A reference as the page resolves it: against the style sheet's address when given, else against
    // the page's base. Empty when it makes no URL.
    std::string resolve(const std::string& reference, const char* base = nullptr) const;

    // litehtml::document_container
    litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight, litehtml::font_style italic,
                                   unsigned int decoration, litehtml::font_metrics* fm) override;
    void delete_font(litehtml::uint_ptr hFont) override;
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override;
    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                   litehtml::web_color color, const litehtml::position& pos) override;
    int pt_to_px(int pt) const override;
    int get_default_font_size() const override;
    const litehtml::tchar_t* get_default_font_name() const override;
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
    void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool redraw_on_ready) override;
    void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) override;
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& draw_pos,
                      bool root) override;
    void set_caption(const litehtml::tchar_t* caption) override;
    void set_base_url(const litehtml::tchar_t* base_url) override;
    void link(const std::shared_ptr<litehtml::document>& doc, const litehtml::element::ptr& el) override;
    void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& el) override;
    void set_cursor(const litehtml::tchar_t* cursor) override;
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
    void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) override;
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& bdr_radius, bool valid_x,
                  bool valid_y) override;
    void del_clip() override;
    void get_client_rect(litehtml::position& client) const override;
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t* tag_name,
                                                      const litehtml::string_map& attributes,
                                                      const std::shared_ptr<litehtml::document>& doc) override;
    void get_media_features(litehtml::media_features& media) const override;
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;
    // Text in the pieces WebTextSplitter makes, not litehtml's own.
    void split_text(const char* text, const std::function<void(const litehtml::tchar_t*)>& on_word,
                    const std::function<void(const litehtml::tchar_t*)>& on_space) override;

private:
    // A face at a size as Pango makes it, shared by the page's fonts that differ only in their
    // decoration, or in the weights and family names that lead to the same face.
    struct Face {
        std::shared_ptr<UIFont> font;
        uint64_t serial = 0;       // tells cached widths apart
        // What it was made for, to stand in for a font past the page's: the family Chinese or not.
        bool chinese = false;
        int weight = 0;
        bool italic = false;
        int points = 0;
        int ascent = 0;
        int descent = 0;
        int xHeight = 0;
        std::unordered_map<char32_t, CGFloat> characterWidths;   // of ideographic text, see ideographicWidth
    };
    // A font of litehtml's: a face and the lines drawn along its text.
    struct Font {
        std::shared_ptr<Face> face;
        unsigned decoration = 0;
    };

    struct ScaledPicture {
        std::shared_ptr<UIImage> original;
        std::shared_ptr<UIImage> scaled;
    };

    static int viewportPoints(CGFloat length);
    Font* fontOf(litehtml::uint_ptr handle) const;
    // The face for a font litehtml asks for: made, found among those made, or past the fonts the page
    // may make, the nearest of them.
    std::shared_ptr<Face> faceFor(const char* families, int size, int weight, bool italic);
    static CGFloat measure(const std::shared_ptr<UIFont>& font, const char* text);
    // The width of a piece of ideographic text, if the text is one.
    static std::optional<CGFloat> ideographicWidth(Face& face, std::string_view text);
    std::shared_ptr<UIImage> picture(const char* source, const char* base);
    // The picture, or a smaller copy of it where it is drawn much smaller than it is.
    std::shared_ptr<UIImage> scaledPicture(const std::shared_ptr<UIImage>& image, const std::string& source, CGSize tile);

    std::string pageURL_;
    std::string baseURL_;
    std::shared_ptr<WebPageResources> resources_;
    WebPageLimits limits_;
    CGSize viewport_;

    std::unordered_map<Font*, std::unique_ptr<Font>> fonts_;
    std::unordered_map<std::string, std::weak_ptr<Face>> faces_;   // by name and size, as long as a font has them
    uint64_t fontsMade_ = 0;
    std::unordered_map<std::string, int> widths_;   // by font serial and text
    std::unordered_map<std::string, ScaledPicture> scaledPictures_;   // by source and pixel size

    long readWork_ = 0;
    bool tableRowsLeftOut_ = false;
    bool tableBoxesLeftOut_ = false;
    double boxLayoutsLeft_ = 0;
    double boxLayoutsTaken_ = 0;
    bool boxLayoutsSpent_ = false;
    bool timeRanOut_ = false;
    bool timed_ = false;
    long selectorMatchesLeft_ = 0;
    WebPageTime time_;
    uint64_t elementsMade_ = 0;
    uint64_t leftOutFrom_ = 0;       // the first element left out for the page's time; 0 for none
    bool timeLeftOut_ = false;
    bool generatedLeftOut_ = false;
    bool fontsLeftOut_ = false;
    size_t fontsLeft_ = 0;
    size_t importsLeft_ = 0;
    bool layingOut_ = false;
    uint64_t layoutSerial_ = 0;
    int inlineDepth_ = 0;
    std::unordered_set<std::string> awaitedPictures_;

    CGContext* context_ = nullptr;
    CGRect visible_;
    int clips_ = 0;
};
