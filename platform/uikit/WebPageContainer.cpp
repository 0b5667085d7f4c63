#include "platform/uikit/WebPageContainer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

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
#include "platform/graphics/CGContext.h"
#include "platform/graphics/NSAttributedString.h"
#include "platform/graphics/TextLayout.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/WebDocument.h"
#include "platform/uikit/WebPageCutter.h"
#include "platform/uikit/WebPageResources.h"
#include "platform/uikit/WebTableBoxes.h"
#include "platform/uikit/WebTableCell.h"
#include "platform/uikit/WebTableGrids.h"
#include "platform/uikit/WebTextSplitter.h"

namespace {

// How far past the visible rectangle shapes are kept: enough that strokes and joins at its edges
// are whole, while no coordinate grows past what the drawing library's fixed-point numbers hold.
constexpr CGFloat kMargin = 64;
// Widths measured at most, before the cache starts over.
constexpr size_t kMostWidthsKept = 65'536;
// Shrunk copies of pictures kept for drawing.
constexpr size_t kMostScaledPicturesKept = 64;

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

std::shared_ptr<UIColor> colorOf(const litehtml::web_color& color) {
    return UIColor::colorWithRed(color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0);
}

CGRect rectOf(const litehtml::position& position) {
    return CGRectMake(position.x, position.y, position.width, position.height);
}

CGPoint clamped(CGPoint point, CGRect box) {
    return {std::clamp(point.x, CGRectGetMinX(box), CGRectGetMaxX(box)),
            std::clamp(point.y, CGRectGetMinY(box), CGRectGetMaxY(box))};
}

bool hasRadius(const litehtml::border_radiuses& r) {
    return r.top_left_x > 0 || r.top_left_y > 0 || r.top_right_x > 0 || r.top_right_y > 0 || r.bottom_right_x > 0 ||
           r.bottom_right_y > 0 || r.bottom_left_x > 0 || r.bottom_left_y > 0;
}

// A rectangle with elliptical corners as the current path; radii that do not fit are scaled down
// together, as CSS has it.
void addRoundedRect(CGContext& context, CGRect box, litehtml::border_radiuses r) {
    const CGFloat w = box.size.width, h = box.size.height;
    if (w <= 0 || h <= 0) return;
    CGFloat f = 1;
    const auto fit = [&](CGFloat a, CGFloat b, CGFloat length) {
        if (a + b > length) f = std::min(f, length / (a + b));
    };
    fit(r.top_left_x, r.top_right_x, w);
    fit(r.bottom_left_x, r.bottom_right_x, w);
    fit(r.top_left_y, r.bottom_left_y, h);
    fit(r.top_right_y, r.bottom_right_y, h);
    const CGFloat x = box.origin.x, y = box.origin.y;
    constexpr CGFloat k = 0.5523;   // control points of a quarter ellipse
    const CGFloat tlx = r.top_left_x * f, tly = r.top_left_y * f, trx = r.top_right_x * f, try_ = r.top_right_y * f;
    const CGFloat brx = r.bottom_right_x * f, bry = r.bottom_right_y * f, blx = r.bottom_left_x * f,
                  bly = r.bottom_left_y * f;
    context.beginPath();
    context.moveToPoint(x + tlx, y);
    context.addLineToPoint(x + w - trx, y);
    context.addCurveToPoint(x + w - trx * (1 - k), y, x + w, y + try_ * (1 - k), x + w, y + try_);
    context.addLineToPoint(x + w, y + h - bry);
    context.addCurveToPoint(x + w, y + h - bry * (1 - k), x + w - brx * (1 - k), y + h, x + w - brx, y + h);
    context.addLineToPoint(x + blx, y + h);
    context.addCurveToPoint(x + blx * (1 - k), y + h, x, y + h - bly * (1 - k), x, y + h - bly);
    context.addLineToPoint(x, y + tly);
    context.addCurveToPoint(x, y + tly * (1 - k), x + tlx * (1 - k), y, x + tlx, y);
    context.closePath();
}

bool isDrawn(const litehtml::border& side) {
    return side.width > 0 && side.style != litehtml::border_style_none && side.style != litehtml::border_style_hidden &&
           side.color.alpha > 0;
}

// Measuring a word through Pango, in calls of WebPageTime::spent: some 10 µs.
constexpr uint32_t kMeasureWork = 16;

// How many siblings a pseudo-class walks through in the time of a selector's match.
constexpr long kSiblingsAMatch = 4;

// The floats a box holds (litehtml keeps them to itself).
struct FloatsOf : litehtml::html_tag {
    static long count(const litehtml::element& holder) {
        const auto* tag = dynamic_cast<const litehtml::html_tag*>(&holder);
        if (!tag) return 0;
        return static_cast<long>((tag->*(&FloatsOf::m_floats_left)).size() + (tag->*(&FloatsOf::m_floats_right)).size());
    }
};

// What the elements made here have in common. litehtml makes some itself (list items, anonymous
// table boxes, ::before and ::after), which lay their children out without counting them.
class MadeHere {
public:
    // The next layout of this table cell only measures how narrow it can be.
    virtual void measureNarrowestNext() = 0;
    // The order the element was made in: the page's document order.
    virtual uint64_t serial() const = 0;

protected:
    ~MadeHere() = default;
};

// An element of litehtml's kind whose layout and selector matching draw on the page's budgets.
template <class Base>
class Budgeted : public Base, public MadeHere {
public:
    Budgeted(const std::shared_ptr<litehtml::document>& document, WebPageContainer& container)
        : Base(document), container_(container), serial_(container.elementMade()) {}

    uint64_t serial() const override { return serial_; }

    int render(int x, int y, int max_width, bool second_pass) override {
        const bool narrowest = std::exchange(narrowestNext_, false) && x == 0 && y == 0 && max_width == 1 && !second_pass;
        if (narrowest && narrowestLayout_ == container_.layoutSerial()) return narrowest_;
        if (laidOutAgain(x, y, max_width, second_pass)) return last_.width;
        if (!container_.takeBoxLayouts(1 + gridCells())) return 0;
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
    // A box places its pieces of text one by one each time it is laid out, and those of an inline
    // element in its box's lines, each looking through every inline element it is in: a box with much
    // text, laid out many times over inside nested tables, or text deep in inline elements, costs that
    // much each time. An element of litehtml's own lays its children out without counting them.
    //
    // litehtml places a float against every float placed before it in its box, and looks through
    // them again for each line beside them: a float costs that many more.
    int place_element(const litehtml::element::ptr& element, int max_width) override {
        double work = 0;
        if (element->get_display() == litehtml::display_inline_text) work = WebPageCutter::pieceWork(container_.inlineDepth());
        else if (!dynamic_cast<const MadeHere*>(element.get())) work = 1 + static_cast<double>(element->get_children_count());
        if (element->get_float() != litehtml::float_none) work += WebPageCutter::floatWork(floatsBeside());
        if (!container_.takeBoxLayouts(work)) return 0;
        return Base::place_element(element, max_width);
    }
    int render_inline(const litehtml::element::ptr& box, int max_width) override {
        if (!container_.takeBoxLayouts(1)) return 0;
        container_.enterInline();
        const int width = Base::render_inline(box, max_width);
        container_.leaveInline();
        return width;
    }
    // Once the whole page is styled, litehtml makes the boxes that tables of a style's making lack:
    // they are bounded just before.
    //
    // Styles are read, each element's font made, up to the element where the page's time ran out; the
    // page is cut there once all are read.
    void parse_styles(bool is_reparse = false) override {
        const bool root = !this->have_parent();
        if (!root && container_.leavesOut(serial_)) return;
        Base::parse_styles(is_reparse);
        if (is_reparse || !root) return;
        container_.cutWhereTimeRanOut(this->shared_from_this());
        container_.boundTableBoxes(this->shared_from_this());
    }
    // litehtml builds the grid of every table, made by markup or by style, as it first sets the page
    // up from its root: the grids are bounded just before.
    void init() override {
        if (!this->have_parent()) container_.boundTableGrids(this->shared_from_this());
        Base::init();
    }
    // Styles are matched, each pass over the page in document order, up to the element where the page's
    // time ran out: that element and all after it are left out of the page.
    void apply_stylesheet(const litehtml::css& stylesheet) override {
        if (container_.leavesOut(serial_)) return;
        Base::apply_stylesheet(stylesheet);
    }
    // A selector that makes an element ::before or ::after it makes an element of each word and each
    // space of its `content` too, for every element it matches: those are made as the page's own are,
    // as far as reading the page may cost; past that the selector matches nothing.
    int select(const litehtml::css_selector& selector, bool apply_pseudo) override {
        if (!container_.takeSelectorMatches(1)) return litehtml::select_no_match;
        const int result = Base::select(selector, apply_pseudo);
        constexpr int generated = litehtml::select_match_with_before | litehtml::select_match_with_after;
        // A match that holds a pseudo-class is made only when it is tried again with it.
        if ((result & generated) && !(result & litehtml::select_match_pseudo_class) &&
            !container_.takeGenerated(selector.m_style, depth()))
            return litehtml::select_no_match;
        return result;
    }
    // A pseudo-class of where an element stands among its siblings (:nth-child, :first-child,
    // :only-child, :nth-last-of-type and their like) walks through them, each time it is tried.
    int select(const litehtml::css_element_selector& selector, bool apply_pseudo) override {
        if (!container_.takeSelectorMatches(1 + (apply_pseudo ? siblingWalks(selector) : 0))) return litehtml::select_no_match;
        return Base::select(selector, apply_pseudo);
    }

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

    // A table works through every cell of its grid each time it is laid out, the columns a cell spans
    // included, so that is what its layout costs beside its own box.
    long gridCells() const { return WebTableGrids::cells(*this); }

    int depth() const {
        int depth = 0;
        for (auto parent = this->parent(); parent; parent = parent->parent()) ++depth;
        return depth;
    }

    // The siblings a match of the selector's pseudo-classes walks through (WebPageLimits::selectorMatches).
    long siblingWalks(const litehtml::css_element_selector& selector) const {
        long walks = 0;
        for (const auto& attribute : selector.m_attrs) {
            if (attribute.condition != litehtml::select_pseudo_class) continue;
            const std::string_view name = attribute.val;
            const bool amongSiblings = name.rfind("nth-", 0) == 0 || name.rfind("first-", 0) == 0 ||
                                       name.rfind("last-", 0) == 0 || name.rfind("only-", 0) == 0;
            if (!amongSiblings) continue;
            const auto parent = this->parent();
            walks += parent ? static_cast<long>(parent->get_children_count()) / kSiblingsAMatch : 0;
        }
        return walks;
    }

    // The floats placed before the element in the box that holds the floats it is among.
    long floatsBeside() {
        for (litehtml::element::ptr holder = this->shared_from_this(); holder; holder = holder->parent()) {
            if (holder->is_floats_holder()) return FloatsOf::count(*holder);
        }
        return 0;
    }

    WebPageContainer& container_;
    uint64_t serial_;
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

}  // namespace

WebPageContainer::WebPageContainer(std::string baseURL, std::shared_ptr<WebPageResources> resources,
                                   const WebPageLimits& limits)
    : pageURL_(baseURL), baseURL_(std::move(baseURL)), resources_(std::move(resources)), limits_(limits),
      time_(limits.clock, limits.seconds) {}

WebPageContainer::~WebPageContainer() = default;

bool WebPageContainer::madeHere(const litehtml::element& element) { return dynamic_cast<const MadeHere*>(&element); }

void WebPageContainer::beginBuilding(long readWork) {
    readWork_ = readWork;
    tableRowsLeftOut_ = false;
    tableBoxesLeftOut_ = false;
    generatedLeftOut_ = false;
    fontsLeftOut_ = false;
    fontsLeft_ = limits_.fonts;
    std::erase_if(faces_, [](const auto& face) { return face.second.expired(); });   // the page's last fonts went with it
    leftOutFrom_ = 0;
    timeLeftOut_ = false;
    selectorMatchesLeft_ = limits_.selectorMatches;
    importsLeft_ = limits_.imports;
    baseURL_ = pageURL_;
}

uint64_t WebPageContainer::elementMade() {
    const uint64_t serial = ++elementsMade_;
    leavesOut(serial);
    return serial;
}

bool WebPageContainer::leavesOut(uint64_t serial) {
    if (leftOutFrom_ != 0) return serial >= leftOutFrom_;
    if (!time_.spent()) return false;
    leftOutFrom_ = serial;
    return true;
}

void WebPageContainer::cutWhereTimeRanOut(const litehtml::element::ptr& root) {
    if (leftOutFrom_ == 0) return;
    // The first element in document order made at or after the one the time ran out at.
    litehtml::element::ptr first;
    const std::function<bool(const litehtml::element::ptr&)> find = [&](const litehtml::element::ptr& element) {
        const auto* made = dynamic_cast<const MadeHere*>(element.get());
        if (made && made->serial() >= leftOutFrom_) {
            first = element;
            return true;
        }
        for (size_t i = 0; i < element->get_children_count(); ++i) {
            if (find(element->get_child(static_cast<int>(i)))) return true;
        }
        return false;
    };
    for (size_t i = 0; !first && i < root->get_children_count(); ++i) find(root->get_child(static_cast<int>(i)));
    if (first) timeLeftOut_ = WebPageCutter::cutFrom(*first);
}

bool WebPageContainer::takeGenerated(const std::string& style, int depth) {
    // litehtml makes an element of each word and each space or tab of the strings in `content`.
    long pieces = 0;
    const std::string lower = lowercase(style);
    for (size_t at = lower.find("content"); at != std::string::npos; at = lower.find("content", at + 7)) {
        bool word = false;
        for (size_t i = at + 7; i < style.size() && style[i] != ';'; ++i) {
            const bool space = style[i] == ' ' || style[i] == '\t';
            pieces += space || !word ? 1 : 0;
            word = !space;
        }
    }
    const long work = 45 + pieces * (5 + depth / 8);
    if (readWork_ + work > limits_.buildWork) {
        generatedLeftOut_ = true;
        return false;
    }
    readWork_ += work;
    return true;
}

void WebPageContainer::boundTableBoxes(const litehtml::element::ptr& root) {
    const WebTableBoxes::Bound bound = WebTableBoxes::bound(root, std::max(0L, limits_.buildWork - readWork_));
    readWork_ += bound.work;
    tableBoxesLeftOut_ = bound.leftOut;
}

void WebPageContainer::boundTableGrids(const litehtml::element::ptr& root) {
    const WebTableGrids::Bound bound = WebTableGrids::bound(root, limits_.tableCells);
    tableRowsLeftOut_ = bound.rowsLeftOut;
}

double WebPageContainer::layoutBudget() const { return std::max(0.0, static_cast<double>(limits_.boxLayouts)); }

void WebPageContainer::beginLayout(double budget, bool timed) {
    boxLayoutsLeft_ = budget;
    boxLayoutsTaken_ = 0;
    boxLayoutsSpent_ = false;
    timeRanOut_ = false;
    timed_ = timed;
    awaitedPictures_.clear();
    layingOut_ = true;
    ++layoutSerial_;
}

void WebPageContainer::beginDrawing(CGContext& context, CGRect visible) {
    context_ = &context;
    visible_ = visible;
    clips_ = 0;
}

void WebPageContainer::endDrawing() {
    for (; clips_ > 0; --clips_) context_->restoreGState();
    context_ = nullptr;
}

std::string WebPageContainer::resolve(const std::string& reference, const char* base) const {
    const auto url = WebDocument::resolve(reference, base && *base ? std::string(base) : baseURL_);
    return url ? url->absoluteString() : std::string();
}

WebPageContainer::Font* WebPageContainer::fontOf(litehtml::uint_ptr handle) const {
    const auto found = fonts_.find(reinterpret_cast<Font*>(handle));
    return found == fonts_.end() ? nullptr : found->second.get();
}

std::shared_ptr<UIImage> WebPageContainer::picture(const char* source, const char* base) {
    if (!source || !*source) return nullptr;
    const std::string url = resolve(source, base);
    return url.empty() ? nullptr : resources_->image(url);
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
    time_.spent(WebPageTime::kReadEvery);
    return face;
}

void WebPageContainer::delete_font(litehtml::uint_ptr hFont) { fonts_.erase(reinterpret_cast<Font*>(hFont)); }

int WebPageContainer::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) {
    Font* font = fontOf(hFont);
    if (!font || !text || !*text) return 0;
    const auto whole = [](CGFloat width) {
        return static_cast<int>(std::lround(std::min<CGFloat>(width, WebDocument::maximumLength)));
    };
    if (const auto ideographic = ideographicWidth(*font->face, text)) return whole(*ideographic);
    std::string key = std::to_string(font->face->serial);
    key += '\x1f';
    key += text;
    if (const auto found = widths_.find(key); found != widths_.end()) return found->second;
    const int width = whole(measure(font->face->font, text));
    time_.spent(kMeasureWork);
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
    for (size_t at = 0, next = 0; at < text.size(); at = next) {
        const char32_t c = UTF8::decode(text, next);
        const size_t length = next - at;
        if (c < 0x2E80 && c != ' ') return std::nullopt;
        ideographic = ideographic || c != ' ';
        const bool unified = WebTextSplitter::isIdeographic(c) && c >= 0x3400;
        const char32_t kind = unified ? 0x4E00 : c;
        auto found = face.characterWidths.find(kind);
        if (found == face.characterWidths.end()) {
            const std::string character = unified ? std::string("\xE4\xB8\x80" /* 一 */) : std::string(text.substr(at, length));
            found = face.characterWidths.emplace(kind, measure(face.font, character.c_str())).first;
        }
        width += found->second;
    }
    if (!ideographic) return std::nullopt;
    return width;
}

void WebPageContainer::draw_text(litehtml::uint_ptr, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                                 litehtml::web_color color, const litehtml::position& pos) {
    const Font* font = fontOf(hFont);
    if (!context_ || !font || !text || !*text || color.alpha == 0) return;
    const Face& face = *font->face;
    const auto ink = colorOf(color);
    NSTextAttributes attributes;
    attributes.font = face.font;
    attributes.foregroundColor = ink;
    const TextLayout layout{NSAttributedString(text, attributes)};
    if (layout.lines().empty()) return;
    // On the line's baseline, which litehtml puts the font's descent above the box's bottom.
    const CGFloat baseline = pos.bottom() - face.descent;
    context_->drawTextLayout(layout, CGPointMake(pos.x, baseline - layout.lines().front().origin.y));

    if (font->decoration == litehtml::font_decoration_none) return;
    const CGFloat thickness = std::max<CGFloat>(1, face.font->pointSize() / 14);
    context_->setFillColor(ink);
    const auto line = [&](CGFloat y) { context_->fillRect(CGRectMake(pos.x, y, pos.width, thickness)); };
    if (font->decoration & litehtml::font_decoration_underline) line(baseline + std::max<CGFloat>(1, face.descent / 3.0));
    if (font->decoration & litehtml::font_decoration_linethrough) line(baseline - face.ascent * 0.3 - thickness / 2);
    if (font->decoration & litehtml::font_decoration_overline) line(pos.y);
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
    picture(src, baseurl);
}

void WebPageContainer::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) {
    sz.width = sz.height = 0;
    if (const auto image = picture(src, baseurl)) {
        sz.width = static_cast<int>(std::lround(std::min<CGFloat>(image->size().width, WebDocument::maximumLength)));
        sz.height = static_cast<int>(std::lround(std::min<CGFloat>(image->size().height, WebDocument::maximumLength)));
    } else if (layingOut_ && src && *src) {
        awaitedPictures_.insert(resolve(src, baseurl));
    }
}

void WebPageContainer::import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) {
    // An import may lead back to the sheet that imports it.
    if (importsLeft_ == 0) return;
    --importsLeft_;
    const std::string address = resolve(importedAddress(url), baseurl.c_str());
    if (address.empty()) return;
    if (const std::string* sheet = resources_->styleSheet(address)) text = *sheet;
    baseurl = address;
}

void WebPageContainer::set_base_url(const litehtml::tchar_t* base_url) {
    if (!base_url) return;
    if (const auto url = WebDocument::resolve(base_url, pageURL_)) baseURL_ = url->absoluteString();
}

void WebPageContainer::set_caption(const litehtml::tchar_t*) {}
void WebPageContainer::link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) {}
void WebPageContainer::on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) {}
void WebPageContainer::set_cursor(const litehtml::tchar_t*) {}

// --- Painting --------------------------------------------------------------------------------------

void WebPageContainer::draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker& marker) {
    if (!context_) return;
    const CGRect box = rectOf(marker.pos);
    if (!CGRectIntersectsRect(box, visible_)) return;
    if (!marker.image.empty()) {
        if (const auto image = picture(marker.image.c_str(), marker.baseurl)) {
            const CGSize size = image->size();
            context_->drawImage(*image, CGRectMake(box.origin.x, CGRectGetMidY(box) - size.height / 2, size.width, size.height));
        }
        return;
    }
    context_->setFillColor(colorOf(marker.color));
    context_->setStrokeColor(colorOf(marker.color));
    switch (marker.marker_type) {
        case litehtml::list_style_type_circle:
            context_->setLineWidth(1);
            context_->strokeEllipseInRect(CGRectInset(box, 0.5, 0.5));
            break;
        case litehtml::list_style_type_disc: context_->fillEllipseInRect(box); break;
        case litehtml::list_style_type_square: context_->fillRect(box); break;
        default: break;   // numbered markers come as text
    }
}

void WebPageContainer::draw_background(litehtml::uint_ptr, const litehtml::background_paint& bg) {
    if (!context_) return;
    // The root's background is the whole canvas's.
    const CGRect area = bg.is_root ? visible_ : CGRectIntersection(rectOf(bg.clip_box), visible_);
    if (CGRectIsEmpty(area)) return;
    context_->saveGState();
    const CGRect border = rectOf(bg.border_box);
    if (!bg.is_root && hasRadius(bg.border_radius) && CGRectContainsRect(CGRectInset(visible_, -kMargin, -kMargin), border)) {
        addRoundedRect(*context_, border, bg.border_radius);
        context_->clip();
    }
    context_->clipToRect(area);
    if (bg.color.alpha > 0) {
        context_->setFillColor(colorOf(bg.color));
        context_->fillRect(area);
    }

    const auto image = picture(bg.image.c_str(), bg.baseurl.c_str());
    // A tile under a point wide would take more pixels of the picture to each point than drawing can
    // afford; a page has no use for one.
    const CGRect tile = CGRectMake(bg.position_x, bg.position_y, bg.image_size.width, bg.image_size.height);
    if (image && tile.size.width >= 1 && tile.size.height >= 1) {
        CGRect band = area;
        const CGRect infinite = CGRectInset(area, -1, -1);
        switch (bg.repeat) {
            case litehtml::background_repeat_no_repeat: band = CGRectIntersection(area, tile); break;
            case litehtml::background_repeat_repeat_x:
                band = CGRectIntersection(area, CGRectMake(infinite.origin.x, tile.origin.y, infinite.size.width, tile.size.height));
                break;
            case litehtml::background_repeat_repeat_y:
                band = CGRectIntersection(area, CGRectMake(tile.origin.x, infinite.origin.y, tile.size.width, infinite.size.height));
                break;
            default: break;
        }
        if (!CGRectIsEmpty(band)) {
            const auto shown = scaledPicture(image, bg.image, tile.size);
            const CGSize size = shown->size();
            const CGFloat sx = tile.size.width / size.width, sy = tile.size.height / size.height;
            // The picture repeats from the tile's corner; only the band shows of it.
            context_->translateCTM(tile.origin.x, tile.origin.y);
            context_->scaleCTM(sx, sy);
            context_->setFillColor(UIColor::colorWithPatternImage(shown));
            context_->fillRect(CGRectMake((band.origin.x - tile.origin.x) / sx, (band.origin.y - tile.origin.y) / sy,
                                          band.size.width / sx, band.size.height / sy));
        }
    }
    context_->restoreGState();
}

std::shared_ptr<UIImage> WebPageContainer::scaledPicture(const std::shared_ptr<UIImage>& image, const std::string& source,
                                                         CGSize tile) {
    // Shrinking much at every paint costs many of the picture's pixels for each one drawn: a copy at
    // the drawn size is made once instead.
    const CGFloat scale = context_->scale();
    const CGSize pixels = CGSizeMake(std::ceil(tile.width * scale), std::ceil(tile.height * scale));
    if (image->pixelWidth() <= 2 * pixels.width && image->pixelHeight() <= 2 * pixels.height) return image;
    std::string key = source;
    key += '\x1f' + std::to_string(static_cast<long long>(pixels.width)) + 'x' +
           std::to_string(static_cast<long long>(pixels.height));
    if (const auto found = scaledPictures_.find(key); found != scaledPictures_.end() && found->second.original == image)
        return found->second.scaled;
    CGContext copy(CGSizeMake(pixels.width / scale, pixels.height / scale), false, scale);
    copy.drawImage(*image, CGRectMake(0, 0, pixels.width / scale, pixels.height / scale));
    auto scaled = copy.takeImage();
    if (scaledPictures_.size() >= kMostScaledPicturesKept) scaledPictures_.clear();
    scaledPictures_[key] = {image, scaled};
    return scaled;
}

void WebPageContainer::draw_borders(litehtml::uint_ptr, const litehtml::borders& borders,
                                    const litehtml::position& draw_pos, bool) {
    if (!context_) return;
    const CGRect box = rectOf(draw_pos);
    const CGRect reach = CGRectInset(visible_, -kMargin, -kMargin);
    if (!CGRectIntersectsRect(box, reach)) return;
    const litehtml::border* sides[] = {&borders.top, &borders.right, &borders.bottom, &borders.left};
    const auto& top = borders.top;
    const bool uniform = std::all_of(std::begin(sides), std::end(sides), [&](const litehtml::border* side) {
        return side->width == top.width && side->style == top.style && side->color.red == top.color.red &&
               side->color.green == top.color.green && side->color.blue == top.color.blue &&
               side->color.alpha == top.color.alpha;
    });
    context_->saveGState();
    if (uniform && isDrawn(top) && hasRadius(borders.radius) && CGRectContainsRect(reach, box)) {
        // All sides alike round their corners: one stroke along the middle of the border.
        litehtml::border_radiuses inner = borders.radius;
        litehtml::margins half;
        half.left = half.right = half.top = half.bottom = top.width / 2;
        inner -= half;
        const CGFloat w = top.width;
        addRoundedRect(*context_, CGRectInset(box, w / 2, w / 2), inner);
        context_->setStrokeColor(colorOf(top.color));
        context_->setLineWidth(w);
        if (top.style == litehtml::border_style_dotted) context_->setLineDash(0, {w, w});
        if (top.style == litehtml::border_style_dashed) context_->setLineDash(0, {3 * w, 3 * w});
        context_->strokePath();
        context_->restoreGState();
        return;
    }
    const CGFloat x = box.origin.x, y = box.origin.y, r = CGRectGetMaxX(box), b = CGRectGetMaxY(box);
    const CGFloat lw = borders.left.width, tw = borders.top.width, rw = borders.right.width, bw = borders.bottom.width;
    // Each side a trapezoid from the outer edge to the inner one, meeting its neighbours on the corners'
    // diagonals; dotted and dashed sides a dashed line along their middle.
    const auto side = [&](const litehtml::border& border, std::array<CGPoint, 4> corners, CGPoint from, CGPoint to) {
        if (!isDrawn(border)) return;
        if (border.style == litehtml::border_style_dotted || border.style == litehtml::border_style_dashed) {
            const CGFloat w = border.width;
            context_->setStrokeColor(colorOf(border.color));
            context_->setLineWidth(w);
            context_->setLineDash(0, border.style == litehtml::border_style_dotted ? std::vector<CGFloat>{w, w}
                                                                                   : std::vector<CGFloat>{3 * w, 3 * w});
            context_->beginPath();
            const CGPoint a = clamped(from, reach), z = clamped(to, reach);
            context_->moveToPoint(a.x, a.y);
            context_->addLineToPoint(z.x, z.y);
            context_->strokePath();
            context_->setLineDash(0, {});
            return;
        }
        context_->setFillColor(colorOf(border.color));
        context_->beginPath();
        for (size_t i = 0; i < corners.size(); ++i) {
            const CGPoint p = clamped(corners[i], reach);
            if (i == 0) context_->moveToPoint(p.x, p.y);
            else context_->addLineToPoint(p.x, p.y);
        }
        context_->closePath();
        context_->fillPath();
    };
    side(borders.top, {{{x, y}, {r, y}, {r - rw, y + tw}, {x + lw, y + tw}}}, {x, y + tw / 2}, {r, y + tw / 2});
    side(borders.right, {{{r, y}, {r, b}, {r - rw, b - bw}, {r - rw, y + tw}}}, {r - rw / 2, y}, {r - rw / 2, b});
    side(borders.bottom, {{{x, b}, {r, b}, {r - rw, b - bw}, {x + lw, b - bw}}}, {x, b - bw / 2}, {r, b - bw / 2});
    side(borders.left, {{{x, y}, {x, b}, {x + lw, b - bw}, {x + lw, y + tw}}}, {x + lw / 2, y}, {x + lw / 2, b});
    context_->restoreGState();
}

void WebPageContainer::set_clip(const litehtml::position& pos, const litehtml::border_radiuses& bdr_radius,
                                bool valid_x, bool valid_y) {
    if (!context_) return;
    context_->saveGState();
    ++clips_;
    const CGRect reach = CGRectInset(visible_, -kMargin, -kMargin);
    CGRect box = rectOf(pos);
    if (!valid_x) {
        box.origin.x = reach.origin.x;
        box.size.width = reach.size.width;
    }
    if (!valid_y) {
        box.origin.y = reach.origin.y;
        box.size.height = reach.size.height;
    }
    if (hasRadius(bdr_radius) && CGRectContainsRect(reach, box)) {
        addRoundedRect(*context_, box, bdr_radius);
        context_->clip();
        return;
    }
    const CGRect kept = CGRectIntersection(box, reach);
    context_->clipToRect(CGRectIsNull(kept) ? CGRectZero : kept);
}

void WebPageContainer::del_clip() {
    if (!context_ || clips_ == 0) return;
    context_->restoreGState();
    --clips_;
}

// --- The page's surroundings -----------------------------------------------------------------------

int WebPageContainer::viewportPoints(CGFloat length) {
    return std::isfinite(length) ? static_cast<int>(std::clamp<CGFloat>(length, 0, WebDocument::maximumLength)) : 0;
}

void WebPageContainer::get_client_rect(litehtml::position& client) const {
    client = litehtml::position(0, 0, viewportPoints(viewport_.width), viewportPoints(viewport_.height));
}

void WebPageContainer::get_media_features(litehtml::media_features& media) const {
    const auto& screen = UIScreen::mainScreen();
    media.type = litehtml::media_type_screen;
    media.width = viewportPoints(viewport_.width);
    media.height = viewportPoints(viewport_.height);
    media.device_width = viewportPoints(screen->bounds().size.width);
    media.device_height = viewportPoints(screen->bounds().size.height);
    media.color = 8;
    media.color_index = 0;
    media.monochrome = 0;
    media.resolution = static_cast<int>(96 * screen->scale());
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
    // litehtml's own kinds of element, each made to count. List items stay litehtml's own (their kind
    // is not published); whatever lies between two of them counts.
    if (tag == "li") return nullptr;
    if (tag == "a") return std::make_shared<Budgeted<litehtml::el_anchor>>(doc, *this);
    if (tag == "base") return std::make_shared<Budgeted<litehtml::el_base>>(doc, *this);
    if (tag == "body") return std::make_shared<Budgeted<litehtml::el_body>>(doc, *this);
    if (tag == "br") return std::make_shared<Budgeted<litehtml::el_break>>(doc, *this);
    if (tag == "div") return std::make_shared<Budgeted<litehtml::el_div>>(doc, *this);
    if (tag == "font") return std::make_shared<Budgeted<litehtml::el_font>>(doc, *this);
    if (tag == "img") return std::make_shared<Budgeted<litehtml::el_image>>(doc, *this);
    if (tag == "link") return std::make_shared<Budgeted<litehtml::el_link>>(doc, *this);
    if (tag == "p") return std::make_shared<Budgeted<litehtml::el_para>>(doc, *this);
    if (tag == "script") return std::make_shared<Budgeted<litehtml::el_script>>(doc, *this);
    if (tag == "style") return std::make_shared<Budgeted<litehtml::el_style>>(doc, *this);
    if (tag == "table") return std::make_shared<Budgeted<litehtml::el_table>>(doc, *this);
    if (tag == "td" || tag == "th") return std::make_shared<Budgeted<WebTableCell>>(doc, *this);
    if (tag == "title") return std::make_shared<Budgeted<litehtml::el_title>>(doc, *this);
    if (tag == "tr") return std::make_shared<Budgeted<litehtml::el_tr>>(doc, *this);
    return std::make_shared<Budgeted<litehtml::html_tag>>(doc, *this);
}
