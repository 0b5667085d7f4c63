#include "platform/graphics/TextLayout.h"

#include <cairo-ft.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <list>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>

#include "platform/graphics/PangoSupport.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"

namespace {

std::atomic<uint64_t> layoutCount{0};

// Widths and heights past this are "unlimited": apps pass CGFLOAT_MAX, which Pango units cannot hold.
constexpr CGFloat kUnlimited = 1e6;

bool isLimited(CGFloat extent) { return std::isfinite(extent) && extent > 0 && extent < kUnlimited; }

bool isTruncating(NSLineBreakMode mode) {
    return mode == NSLineBreakMode::ByTruncatingHead || mode == NSLineBreakMode::ByTruncatingMiddle ||
           mode == NSLineBreakMode::ByTruncatingTail;
}

const std::shared_ptr<UIFont>& defaultFont() {
    thread_local const std::shared_ptr<UIFont> font = UIFont::fontWithName("Helvetica", 12);
    return font;
}

guint16 toColorChannel(CGFloat component) { return static_cast<guint16>(std::lround(component * 65535)); }

void insertAttribute(PangoAttrList* list, PangoAttribute* attribute, size_t start, size_t end) {
    attribute->start_index = static_cast<guint>(start);
    attribute->end_index = static_cast<guint>(end);
    pango_attr_list_insert(list, attribute);
}

void insertAttributes(PangoAttrList* list, const NSTextAttributes& attributes, size_t start, size_t end) {
    const auto& font = attributes.font ? attributes.font : defaultFont();
    insertAttribute(list, pango_attr_font_desc_new(font->pangoDescription()), start, end);

    CGFloat red = 0, green = 0, blue = 0, alpha = 1;
    if (attributes.foregroundColor) attributes.foregroundColor->getRed(&red, &green, &blue, &alpha);
    insertAttribute(list, pango_attr_foreground_new(toColorChannel(red), toColorChannel(green), toColorChannel(blue)),
                    start, end);
    insertAttribute(list, pango_attr_foreground_alpha_new(std::max<guint16>(1, toColorChannel(alpha))), start, end);

    if (attributes.kern && *attributes.kern != 0) {
        insertAttribute(list, pango_attr_letter_spacing_new(toPangoUnits(*attributes.kern)), start, end);
    }
    const NSUnderlineStyle underline = attributes.underlineStyle.value_or(NSUnderlineStyle::None);
    // Pango has no thick underline: TextLayout draws that one itself (see drawThickUnderlines).
    if (underline != NSUnderlineStyle::None && underline != NSUnderlineStyle::Thick) {
        const PangoUnderline pangoUnderline =
            underline == NSUnderlineStyle::Double ? PANGO_UNDERLINE_DOUBLE : PANGO_UNDERLINE_SINGLE;
        insertAttribute(list, pango_attr_underline_new(pangoUnderline), start, end);
        if (attributes.underlineColor && attributes.underlineColor->getRed(&red, &green, &blue, &alpha)) {
            insertAttribute(list,
                            pango_attr_underline_color_new(toColorChannel(red), toColorChannel(green), toColorChannel(blue)),
                            start, end);
        }
    }
}

// Everything of the text, box and limit that the constructor reads, as bytes: equal keys make equal
// layouts.
class LayoutKey {
public:
    LayoutKey(const NSAttributedString& text, CGSize box, NSInteger numberOfLines) {
        add(text.string());
        add(box.width);
        add(box.height);
        add(static_cast<int64_t>(numberOfLines));
        for (const auto& [range, attributes] : text.attributeRuns()) {
            add(static_cast<uint64_t>(range.location));
            add(static_cast<uint64_t>(range.length));
            add(attributes);
        }
    }
    std::string take() { return std::move(bytes_); }

private:
    template <typename T>
    void add(const T& value) {
        bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void add(const std::string& text) {
        add(static_cast<uint64_t>(text.size()));
        bytes_ += text;
    }
    void add(const std::shared_ptr<UIColor>& color) {
        CGFloat red = 0, green = 0, blue = 0, alpha = 1;
        const bool present = color != nullptr;
        const bool components = present && color->getRed(&red, &green, &blue, &alpha);
        add(present);
        add(components);
        add(red);
        add(green);
        add(blue);
        add(alpha);
    }
    template <typename T>
    void add(const std::optional<T>& value) {
        add(value.has_value());
        if (value) add(*value);
    }
    void add(const NSParagraphStyle& style) {
        add(static_cast<int>(style.alignment));
        add(static_cast<int>(style.lineBreakMode));
        add(style.lineSpacing);
        add(style.paragraphSpacing);
        add(style.firstLineHeadIndent);
    }
    void add(const NSTextAttributes& attributes) {
        add(attributes.font != nullptr);
        if (attributes.font) add(attributes.font->descriptionText());
        add(attributes.foregroundColor);
        add(attributes.kern);
        add(attributes.underlineStyle);
        add(attributes.underlineColor);
        add(attributes.paragraphStyle);
    }

    std::string bytes_;
};

// The layouts this thread asked `shared` for lately, the most recent first.
class LayoutCache {
public:
    static constexpr size_t kKept = 256;

    std::shared_ptr<const TextLayout> find(const std::string& key) {
        const auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        order_.splice(order_.begin(), order_, it->second);
        return it->second->second;
    }

    void keep(std::string key, std::shared_ptr<const TextLayout> layout) {
        order_.emplace_front(std::move(key), std::move(layout));
        index_.emplace(order_.front().first, order_.begin());
        if (order_.size() > kKept) {
            index_.erase(order_.back().first);
            order_.pop_back();
        }
    }

private:
    using Entry = std::pair<std::string, std::shared_ptr<const TextLayout>>;
    std::list<Entry> order_;
    std::unordered_map<std::string_view, std::list<Entry>::iterator> index_;
};

// Draws lines of large text, whose glyphs' images the drawing library would keep at their size: the
// glyphs of outline fonts by filling their outlines in the colours Pango gives each part, with the
// underlines and lines through Pango places; the glyphs of colour fonts, which are pictures, as
// pictures made no larger than the font's own.
struct LargeGlyphRenderer {
    PangoRenderer parent;
    cairo_t* cr;
};

struct LargeGlyphRendererClass {
    PangoRendererClass parent;
};

GType large_glyph_renderer_get_type();
G_DEFINE_TYPE(LargeGlyphRenderer, large_glyph_renderer, PANGO_TYPE_RENDERER)

cairo_t* cairoOf(PangoRenderer* renderer) { return reinterpret_cast<LargeGlyphRenderer*>(renderer)->cr; }

// The part's colour, the text's own where the part has none; the context's source where neither has.
void setSource(PangoRenderer* renderer, PangoRenderPart part) {
    if (!pango_renderer_get_color(renderer, part)) part = PANGO_RENDER_PART_FOREGROUND;
    const PangoColor* color = pango_renderer_get_color(renderer, part);
    if (!color) return;
    const guint16 alpha = pango_renderer_get_alpha(renderer, part);
    cairo_set_source_rgba(cairoOf(renderer), color->red / 65535.0, color->green / 65535.0, color->blue / 65535.0,
                          alpha ? alpha / 65535.0 : 1.0);
}

// The em of the font's glyphs in user space, and in device pixels as the context draws them: the
// larger of across and down.
struct FontEm {
    double user = 0;
    double device = 0;
};

FontEm fontEm(cairo_t* cr, PangoFont* font) {
    cairo_matrix_t matrix;
    cairo_scaled_font_get_font_matrix(pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font)), &matrix);
    double across = matrix.xx, up = matrix.yx;
    double down = matrix.xy, along = matrix.yy;
    const double user = std::max(std::hypot(across, up), std::hypot(down, along));
    cairo_user_to_device_distance(cr, &across, &up);
    cairo_user_to_device_distance(cr, &down, &along);
    return {user, std::max(std::hypot(across, up), std::hypot(down, along))};
}

// For a font whose glyphs are pictures (colour emoji), the most pixels a em its pictures are made at:
// the size of its largest pictures, so that a glyph drawn larger shows all the font holds of it; a
// colour font that holds none at fixed sizes (its layers drawn from outlines) at the largest glyphs
// kept. 0 for a font of outlines.
double largestPictureEm(PangoFont* font) {
    cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
    if (!scaled || cairo_scaled_font_get_type(scaled) != CAIRO_FONT_TYPE_FT) return 0;
    FT_Face face = cairo_ft_scaled_font_lock_face(scaled);
    if (!face) return 0;
    double em = 0;
    if (FT_HAS_COLOR(face)) {
        em = TextLayout::kLargestKeptGlyph;
        for (int i = 0; i < face->num_fixed_sizes; ++i) em = std::max(em, face->available_sizes[i].y_ppem / 64.0);
    }
    cairo_ft_scaled_font_unlock_face(scaled);
    return em;
}

void fillOutline(cairo_t* cr, PangoFont* font, PangoGlyphString* one, double x, double y) {
    cairo_new_path(cr);
    cairo_move_to(cr, x, y);
    pango_cairo_glyph_string_path(cr, font, one);
    cairo_fill(cr);
}

// The glyphs of a colour font drawn larger than its pictures: each picture made at the font's own size,
// which the drawing library keeps (one of each glyph, however many sizes it is drawn at), and drawn
// scaled to the glyph's, as the drawing library itself would scale the font's picture, but for keeping
// the scaled one (several megabytes for a glyph 480 points high at two pixels a point).
class ScaledPictures {
public:
    ScaledPictures(cairo_t* cr, PangoFont* font, double pictureEm) : cr_(cr) {
        cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
        cairo_matrix_t matrix;
        cairo_scaled_font_get_font_matrix(scaled, &matrix);
        // Picture pixels a unit of user space.
        scale_ = pictureEm / fontEm(cr, font).user;
        cairo_matrix_scale(&matrix, scale_, scale_);
        cairo_matrix_t identity;
        cairo_matrix_init_identity(&identity);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_scaled_font_get_font_options(scaled, options);
        font_ = cairo_scaled_font_create(cairo_scaled_font_get_font_face(scaled), &matrix, &identity, options);
        cairo_font_options_destroy(options);
        source_ = cairo_pattern_reference(cairo_get_source(cr));
    }
    ~ScaledPictures() {
        cairo_pattern_destroy(source_);
        cairo_scaled_font_destroy(font_);
    }
    ScaledPictures(const ScaledPictures&) = delete;
    ScaledPictures& operator=(const ScaledPictures&) = delete;

    // The glyph with its origin at (x, y) in user space.
    void draw(PangoGlyph glyph, double x, double y) {
        cairo_glyph_t one{glyph, 0, 0};
        cairo_text_extents_t extents;
        cairo_scaled_font_glyph_extents(font_, &one, 1, &extents);
        if (extents.width <= 0 || extents.height <= 0) return;
        // A pixel of clear margin all round, so that the picture's edges fade as it is scaled.
        const double left = std::floor(extents.x_bearing) - 1;
        const double top = std::floor(extents.y_bearing) - 1;
        const int width = static_cast<int>(std::ceil(extents.x_bearing + extents.width) + 1 - left);
        const int height = static_cast<int>(std::ceil(extents.y_bearing + extents.height) + 1 - top);
        cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* pc = cairo_create(picture);
        cairo_set_scaled_font(pc, font_);
        cairo_set_source(pc, source_);   // a colour font may draw parts in the text's colour
        one.x = -left;
        one.y = -top;
        cairo_show_glyphs(pc, &one, 1);
        cairo_destroy(pc);

        cairo_save(cr_);
        cairo_translate(cr_, x, y);
        cairo_scale(cr_, 1 / scale_, 1 / scale_);
        cairo_set_source_surface(cr_, picture, left, top);
        cairo_new_path(cr_);
        cairo_rectangle(cr_, left, top, width, height);
        cairo_fill(cr_);
        cairo_restore(cr_);
        cairo_surface_destroy(picture);
    }

private:
    cairo_t* cr_;
    double scale_ = 1;
    cairo_scaled_font_t* font_ = nullptr;
    cairo_pattern_t* source_ = nullptr;
};

// Each glyph is drawn on its own: how the drawing library smooths a glyph's edges then depends on the
// glyph and where it lies alone, not on the glyphs drawn with it, so a text drawn in pieces is the same,
// pixel for pixel, as the text drawn whole.
void drawLargeGlyphs(PangoRenderer* renderer, PangoFont* font, PangoGlyphString* glyphs, int x, int y) {
    cairo_t* cr = cairoOf(renderer);
    setSource(renderer, PANGO_RENDER_PART_FOREGROUND);
    const double pictureEm = PANGO_IS_CAIRO_FONT(font) ? largestPictureEm(font) : 0;
    if (pictureEm > 0 && fontEm(cr, font).device <= pictureEm) {
        // Pictures no larger than the font's own, kept as the glyphs of smaller text are.
        cairo_move_to(cr, fromPangoUnits(x), fromPangoUnits(y));
        pango_cairo_show_glyph_string(cr, font, glyphs);
        return;
    }
    std::optional<ScaledPictures> pictures;
    if (pictureEm > 0) pictures.emplace(cr, font, pictureEm);
    PangoGlyphString* one = pango_glyph_string_new();
    pango_glyph_string_set_size(one, 1);
    one->log_clusters[0] = 0;
    for (int i = 0; i < glyphs->num_glyphs; x += glyphs->glyphs[i].geometry.width, ++i) {
        const PangoGlyphInfo& glyph = glyphs->glyphs[i];
        if (glyph.glyph == PANGO_GLYPH_EMPTY) continue;
        if (pictures && !(glyph.glyph & PANGO_GLYPH_UNKNOWN_FLAG)) {
            pictures->draw(glyph.glyph, fromPangoUnits(x + glyph.geometry.x_offset), fromPangoUnits(y + glyph.geometry.y_offset));
            continue;
        }
        one->glyphs[0] = glyph;
        fillOutline(cr, font, one, fromPangoUnits(x), fromPangoUnits(y));
    }
    pango_glyph_string_free(one);
}

void drawFilledRectangle(PangoRenderer* renderer, PangoRenderPart part, int x, int y, int width, int height) {
    cairo_t* cr = cairoOf(renderer);
    cairo_new_path(cr);
    cairo_rectangle(cr, fromPangoUnits(x), fromPangoUnits(y), fromPangoUnits(width), fromPangoUnits(height));
    setSource(renderer, part);
    cairo_fill(cr);
}

void drawFilledTrapezoid(PangoRenderer* renderer, PangoRenderPart part, double y1, double x11, double x21, double y2,
                         double x12, double x22) {
    cairo_t* cr = cairoOf(renderer);
    cairo_new_path(cr);
    cairo_move_to(cr, x11, y1);
    cairo_line_to(cr, x21, y1);
    cairo_line_to(cr, x22, y2);
    cairo_line_to(cr, x12, y2);
    cairo_close_path(cr);
    setSource(renderer, part);
    cairo_fill(cr);
}

void large_glyph_renderer_init(LargeGlyphRenderer* renderer) { renderer->cr = nullptr; }

void large_glyph_renderer_class_init(LargeGlyphRendererClass* type) {
    type->parent.draw_glyphs = drawLargeGlyphs;
    type->parent.draw_rectangle = drawFilledRectangle;
    type->parent.draw_trapezoid = drawFilledTrapezoid;
}

// The thread's renderer (Pango's renderers are not shared between threads).
PangoRenderer* threadLargeGlyphRenderer() {
    struct Holder {
        PangoRenderer* renderer = static_cast<PangoRenderer*>(g_object_new(large_glyph_renderer_get_type(), nullptr));
        ~Holder() { g_object_unref(renderer); }
    };
    thread_local Holder holder;
    return holder.renderer;
}

// How large the line's largest glyphs are drawn, in device pixels a em.
double deviceEm(cairo_t* cr, PangoLayoutLine* line) {
    double em = 0;
    for (GSList* item = line->runs; item; item = item->next) {
        PangoFont* font = static_cast<PangoLayoutRun*>(item->data)->item->analysis.font;
        if (PANGO_IS_CAIRO_FONT(font)) em = std::max(em, fontEm(cr, font).device);
    }
    return em;
}

// A glyph of a line where it is drawn: x from the line's left edge and y from its baseline, in
// Pango's units; `byte` where its cluster starts in the text.
struct PlacedGlyph {
    PangoFont* font = nullptr;
    PangoGlyph glyph = 0;
    size_t byte = 0;
    int x = 0;
    int y = 0;
};

// The line's glyphs in the order they are drawn, left to right.
std::vector<PlacedGlyph> placedGlyphs(PangoLayoutLine* line) {
    std::vector<PlacedGlyph> placed;
    int x = 0;
    for (GSList* item = line->runs; item; item = item->next) {
        const auto* run = static_cast<PangoGlyphItem*>(item->data);
        const PangoGlyphString* glyphs = run->glyphs;
        for (int i = 0; i < glyphs->num_glyphs; x += glyphs->glyphs[i].geometry.width, ++i) {
            const PangoGlyphInfo& glyph = glyphs->glyphs[i];
            placed.push_back({run->item->analysis.font, glyph.glyph,
                              static_cast<size_t>(run->item->offset + glyphs->log_clusters[i]),
                              x + glyph.geometry.x_offset, run->y_offset + glyph.geometry.y_offset});
        }
    }
    return placed;
}

LayoutCache& threadLayoutCache() {
    // The thread's text context is made first so that it outlives the layouts kept here.
    sharedTextContext();
    thread_local LayoutCache cache;
    return cache;
}

}  // namespace

std::shared_ptr<const TextLayout> TextLayout::shared(const NSAttributedString& text, CGSize box, NSInteger numberOfLines) {
    std::string key = LayoutKey(text, box, numberOfLines).take();
    LayoutCache& cache = threadLayoutCache();
    if (auto kept = cache.find(key)) return kept;
    auto layout = std::make_shared<const TextLayout>(text, box, numberOfLines);
    cache.keep(std::move(key), layout);
    return layout;
}

TextLayout::TextLayout(const NSAttributedString& text, CGSize box, NSInteger numberOfLines) {
    layoutCount.fetch_add(1, std::memory_order_relaxed);
    // Pango takes only valid UTF-8; a broken sequence becomes U+FFFD.
    gchar* valid = g_utf8_make_valid(text.string().c_str(), static_cast<gssize>(text.string().size()));
    text_ = valid;
    g_free(valid);

    unitOfByte_.assign(text_.size() + 1, 0);
    for (const char* p = text_.c_str(); *p; p = g_utf8_next_char(p)) {
        const size_t byte = static_cast<size_t>(p - text_.c_str());
        const size_t next = static_cast<size_t>(g_utf8_next_char(p) - text_.c_str());
        const int units = g_utf8_get_char(p) > 0xFFFF ? 2 : 1;
        for (int unit = 0; unit < units; ++unit) byteOfUnit_.push_back(byte);
        for (size_t b = byte + 1; b <= next; ++b) unitOfByte_[b] = byteOfUnit_.size();
    }
    byteOfUnit_.push_back(text_.size());

    layout_ = pango_layout_new(sharedTextContext());
    pango_layout_set_text(layout_, text_.c_str(), static_cast<int>(text_.size()));

    PangoAttrList* attributes = pango_attr_list_new();
    const NSUInteger length = byteOfUnit_.size() - 1;
    std::set<NSUInteger> bounds{0, length};
    for (const auto& [range, unused] : text.attributeRuns()) {
        bounds.insert(std::min(range.location, length));
        bounds.insert(std::min(NSMaxRange(range), length));
    }
    for (auto it = bounds.begin(); std::next(it) != bounds.end(); ++it) {
        const NSUInteger start = *it;
        const NSUInteger end = *std::next(it);
        const NSTextAttributes spanAttributes = text.attributesAtIndex(start);
        insertAttributes(attributes, spanAttributes, byteOfUnit_[start], byteOfUnit_[end]);
        if (spanAttributes.underlineStyle == NSUnderlineStyle::Thick) {
            thickUnderlines_.push_back({byteOfUnit_[start], byteOfUnit_[end],
                                        spanAttributes.underlineColor ? spanAttributes.underlineColor
                                                                      : spanAttributes.foregroundColor});
        }
    }
#if PANGO_VERSION_CHECK(1, 44, 0)
    // Pango marks a word it breaks inside with a hyphen that is not in the text, and counts it in the
    // line's width; the phone breaks words without one.
    insertAttribute(attributes, pango_attr_insert_hyphens_new(FALSE), 0, text_.size());
#endif
    pango_layout_set_attributes(layout_, attributes);
    pango_attr_list_unref(attributes);

    const NSTextAttributes first = text.attributesAtIndex(0);
    pango_layout_set_font_description(layout_, (first.font ? first.font : defaultFont())->pangoDescription());
    const NSParagraphStyle style = first.paragraphStyle.value_or(NSParagraphStyle{});
    switch (style.alignment) {
        case NSTextAlignment::Center: pango_layout_set_alignment(layout_, PANGO_ALIGN_CENTER); break;
        case NSTextAlignment::Right: pango_layout_set_alignment(layout_, PANGO_ALIGN_RIGHT); break;
        case NSTextAlignment::Justified: pango_layout_set_justify(layout_, TRUE); break;
        default: pango_layout_set_alignment(layout_, PANGO_ALIGN_LEFT); break;
    }
    pango_layout_set_spacing(layout_, toPangoUnits(style.lineSpacing));
    paragraphSpacing_ = std::max(0.0, style.paragraphSpacing);
    pango_layout_set_indent(layout_, toPangoUnits(style.firstLineHeadIndent));
    pango_layout_set_wrap(layout_, style.lineBreakMode == NSLineBreakMode::ByCharWrapping ? PANGO_WRAP_CHAR
                                                                                          : PANGO_WRAP_WORD_CHAR);

    const bool widthLimited = isLimited(box.width);
    const bool singleLineClip = style.lineBreakMode == NSLineBreakMode::ByClipping && numberOfLines == 1;
    if (widthLimited && !singleLineClip) pango_layout_set_width(layout_, toPangoUnits(box.width));
    if (widthLimited && singleLineClip) clipWidth_ = box.width;

    // The ellipsis is set only once the lines are known to be cut (below): with a mode set, Pango looks
    // fonts up for the context's language as well, even for a text that fits, and a size's first such
    // look-up builds a font set of its own (about a millisecond).
    const bool ellipsizing = widthLimited && isTruncating(style.lineBreakMode);
    const PangoEllipsizeMode ellipsis = style.lineBreakMode == NSLineBreakMode::ByTruncatingHead     ? PANGO_ELLIPSIZE_START
                                        : style.lineBreakMode == NSLineBreakMode::ByTruncatingMiddle ? PANGO_ELLIPSIZE_MIDDLE
                                                                                                     : PANGO_ELLIPSIZE_END;

    if (text_.empty()) {
        collectLines(0);
        return;
    }

    // Count the whole lines that fit the box and the line limit.
    const bool heightLimited = isLimited(box.height);
    const int total = pango_layout_get_line_count(layout_);
    int keep = 0;
    int keptBottom = 0;
    CGFloat shift = 0;
    PangoLayoutIter* iter = pango_layout_get_iter(layout_);
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        if (keep > 0 && pango_layout_iter_get_line_readonly(iter)->is_paragraph_start) shift += paragraphSpacing_;
        const int bottom = logical.y + logical.height;
        if (numberOfLines > 0 && keep >= numberOfLines) break;
        if (heightLimited && fromPangoUnits(bottom) + shift > box.height + 1e-3) break;
        ++keep;
        keptBottom = bottom;
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);

    truncated_ = keep < total;
    if (ellipsizing && truncated_ && keep > 0) {
        // Pango keeps the lines that fit this height and ends the last with the ellipsis.
        pango_layout_set_ellipsize(layout_, ellipsis);
        pango_layout_set_height(layout_, keptBottom);
        keep = std::min(keep, pango_layout_get_line_count(layout_));
    }
    if (ellipsizing && pango_layout_is_ellipsized(layout_)) truncated_ = true;
    if (clipWidth_ > 0) {
        PangoRectangle logical;
        pango_layout_get_extents(layout_, nullptr, &logical);
        if (fromPangoUnits(logical.width) > clipWidth_) truncated_ = true;
    }
    collectLines(static_cast<size_t>(keep));
}

TextLayout::~TextLayout() {
    if (layout_) g_object_unref(layout_);
}

void TextLayout::collectLines(size_t keep) {
    PangoLayoutIter* iter = pango_layout_get_iter(layout_);
    std::vector<int> starts;
    CGFloat width = 0;
    CGFloat height = 0;
    CGFloat shift = 0;   // Pango has no space between paragraphs: the lines after each break move down
    bool hasNext = true;
    while (lines_.size() < keep && hasNext) {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
        if (!lines_.empty() && line->is_paragraph_start) shift += paragraphSpacing_;
        PangoRectangle logical;
        PangoRectangle own;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        pango_layout_line_get_extents(line, nullptr, &own);
        const CGFloat baseline = fromPangoUnits(pango_layout_iter_get_baseline(iter)) + shift;
        const CGFloat top = fromPangoUnits(logical.y) + shift;
        const CGFloat bottom = fromPangoUnits(logical.y + logical.height) + shift;

        TextLine shown;
        shown.origin = CGPointMake(fromPangoUnits(logical.x), baseline);
        shown.width = fromPangoUnits(logical.width);
        shown.ascent = baseline - top;
        shown.descent = bottom - baseline;
        const size_t startByte = static_cast<size_t>(line->start_index);
        const size_t endByte = std::min(text_.size(), startByte + static_cast<size_t>(line->length));
        shown.range = NSMakeRange(utf16IndexOfByte(startByte), utf16IndexOfByte(endByte) - utf16IndexOfByte(startByte));
        lines_.push_back(shown);
        shownLines_.push_back(line);
        lineLeftEdges_.push_back(fromPangoUnits(logical.x - own.x));
        lineShifts_.push_back(shift);
        starts.push_back(line->start_index);

        const CGFloat indent = line->is_paragraph_start ? std::max(0.0, fromPangoUnits(pango_layout_get_indent(layout_))) : 0;
        width = std::max(width, fromPangoUnits(own.width) + indent);
        height = bottom;
        hasNext = pango_layout_iter_next_line(iter);
    }
    // A line owns the break that ends it: its range runs on to where the next line starts.
    if (!lines_.empty() && hasNext) starts.push_back(pango_layout_iter_get_index(iter));
    pango_layout_iter_free(iter);
    for (size_t i = 0; i + 1 < starts.size(); ++i) {
        const NSUInteger start = lines_[i].range.location;
        lines_[i].range.length = utf16IndexOfByte(static_cast<size_t>(starts[i + 1])) - start;
    }
    if (clipWidth_ > 0) width = std::min(width, clipWidth_);
    size_ = CGSizeMake(width, height);
}

NSUInteger TextLayout::utf16IndexOfByte(size_t byte) const {
    return unitOfByte_[std::min(byte, unitOfByte_.size() - 1)];
}

NSInteger TextLayout::characterIndexInLine(size_t lineIndex, CGFloat x) const {
    if (lineIndex >= shownLines_.size()) return -1;
    PangoLayoutLine* line = shownLines_[lineIndex];
    const int position = toPangoUnits(x + lines_[lineIndex].origin.x - lineLeftEdges_[lineIndex]);
    int byte = 0;
    int trailing = 0;
    pango_layout_line_x_to_index(line, position, &byte, &trailing);
    if (trailing == 0) {
        // Pango keeps the caret off the end of a wrapped line (that place is the next line's start);
        // the phone puts it after the character whose right half was hit, as everywhere else.
        int leading = 0;
        int following = 0;
        pango_layout_line_index_to_x(line, byte, FALSE, &leading);
        pango_layout_line_index_to_x(line, byte, TRUE, &following);
        if (following > leading && position > (leading + following) / 2) trailing = 1;
    }
    const char* p = text_.c_str() + std::min(static_cast<size_t>(std::max(byte, 0)), text_.size());
    for (; trailing > 0 && *p; --trailing) p = g_utf8_next_char(p);
    return static_cast<NSInteger>(utf16IndexOfByte(static_cast<size_t>(p - text_.c_str())));
}

NSInteger TextLayout::characterIndexAtPoint(CGPoint point) const {
    if (lines_.empty()) return -1;
    size_t lineIndex = lines_.size() - 1;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (point.y < lines_[i].origin.y + lines_[i].descent) {
            lineIndex = i;
            break;
        }
    }
    return characterIndexInLine(lineIndex, point.x - lines_[lineIndex].origin.x);
}

CGRect TextLayout::rectOfCharacterAtIndex(NSUInteger index) const {
    if (index + 1 >= byteOfUnit_.size() || lines_.empty()) return CGRectNull;
    if (index >= NSMaxRange(lines_.back().range)) return CGRectNull;
    const size_t byte = byteOfUnit_[index];
    size_t lineIndex = 0;
    while (lineIndex + 1 < lines_.size() && index >= NSMaxRange(lines_[lineIndex].range)) ++lineIndex;
    const CGFloat shift = lineShifts_[lineIndex];

    PangoRectangle position;
    pango_layout_index_to_pos(layout_, static_cast<int>(byte), &position);
    const CGFloat x = fromPangoUnits(std::min(position.x, position.x + position.width));
    const CGFloat width = fromPangoUnits(std::abs(position.width));
    CGFloat top = fromPangoUnits(position.y);
    CGFloat height = fromPangoUnits(position.height);

    // The height is that of the character's own font, which in a line of mixed fonts is less than the line's.
    PangoLayoutIter* iter = pango_layout_get_iter(layout_);
    do {
        PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
        if (!run) continue;
        const size_t start = static_cast<size_t>(run->item->offset);
        if (byte >= start && byte < start + static_cast<size_t>(run->item->length)) {
            PangoRectangle logical;
            pango_layout_iter_get_run_extents(iter, nullptr, &logical);
            top = fromPangoUnits(logical.y);
            height = fromPangoUnits(logical.height);
            break;
        }
    } while (pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
    return CGRectMake(x, top + shift, width, height);
}

std::vector<TextCluster> TextLayout::clusters(size_t lineIndex) const {
    std::vector<TextCluster> found;
    if (lineIndex >= shownLines_.size()) return found;
    PangoLayoutIter* iter = pango_layout_get_iter(layout_);
    for (size_t i = 0; i < lineIndex; ++i) pango_layout_iter_next_line(iter);
    // Through the line's clusters in the order they are shown, to where it ends (no run is there).
    while (pango_layout_iter_get_line_readonly(iter) == shownLines_[lineIndex] && pango_layout_iter_get_run_readonly(iter)) {
        PangoRectangle logical;
        pango_layout_iter_get_cluster_extents(iter, nullptr, &logical);
        const auto index = static_cast<size_t>(pango_layout_iter_get_index(iter));
        found.push_back({utf16IndexOfByte(index), fromPangoUnits(logical.x), fromPangoUnits(logical.x + logical.width)});
        if (!pango_layout_iter_next_cluster(iter)) break;
    }
    pango_layout_iter_free(iter);
    std::sort(found.begin(), found.end(), [](const TextCluster& a, const TextCluster& b) { return a.index < b.index; });
    return found;
}

bool TextLayout::drawsAsPartOf(const TextLayout& whole, NSRange range, CGFloat left) const {
    if (shownLines_.size() != 1 || whole.shownLines_.size() != 1) return false;
    if (NSMaxRange(range) >= whole.byteOfUnit_.size()) return false;
    const size_t from = whole.byteOfUnit_[range.location];
    const size_t to = whole.byteOfUnit_[NSMaxRange(range)];
    std::vector<PlacedGlyph> part;
    for (const PlacedGlyph& glyph : placedGlyphs(whole.shownLines_.front()))
        if (glyph.byte >= from && glyph.byte < to) part.push_back(glyph);
    const std::vector<PlacedGlyph> own = placedGlyphs(shownLines_.front());
    if (own.size() != part.size()) return false;
    // In Pango's units, of which every edge and offset here is a whole number: compared exactly.
    const int shift = toPangoUnits(left + lineLeftEdges_.front() - whole.lineLeftEdges_.front());
    for (size_t i = 0; i < own.size(); ++i) {
        if (own[i].font != part[i].font || own[i].glyph != part[i].glyph || own[i].x + shift != part[i].x ||
            own[i].y != part[i].y)
            return false;
    }
    return true;
}

int TextLayout::unknownGlyphsCount() const { return pango_layout_get_unknown_glyphs_count(layout_); }

uint64_t TextLayout::layoutsMade() { return layoutCount.load(std::memory_order_relaxed); }

void TextLayout::drawInCairo(cairo_t* cr, CGPoint origin) const {
    cairo_save(cr);
    if (clipWidth_ > 0) {
        cairo_rectangle(cr, origin.x, origin.y, clipWidth_, size_.height);
        cairo_clip(cr);
    }
    for (size_t i = 0; i < shownLines_.size(); ++i) {
        const CGFloat x = origin.x + lineLeftEdges_[i];
        const CGFloat baseline = origin.y + lines_[i].origin.y;   // shift included
        if (deviceEm(cr, shownLines_[i]) > kLargestKeptGlyph) {
            PangoRenderer* renderer = threadLargeGlyphRenderer();
            cairo_save(cr);
            cairo_translate(cr, x, baseline);
            reinterpret_cast<LargeGlyphRenderer*>(renderer)->cr = cr;
            pango_renderer_draw_layout_line(renderer, shownLines_[i], 0, 0);
            reinterpret_cast<LargeGlyphRenderer*>(renderer)->cr = nullptr;
            cairo_restore(cr);
        } else {
            cairo_move_to(cr, x, baseline);
            pango_cairo_show_layout_line(cr, shownLines_[i]);
        }
        if (!thickUnderlines_.empty()) drawThickUnderlines(cr, i, origin);
    }
    cairo_restore(cr);
}

void TextLayout::drawThickUnderlines(cairo_t* cr, size_t lineIndex, CGPoint origin) const {
    PangoLayoutLine* line = shownLines_[lineIndex];
    const CGFloat baseline = origin.y + lines_[lineIndex].origin.y;
    const CGFloat left = origin.x + lineLeftEdges_[lineIndex];
    for (GSList* item = line->runs; item; item = item->next) {
        const auto* run = static_cast<PangoLayoutRun*>(item->data);
        const size_t runStart = static_cast<size_t>(run->item->offset);
        const size_t runEnd = runStart + static_cast<size_t>(run->item->length);
        for (const auto& underline : thickUnderlines_) {
            const size_t start = std::max(underline.start, runStart);
            const size_t end = std::min(underline.end, runEnd);
            if (start >= end) continue;
            // From the leading edge of the first character to the trailing edge of the last one.
            const auto last = static_cast<size_t>(g_utf8_find_prev_char(text_.c_str(), text_.c_str() + end) - text_.c_str());
            int from = 0;
            int to = 0;
            pango_layout_line_index_to_x(line, static_cast<int>(start), FALSE, &from);
            pango_layout_line_index_to_x(line, static_cast<int>(last), TRUE, &to);
            if (from > to) std::swap(from, to);

            // Where the run's font puts its underline, twice as thick as its single one.
            PangoFontMetrics* metrics = pango_font_get_metrics(run->item->analysis.font, nullptr);
            const CGFloat position = fromPangoUnits(pango_font_metrics_get_underline_position(metrics));
            const CGFloat thickness = fromPangoUnits(pango_font_metrics_get_underline_thickness(metrics));
            pango_font_metrics_unref(metrics);

            CGFloat red = 0, green = 0, blue = 0, alpha = 1;
            if (underline.color) underline.color->getRed(&red, &green, &blue, &alpha);
            cairo_set_source_rgba(cr, red, green, blue, alpha);
            cairo_rectangle(cr, left + fromPangoUnits(from), baseline - position, fromPangoUnits(to - from), 2 * thickness);
            cairo_fill(cr);
        }
    }
}
