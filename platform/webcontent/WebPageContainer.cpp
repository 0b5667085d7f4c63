#include "platform/webcontent/WebPageContainer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <unicode/uchar.h>

#include <litehtml/el_anchor.h>
#include <litehtml/el_base.h>
#include <litehtml/el_body.h>
#include <litehtml/el_break.h>
#include <litehtml/el_div.h>
#include <litehtml/el_font.h>
#include <litehtml/el_image.h>
#include <litehtml/el_link.h>
#include <litehtml/el_para.h>
#include <litehtml/el_script.h>
#include <litehtml/el_style.h>
#include <litehtml/el_table.h>
#include <litehtml/el_td.h>
#include <litehtml/el_title.h>
#include <litehtml/el_tr.h>

#include "platform/foundation/UTF8.h"
#include "platform/graphics/NSAttributedString.h"
#include "platform/graphics/TextLayout.h"
#include "platform/graphics/UIFont.h"
#include "platform/webpage/WebAddress.h"
#include "platform/webpage/WebPageWire.h"
#include "platform/webcontent/WebTableCell.h"
#include "platform/webcontent/WebTableGrids.h"
#include "platform/webcontent/WebTextSplitter.h"

namespace {

// Widths measured at most, before the cache starts over.
constexpr size_t kMostWidthsKept = 65'536;
// Text the drawing list holds at most: a ::before or ::after repeats its words for every element it
// is made for, past what the page's own text may be.
constexpr size_t kMostDrawnText = 8u << 20;

// The characters of UTF-8 text (its bytes that start one).
size_t charactersIn(std::string_view text);

std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

std::string_view trimmed(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// The address an @import or a linked sheet names: bare, quoted, or as url(...).
std::string importedAddress(std::string_view text) {
    text = trimmed(text);
    if (text.size() >= 5 && lowercase(std::string(text.substr(0, 4))) == "url(" && text.back() == ')')
        text = trimmed(text.substr(4, text.size() - 5));
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        text = text.substr(1, text.size() - 2);
    return std::string(text);
}

// Families that name a Chinese face: the page asks for Chinese text first, so it gets the app's
// Chinese face first. Any other family gets the app's Latin face, which draws Chinese too.
bool namesChineseFace(const std::string& families) {
    static const char* const kChinese[] = {"pingfang", "hiragino", "yahei",  "heiti", "songti", "simsun",
                                           "simhei",   "wenquanyi", "wqy", "cjk",   "source han",
                                           "\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91",   // 微软雅黑
                                           "\xE5\xAE\x8B\xE4\xBD\x93",                           // 宋体
                                           "\xE9\xBB\x91\xE4\xBD\x93",                           // 黑体
                                           "\xE8\x8B\xB9\xE6\x96\xB9"};                          // 苹方
    const std::string lower = lowercase(families);
    return std::any_of(std::begin(kChinese), std::end(kChinese),
                       [&](const char* name) { return lower.find(name) != std::string::npos; });
}

// The app's face for a CSS weight and style.
std::string faceName(bool chinese, int weight, bool italic) {
    std::string style;
    if (italic) {
        style = weight >= 600 ? "BoldOblique" : "Oblique";
    } else if (!chinese) {
        style = weight >= 600 ? "Bold" : weight <= 300 ? "Light" : "Regular";
    } else {
        style = weight <= 100 ? "Ultralight" : weight <= 200 ? "Thin" : weight <= 300 ? "Light"
              : weight <= 400 ? "Regular" : weight <= 500 ? "Medium" : weight <= 600 ? "Semibold" : "Bold";
    }
    return (chinese ? "PingFangSC-" : "Helvetica-") + style;
}

WebDrawingList::Color colorOf(const litehtml::web_color& color) { return {color.red, color.green, color.blue, color.alpha}; }

WebDrawingList::Rect rectOf(const litehtml::position& position) {
    return {position.x, position.y, position.width, position.height};
}

// What nothing clips: far past any page, with room for its width.
constexpr WebDrawingList::Rect kUnclipped{-(1 << 29), -(1 << 29), 1 << 30, 1 << 30};

// The part of a that lies in b; empty (no width or no height) where they do not meet.
WebDrawingList::Rect within(const WebDrawingList::Rect& a, const WebDrawingList::Rect& b) {
    const int64_t left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const int64_t right = std::min(int64_t{a.x} + a.width, int64_t{b.x} + b.width);
    const int64_t bottom = std::min(int64_t{a.y} + a.height, int64_t{b.y} + b.height);
    if (right <= left || bottom <= top) return {};
    return {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
            static_cast<int32_t>(bottom - top)};
}

WebDrawingList::Radii radiiOf(const litehtml::border_radiuses& r) {
    return {r.top_left_x, r.top_left_y, r.top_right_x, r.top_right_y, r.bottom_right_x, r.bottom_right_y,
            r.bottom_left_x, r.bottom_left_y};
}

// How the app draws a border of the style: those it has no drawing of its own for are solid.
WebDrawingList::BorderStyle styleOf(litehtml::border_style style) {
    switch (style) {
        case litehtml::border_style_none: return WebDrawingList::BorderStyle::None;
        case litehtml::border_style_hidden: return WebDrawingList::BorderStyle::Hidden;
        case litehtml::border_style_dotted: return WebDrawingList::BorderStyle::Dotted;
        case litehtml::border_style_dashed: return WebDrawingList::BorderStyle::Dashed;
        default: return WebDrawingList::BorderStyle::Solid;
    }
}

uint32_t decorationOf(unsigned decoration) {
    uint32_t lines = 0;
    if (decoration & litehtml::font_decoration_underline) lines |= WebDrawingList::Underline;
    if (decoration & litehtml::font_decoration_linethrough) lines |= WebDrawingList::LineThrough;
    if (decoration & litehtml::font_decoration_overline) lines |= WebDrawingList::Overline;
    return lines;
}

// What the elements made here have in common. litehtml makes some itself (list items, anonymous
// table boxes, ::before and ::after).
class MadeHere {
public:
    // The next layout of this table cell only measures how narrow it can be.
    virtual void measureNarrowestNext() = 0;

protected:
    ~MadeHere() = default;
};

// While an element whose box for a picture is fixed asks for the picture's size.
class FixedPictureBox {
public:
    FixedPictureBox(WebPageContainer& container, bool fixed) : container_(container), was_(container.pictureBoxFixed()) {
        container_.setPictureBoxFixed(fixed);
    }
    ~FixedPictureBox() { container_.setPictureBoxFixed(was_); }
    FixedPictureBox(const FixedPictureBox&) = delete;
    FixedPictureBox& operator=(const FixedPictureBox&) = delete;

private:
    WebPageContainer& container_;
    bool was_;
};

// An element of litehtml's kind that keeps what its layouts made within one layout of the page, so
// that litehtml's measuring a table's cells again and again costs a cell's layout once or twice.
template <class Base>
class Caching : public Base, public MadeHere {
public:
    Caching(const std::shared_ptr<litehtml::document>& document, WebPageContainer& container)
        : Base(document), container_(container) {}

    int render(int x, int y, int max_width, bool second_pass) override {
        const bool narrowest = std::exchange(narrowestNext_, false) && x == 0 && y == 0 && max_width == 1 && !second_pass;
        if (narrowest && narrowestLayout_ == container_.layoutSerial()) return narrowest_;
        if (laidOutAgain(x, y, max_width, second_pass)) return last_.width;
        markNarrowestMeasures();
        const int width = Base::render(x, y, max_width, second_pass);
        if (narrowest) {
            narrowest_ = width;
            narrowestLayout_ = container_.layoutSerial();
        }
        last_ = {container_.layoutSerial(), max_width, second_pass, width, this->m_pos.width, this->m_pos.height};
        return width;
    }
    void measureNarrowestNext() override { narrowestNext_ = true; }
    // litehtml builds the grid of every table, made by markup or by style, as it first sets the page
    // up from its root: the grids are bounded just before.
    void init() override {
        if (!this->have_parent()) container_.boundTableGrids(this->shared_from_this());
        Base::init();
    }
    // Where a finger meets the page follows the painting: each box where and when it is painted,
    // each word as the child of the element whose children are being painted.
    void draw(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip) override {
        container_.boxPainted(*this, x, y);
        Base::draw(hdc, x, y, clip);
    }
    void draw_children(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip, litehtml::draw_flag flag,
                       int zindex) override {
        container_.paintingChildrenOf(*this);
        Base::draw_children(hdc, x, y, clip, flag, zindex);
        container_.childrenPainted();
    }
    // A background whose size is given, both across and down, takes its tile's size and place from
    // the page alone: its picture's own size changes nothing of it.
    void draw_background(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip) override {
        const litehtml::background* background = this->get_background();
        const bool sized = background && !background->m_position.width.is_predefined() &&
                           !background->m_position.height.is_predefined();
        const FixedPictureBox fixed(container_, sized);
        Base::draw_background(hdc, x, y, clip);
    }

protected:
    WebPageContainer& container() const { return container_; }

private:
    // litehtml measures each cell of a column without a set width twice before it lays the cell out:
    // laid out one point wide, for the narrowest the cell can be, and as wide as the table may be;
    // only the layout after them is kept. The narrowest does not change with the table's width, but
    // tables nested in such cells are measured again at every layout of every table around them, the
    // narrowest (a line for every word) the costliest: each cell's is measured once a layout.
    void markNarrowestMeasures() {
        if constexpr (std::is_base_of_v<litehtml::html_tag, Base>) {
            const auto& grid = this->m_grid;
            if (!grid || (grid->cols_count() == 1 && !this->m_css_width.is_predefined())) return;
            for (int row = 0; row < grid->rows_count(); ++row) {
                for (int column = 0; column < grid->cols_count(); ++column) {
                    const litehtml::table_cell* cell = grid->cell(column, row);
                    const litehtml::css_length& width = grid->column(column).css_width;
                    if (!cell || !cell->el || (!width.is_predefined() && width.units() != litehtml::css_units_percentage))
                        continue;
                    if (auto* made = dynamic_cast<MadeHere*>(cell->el.get())) made->measureNarrowestNext();
                }
            }
        }
    }

    // litehtml lays a table's cells out again at each layout of the table, and lays the tables nested
    // in a cell out again at each layout of the cell, often at the width they were last laid out at,
    // or, as they are measured inside a cell being measured for how narrow it can be, at a width of a
    // point or less, where every line breaks wherever it can. A cell laid out as it last was in this
    // layout is where that left it: only its place is new.
    bool laidOutAgain(int x, int y, int maxWidth, bool secondPass) {
        if (this->get_display() != litehtml::display_table_cell || last_.layout != container_.layoutSerial()) return false;
        const bool narrowest = maxWidth <= 1 && last_.maxWidth <= 1;
        if (secondPass != last_.secondPass || (maxWidth != last_.maxWidth && !narrowest)) return false;
        this->m_pos.x = x + this->content_margins_left();
        this->m_pos.y = y + this->content_margins_top();
        this->m_pos.width = last_.boxWidth;
        this->m_pos.height = last_.boxHeight;
        return true;
    }

    WebPageContainer& container_;
    // The cell's last layout: in which of the page's layouts, how wide it was given, and what it made.
    struct LastLayout {
        uint64_t layout = 0;
        int maxWidth = 0;
        bool secondPass = false;
        int width = 0;
        int boxWidth = 0;
        int boxHeight = 0;
    } last_;
    bool narrowestNext_ = false;
    uint64_t narrowestLayout_ = 0;   // the layout narrowest_ was measured in
    int narrowest_ = 0;
};

// A picture: one whose box is fixed (its width and height both given, by its attributes or its style)
// is as large as that box whatever its picture's size, so its layout waits for nothing.
class Picture final : public Caching<litehtml::el_image> {
public:
    using Caching::Caching;

    int render(int x, int y, int max_width, bool second_pass) override {
        const FixedPictureBox fixed(container(), boxFixed());
        return Caching::render(x, y, max_width, second_pass);
    }
    void get_content_size(litehtml::size& size, int max_width) override {
        const FixedPictureBox fixed(container(), boxFixed());
        Caching::get_content_size(size, max_width);
    }

private:
    bool boxFixed() const { return !m_css_width.is_predefined() && !m_css_height.is_predefined(); }
};

// Whether a piece of text may not start at the character: a mark that joins the character before it
// (a combining accent, a vowel sign, a variation selector), or what follows a joiner.
bool joinsTheOneBefore(char32_t c, char32_t before) {
    constexpr char32_t kZeroWidthJoiner = 0x200D;
    if (before == kZeroWidthJoiner) return true;
    const auto kind = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
    return kind == U_GCB_EXTEND || kind == U_GCB_SPACING_MARK || kind == U_GCB_ZWJ;
}

// Whether the character changes how the one before it is drawn: a mark, a skin tone or a variation
// selector on it, what a joiner joins, or a flag's letter beside another. Text holding one is not
// as wide as its characters apart.
bool drawnWithTheOneBefore(char32_t c, char32_t before) {
    return joinsTheOneBefore(c, before) || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_REGIONAL_INDICATOR);
}

}  // namespace

WebPageContainer::WebPageContainer(std::string baseURL, const Resources& resources, const WebPageLimits& limits)
    : pageURL_(baseURL), baseURL_(std::move(baseURL)), resources_(resources), limits_(limits) {}

WebPageContainer::~WebPageContainer() = default;

void WebPageContainer::beginBuilding() {
    tableRowsLeftOut_ = false;
    fontsLeftOut_ = false;
    fontsLeft_ = limits_.fonts;
    std::erase_if(faces_, [](const auto& face) { return face.second.expired(); });   // the page's last fonts went with it
    importsLeft_ = limits_.imports;
    baseURL_ = pageURL_;
}

void WebPageContainer::boundTableGrids(const litehtml::element::ptr& root) {
    const WebTableGrids::Bound bound = WebTableGrids::bound(root, limits_.tableCells);
    tableRowsLeftOut_ = bound.rowsLeftOut;
}

void WebPageContainer::beginLayout() {
    awaitedPictures_.clear();
    layingOut_ = true;
    ++layoutSerial_;
}

void WebPageContainer::beginRecording(WebDrawingList& list, WebLinkAreas& areas) {
    list_ = &list;
    linkAreas_ = &areas;
    recordingCut_ = false;
    fontIndexes_.clear();
    pictureIndexes_.clear();
    clips_.assign(1, kUnclipped);
    paintingChildrenOf_.clear();
    links_.clear();
}

void WebPageContainer::endRecording() {
    list_ = nullptr;
    linkAreas_ = nullptr;
    clips_.clear();
    paintingChildrenOf_.clear();
    links_.clear();
}

uint32_t WebPageContainer::linkOf(const litehtml::element& element) {
    // The nearest link around it, the element itself first; what was found for an element on the way
    // holds for those below it.
    std::vector<const litehtml::element*> path;
    uint32_t link = WebLinkAreas::kNoLink;
    litehtml::element::ptr parent;
    for (const litehtml::element* at = &element; at; at = parent.get()) {
        if (const auto found = links_.find(at); found != links_.end()) {
            link = found->second;
            break;
        }
        path.push_back(at);
        const char* tag = at->get_tagName();
        const char* href = at->get_attr("href");
        if (tag && href && std::strcmp(tag, "a") == 0) {
            link = linkAreas_->linkNamed(href);
            break;
        }
        parent = at->parent();
    }
    for (const litehtml::element* at : path) links_[at] = link;
    return link;
}

void WebPageContainer::painted(uint32_t link, const litehtml::position& area) {
    if (!linkAreas_ || recordingCut_ || clips_.empty()) return;
    linkAreas_->paint(link, within(rectOf(area), clips_.back()));
}

void WebPageContainer::boxPainted(litehtml::element& element, int x, int y) {
    if (!linkAreas_ || recordingCut_) return;
    const uint32_t link = linkOf(element);
    // Where litehtml paints its background and borders: an inline element's boxes line by line, any
    // other's padding box.
    const litehtml::style_display display = element.get_display();
    if (display == litehtml::display_inline || display == litehtml::display_table_row) {
        litehtml::position::vector boxes;
        element.get_inline_boxes(boxes);
        // A hidden picture or inline-block inside it keeps its place in the lines, and draws nothing
        // there: where the element draws nothing either (no background, no border), that place is no
        // part of its area, and a finger there follows what is drawn beneath. Only that place: the
        // element's padding and border around it, and its words, stay its own.
        litehtml::position::vector hidden;
        if (display == litehtml::display_inline && !drawsItsBox(element)) hiddenInline(element, hidden);
        for (litehtml::position box : boxes) {
            std::vector<litehtml::position> parts{box};
            for (const litehtml::position& cut : hidden) {
                std::vector<litehtml::position> kept;
                for (const litehtml::position& part : parts) {
                    if (cut.right() <= part.left() || cut.left() >= part.right() || cut.bottom() <= part.top() || cut.top() >= part.bottom()) {
                        kept.push_back(part);
                        continue;
                    }
                    // What lies beside the cut, then above and below it within its width.
                    const int left = std::max(cut.left(), part.left()), right = std::min(cut.right(), part.right());
                    if (cut.left() > part.left()) kept.push_back({part.x, part.y, cut.left() - part.left(), part.height});
                    if (cut.right() < part.right()) kept.push_back({cut.right(), part.y, part.right() - cut.right(), part.height});
                    if (cut.top() > part.top()) kept.push_back({left, part.y, right - left, cut.top() - part.top()});
                    if (cut.bottom() < part.bottom()) kept.push_back({left, cut.bottom(), right - left, part.bottom() - cut.bottom()});
                }
                parts = std::move(kept);
            }
            for (litehtml::position part : parts) {
                part.x += x;
                part.y += y;
                painted(link, part);
            }
        }
    } else {
        litehtml::position box = element.get_position();
        box.x += x;
        box.y += y;
        box += element.get_paddings();
        box += element.get_borders();
        painted(link, box);
    }
}

bool WebPageContainer::drawsItsBox(litehtml::element& element) {
    const litehtml::background* background = element.get_background(true);
    if (background && (background->m_color.alpha > 0 || !background->m_image.empty())) return true;
    const litehtml::margins borders = element.get_borders();
    return borders.left > 0 || borders.right > 0 || borders.top > 0 || borders.bottom > 0;
}

void WebPageContainer::hiddenInline(const litehtml::element& element, litehtml::position::vector& hidden) {
    // Its children in its lines, placed as its own boxes are: an inline one's children too, an
    // inline-block or a picture as a box of its own. One positioned or floated lies out of the lines,
    // over or beside them, taking no place of the element's.
    for (size_t i = 0, count = element.get_children_count(); i < count; ++i) {
        const litehtml::element::ptr child = element.get_child(static_cast<int>(i));
        if (!child || child->get_display() == litehtml::display_none) continue;
        const litehtml::element_position position = child->get_element_position();
        if (position == litehtml::element_position_absolute || position == litehtml::element_position_fixed ||
            child->get_float() != litehtml::float_none)
            continue;
        if (!child->is_visible()) {
            litehtml::position box = child->get_position();
            box += child->get_paddings();
            box += child->get_borders();
            hidden.push_back(box);
        } else if (child->get_display() == litehtml::display_inline) {
            hiddenInline(*child, hidden);
        }
    }
}

bool WebPageContainer::recording(size_t text) {
    if (!list_ || recordingCut_) return false;
    // Past what an answer may hold, what was drawn first, on top of what it was drawn over, stays.
    if (list_->operations.size() >= WebPageWire::kMostOperations || list_->texts.size() + text > kMostDrawnText) {
        recordingCut_ = true;
        return false;
    }
    return true;
}

void WebPageContainer::name(WebPageAnswer::ResourceKind kind, const std::string& url) {
    if (url.empty() || named_.size() >= WebPageWire::kMostResources || !namedURLs_.insert(url).second) return;
    named_.push_back({kind, url});
}

std::optional<CGSize> WebPageContainer::pictureSize(const char* source, const char* base) {
    if (!source || !*source) return std::nullopt;
    const std::string url = resolve(source, base);
    if (url.empty()) return std::nullopt;
    name(WebPageAnswer::ResourceKind::Picture, url);
    if (const auto size = resources_.pictureSize(url)) return size;
    // A box fixed whatever the picture's size is laid out and drawn alike before it comes: a size
    // stands in for it (litehtml places a background's tile only for a picture with one).
    if (pictureBoxFixed_) return CGSizeMake(1, 1);
    // Waited for by what the layout or the drawing made of the page: once it comes, they change.
    if (layingOut_ || list_) awaitedPictures_.insert(url);
    return std::nullopt;
}

uint32_t WebPageContainer::pictureIndex(const std::string& source, const std::string& base) {
    if (source.empty()) return WebDrawingList::kNoPicture;
    const std::string url = resolve(source, base.c_str());
    if (url.empty()) return WebDrawingList::kNoPicture;
    name(WebPageAnswer::ResourceKind::Picture, url);
    const auto [found, added] = pictureIndexes_.emplace(url, static_cast<uint32_t>(list_->pictures.size()));
    if (added) list_->pictures.push_back(url);
    return found->second;
}

std::string WebPageContainer::resolve(const std::string& reference, const char* base) const {
    const auto url = WebAddress::resolve(reference, base && *base ? std::string(base) : baseURL_);
    return url ? url->absoluteString() : std::string();
}

WebPageContainer::Font* WebPageContainer::fontOf(litehtml::uint_ptr handle) const {
    const auto found = fonts_.find(reinterpret_cast<Font*>(handle));
    return found == fonts_.end() ? nullptr : found->second.get();
}

// --- Fonts and text --------------------------------------------------------------------------------

litehtml::uint_ptr WebPageContainer::create_font(const litehtml::tchar_t* families, int size, int weight,
                                                 litehtml::font_style italic, unsigned int decoration,
                                                 litehtml::font_metrics* fm) {
    auto font = std::make_unique<Font>();
    font->face = faceFor(families, size, weight, italic == litehtml::fontStyleItalic);
    font->decoration = decoration;
    if (fm) {
        fm->ascent = font->face->ascent;
        fm->descent = font->face->descent;
        fm->height = font->face->ascent + font->face->descent;
        fm->x_height = font->face->xHeight;
        // Spaces are drawn only where they carry a line.
        fm->draw_spaces = decoration != litehtml::font_decoration_none;
    }
    Font* handle = font.get();
    fonts_[handle] = std::move(font);
    return reinterpret_cast<litehtml::uint_ptr>(handle);
}

std::shared_ptr<WebPageContainer::Face> WebPageContainer::faceFor(const char* families, int size, int weight, bool italic) {
    const bool chinese = families && namesChineseFace(families);
    const int points = std::clamp(size, 1, std::max(1, limits_.fontSize));
    const std::string name = faceName(chinese, weight, italic);
    const std::string key = name + ' ' + std::to_string(points);
    if (const auto found = faces_.find(key); found != faces_.end()) {
        if (auto face = found->second.lock()) return face;
    }
    // Pango loads each face at each size, a millisecond or more each: once the page has made as many
    // as it may, its text is drawn in the nearest of them, of the same family, style and boldness if
    // one is, then of the nearest size and weight.
    if (fontsLeft_ == 0) {
        const auto distance = [&](const Face& face) {
            return std::tuple(face.chinese != chinese, face.italic != italic, (face.weight >= 600) != (weight >= 600),
                              std::abs(face.points - points), std::abs(face.weight - weight));
        };
        std::shared_ptr<Face> nearest;
        for (const auto& [unused, made] : faces_) {
            const auto face = made.lock();
            if (face && (!nearest || distance(*face) < distance(*nearest))) nearest = face;
        }
        if (nearest) {
            fontsLeftOut_ = true;
            return nearest;
        }
    }
    if (fontsLeft_ > 0) --fontsLeft_;
    auto face = std::make_shared<Face>();
    face->font = UIFont::fontWithName(name, points);
    if (!face->font) face->font = UIFont::systemFontOfSize(points);
    face->serial = ++fontsMade_;
    face->name = name;
    face->chinese = chinese;
    face->weight = weight;
    face->italic = italic;
    face->points = points;
    // Its ascent and descent as a line of its text has them, the same as the font's own metrics: those
    // cost Pango as much again as the face, as it lays out a sample text of its own to make them.
    NSTextAttributes attributes;
    attributes.font = face->font;
    const TextLayout sample{NSAttributedString("x", attributes)};
    if (!sample.lines().empty()) {
        const TextLine& line = sample.lines().front();
        face->ascent = static_cast<int>(std::ceil(line.ascent));
        face->descent = static_cast<int>(std::ceil(line.descent));
        face->xHeight = static_cast<int>(std::lround(line.ascent * 0.53));
    }
    faces_[key] = face;
    return face;
}

void WebPageContainer::delete_font(litehtml::uint_ptr hFont) { fonts_.erase(reinterpret_cast<Font*>(hFont)); }

int WebPageContainer::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) {
    Font* font = fontOf(hFont);
    if (!font || !text || !*text) return 0;
    const auto whole = [](CGFloat width) {
        return static_cast<int>(std::lround(std::min<CGFloat>(width, WebPageLimits::kMostLength)));
    };
    if (const auto ideographic = ideographicWidth(*font->face, text)) return whole(*ideographic);
    std::string key = std::to_string(font->face->serial);
    key += '\x1f';
    key += text;
    if (const auto found = widths_.find(key); found != widths_.end()) return found->second;
    // A word longer than a drawing operation holds is drawn in pieces, each laid out on its own
    // (draw_text): it is as wide as they are together. Laid out whole, a word of a few hundred
    // thousand letters is past what the text library's units hold, and would measure nothing.
    CGFloat measured = 0;
    if (charactersIn(text) > WebPageLimits::kMostRunCharacters) {
        for (const std::string_view piece : runPieces(text)) measured += measure(font->face->font, std::string(piece).c_str());
    } else {
        measured = measure(font->face->font, text);
    }
    const int width = whole(measured);
    if (widths_.size() >= kMostWidthsKept) widths_.clear();
    widths_.emplace(std::move(key), width);
    return width;
}

CGFloat WebPageContainer::measure(const std::shared_ptr<UIFont>& font, const char* text) {
    NSTextAttributes attributes;
    attributes.font = font;
    return TextLayout(NSAttributedString(text, attributes)).size().width;
}

std::optional<CGFloat> WebPageContainer::ideographicWidth(Face& face, std::string_view text) {
    // Every ideograph is as wide as any other in a face that draws them, and ideographic text neither
    // kerns nor joins: a piece of it is as wide as its characters together, and a page of thousands
    // of different ideographs measures one.
    CGFloat width = 0;
    bool ideographic = false;
    char32_t before = 0;
    for (size_t at = 0, next = 0; at < text.size(); at = next) {
        const char32_t c = UTF8::decode(text, next);
        if ((c < 0x2E80 && c != ' ') || drawnWithTheOneBefore(c, before)) return std::nullopt;
        before = c;
        ideographic = ideographic || c != ' ';
        width += characterWidth(face, c, text.substr(at, next - at));
    }
    if (!ideographic) return std::nullopt;
    return width;
}

CGFloat WebPageContainer::characterWidth(Face& face, char32_t c, std::string_view character) {
    const bool unified = WebTextSplitter::isIdeographic(c) && c >= 0x3400;
    const char32_t kind = unified ? 0x4E00 : c;
    auto found = face.characterWidths.find(kind);
    if (found == face.characterWidths.end()) {
        const std::string measured = unified ? std::string("\xE4\xB8\x80" /* 一 */) : std::string(character);
        found = face.characterWidths.emplace(kind, measure(face.font, measured.c_str())).first;
    }
    return found->second;
}

namespace {

size_t charactersIn(std::string_view text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Whether pieces of the text may draw otherwise than the whole does where they are cut, however the
// cut falls between clusters: text from right to left, whose piece is laid out from its left end, the
// end of its text, so that a change at the cut (a pair kerned across it) moves all its glyphs; and
// letters that join their neighbours (Arabic, Syriac, Mongolian), whose forms change at a cut. Text
// from left to right is placed from the whole's clusters, and a change at a cut is to the advance
// past it, which no glyph of the piece follows.
bool mayDrawOtherwiseCut(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const auto c = static_cast<UChar32>(UTF8::decode(text, at));
        const UCharDirection direction = u_charDirection(c);
        if (direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC || direction == U_RIGHT_TO_LEFT_EMBEDDING ||
            direction == U_RIGHT_TO_LEFT_OVERRIDE || direction == U_RIGHT_TO_LEFT_ISOLATE)
            return true;
        const auto joining = u_getIntPropertyValue(c, UCHAR_JOINING_TYPE);
        if (joining == U_JT_DUAL_JOINING || joining == U_JT_LEFT_JOINING || joining == U_JT_RIGHT_JOINING) return true;
    }
    return false;
}

}  // namespace

std::vector<std::string_view> WebPageContainer::runPieces(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::vector<size_t> starts;      // of the characters of the piece being gathered
    std::vector<char32_t> decoded;   // and the characters
    size_t start = 0;
    for (size_t at = 0, next = 0; at < text.size(); at = next) {
        const char32_t c = UTF8::decode(text, next);
        if (starts.size() == WebPageLimits::kMostRunCharacters) {
            // The piece ends before the last character that starts a cluster; if none does, where it
            // is full, which bounds it.
            size_t keep = starts.size();
            char32_t first = c;
            while (keep > 0 && joinsTheOneBefore(first, decoded[keep - 1])) first = decoded[--keep];
            if (keep == 0) keep = starts.size();
            const size_t end = keep < starts.size() ? starts[keep] : at;
            pieces.push_back(text.substr(start, end - start));
            start = end;
            starts.erase(starts.begin(), starts.begin() + static_cast<long>(keep));
            decoded.erase(decoded.begin(), decoded.begin() + static_cast<long>(keep));
        }
        starts.push_back(at);
        decoded.push_back(c);
    }
    if (start < text.size()) pieces.push_back(text.substr(start));
    return pieces;
}

std::vector<WebPageContainer::DrawnPiece> WebPageContainer::drawnPieces(Face& face, std::string_view text) {
    constexpr int64_t kUnits = WebDrawingList::kLeadUnits;
    // Cuts tried on either side of the widest piece before a piece is left whole to the run's end: an
    // Arabic word has a letter that joins none after it every few letters.
    constexpr size_t kCutsTried = 8;
    const auto units = [](CGFloat points) { return static_cast<int64_t>(std::llround(points * kUnits)); };
    const bool ideographic = ideographicWidth(face, text).has_value();
    NSTextAttributes attributes;
    attributes.font = face.font;
    std::vector<DrawnPiece> drawn;
    int64_t start = 0;   // of the piece of runPieces, from the run's start
    for (const std::string_view piece : runPieces(text)) {
        // Its clusters: where each starts in the piece (bytes and UTF-16), and its edges from the
        // run's start.
        struct Cluster {
            size_t at = 0;
            NSUInteger index = 0;
            int64_t left = 0;
            int64_t right = 0;
        };
        std::vector<Cluster> clusters;
        int64_t width = 0;
        std::optional<TextLayout> whole;
        NSUInteger length = 0;   // of the piece, UTF-16
        if (ideographic) {
            // As the layout measured it: its characters' widths one after another.
            char32_t before = 0;
            for (size_t at = 0, next = 0; at < piece.size(); at = next) {
                const char32_t c = UTF8::decode(piece, next);
                const int64_t advance = units(characterWidth(face, c, piece.substr(at, next - at)));
                if (!clusters.empty() && joinsTheOneBefore(c, before)) {
                    clusters.back().right += advance;
                } else {
                    clusters.push_back({at, 0, start + width, start + width + advance});
                }
                width += advance;
                before = c;
            }
        } else {
            // As the text library places it, laid out whole: kerning and joining across the cuts stay
            // where they are.
            whole.emplace(NSAttributedString(std::string(piece), attributes));
            width = units(whole->size().width);
            size_t at = 0, next = 0;
            NSUInteger unit = 0;   // of UTF-16 at `at`
            for (const TextCluster& cluster : whole->clusters(0)) {
                while (unit < cluster.index && at < piece.size()) {
                    unit += UTF8::decode(piece, next) > 0xFFFF ? 2 : 1;
                    at = next;
                }
                if (at >= piece.size()) break;
                const bool first = clusters.empty();
                clusters.push_back({first ? 0 : at, first ? 0 : unit, start + units(cluster.left), start + units(cluster.right)});
            }
            for (size_t end = 0; end < piece.size();) length += UTF8::decode(piece, end) > 0xFFFF ? 2 : 1;
        }
        if (clusters.empty()) clusters.push_back({0, 0, start, start + width});

        // Clusters `first` to `last` as a piece: its text, and its edges in the whole.
        const auto pieceOf = [&](size_t first, size_t last) {
            DrawnPiece cut{{}, clusters[first].left, clusters[first].right};
            for (size_t i = first + 1; i < last; ++i) {
                cut.left = std::min(cut.left, clusters[i].left);
                cut.right = std::max(cut.right, clusters[i].right);
            }
            const size_t to = last < clusters.size() ? clusters[last].at : piece.size();
            cut.text = piece.substr(clusters[first].at, to - clusters[first].at);
            return cut;
        };
        // Whether the piece, laid out alone as the app lays out an operation, draws as it does in the
        // whole: not where a letter joins one across a cut, or a pair across it is kerned.
        const bool checked = whole && mayDrawOtherwiseCut(piece);
        const auto drawsAlike = [&](size_t first, size_t last) {
            if (!checked || (first == 0 && last == clusters.size())) return true;
            const DrawnPiece cut = pieceOf(first, last);
            const NSUInteger to = last < clusters.size() ? clusters[last].index : length;
            const TextLayout alone{NSAttributedString(std::string(cut.text), attributes)};
            return alone.drawsAsPartOf(*whole, NSMakeRange(clusters[first].index, to - clusters[first].index),
                                       static_cast<CGFloat>(cut.left - start) / kUnits);
        };
        // As many clusters a piece as it spans, one at least, cut where the pieces draw as the whole
        // does: the widest piece that does, else the narrowest wider one, else the rest of the run.
        std::vector<std::pair<size_t, size_t>> cuts;
        for (size_t first = 0; first < clusters.size();) {
            size_t widest = first + 1;
            for (int64_t left = clusters[first].left, right = clusters[first].right; widest < clusters.size(); ++widest) {
                const int64_t wider = std::max(right, clusters[widest].right), further = std::min(left, clusters[widest].left);
                if (wider - further > int64_t{WebPageLimits::kMostRunWidth} * kUnits) break;
                left = further;
                right = wider;
            }
            std::optional<size_t> last;
            for (size_t end = widest; !last && end > first && widest - end < kCutsTried; --end)
                if (drawsAlike(first, end)) last = end;
            for (size_t end = widest + 1; !last && end < clusters.size() && end - widest <= kCutsTried; ++end)
                if (drawsAlike(first, end)) last = end;
            cuts.emplace_back(first, last.value_or(clusters.size()));
            first = cuts.back().second;
        }
        // The last piece, which ends where the whole does, may still draw otherwise from where it
        // starts: then it is one with the piece before it.
        while (cuts.size() > 1 && !drawsAlike(cuts.back().first, clusters.size())) {
            cuts.pop_back();
            cuts.back().second = clusters.size();
        }
        for (const auto& [first, last] : cuts) drawn.push_back(pieceOf(first, last));
        start += width;
    }
    return drawn;
}

void WebPageContainer::draw_text(litehtml::uint_ptr, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                                 litehtml::web_color color, const litehtml::position& pos) {
    Font* font = fontOf(hFont);
    if (!font || !text || !*text) return;
    // A finger on words follows the link they lie in, wherever they are painted.
    painted(paintingChildrenOf_.empty() ? WebLinkAreas::kNoLink : linkOf(*paintingChildrenOf_.back()), pos);
    if (color.alpha == 0 || !recording()) return;
    const std::string_view words = text;
    const WebDrawingList::Rect box = rectOf(pos);
    if (box.width <= WebPageLimits::kMostRunWidth && charactersIn(words) <= WebPageLimits::kMostRunCharacters)
        return record(words, box, 0, *font, color);

    // Longer than an operation holds (a word of thousands of letters, a run of marks), or wider than
    // it spans (large glyphs on a line that does not wrap): in pieces, each where it lies in the whole
    // drawn in one go, so that a tile draws only the glyphs it shows. Their boxes follow one another
    // across from the start of the whole's to its end, each to where the piece on its right starts
    // (the next one, or from right to left the one before); what would lie past that end (a whole
    // wider than a layout holds) is left out.
    constexpr int64_t kUnits = WebDrawingList::kLeadUnits;
    const auto point = [](int64_t units) { return units >= 0 ? units / kUnits : -((-units + kUnits - 1) / kUnits); };
    const std::vector<DrawnPiece> pieces = drawnPieces(*font->face, words);
    const int64_t end = int64_t{box.x} + box.width;
    std::vector<int64_t> lefts;   // of the pieces, in points, left to right
    for (const DrawnPiece& piece : pieces) lefts.push_back(point(int64_t{box.x} * kUnits + piece.left));
    std::sort(lefts.begin(), lefts.end());
    for (const DrawnPiece& piece : pieces) {
        const int64_t start = int64_t{box.x} * kUnits + piece.left;
        const int64_t x = point(start);
        if (x >= end && x != lefts.front()) continue;
        const auto right = std::upper_bound(lefts.begin(), lefts.end(), x);
        const int64_t next = right == lefts.end() ? end : *right;
        const auto lead = static_cast<uint16_t>(start - x * kUnits);
        record(piece.text, {static_cast<int32_t>(x), box.y, static_cast<int32_t>(std::max<int64_t>(std::min(next, end) - x, 0)), box.height},
               lead, *font, color);
    }
}

void WebPageContainer::record(std::string_view words, const WebDrawingList::Rect& box, uint16_t lead, const Font& font,
                              litehtml::web_color color) {
    if (!recording(words.size())) return;
    WebDrawingList::Operation op;
    op.kind = WebDrawingList::Kind::Text;
    op.index = fontIndex(font);
    op.box = box;
    op.color = colorOf(color);
    op.lead = lead;
    const size_t characters = charactersIn(words);
    // Ideographs placed one after another on a line, in one face and colour, are one run of text, as
    // long and as wide as an operation holds: each piece was measured as its characters' widths
    // together (ideographicWidth), so the run draws each where the piece would have, and the app lays
    // out one run where it would lay out dozens.
    const bool ideographic = isIdeographicText(words);
    if (ideographic && lastTextIdeographic_ && !list_->operations.empty() && lead == 0) {
        WebDrawingList::Operation& last = list_->operations.back();
        if (last.kind == WebDrawingList::Kind::Text && last.index == op.index && last.color == op.color &&
            last.box.y == op.box.y && last.box.height == op.box.height && last.box.x + last.box.width == op.box.x &&
            last.lead == 0 && last.text + last.textLength == list_->texts.size() &&
            lastTextCharacters_ + characters <= WebPageLimits::kMostRunCharacters &&
            last.box.width + op.box.width <= WebPageLimits::kMostRunWidth) {
            last.box.width += op.box.width;
            last.textLength += static_cast<uint32_t>(words.size());
            lastTextCharacters_ += characters;
            list_->texts.append(words);
            return;
        }
    }
    lastTextIdeographic_ = ideographic;
    lastTextCharacters_ = characters;
    op.text = static_cast<uint32_t>(list_->texts.size());
    op.textLength = static_cast<uint32_t>(words.size());
    list_->texts.append(words);
    list_->operations.push_back(op);
}

bool WebPageContainer::isIdeographicText(std::string_view text) {
    bool ideograph = false;
    char32_t before = 0;
    for (size_t at = 0, next = 0; at < text.size(); at = next) {
        const char32_t c = UTF8::decode(text, next);
        if (c < 0x2E80 || drawnWithTheOneBefore(c, before)) return false;
        before = c;
        ideograph = true;
    }
    return ideograph;
}

uint32_t WebPageContainer::fontIndex(const Font& font) {
    const auto [found, added] = fontIndexes_.emplace(&font, static_cast<uint32_t>(list_->fonts.size()));
    if (added) {
        const Face& face = *font.face;
        // Two fonts of litehtml's may be one face with one decoration: the list holds it once.
        WebDrawingList::Font entry{face.name, face.points, decorationOf(font.decoration), face.ascent, face.descent};
        const auto same = std::find(list_->fonts.begin(), list_->fonts.end(), entry);
        if (same != list_->fonts.end()) {
            found->second = static_cast<uint32_t>(same - list_->fonts.begin());
        } else {
            list_->fonts.push_back(std::move(entry));
        }
    }
    return found->second;
}

int WebPageContainer::pt_to_px(int pt) const { return static_cast<int>(std::lround(pt * 96.0 / 72.0)); }

int WebPageContainer::get_default_font_size() const { return 16; }

const litehtml::tchar_t* WebPageContainer::get_default_font_name() const { return "Helvetica"; }

void WebPageContainer::transform_text(litehtml::tstring& text, litehtml::text_transform tt) {
    bool wordStart = true;
    for (char& c : text) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool upper = tt == litehtml::text_transform_uppercase || (tt == litehtml::text_transform_capitalize && wordStart);
        if (letter && upper && c >= 'a') c = static_cast<char>(c - 32);
        if (letter && tt == litehtml::text_transform_lowercase && c <= 'Z') c = static_cast<char>(c + 32);
        wordStart = c == ' ' || c == '\t' || c == '\n' || c == '-';
    }
}

// --- Pictures and style sheets ---------------------------------------------------------------------

void WebPageContainer::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool) {
    if (src && *src) name(WebPageAnswer::ResourceKind::Picture, resolve(src, baseurl));
}

void WebPageContainer::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) {
    sz.width = sz.height = 0;
    if (const auto size = pictureSize(src, baseurl)) {
        sz.width = static_cast<int>(std::lround(std::min<CGFloat>(size->width, WebPageLimits::kMostLength)));
        sz.height = static_cast<int>(std::lround(std::min<CGFloat>(size->height, WebPageLimits::kMostLength)));
    }
}

void WebPageContainer::import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) {
    // An import may lead back to the sheet that imports it.
    if (importsLeft_ == 0) return;
    --importsLeft_;
    const std::string address = resolve(importedAddress(url), baseurl.c_str());
    if (address.empty()) return;
    name(WebPageAnswer::ResourceKind::StyleSheet, address);
    if (const std::string* sheet = resources_.styleSheet(address)) text = *sheet;
    baseurl = address;
}

void WebPageContainer::set_base_url(const litehtml::tchar_t* base_url) {
    if (!base_url) return;
    if (const auto url = WebAddress::resolve(base_url, pageURL_)) baseURL_ = url->absoluteString();
}

void WebPageContainer::set_caption(const litehtml::tchar_t*) {}
void WebPageContainer::link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) {}
void WebPageContainer::on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) {}
void WebPageContainer::set_cursor(const litehtml::tchar_t*) {}

// --- Painting: written down for the app to draw ------------------------------------------------

void WebPageContainer::draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker& marker) {
    if (!recording()) return;
    WebDrawingList::Operation op;
    op.kind = WebDrawingList::Kind::ListMarker;
    op.box = rectOf(marker.pos);
    op.color = colorOf(marker.color);
    op.index = pictureIndex(marker.image, marker.baseurl ? marker.baseurl : "");
    switch (marker.marker_type) {
        case litehtml::list_style_type_circle: op.detail = static_cast<uint8_t>(WebDrawingList::Marker::Circle); break;
        case litehtml::list_style_type_disc: op.detail = static_cast<uint8_t>(WebDrawingList::Marker::Disc); break;
        case litehtml::list_style_type_square: op.detail = static_cast<uint8_t>(WebDrawingList::Marker::Square); break;
        default: op.detail = static_cast<uint8_t>(WebDrawingList::Marker::Other); break;   // numbered markers come as text
    }
    list_->operations.push_back(op);
}

void WebPageContainer::draw_background(litehtml::uint_ptr, const litehtml::background_paint& bg) {
    if (!recording()) return;
    WebDrawingList::Background background;
    background.radii = radiiOf(bg.border_radius);
    background.picture = pictureIndex(bg.image, bg.baseurl);
    background.clipBox = rectOf(bg.clip_box);
    background.tile = {bg.position_x, bg.position_y, bg.image_size.width, bg.image_size.height};
    switch (bg.repeat) {
        case litehtml::background_repeat_repeat: background.repeat = WebDrawingList::Repeat::Both; break;
        case litehtml::background_repeat_repeat_x: background.repeat = WebDrawingList::Repeat::AcrossOnly; break;
        case litehtml::background_repeat_repeat_y: background.repeat = WebDrawingList::Repeat::DownOnly; break;
        case litehtml::background_repeat_no_repeat: background.repeat = WebDrawingList::Repeat::None; break;
    }
    background.root = bg.is_root;
    // Nothing to draw: no colour, no picture.
    if (bg.color.alpha == 0 && background.picture == WebDrawingList::kNoPicture) return;
    WebDrawingList::Operation op;
    op.kind = WebDrawingList::Kind::Background;
    op.index = static_cast<uint32_t>(list_->backgrounds.size());
    op.box = rectOf(bg.border_box);
    op.color = colorOf(bg.color);
    list_->backgrounds.push_back(background);
    list_->operations.push_back(op);
}

void WebPageContainer::draw_borders(litehtml::uint_ptr, const litehtml::borders& borders, const litehtml::position& draw_pos,
                                    bool) {
    if (!recording()) return;
    WebDrawingList::Borders box;
    box.radii = radiiOf(borders.radius);
    const litehtml::border* sides[] = {&borders.top, &borders.right, &borders.bottom, &borders.left};
    bool drawn = false;
    for (size_t i = 0; i < 4; ++i) {
        box.sides[i] = {sides[i]->width, styleOf(sides[i]->style), colorOf(sides[i]->color)};
        drawn = drawn || (sides[i]->width > 0 && box.sides[i].style >= WebDrawingList::BorderStyle::Dotted && sides[i]->color.alpha > 0);
    }
    if (!drawn) return;
    WebDrawingList::Operation op;
    op.kind = WebDrawingList::Kind::Borders;
    op.index = static_cast<uint32_t>(list_->borders.size());
    op.box = rectOf(draw_pos);
    list_->borders.push_back(box);
    list_->operations.push_back(op);
}

void WebPageContainer::set_clip(const litehtml::position& pos, const litehtml::border_radiuses& bdr_radius, bool valid_x,
                                bool valid_y) {
    if (list_ && !clips_.empty()) {
        WebDrawingList::Rect clip = rectOf(pos);
        if (!valid_x) clip.x = kUnclipped.x, clip.width = kUnclipped.width;
        if (!valid_y) clip.y = kUnclipped.y, clip.height = kUnclipped.height;
        clips_.push_back(within(clip, clips_.back()));
    }
    if (!recording()) return;
    WebDrawingList::Operation op;
    op.kind = WebDrawingList::Kind::Clip;
    op.box = rectOf(pos);
    op.detail = static_cast<uint8_t>((valid_x ? WebDrawingList::Across : 0) | (valid_y ? WebDrawingList::Down : 0));
    op.index = static_cast<uint32_t>(list_->clipCorners.size());
    list_->clipCorners.push_back(radiiOf(bdr_radius));
    list_->operations.push_back(op);
}

void WebPageContainer::del_clip() {
    if (clips_.size() > 1) clips_.pop_back();
    if (!recording()) return;
    WebDrawingList::Operation op;
    op.kind = WebDrawingList::Kind::EndClip;
    list_->operations.push_back(op);
}

// --- The page's surroundings -----------------------------------------------------------------------

int WebPageContainer::viewportPoints(CGFloat length) {
    return std::isfinite(length) ? static_cast<int>(std::clamp<CGFloat>(length, 0, WebPageLimits::kMostLength)) : 0;
}

void WebPageContainer::get_client_rect(litehtml::position& client) const {
    client = litehtml::position(0, 0, viewportPoints(viewport_.width), viewportPoints(viewport_.height));
}

void WebPageContainer::get_media_features(litehtml::media_features& media) const {
    media.type = litehtml::media_type_screen;
    media.width = viewportPoints(viewport_.width);
    media.height = viewportPoints(viewport_.height);
    media.device_width = viewportPoints(screen_.width);
    media.device_height = viewportPoints(screen_.height);
    media.color = 8;
    media.color_index = 0;
    media.monochrome = 0;
    media.resolution = static_cast<int>(96 * std::clamp<CGFloat>(screenScale_, 1, 4));
}

void WebPageContainer::get_language(litehtml::tstring& language, litehtml::tstring& culture) const {
    language = "zh";
    culture = "CN";
}

void WebPageContainer::split_text(const char* text, const std::function<void(const litehtml::tchar_t*)>& on_word,
                                  const std::function<void(const litehtml::tchar_t*)>& on_space) {
    if (!text) return;
    std::string piece;
    WebTextSplitter::split(text, [&](std::string_view part, bool space) {
        piece.assign(part);
        (space ? on_space : on_word)(piece.c_str());
        return true;
    });
}

std::shared_ptr<litehtml::element> WebPageContainer::create_element(const litehtml::tchar_t* tag_name,
                                                                    const litehtml::string_map&,
                                                                    const std::shared_ptr<litehtml::document>& doc) {
    const std::string_view tag = tag_name ? tag_name : "";
    // litehtml's own kinds of element, each keeping its layouts. List items stay litehtml's own (their
    // kind is not published).
    if (tag == "li") return nullptr;
    if (tag == "a") return std::make_shared<Caching<litehtml::el_anchor>>(doc, *this);
    if (tag == "base") return std::make_shared<Caching<litehtml::el_base>>(doc, *this);
    if (tag == "body") return std::make_shared<Caching<litehtml::el_body>>(doc, *this);
    if (tag == "br") return std::make_shared<Caching<litehtml::el_break>>(doc, *this);
    if (tag == "div") return std::make_shared<Caching<litehtml::el_div>>(doc, *this);
    if (tag == "font") return std::make_shared<Caching<litehtml::el_font>>(doc, *this);
    if (tag == "img") return std::make_shared<Picture>(doc, *this);
    if (tag == "link") return std::make_shared<Caching<litehtml::el_link>>(doc, *this);
    if (tag == "p") return std::make_shared<Caching<litehtml::el_para>>(doc, *this);
    if (tag == "script") return std::make_shared<Caching<litehtml::el_script>>(doc, *this);
    if (tag == "style") return std::make_shared<Caching<litehtml::el_style>>(doc, *this);
    if (tag == "table") return std::make_shared<Caching<litehtml::el_table>>(doc, *this);
    if (tag == "td" || tag == "th") return std::make_shared<Caching<WebTableCell>>(doc, *this);
    if (tag == "title") return std::make_shared<Caching<litehtml::el_title>>(doc, *this);
    if (tag == "tr") return std::make_shared<Caching<litehtml::el_tr>>(doc, *this);
    return std::make_shared<Caching<litehtml::html_tag>>(doc, *this);
}
