/*
 * Turns the phone's font names into Pango font descriptions, and measures a face only when its
 * metrics or family are first read. A name is split into family and style, each looked up in a
 * fixed table, and makeFont builds the description that the UIFont then owns. Loading goes through
 * the shared text context, which beginLoadingFonts can set up ahead of time.
 */
#include "platform/graphics/UIFont.h"

#include <pango/pango.h>

#include <optional>
#include <string_view>

#include "platform/graphics/PangoSupport.h"

namespace {

// Pango tries the families in the order listed, so the first draws the characters it has and the
// second fills in the rest.
constexpr const char* kChineseFamilies = "WenQuanYi Micro Hei,Liberation Sans";
constexpr const char* kLatinFamilies = "Liberation Sans,WenQuanYi Micro Hei";

struct FaceStyle {
    PangoWeight weight = PANGO_WEIGHT_NORMAL;
    PangoStyle style = PANGO_STYLE_NORMAL;
};

const char* familiesFor(std::string_view family) {
    if (family == "PingFangSC") return kChineseFamilies;
    if (family == "Helvetica" || family == "HelveticaNeue" || family == ".SFUIText") return kLatinFamilies;
    return nullptr;
}

// An empty style means regular, while nullopt marks an unknown one, which makes fontWithName fail.
// Italic and oblique names both ask for an oblique face.
std::optional<FaceStyle> styleFor(std::string_view style) {
    if (style.empty() || style == "Regular") return FaceStyle{};
    if (style == "Ultralight") return FaceStyle{PANGO_WEIGHT_ULTRALIGHT};
    if (style == "Thin") return FaceStyle{PANGO_WEIGHT_THIN};
    if (style == "Light") return FaceStyle{PANGO_WEIGHT_LIGHT};
    if (style == "Medium") return FaceStyle{PANGO_WEIGHT_MEDIUM};
    if (style == "Semibold") return FaceStyle{PANGO_WEIGHT_SEMIBOLD};
    if (style == "Bold") return FaceStyle{PANGO_WEIGHT_BOLD};
    if (style == "Oblique" || style == "Italic") return FaceStyle{PANGO_WEIGHT_NORMAL, PANGO_STYLE_OBLIQUE};
    if (style == "BoldOblique" || style == "BoldItalic") return FaceStyle{PANGO_WEIGHT_BOLD, PANGO_STYLE_OBLIQUE};
    return std::nullopt;
}

// The new UIFont takes over the description, so it is not freed here. Pango sizes are in units of
// 1/PANGO_SCALE (1024): 17 points become 17408.
std::shared_ptr<UIFont> makeFont(const std::string& name, const char* families, FaceStyle face, CGFloat size) {
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, families);
    pango_font_description_set_weight(description, face.weight);
    pango_font_description_set_style(description, face.style);
    // Absolute size: one point of the app is one unit of the layout, whatever the resolution.
    pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
    return std::make_shared<UIFont>(name, size, description);
}

}  // namespace

void UIFont::DescriptionFree::operator()(PangoFontDescription* description) const {
    pango_font_description_free(description);
}

UIFont::UIFont(std::string fontName, CGFloat pointSize, PangoFontDescription* description)
    : fontName_(std::move(fontName)), pointSize_(pointSize), description_(description) {
    if (char* text = pango_font_description_to_string(description)) {
        descriptionText_ = text;
        g_free(text);
    }
}

// The result is kept for the life of the font. A face that does not load also counts as done: the
// early return leaves zero metrics and an empty family, and later calls do not try again.
const UIFont::Face& UIFont::face() const {
    // Loaded when first asked for: a new face at a new size takes Pango about a millisecond to load
    // and measure, and most fonts only ever go to text layouts, which load what they draw themselves.
    std::call_once(faceLoaded_, [this] {
        PangoFont* font = pango_context_load_font(sharedTextContext(), description_.get());
        if (!font) return;
        PangoFontMetrics* metrics = pango_font_get_metrics(font, nullptr);
        face_.ascender = fromPangoUnits(pango_font_metrics_get_ascent(metrics));
        face_.descender = -fromPangoUnits(pango_font_metrics_get_descent(metrics));
        pango_font_metrics_unref(metrics);
        PangoFontDescription* loaded = pango_font_describe(font);
        // The family string belongs to the loaded description, so it is copied before that is
        // freed.
        if (const char* family = pango_font_description_get_family(loaded)) face_.family = family;
        pango_font_description_free(loaded);
        g_object_unref(font);
    });
    return face_;
}

// Splits at the last dash: "PingFangSC-Light" gives "PingFangSC" and "Light". Without a dash, npos
// makes substr take the whole name as the family and the style is empty, so "Helvetica" is
// regular.
std::shared_ptr<UIFont> UIFont::fontWithName(const std::string& name, CGFloat size) {
    const size_t dash = name.rfind('-');
    const std::string_view family = std::string_view(name).substr(0, dash);
    const std::string_view style = dash == std::string::npos ? std::string_view() : std::string_view(name).substr(dash + 1);
    const char* families = familiesFor(family);
    const std::optional<FaceStyle> face = styleFor(style);
    if (!families || !face) return nullptr;
    return makeFont(name, families, *face, size);
}

std::shared_ptr<UIFont> UIFont::systemFontOfSize(CGFloat size) {
    return makeFont(".SFUIText-Regular", kLatinFamilies, FaceStyle{}, size);
}

std::shared_ptr<UIFont> UIFont::boldSystemFontOfSize(CGFloat size) {
    return makeFont(".SFUIText-Semibold", kLatinFamilies, FaceStyle{PANGO_WEIGHT_SEMIBOLD}, size);
}

void UIFont::beginLoadingFonts() { sharedTextContext(); }

// Copying the description keeps family, weight and slant without looking the name up again. The
// new font loads and measures its own face at the new size.
std::shared_ptr<UIFont> UIFont::fontWithSize(CGFloat size) const {
    PangoFontDescription* description = pango_font_description_copy(description_.get());
    pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
    return std::make_shared<UIFont>(fontName_, size, description);
}
