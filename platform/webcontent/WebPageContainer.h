#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <litehtml/litehtml.h>

#include "platform/graphics/CGGeometry.h"
#include "platform/webcontent/WebLinkAreas.h"
#include "platform/webpage/WebDrawingList.h"
#include "platform/webpage/WebPageAnswer.h"
#include "platform/webpage/WebPageLimits.h"

class UIFont;

// What litehtml lays a page out and draws it with, in the page process (internal to its sources): the
// app's fonts (UIFont, so Chinese is measured as in native text), text measured through Pango
// (TextLayout), and painting written down as a drawing list for the app to draw (WebDrawingList).
// Pictures and style sheets are the ones the app has handed over; those the page names are noted,
// for the app to load. Coordinates are the page's, in points (one CSS pixel a point). What a page's
// layout costs, the page process's own limits bound.
class WebPageContainer : public litehtml::document_container {
public:
    // The pictures and style sheets that have arrived, by absolute address.
    class Resources {
    public:
        virtual ~Resources() = default;
        virtual std::optional<CGSize> pictureSize(const std::string& url) const = 0;
        virtual const std::string* styleSheet(const std::string& url) const = 0;
    };

    WebPageContainer(std::string baseURL, const Resources& resources, const WebPageLimits& limits);
    ~WebPageContainer();

    // The view's size, for percentages, media queries and the root's box; the screen's, for media
    // queries.
    void setViewport(CGSize size) { viewport_ = size; }
    void setScreen(CGSize size, CGFloat scale) {
        screen_ = size;
        screenScale_ = scale;
    }

    // Fills the budgets of making a page (fonts, imports).
    void beginBuilding();
    void beginLayout();
    void endLayout() { layingOut_ = false; }
    // Counts the layouts made: what a layout learns about an element holds until the next one.
    uint64_t layoutSerial() const { return layoutSerial_; }

    // Painting is written down into the list until endRecording, and where it paints each link and
    // what lies over it, into the areas.
    void beginRecording(WebDrawingList& list, WebLinkAreas& areas);
    void endRecording();
    // An element's box painted (its background and borders, over its padding box), the element
    // placed from (x, y) as litehtml draws it; and the elements whose children are being painted,
    // which the words painted meanwhile are of.
    void boxPainted(litehtml::element& element, int x, int y);
    // The boxes of what is hidden among an inline element's children, in its lines (its coordinates).
    static void hiddenInline(const litehtml::element& element, litehtml::position::vector& hidden);
    // Whether the element paints its box: a background (a colour not wholly clear, or a picture) or a border.
    static bool drawsItsBox(litehtml::element& element);
    void paintingChildrenOf(const litehtml::element& element) { paintingChildrenOf_.push_back(&element); }
    void childrenPainted() {
        if (!paintingChildrenOf_.empty()) paintingChildrenOf_.pop_back();
    }
    // Whether the last recording stopped where the list was as full as an answer may hold.
    bool recordingCut() const { return recordingCut_; }

    // Whether the element asking for a picture's size now has a box for it that the picture's size
    // does not change (an <img> whose width and height are given, a background whose size is): then
    // the layout and the drawing do not wait for the picture.
    bool pictureBoxFixed() const { return pictureBoxFixed_; }
    void setPictureBoxFixed(bool fixed) { pictureBoxFixed_ = fixed; }

    // Whether a font was left unmade for the fonts a page may make.
    bool fontsLeftOut() const { return fontsLeftOut_; }
    // Once litehtml has made the boxes tables of a style's making lack, before it builds any table's
    // grid: rows past the limit of table cells left out (WebTableGrids).
    void boundTableGrids(const litehtml::element::ptr& root);
    // Whether rows of the page's tables were left out for that limit.
    bool tableRowsLeftOut() const { return tableRowsLeftOut_; }

    // The pictures and style sheets the page named, by absolute address, in the order it did.
    const std::vector<WebPageAnswer::Resource>& resourcesNamed() const { return named_; }
    // Pictures whose size the last layout, or the drawing since, asked for before they had arrived,
    // for a box their size changes.
    const std::unordered_set<std::string>& awaitedPictures() const { return awaitedPictures_; }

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
        std::string name;          // the app's name for it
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

    static int viewportPoints(CGFloat length);
    Font* fontOf(litehtml::uint_ptr handle) const;
    // The face for a font litehtml asks for: made, found among those made, or past the fonts the page
    // may make, the nearest of them.
    std::shared_ptr<Face> faceFor(const char* families, int size, int weight, bool italic);
    static CGFloat measure(const std::shared_ptr<UIFont>& font, const char* text);
    // The width of a piece of ideographic text, if the text is one.
    static std::optional<CGFloat> ideographicWidth(Face& face, std::string_view text);
    // The width of a character of such text, measured once for each face (once for all ideographs).
    static CGFloat characterWidth(Face& face, char32_t c, std::string_view character);
    // A run of text in pieces an operation of the drawing list holds (WebPageLimits::kMostRunCharacters),
    // cut between characters and never before a mark that joins the character before it.
    static std::vector<std::string_view> runPieces(std::string_view text);
    // A piece of a run as it is drawn: its text, and its left and right edges from where the run
    // starts, in WebDrawingList::kLeadUnits of a point.
    struct DrawnPiece {
        std::string_view text;
        int64_t left = 0;
        int64_t right = 0;
    };
    // A run of text in pieces an operation holds and spans (WebPageLimits::kMostRunWidth), cut between
    // clusters of glyphs (a cluster wider than that is a piece alone), each where it lies in the run
    // drawn whole, and cut only where each piece laid out alone draws as the whole does (letters
    // joined across a cut do not: a stretch of them is one piece, however wide).
    static std::vector<DrawnPiece> drawnPieces(Face& face, std::string_view text);
    // Writes a text operation down, its text `lead` past the box's left edge (WebDrawingList::Operation),
    // or joins it to the run of ideographs before it.
    void record(std::string_view words, const WebDrawingList::Rect& box, uint16_t lead, const Font& font,
                litehtml::web_color color);
    // Notes a picture or style sheet the page names.
    void name(WebPageAnswer::ResourceKind kind, const std::string& url);
    // The size of a picture that has arrived. Before it has, a size standing in for it when the box
    // asking is fixed; else nothing, and it is awaited.
    std::optional<CGSize> pictureSize(const char* source, const char* base);
    // The picture's place in the list's table of them (kNoPicture for none).
    uint32_t pictureIndex(const std::string& source, const std::string& base);
    // The font's place in the list's table of faces.
    uint32_t fontIndex(const Font& font);
    // Whether painting is being written down and the list has room for one more operation, with so
    // much text.
    bool recording(size_t text = 0);
    // The link an element is, or lies in (WebLinkAreas::kNoLink for none).
    uint32_t linkOf(const litehtml::element& element);
    // An area painted of the link, as far as the drawing's clips show it.
    void painted(uint32_t link, const litehtml::position& area);
    // Whether the text is ideographic alone (ideographs and their punctuation), which the layout
    // measures as its characters' widths together.
    static bool isIdeographicText(std::string_view text);

    std::string pageURL_;
    std::string baseURL_;
    const Resources& resources_;
    WebPageLimits limits_;
    CGSize viewport_;
    CGSize screen_{320, 568};
    CGFloat screenScale_ = 2;

    std::unordered_map<Font*, std::unique_ptr<Font>> fonts_;
    std::unordered_map<std::string, std::weak_ptr<Face>> faces_;   // by name and size, as long as a font has them
    uint64_t fontsMade_ = 0;
    std::unordered_map<std::string, int> widths_;   // by font serial and text

    bool tableRowsLeftOut_ = false;
    bool fontsLeftOut_ = false;
    size_t fontsLeft_ = 0;
    size_t importsLeft_ = 0;
    bool layingOut_ = false;
    uint64_t layoutSerial_ = 0;
    bool pictureBoxFixed_ = false;
    std::vector<WebPageAnswer::Resource> named_;
    std::unordered_set<std::string> namedURLs_;
    std::unordered_set<std::string> awaitedPictures_;

    WebDrawingList* list_ = nullptr;   // while recording
    WebLinkAreas* linkAreas_ = nullptr;
    bool recordingCut_ = false;
    // What the drawing clips to now (the page's clips within one another), innermost last.
    std::vector<WebDrawingList::Rect> clips_;
    std::vector<const litehtml::element*> paintingChildrenOf_;
    std::unordered_map<const litehtml::element*, uint32_t> links_;   // linkOf, while recording
    bool lastTextIdeographic_ = false;   // the list's last text operation
    size_t lastTextCharacters_ = 0;      // and its characters
    std::unordered_map<const Font*, uint32_t> fontIndexes_;
    std::unordered_map<std::string, uint32_t> pictureIndexes_;
};
